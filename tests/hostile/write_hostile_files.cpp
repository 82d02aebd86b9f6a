// Writes the hostile files into a folder, for comparing two builds of the
// tool on them (scripts/test-arm64):
//   write_hostile_files FOLDER [MIB]
// MIB (default 8) is the size of the one-line file; the file of scripts is
// half as large.
#include <cstdlib>
#include <exception>
#include <iostream>

#include "support/hostile_files.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: write_hostile_files FOLDER [MIB]\n";
        return 2;
    }
    const std::size_t mib = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 8;
    try {
        std::filesystem::create_directories(argv[1]);
        orvel::hostile::MakeHostileFiles(argv[1], {mib << 20, mib << 19});
    } catch (const std::exception& e) {
        std::cerr << "write_hostile_files: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
