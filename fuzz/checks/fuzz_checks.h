// The checks behind the fuzz targets, kept apart from libFuzzer so that the
// regular test suite can replay every saved regression case through exactly
// the same code under the normal build.
//
// Each check takes one input of arbitrary bytes and throws CheckFailure when
// the program gives a wrong result for it; a crash or a sanitizer report is a
// failure too. Nothing here depends on libFuzzer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvel::fuzz {

class CheckFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws CheckFailure with what and both values, shown with bytes escaped.
void ExpectEqual(std::string_view what, std::string_view expected, std::string_view actual);
void Expect(bool condition, std::string_view what);

// Printable form of bytes for failure messages: non-ASCII and control bytes as \xNN.
std::string Escaped(std::string_view bytes, std::size_t limit = 400);

using Input = std::span<const std::uint8_t>;

// The input's bytes as text.
std::string_view AsText(Input data);

// An input read as a control byte, which steers the check (a locale, where to
// cut), and the text after it.
struct SteeredInput {
    unsigned control;
    std::string_view text;
};
// Nothing for an empty input, which such a check passes over.
std::optional<SteeredInput> ControlByteAndText(Input data);

// Lines of random bytes through ExtractLineWords into WordCollection, and the
// same text through the scanners and the builder, against the plain reference.
void CheckEngine(Input data);

// Bytes to text and lines: the decoding rules against an independent decoder,
// and the invariants of the lines.
void CheckDecoder(Input data);

// The command-line tool: one input read whole, through standard input and
// split across files at line boundaries gives the same list, which is the
// reference list of the decoded text. With --jobs, also for several jobs.
void CheckToolInput(Input data);

// The help channel: page references taken apart, the request record built for
// them and the replies read back.
void CheckHelpChannel(Input data);

// The help file reader: random bytes read as a help file, and files made from
// them written with the help file writer and read back.
void CheckChmReader(Input data);

// The help viewer: random bytes read as a contents file and as a page, and
// contents made from them read back (names, pages and depths).
void CheckHelpViewer(Input data);

// The checks by the name of their target (and of their regressions folder).
struct NamedCheck {
    const char* name;
    void (*check)(Input);
};
std::span<const NamedCheck> AllChecks();

}  // namespace orvel::fuzz
