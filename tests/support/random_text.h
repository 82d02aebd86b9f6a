// Random lines for the differential tests: words mixing case and groups,
// repeats, quotes (paired, doubled, unterminated), punctuation, blanks and
// control bytes, and non-ASCII bytes valid and invalid.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orvel::testing {

class RandomText {
  public:
    explicit RandomText(std::uint32_t seed) : rng_(seed) {}
    std::string Line();
    std::vector<std::string> Lines(int count);
    // Lines joined by random line breaks (CR LF, LF or CR), sometimes with a
    // final one, as a file would hold them.
    std::string File(int lines);

  private:
    std::string Word();
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    std::mt19937 rng_;
    std::vector<std::string> vocabulary_;
};

}  // namespace orvel::testing
