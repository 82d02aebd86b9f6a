// The messages of the file layer, the same on every platform.
#include "wordlist/reading/text_file.h"

#include <cstdio>

namespace orvel {
namespace {

// The name goes in byte for byte: a quote inside it is not escaped, and an empty name gives "".
std::string Quoted(std::string_view prefix, std::string_view name) {
    std::string message(prefix);
    message += '"';
    message += name;
    message += '"';
    return message;
}

}  // namespace

std::string UnableToOpenMessage(std::string_view name) {
    return Quoted("Unable to open file ", name);
}

std::string UnableToCreateMessage(std::string_view name) {
    return Quoted("Unable to create file ", name);
}

std::string UnableToReadMessage(std::string_view name) {
    return Quoted("Unable to read file ", name);
}

// Must stay plain ASCII, since the Windows layer widens it char by char.
std::string TemporaryFileName(unsigned number) {
    char name[32];
    // Zero padding and the 32-bit mask give exactly eight digits: 42 becomes
    // ".orvel-0000002a.tmp", 19 characters plus the terminator, within the 32 of the buffer.
    std::snprintf(name, sizeof name, ".orvel-%08x.tmp", number & 0xFFFFFFFFu);
    return name;
}

}  // namespace orvel
