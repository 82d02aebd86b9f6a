// One input of the tool: a named file, or standard input for "-", read in
// large sequential reads. Failures throw FileError with the user's message.
#pragma once

#include <cstddef>
#include <string>

namespace orvel::cli {

class InputFile {
  public:
    // Opens name ("-": the given standard input); a folder is refused.
    InputFile(const std::string& name, int standardInput);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to size bytes; 0 at the end of the input.
    std::size_t Read(char* buffer, std::size_t size);

  private:
    std::string name_;
    int fd_ = -1;
    bool owned_ = false;
};

}  // namespace orvel::cli
