// The help viewer's reading of what a help file holds, without Qt: random
// bytes read as a contents file and as a page, and contents files made from
// them. Nothing may crash or take more than linear time; every entry of the
// contents has a name and a depth the pane can show; any name, written with
// entities and nested at any depth, reads back as it was, at its depth or
// under the deepest level; a page's figures hold together, and nesting a page
// in more elements never makes it look shallower.
#include <algorithm>
#include <string>
#include <vector>

#include "checks/fuzz_checks.h"
#include "lhelp/contents_file.h"
#include "lhelp/page_shape.h"

namespace orvel::lhelp {
namespace {

using fuzz::Escaped;
using fuzz::Expect;
using fuzz::ExpectEqual;

std::string WithEntities(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void CheckEntries(const std::vector<ContentsEntry>& entries) {
    for (const ContentsEntry& entry : entries) {
        Expect(!entry.name.empty(), "every entry has a name");
        Expect(entry.depth >= 0 && entry.depth < kMaxContentsDepth,
               "every entry's depth is one the pane shows: " + std::to_string(entry.depth));
    }
}

// Each line of the input an entry, its first byte saying how deep it goes.
void CheckContentsRoundTrip(std::string_view text) {
    std::string file = "<html><body>";
    std::vector<std::pair<std::string, int>> expected;
    int depth = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        const int wanted = static_cast<unsigned char>(line[0]) % 40;
        line.remove_prefix(1);
        for (; depth < wanted + 1; ++depth) {
            file += "<UL>";
        }
        for (; depth > wanted + 1; --depth) {
            file += "</ul>";
        }
        file += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" +
                WithEntities(line) + "\"><param name=\"Local\" value=\"" + WithEntities(line) +
                "\"></object>";
        // A name with a zero byte or none is still read; only an empty one is left out.
        if (!line.empty()) {
            expected.emplace_back(line, std::min(wanted, kMaxContentsDepth - 1));
        }
    }
    const std::vector<ContentsEntry> entries = ParseContentsFile(file);
    CheckEntries(entries);
    ExpectEqual("entries read", std::to_string(expected.size()), std::to_string(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ExpectEqual("a name read back", expected[i].first, entries[i].name);
        ExpectEqual("a page read back", expected[i].first, entries[i].page);
        ExpectEqual("the depth of " + Escaped(entries[i].name), std::to_string(expected[i].second),
                    std::to_string(entries[i].depth));
    }
}

void CheckPage(std::string_view html) {
    const PageShape shape = MeasurePage(html);
    ExpectEqual("bytes", std::to_string(html.size()), std::to_string(shape.bytes));
    Expect(shape.tableDepth <= shape.depth, "tables are among the elements");
    if (html.find('<') == std::string_view::npos) {
        Expect(shape.depth == 0 && shape.tags == 0, "a page without tags has no elements");
    }
    // Nested in divisions that the page cannot close, it is at least as deep.
    std::string lower(html);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    if (lower.find("div") == std::string::npos && lower.find("fragment") == std::string::npos &&
        shape.work + 100 < kMaxPageWork && html.size() + 100 < kMaxPageBytes) {
        const std::string wrapped = "<div><DIV><div class=x>" + std::string(html);
        const PageShape deeper = MeasurePage(wrapped);
        Expect(deeper.depth >= std::min(shape.depth, kMaxPageDepth + 1) && deeper.depth >= 3,
               "a nested page is no shallower: " + Escaped(html));
        Expect(FitsPageArea(shape) || !FitsPageArea(deeper), "a nested page fits no better");
    }
}

}  // namespace
}  // namespace orvel::lhelp

namespace orvel::fuzz {

void CheckHelpViewer(Input data) {
    using namespace orvel::lhelp;
    const std::string_view text = fuzz::AsText(data);
    CheckEntries(ParseContentsFile(text));
    CheckContentsRoundTrip(text);
    CheckPage(text);
}

}  // namespace orvel::fuzz
