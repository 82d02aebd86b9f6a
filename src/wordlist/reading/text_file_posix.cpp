#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "wordlist/reading/text_file.h"
#include "wordlist/reading/text_file_loops.h"

namespace orvel {
namespace {

// Closes a descriptor on every path out of a scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (it can report a
    // delayed write error).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name stands for: a link is followed, so that replacing the file
// replaces what the link points to and leaves the link itself in place.
std::string ResolvedTarget(const std::string& name) {
    char resolved[PATH_MAX];
    if (::realpath(name.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return name;
}

}  // namespace

namespace {

// Reads the file in growing chunks. Without waiting, a read that would block
// ends the reading: what was there is all there is.
std::string ReadFile(const std::string& name, file_loops::Keep keep, bool wait) {
    Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | (wait ? 0 : O_NONBLOCK)));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
        throw FileError(UnableToOpenMessage(name));
    }
    std::string bytes;
    const bool read = file_loops::ReadInGrowingChunks(
        bytes,
        [&](char* into, std::size_t most) {
            ssize_t r;
            do {
                r = ::read(file.get(), into, most);
            } while (r < 0 && errno == EINTR);
            if (r < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return ssize_t{0};
            }
            return r;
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
    return file_loops::WriteEverything(bytes, [fd](const char* from, std::size_t most) {
        ssize_t w;
        do {
            w = ::write(fd, from, most);
        } while (w < 0 && errno == EINTR);
        return w;
    });
}

void WriteFileReplacing(const std::string& name, std::string_view bytes) {
    const std::string target = ResolvedTarget(name);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        throw FileError(UnableToCreateMessage(name));
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe cannot be renamed over: write to it as it is.
        Descriptor out(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (out.get() < 0) {
            throw FileError(UnableToCreateMessage(name));
        }
        if (!WriteAll(out.get(), bytes) || !out.Close()) {
            throw FileError(kStreamWriteErrorMessage);
        }
        return;
    }
    // A read-only file stays as it is, for root too: renaming over it would
    // replace it although nobody may write it.
    if (exists && ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
        throw FileError(UnableToCreateMessage(name));
    }

    const std::string folder = FolderOf(target);
    std::string temporary;
    int fd = -1;
    const bool created = file_loops::CreateTemporaryFile([&](const std::string& shortName) {
        temporary = folder + "/" + shortName;
        // 0666 less the umask, as for any new file; an existing file's mode is kept below.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return file_loops::Creation::Created;
        }
        return errno == EEXIST ? file_loops::Creation::NameTaken : file_loops::Creation::Failed;
    });
    if (!created) {
        throw FileError(UnableToCreateMessage(name));
    }
    Descriptor out(fd);
    bool written = WriteAll(out.get(), bytes);
    if (written && exists) {
        written = ::fchmod(out.get(), existing.st_mode & 07777) == 0 || errno == EPERM;
    }
    if (written && ::fsync(out.get()) != 0 && errno != EINVAL && errno != EROFS) {
        written = false;
    }
    if (!out.Close() || !written) {
        ::unlink(temporary.c_str());
        throw FileError(kStreamWriteErrorMessage);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw FileError(UnableToCreateMessage(name));
    }
}

}  // namespace orvel
