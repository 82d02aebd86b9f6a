/*
 * Builds help page references and takes them apart, working on plain bytes and keeping no state.
 * One half strips a keyword's prefix and wraps a page path in a reference; the other half splits a
 * reference, whose parameter part then yields the page path. Results are copies, so they outlive
 * the views passed in.
 */
#include "help/page_reference.h"

namespace orvel::help {

std::optional<std::string> PagePathForKeyword(std::string_view prefix, std::string_view keyword) {
    if (prefix.empty() || !keyword.starts_with(prefix)) {
        return std::nullopt;
    }
    return std::string(keyword.substr(prefix.size()));
}

std::string ChmPageReference(std::string_view fileName, std::string_view pagePath) {
    std::string reference = "chmfile://";
    for (char c : fileName) {
        reference += c == '\\' ? '/' : c;
    }
    reference += "?path=";
    reference += pagePath;
    return reference;
}

PageReference SplitPageReference(std::string_view reference) {
    PageReference out;
    std::string_view rest = reference;
    // Without a colon the kind stays empty and the whole text is split as a path.
    if (auto colon = reference.find(':'); colon != std::string_view::npos) {
        out.kind = std::string(reference.substr(0, colon));
        rest = reference.substr(colon + 1);
    }
    for (int i = 0; i < 2 && rest.starts_with('/'); ++i) {
        rest.remove_prefix(1);
    }
    auto end = rest.find_first_of("?#");
    out.filePath = std::string(rest.substr(0, end));
    if (end != std::string_view::npos) {
        out.parameters = std::string(rest.substr(end));
    }
    return out;
}

std::string PagePathParameter(std::string_view parameters) {
    if (parameters.starts_with('?')) {
        parameters.remove_prefix(1);
    }
    constexpr std::string_view kPath = "path=";
    if (!parameters.starts_with(kPath)) {
        return {};
    }
    return std::string(parameters.substr(kPath.size()));
}

}  // namespace orvel::help
