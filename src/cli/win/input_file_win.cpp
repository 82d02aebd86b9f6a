// input_file.h on Windows: a named file by its UTF-8 name through the wide
// API, standard input as the handle behind its descriptor; bytes are read as
// they are, never through the C runtime's text mode.
#include <windows.h>

#include <io.h>

#include "cli/input_file.h"
#include "platform/win/windows_text.h"
#include "wordlist/reading/text_file.h"

namespace orvel::cli {
namespace {

HANDLE OpenNamed(const std::string& name) {
    std::wstring wide;
    try {
        wide = win::WideFromUtf8(name);
    } catch (const std::exception&) {
        return INVALID_HANDLE_VALUE;
    }
    if (wide.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    // Without backup semantics a folder cannot be opened: it is refused here.
    return ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

}  // namespace

InputFile::InputFile(const std::string& name, int standardInput) : name_(name) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (name == "-") {
        handle = reinterpret_cast<HANDLE>(::_get_osfhandle(standardInput));
    } else {
        handle = OpenNamed(name);
        owned_ = handle != INVALID_HANDLE_VALUE;
    }
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        throw FileError(UnableToOpenMessage(name));
    }
    // The descriptor field keeps the handle: Windows handles use only their low
    // 32 bits, so that 32- and 64-bit programs can share them.
    fd_ = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

InputFile::~InputFile() {
    if (owned_) {
        ::CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd_)));
    }
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    const auto handle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd_));
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
    if (!::ReadFile(handle, buffer, want, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return 0;  // the writing end of a pipe closed: the input ends
        }
        throw FileError(UnableToReadMessage(name_));
    }
    return got;
}

// PlainSize stays 0 here, so the tool keeps one reader on Windows (reading
// in ranges was measured on Linux only); ReadAt reads at an offset all the
// same, never through the handle's own position.
std::size_t InputFile::ReadAt(char* buffer, std::size_t size, std::uint64_t offset) const {
    const auto handle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd_));
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const std::uint64_t from = offset + done;
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD got = 0;
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>(size - done, std::size_t{1} << 30));
        if (!::ReadFile(handle, buffer + done, want, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            throw FileError(UnableToReadMessage(name_));
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

}  // namespace orvel::cli
