/*
 * Views fuzz input as text without copying it, reports a wrong result by throwing CheckFailure
 * with printable text, and lists the checks by name in one table.
 */
#include "checks/fuzz_checks.h"

#include <cstdio>

namespace orvel::fuzz {

std::string_view AsText(Input data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::optional<SteeredInput> ControlByteAndText(Input data) {
    if (data.empty()) {
        return std::nullopt;
    }
    // The text points into data and must not outlive it; a one-byte input gives empty text.
    return SteeredInput{data[0], AsText(data.subspan(1))};
}

std::string Escaped(std::string_view bytes, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped too, so the typed text \x00 prints as \x5Cx00, unlike a zero
        // byte.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    if (bytes.size() > limit) {
        out += "... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return out;
}

void Expect(bool condition, std::string_view what) {
    if (!condition) {
        throw CheckFailure(std::string(what));
    }
}

void ExpectEqual(std::string_view what, std::string_view expected, std::string_view actual) {
    // Whole values are compared, but the message shows 400 bytes of each, so a later difference
    // stays out of sight.
    if (expected != actual) {
        throw CheckFailure(std::string(what) + "\n  expected: \"" + Escaped(expected) +
                           "\"\n  actual:   \"" + Escaped(actual) + "\"");
    }
}

std::span<const NamedCheck> AllChecks() {
    // Static, since the returned span points into this array.
    static constexpr NamedCheck checks[] = {
        {"engine", CheckEngine},        {"decoder", CheckDecoder},
        {"tool_input", CheckToolInput}, {"help_channel", CheckHelpChannel},
        {"chm_reader", CheckChmReader}, {"help_viewer", CheckHelpViewer},
    };
    return checks;
}

}  // namespace orvel::fuzz
