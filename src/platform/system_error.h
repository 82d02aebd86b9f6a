// The platform layer: the few helpers at the edge of the operating system
// that the engine, the tool, the help channel, the tests and the benchmark
// share, each in one place. It is a leaf: it needs only the standard library
// and the system's own API, so anything may link it.
//   system_error.h    the failure of a system call and the system's message
//   command_line.h    arguments quoted into a Windows command line
//   win/windows_text.h  UTF-8 and UTF-16 at the Windows API (Windows only)
#pragma once

#include <stdexcept>
#include <string>

namespace orvel {

// "System error, (OS Code N):" CR LF and the system's message for N.
class SystemError : public std::runtime_error {
  public:
    SystemError(int code, const std::string& systemMessage)
        : std::runtime_error("System error, (OS Code " + std::to_string(code) + "):\r\n" +
                             systemMessage),
          code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

// The system's message for an error code: on Windows a GetLastError() code
// (FormatMessageW, without the line break Windows ends it with, "Unknown
// error N" when the system has none), elsewhere an errno value (strerror).
std::string SystemMessage(int code);

#ifdef _WIN32
namespace win {
// SystemError with GetLastError() and its message.
[[noreturn]] void ThrowLastError();
}  // namespace win
#endif

}  // namespace orvel
