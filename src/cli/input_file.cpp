/*
 * Wraps one descriptor, opened by name or borrowed from the caller for "-", and reads it in two
 * ways. Read moves the descriptor's own position, while ReadAt passes an offset to pread and
 * leaves that position alone. Both repeat a call broken off by a signal and throw FileError on any
 * other failure.
 */
#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "wordlist/reading/text_file.h"

namespace orvel::cli {

InputFile::InputFile(const std::string& name, int standardInput) : name_(name) {
    if (name == "-") {
        fd_ = standardInput;
    } else {
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        owned_ = fd_ >= 0;
    }
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
        // The destructor does not run for a constructor that throws, so an owned descriptor must
        // be closed here.
        if (owned_) {
            ::close(fd_);
        }
        throw FileError(UnableToOpenMessage(name));
    }
    if (owned_ && S_ISREG(info.st_mode) && info.st_size > 0) {
        plainSize_ = static_cast<std::uint64_t>(info.st_size);
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

InputFile::~InputFile() {
    if (owned_) {
        ::close(fd_);
    }
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw FileError(UnableToReadMessage(name_));
        }
    }
}

std::size_t InputFile::ReadAt(char* buffer, std::size_t size, std::uint64_t offset) const {
    std::size_t done = 0;
    // One pread may return less than asked before the end, so the loop goes on until the buffer is
    // full or 0 marks the end.
    while (done < size) {
        const ssize_t got =
            ::pread(fd_, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(UnableToReadMessage(name_));
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace orvel::cli
