/*
 * Compares sort keys byte by byte, lowers ASCII letters and picks the name of the collation locale
 * from the environment.
 */
#include "collator.h"

#include <algorithm>
#include <cstring>

namespace orvel {

int CompareSortKeys(std::string_view a, std::string_view b) {
    const int r = a.compare(b);  // char_traits<char>::compare is memcmp: unsigned bytes
    return (r > 0) - (r < 0);
}

void AppendLowered(std::string_view word, std::string& out) {
    const std::size_t start = out.size();
    out.append(word);
    for (std::size_t i = start; i < out.size(); ++i) {
        const char c = out[i];
        // The bytes of other UTF-8 characters lie outside this range and stay as they are.
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + ('a' - 'A'));
        }
    }
}

std::string CollationLocaleFromEnvironment(const char* (*getenv)(const char*)) {
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = getenv(name);
        // A variable set to nothing is passed over like an unset one.
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

}  // namespace orvel
