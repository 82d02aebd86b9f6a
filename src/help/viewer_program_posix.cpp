// Starting the viewer on POSIX systems: a double fork, so that the viewer is
// never waited for and leaves no zombie behind, and a close-on-exec pipe that
// brings back the error number when the program cannot be run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

#include "help/viewer_program.h"

namespace orvel::help {

namespace fs = std::filesystem;

namespace {

// Closes every descriptor from 3 up except keep: the viewer gets none of the
// program's files or sockets.
void CloseInheritedDescriptors(int keep) {
    long max = ::sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > INT_MAX) {
        max = 65536;
    }
    for (int fd = 3; fd < static_cast<int>(max); ++fd) {
        if (fd != keep) {
            ::close(fd);
        }
    }
}

bool WriteWhole(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

fs::path RunningProgramFile() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path{} : self;
}

int StartDetached(const std::string& program, const std::vector<std::string>& args,
                  const fs::path& folder) {
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are made.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const std::string dir = folder.string();

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return errno;
    }
    pid_t child = ::fork();
    if (child < 0) {
        int error = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return error;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) {
            int error = grandchild < 0 ? errno : 0;
            if (error != 0) {
                WriteWhole(pipeFds[1], &error, sizeof error);
            }
            ::_exit(0);
        }
        ::signal(SIGPIPE, SIG_DFL);
        CloseInheritedDescriptors(pipeFds[1]);
        int error = 0;
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
            error = errno;
        } else {
            ::execv(program.c_str(), argv.data());
            error = errno;
        }
        WriteWhole(pipeFds[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do {
        n = ::read(pipeFds[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace orvel::help
