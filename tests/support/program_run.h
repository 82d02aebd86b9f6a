// Starting a program with its standard streams on files, for the tests that
// drive the real tool and for the benchmark's runner: one way to do it on
// each platform (posix_spawn, CreateProcessW) instead of one in each caller.
#pragma once

#ifndef _WIN32
#include <spawn.h>
#include <sys/types.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

namespace orvel::testing {

// Where a started program's standard streams go: each the name of a file, or
// empty for this process's own stream. The input must exist; an output file
// is created, or emptied when it exists.
struct Streams {
    std::string in;
    std::string out;
    std::string err;
};

#ifndef _WIN32
// A program made ready to start: its arguments and its streams are set up
// here, before any Start, so that a caller that times a run times the
// program and not the setting up.
class ProgramStart {
  public:
    // command[0] is the program, looked up on PATH when it has no slash.
    // environment holds NAME=value entries; null passes this process's own.
    ProgramStart(std::vector<std::string> command, const Streams& streams,
                 const std::vector<std::string>* environment = nullptr);
    ~ProgramStart();
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    // Starts the program once: 0 and its process id, or an error number.
    int Start(pid_t& pid);

  private:
    std::vector<std::string> command_;
    std::vector<std::string> environment_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
    bool ownEnvironment_;
    posix_spawn_file_actions_t actions_;
};

// The exit status of a process from its wait status: 128 + the signal's
// number when a signal ended it, as a shell reports it.
int ExitStatus(int waitStatus);
#endif

// Runs program with args, its streams as given, and waits for it to end: its
// exit status, or -1 when it could not be started. environment as for
// ProgramStart; on Windows the program always gets this process's own.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const Streams& streams, const std::vector<std::string>* environment = nullptr);

// The command that starts a program of this build: the program itself, or in
// a build for another CPU the emulator that runs it (ORVEL_TEST_EMULATOR)
// and then the program.
std::vector<std::string> BuiltProgramCommand(const std::string& program);

// Whether the programs of this build run under an emulator.
bool UnderEmulator();

// RunProgram for a program of this build, started through the emulator in a
// build for another CPU.
int RunBuiltProgram(const std::string& program, const std::vector<std::string>& args,
                    const Streams& streams, const std::vector<std::string>* environment = nullptr);

// What a run gave: its exit status (-1 when it could not be started) and what
// it wrote on its standard output and standard error.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// RunBuiltProgram with standard input from the file stdinFile and standard
// output and error caught in the files .stdout and .stderr of folder, which
// are read back and removed.
Outcome RunBuiltProgramCaught(const std::string& program, const std::vector<std::string>& args,
                              const std::string& stdinFile, const std::filesystem::path& folder,
                              const std::vector<std::string>* environment = nullptr);

}  // namespace orvel::testing
