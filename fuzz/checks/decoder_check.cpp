// Decoder: the bytes-to-text-and-lines unit against a decoder written here
// from the rules alone, and the invariants the rest of the program relies on.
#include <string>
#include <vector>

#include "checks/fuzz_checks.h"
#include "support/pane_text.h"
#include "wordlist/reading/text_decoding.h"

namespace orvel::fuzz {
namespace {

// The range the byte after a lead byte must lie in; the later ones are 80..BF.
struct Lead {
    int length;  // 0: never starts a sequence
    unsigned char low, high;
};
Lead LeadOf(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// UTF-8 with each maximal ill-formed subpart as one "?" and an incomplete
// sequence at the very end dropped. The text ends at a zero byte, so a
// sequence cut off by one is at the very end too.
std::string PlainDecode(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const Lead lead = LeadOf(b);
        if (lead.length == 0) {
            out += '?';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (int k = 1; k < lead.length && j < bytes.size(); ++k, ++j) {
            const auto c = static_cast<unsigned char>(bytes[j]);
            const unsigned char low = k == 1 ? lead.low : 0x80;
            const unsigned char high = k == 1 ? lead.high : 0xBF;
            if (c < low || c > high) {
                break;
            }
        }
        if (j - i == static_cast<std::size_t>(lead.length)) {
            out.append(bytes.substr(i, j - i));
        } else if (j == bytes.size()) {
            break;  // cut off by the end of the bytes
        } else {
            out += '?';
        }
        i = j;
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const Lead lead = LeadOf(b);
        if (lead.length == 0 || i + lead.length > text.size()) {
            return false;
        }
        for (int k = 1; k < lead.length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if (c < (k == 1 ? lead.low : 0x80) || c > (k == 1 ? lead.high : 0xBF)) {
                return false;
            }
        }
        i += lead.length;
    }
    return true;
}

std::string AsciiExceptBreaks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x80 && c != '\r' && c != '\n' && c != '\0') {
            out += c;
        }
    }
    return out;
}

}  // namespace

void CheckDecoder(Input data) {
    const std::string_view bytes = AsText(data);
    const std::string_view beforeZero = bytes.substr(0, bytes.find('\0'));
    ExpectEqual("UntilZeroByte", beforeZero, UntilZeroByte(bytes));

    const std::string decoded = DecodeUtf8(bytes);
    ExpectEqual("DecodeUtf8 against the plain decoder", PlainDecode(beforeZero), decoded);
    Expect(IsValidUtf8(decoded), "DecodeUtf8 gives valid UTF-8: " + Escaped(bytes));

    // No ASCII byte is lost or changed: each ASCII byte before the zero byte
    // stands in the text in order, with only the "?" of bad sequences between.
    {
        const std::string in = AsciiExceptBreaks(beforeZero);
        const std::string out = AsciiExceptBreaks(decoded);
        std::size_t k = 0;
        for (char c : out) {
            if (k < in.size() && c == in[k]) {
                ++k;
            } else {
                Expect(c == '?', "only a \"?\" is added to the ASCII bytes: " + Escaped(bytes));
            }
        }
        Expect(k == in.size(), "every ASCII byte before the zero byte stays: " + Escaped(bytes));
    }

    const std::string text = testing::DecodeText(bytes);
    ExpectEqual("DecodeText is DecodeUtf8 then NormaliseLineBreaks",
                testing::NormaliseLineBreaks(decoded), text);
    ExpectEqual("decoding a decoded text changes nothing", text, testing::DecodeText(text));

    // Every line break is CR LF; the lines joined by CR LF give the text back.
    std::int64_t pairs = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            Expect(i + 1 < text.size() && text[i + 1] == '\n', "a CR is followed by LF");
            ++pairs;
        } else if (text[i] == '\n') {
            Expect(i > 0 && text[i - 1] == '\r', "an LF follows a CR");
        }
    }
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    std::string joined;
    for (const std::string& line : lines) {
        Expect(IsValidUtf8(line), "every line is valid UTF-8");
        Expect(line.find_first_of("\r\n") == std::string::npos, "a line holds no line break");
        joined += line;
        joined += "\r\n";
    }
    const bool endsInBreak = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
    ExpectEqual("the lines joined give the text", text,
                endsInBreak || text.empty() ? joined : joined.substr(0, joined.size() - 2));

    // The line count: one per line break, and one more for a last line
    // without one; the empty text has none.
    const std::int64_t expectedCount = pairs + (!text.empty() && !endsInBreak ? 1 : 0);
    ExpectEqual("LineCount", std::to_string(expectedCount), std::to_string(LineCount(text)));
    ExpectEqual("lines met", std::to_string(expectedCount), std::to_string(lines.size()));
    ExpectEqual("SplitLines", std::to_string(expectedCount),
                std::to_string(SplitLines(text).size()));
}

}  // namespace orvel::fuzz
