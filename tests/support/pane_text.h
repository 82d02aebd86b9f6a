// The text a pane shows for a file's bytes, as one string: decoded by the
// program's own rules (text_decoding.h), each line break made CR LF, as the
// pane's whole text joins its lines. The program itself never builds it (the
// pane cuts lines from the decoded bytes); the tests and the plain benchmark
// compare with it.
#pragma once

#include <string>
#include <string_view>

namespace orvel::testing {

// Every CR LF, lone LF and lone CR becomes one CR LF.
std::string NormaliseLineBreaks(std::string_view text);

// DecodeUtf8 and then NormaliseLineBreaks.
std::string DecodeText(std::string_view bytes);

}  // namespace orvel::testing
