// Reading a text file whole and replacing a file's content safely.
//
// Failures throw FileError with the message the user sees:
//   Unable to open file "NAME"    the file cannot be opened, or is a folder
//   Unable to read file "NAME"    a read failed part way
//   Unable to create file "NAME"  the target cannot be created or replaced
//   Stream write error            not every byte could be written
// NAME is the name as the caller gave it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvel {

class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string UnableToOpenMessage(std::string_view name);
std::string UnableToCreateMessage(std::string_view name);
std::string UnableToReadMessage(std::string_view name);
inline constexpr const char* kStreamWriteErrorMessage = "Stream write error";

// Every byte of the file, read in chunks of 1 KiB, 2 KiB, 4 KiB and so on.
std::string ReadWholeFile(const std::string& name);

// The text of a file as the window opens it: its bytes before the first zero
// byte, read as ReadWholeFile reads, and nothing after that byte, so memory
// follows the text kept, not the file (a sparse file or a device of zeros
// gives an empty text at once). It never waits: a FIFO or a device is opened
// and read without blocking and gives what it holds at that moment (a FIFO
// that nobody writes to gives an empty text).
std::string ReadFileText(const std::string& name);

// Replaces the file's content with bytes, or creates it. A regular file is
// written as a temporary file beside it and renamed into place once every byte
// is on disk, so after any failure the old content is still there and no
// temporary file is left. Other kinds of target (a device, a pipe) are written
// directly. A read-only file is not replaced.
void WriteFileReplacing(const std::string& name, std::string_view bytes);

// The name of the temporary file that WriteFileReplacing writes beside its
// target, from a random number: short and of fixed length, so that any name
// the file system accepts for the target leaves room for it.
std::string TemporaryFileName(unsigned number);

// Writes every byte to an open descriptor; false when that is not possible.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace orvel
