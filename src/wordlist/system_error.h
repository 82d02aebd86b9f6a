// The engine's one failure type for a call into the platform that went wrong.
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

}  // namespace orvel
