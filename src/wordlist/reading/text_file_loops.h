// The loops the POSIX and the Windows file layers share around their own
// system calls (text_file_posix.cpp, win/text_file_win.cpp): reading a file
// whole, writing all of a text, and making a temporary file of a new name. They are templates so
// that each layer's calls are inlined into the loop, as they were when every
// layer had a copy of its own.
#pragma once

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "wordlist/reading/text_file.h"

namespace orvel::file_loops {

// What ReadInGrowingChunks keeps.
enum class Keep {
    Everything,
    TextOnly,  // the bytes before the first zero byte: reading stops there
};

// Appends everything readSome gives to bytes, in chunks of 1 KiB, 2 KiB,
// 4 KiB and so on up to 1 GiB, or only what comes before the first zero byte;
// false when a read failed. readSome(into, most) reads at most `most` bytes
// and returns how many, 0 at the end, or a negative number when the read
// failed.
template <class ReadSome>
bool ReadInGrowingChunks(std::string& bytes, ReadSome&& readSome, Keep keep = Keep::Everything) {
    std::size_t chunk = 1024;
    while (true) {
        const std::size_t at = bytes.size();
        bytes.resize(at + chunk);
        std::size_t got = 0;
        while (got < chunk) {
            const auto r = readSome(bytes.data() + at + got, chunk - got);
            if (r < 0) {
                return false;
            }
            if (r == 0) {
                break;
            }
            char* const justRead = bytes.data() + at + got;
            got += static_cast<std::size_t>(r);
            if (keep == Keep::TextOnly) {
                if (const void* zero = std::memchr(justRead, 0, static_cast<std::size_t>(r))) {
                    bytes.resize(
                        static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
                    return true;
                }
            }
        }
        bytes.resize(at + got);
        if (got < chunk) {
            return true;
        }
        if (chunk < (std::size_t{1} << 30)) {
            chunk *= 2;
        }
    }
}

// Hands all of bytes to writeSome, as often as it takes; false when a write
// failed. writeSome(from, most) writes at most `most` bytes and returns how
// many; 0 or less is a failure.
template <class WriteSome>
bool WriteEverything(std::string_view bytes, WriteSome&& writeSome) {
    while (!bytes.empty()) {
        const auto w = writeSome(bytes.data(), bytes.size());
        if (w <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(w));
    }
    return true;
}

// What one attempt to create a file of a new name came to.
enum class Creation { Created, NameTaken, Failed };

// Makes a temporary file: create(name) tries TemporaryFileName of a random
// number. A taken name is tried again with another, up to 100 times; any
// other failure ends the attempts. True once create has made one.
template <class Create>
bool CreateTemporaryFile(Create&& create) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        switch (create(TemporaryFileName(entropy()))) {
            case Creation::Created:
                return true;
            case Creation::Failed:
                return false;
            case Creation::NameTaken:
                break;
        }
    }
    return false;
}

}  // namespace orvel::file_loops
