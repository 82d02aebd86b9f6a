// One input of the tool: a named file, or standard input for "-", read in
// large sequential reads. Failures throw FileError with the user's message.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // Reads up to size bytes at offset, wherever the input stands, from any
    // thread; fewer only at its end.
    std::size_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) const;
    // The size of a named plain file when it was opened; 0 for standard
    // input and anything else (or an empty file).
    std::uint64_t PlainSize() const { return plainSize_; }

  private:
    std::string name_;
    int fd_ = -1;
    bool owned_ = false;
    std::uint64_t plainSize_ = 0;
};

}  // namespace orvel::cli
