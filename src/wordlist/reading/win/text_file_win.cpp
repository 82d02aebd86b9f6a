// text_file.h on Windows: files by their UTF-8 names through the wide API.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "platform/win/windows_text.h"
#include "wordlist/reading/text_file.h"
#include "wordlist/reading/text_file_loops.h"

namespace orvel {
namespace {

// Closes a handle on every path out of a scope.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) {
            ::CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    bool Close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }

  private:
    HANDLE handle_;
};

// The name in UTF-16; a name that is not even that cannot be opened.
bool WideName(const std::string& name, std::wstring& wide) {
    try {
        wide = win::WideFromUtf8(name);
        return !wide.empty();
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteAllTo(HANDLE handle, std::string_view bytes) {
    return file_loops::WriteEverything(bytes, [handle](const char* from, std::size_t most) {
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(most, std::size_t{1} << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, from, size, &written, nullptr)) {
            return 0LL;
        }
        return static_cast<long long>(written);
    });
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/:");
    if (slash == std::wstring::npos) {
        return L".";
    }
    return path.substr(0, slash + 1);  // with its separator: "C:\" stays a root
}

}  // namespace

namespace {

// Reads the file in growing chunks. Without waiting, a pipe gives only what
// it holds and a character device (a console, a port) nothing, since a read
// there waits for input.
std::string ReadFile(const std::string& name, file_loops::Keep keep, bool wait) {
    std::wstring wide;
    if (!WideName(name, wide)) {
        throw FileError(UnableToOpenMessage(name));
    }
    // A folder cannot be opened this way (that takes backup semantics).
    Handle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        throw FileError(UnableToOpenMessage(name));
    }
    const DWORD type = ::GetFileType(file.get());
    if (!wait && type == FILE_TYPE_CHAR) {
        return {};
    }
    const bool onlyWhatIsThere = !wait && type == FILE_TYPE_PIPE;
    std::string bytes;
    const bool read = file_loops::ReadInGrowingChunks(
        bytes,
        [&](char* into, std::size_t most) -> long long {
            if (onlyWhatIsThere) {
                DWORD available = 0;
                if (!::PeekNamedPipe(file.get(), nullptr, 0, nullptr, &available, nullptr)) {
                    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
                }
                most = std::min<std::size_t>(most, available);
                if (most == 0) {
                    return 0;
                }
            }
            DWORD got = 0;
            if (!::ReadFile(file.get(), into, static_cast<DWORD>(most), &got, nullptr)) {
                // The writing end of a pipe closed: its end.
                return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
            }
            return got;
        },
        keep);
    if (!read) {
        throw FileError(UnableToReadMessage(name));
    }
    return bytes;
}

}  // namespace

std::string ReadWholeFile(const std::string& name) {
    return ReadFile(name, file_loops::Keep::Everything, true);
}

std::string ReadFileText(const std::string& name) {
    return ReadFile(name, file_loops::Keep::TextOnly, false);
}

bool WriteAll(int fd, std::string_view bytes) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Straight to the handle: the C runtime's text mode would turn LF into
    // CR LF.
    return WriteAllTo(handle, bytes);
}

void WriteFileReplacing(const std::string& name, std::string_view bytes) {
    std::wstring target;
    if (!WideName(name, target)) {
        throw FileError(UnableToCreateMessage(name));
    }
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw FileError(UnableToCreateMessage(name));
    }
    // A read-only file stays as it is: replacing it would change a file that
    // nobody may write.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        throw FileError(UnableToCreateMessage(name));
    }
    if (exists) {
        // A device (NUL, a pipe) cannot be renamed over: write to it as it is.
        Handle probe(::CreateFileW(target.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
        if (!probe.valid()) {
            throw FileError(UnableToCreateMessage(name));
        }
        if (::GetFileType(probe.get()) != FILE_TYPE_DISK) {
            if (!WriteAllTo(probe.get(), bytes) || !probe.Close()) {
                throw FileError(kStreamWriteErrorMessage);
            }
            return;
        }
    }

    const std::wstring folder = FolderOf(target);
    std::wstring temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    file_loops::CreateTemporaryFile([&](const std::string& shortName) {
        temporary =
            (folder == L"." ? L".\\" : folder) + std::wstring(shortName.begin(), shortName.end());
        created = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created != INVALID_HANDLE_VALUE) {
            return file_loops::Creation::Created;
        }
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                   ? file_loops::Creation::NameTaken
                   : file_loops::Creation::Failed;
    });
    Handle out(created);
    if (!out.valid()) {
        throw FileError(UnableToCreateMessage(name));
    }
    const bool written = WriteAllTo(out.get(), bytes) && ::FlushFileBuffers(out.get()) != 0;
    if (!out.Close() || !written) {
        ::DeleteFileW(temporary.c_str());
        throw FileError(kStreamWriteErrorMessage);
    }
    // An existing file is replaced in place of its content: it keeps its
    // attributes, its access rights and its creation time.
    const bool replaced =
        exists ? ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
               : ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    if (!replaced) {
        ::DeleteFileW(temporary.c_str());
        throw FileError(UnableToCreateMessage(name));
    }
    if (exists) {
        ::SetFileAttributesW(target.c_str(), attributes);  // wine's ReplaceFileW drops them
    }
}

}  // namespace orvel
