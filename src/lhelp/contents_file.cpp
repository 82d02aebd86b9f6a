/*
 * Reads the table of contents of a help file, in its HTML form, into a flat list of entries with
 * depths. A single pass goes from tag to tag, ignoring the text between them: list tags move the
 * depth, a sitemap object opens an entry, its parameters fill it, and the closing object tag
 * stores it. Tags are matched in a lowered copy, while values are cut from the original so that
 * their case survives.
 */
#include "lhelp/contents_file.h"

#include <algorithm>

namespace orvel::lhelp {

namespace {

// Only ASCII letters change and the length stays the same, so a position in the lowered text is
// valid in the original. Attribute relies on this, and UTF-8 letters pass untouched.
std::string Lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return out;
}

// The value of attribute in the tag text (between < and >), quoted or not.
std::string Attribute(std::string_view tag, std::string_view lowerTag, std::string_view attribute) {
    std::size_t at = 0;
    while ((at = lowerTag.find(attribute, at)) != std::string_view::npos) {
        std::size_t pos = at + attribute.size();
        // The name must start the tag or follow white space, and an equals sign must come after
        // it. In value="my name" name="Local" the first "name" is followed by a quote, so the
        // search moves on to the second.
        const bool starts = at == 0 || lowerTag[at - 1] == ' ' || lowerTag[at - 1] == '\t' ||
                            lowerTag[at - 1] == '\n' || lowerTag[at - 1] == '\r';
        at = pos;
        while (pos < tag.size() && tag[pos] == ' ') {
            ++pos;
        }
        if (!starts || pos >= tag.size() || tag[pos] != '=') {
            continue;
        }
        ++pos;
        while (pos < tag.size() && tag[pos] == ' ') {
            ++pos;
        }
        if (pos < tag.size() && (tag[pos] == '"' || tag[pos] == '\'')) {
            const char quote = tag[pos++];
            // A value whose closing quote is missing runs to the end of the tag.
            const std::size_t end = tag.find(quote, pos);
            return std::string(tag.substr(pos, end == std::string_view::npos ? end : end - pos));
        }
        const std::size_t end = tag.find_first_of(" \t\r\n/", pos);
        return std::string(tag.substr(pos, end == std::string_view::npos ? end : end - pos));
    }
    return {};
}

// The few entities a contents file uses, decoded in one pass; any other "&"
// stays as it is.
std::string Decoded(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t amp = text.find('&', at);
        out.append(text.substr(at, amp == std::string_view::npos ? amp : amp - at));
        if (amp == std::string_view::npos) {
            break;
        }
        // The search resumes behind what was decoded, so "&amp;lt;" becomes "&lt;" and not "<".
        at = amp + 1;
        char letter = '&';
        for (const auto& [entity, decoded] : kEntities) {
            if (text.substr(amp, entity.size()) == entity) {
                letter = decoded;
                at = amp + entity.size();
                break;
            }
        }
        out += letter;
    }
    return out;
}

}  // namespace

std::vector<ContentsEntry> ParseContentsFile(std::string_view html) {
    std::vector<ContentsEntry> entries;
    // Starts at -1 so that the first list brings the depth to 0.
    int depth = -1;
    bool inObject = false;
    ContentsEntry current;
    std::size_t pos = 0;
    while ((pos = html.find('<', pos)) != std::string_view::npos) {
        const std::size_t end = html.find('>', pos);
        // A tag that is never closed ends the parse; the entries found so far are returned.
        if (end == std::string_view::npos) {
            break;
        }
        const std::string_view tag = html.substr(pos + 1, end - pos - 1);
        const std::string lower = Lowered(tag);
        pos = end + 1;
        if (lower == "ul" || lower.starts_with("ul ")) {
            ++depth;
        } else if (lower == "/ul") {
            // Surplus closing tags stop at -1, so the next list starts at 0 again.
            depth = std::max(depth - 1, -1);
        } else if (lower.starts_with("object") &&
                   Lowered(Attribute(tag, lower, "type")) == "text/sitemap") {
            inObject = true;
            // Starting afresh drops whatever an object left open had gathered.
            current = ContentsEntry{};
            // An object outside every list gets depth 0, and one nested too deeply gets the
            // greatest depth allowed.
            current.depth = std::clamp(depth, 0, kMaxContentsDepth - 1);
        } else if (inObject && lower.starts_with("param")) {
            const std::string name = Lowered(Attribute(tag, lower, "name"));
            if (name == "name") {
                current.name = Decoded(Attribute(tag, lower, "value"));
            } else if (name == "local") {
                current.page = Decoded(Attribute(tag, lower, "value"));
            }
        } else if (inObject && lower == "/object") {
            inObject = false;
            // An entry without a name is dropped; one without a page is kept.
            if (!current.name.empty()) {
                entries.push_back(std::move(current));
            }
        }
    }
    return entries;
}

}  // namespace orvel::lhelp
