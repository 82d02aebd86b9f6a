/*
 * Plain byte and string steps that need no locale data: ordering finished keys, lowering letters,
 * and picking a locale's name.
 */
#include "wordlist/order/collator.h"

#include <algorithm>
#include <cstring>

namespace orvel {

int CompareSortKeys(std::string_view a, std::string_view b) {
    const int r = a.compare(b);  // char_traits<char>::compare is memcmp: unsigned bytes
    // Only the sign of r is specified, so 7 becomes 1 and -3 becomes -1.
    return (r > 0) - (r < 0);
}

void AppendLowered(std::string_view word, std::string& out) {
    const std::size_t start = out.size();
    // May reallocate, so word must not view out's own bytes.
    out.resize(start + word.size());
    char* to = out.data() + start;
    for (const char c : word) {
        *to++ = static_cast<char>(c + ((c >= 'A' && c <= 'Z') ? 'a' - 'A' : 0));
    }
}

std::string CollationLocaleFromEnvironment(const char* (*getenv)(const char*)) {
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = getenv(name);
        // Empty counts as unset: LC_ALL="" falls through to LC_COLLATE, then LANG.
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

}  // namespace orvel
