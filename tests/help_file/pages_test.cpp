// What the help pages show of the word list and of the messages, held to the
// real orvelwords-cli, which lists words as the window does: every example
// table of a text and its words or its list is run through the tool, and
// every message a page explains is one the tool gives. The examples are read
// from the pages as they stand, so a page that drifts from the program fails
// here, whatever it is changed to. Then what every reader of the help file
// shows of them: the same letters, and titles that name their controls.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/folder_test.h"
#include "support/program_run.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void AppendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The text a reader sees of a piece of a page, as UTF-8: tags left out,
// entities decoded (the pages are ASCII and write every other letter so).
std::string TextOf(const std::string& html) {
    static const std::map<std::string, unsigned long> kNamed = {
        {"quot", '"'},     {"amp", '&'},      {"lt", '<'},        {"gt", '>'},
        {"nbsp", 0xA0},    {"Eacute", 0xC9},  {"eacute", 0xE9},   {"ntilde", 0xF1},
        {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"lsquo", 0x2018},  {"rsquo", 0x2019},
        {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026},
    };
    std::string text;
    for (std::size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<') {
            i = std::min(html.find('>', i), html.size());
            continue;
        }
        const std::size_t end = html[i] == '&' ? html.find(';', i) : std::string::npos;
        if (end == std::string::npos) {
            text += html[i];
            continue;
        }
        const std::string name = html.substr(i + 1, end - i - 1);
        if (name.size() > 1 && name[0] == '#') {
            AppendUtf8(text, std::stoul(name.substr(1)));
        } else if (const auto found = kNamed.find(name); found != kNamed.end()) {
            AppendUtf8(text, found->second);
        } else {
            ADD_FAILURE() << "an entity this test does not know: &" << name << ";";
        }
        i = end;
    }
    return text;
}

// The inner HTML of every element that opens with <opening> and ends with
// </tag>, in the order of the page.
std::vector<std::string> Inside(const std::string& html, const std::string& opening,
                                const std::string& tag) {
    std::vector<std::string> found;
    const std::string open = "<" + opening + ">";
    const std::string close = "</" + tag + ">";
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
        const std::size_t from = at + open.size();
        const std::size_t to = html.find(close, from);
        if (to == std::string::npos) {
            ADD_FAILURE() << open << " without " << close;
            break;
        }
        found.push_back(html.substr(from, to - from));
        at = to + close.size();
    }
    return found;
}

struct Page {
    std::string name;
    std::string html;
};

std::vector<Page> Pages() {
    std::vector<Page> pages;
    for (const auto& entry : fs::recursive_directory_iterator(ORVEL_HELP_PAGES)) {
        if (entry.path().extension() == ".html") {
            pages.push_back({entry.path().lexically_relative(ORVEL_HELP_PAGES).generic_string(),
                             ReadWhole(entry.path())});
        }
    }
    return pages;
}

// One example: a text, and what the page says comes of it.
struct Example {
    std::string where;  // page and row, for the failure message
    std::string text;
    std::string shown;
};

// The rows of the tables of one class: first cell the text, second what
// comes of it.
std::vector<Example> Examples(const std::string& tableClass) {
    std::vector<Example> examples;
    for (const Page& page : Pages()) {
        for (const std::string& table :
             Inside(page.html, "table class=\"" + tableClass + "\"", "table")) {
            for (const std::string& row : Inside(table, "tr", "tr")) {
                const std::vector<std::string> cells = Inside(row, "td", "td");
                if (cells.size() == 2) {
                    examples.push_back(
                        {page.name + ": " + TextOf(cells[0]), TextOf(cells[0]), TextOf(cells[1])});
                }
            }
        }
    }
    return examples;
}

class AgainstTheTool : public testing::FolderTest {
  protected:
    using Outcome = testing::Outcome;
    // The tool on the text as its standard input, with the arguments given,
    // in the root collation order.
    Outcome Run(const std::string& text, const std::vector<std::string>& args = {}) {
        Write(Path("in.txt"), text);
        const std::vector<std::string> environment = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
        return testing::RunBuiltProgramCaught(ORVELWORDS_CLI, args, Path("in.txt"), dir_,
                                              &environment);
    }
    // The tool's list of the text.
    std::string ListOf(const std::string& text) { return Run(text).out; }
};

// "In the text" and "In the list": the words the text gives, in the text's
// order, repeats included; "(...)" for none.
TEST_F(AgainstTheTool, WordExamplesGiveTheWordsShown) {
    const std::vector<Example> examples = Examples("words");
    ASSERT_FALSE(examples.empty()) << "no table of words on the pages";
    for (const Example& example : examples) {
        std::vector<std::string> words;
        if (!example.shown.starts_with("(")) {
            std::istringstream items(example.shown);
            for (std::string word; std::getline(items >> std::ws, word, ',');) {
                words.push_back(word);
            }
        }
        std::string wordsAsText;
        for (const std::string& word : words) {
            wordsAsText += word + "\n";
        }
        const Outcome outcome = Run(example.text + "\n", {"--summary"});
        EXPECT_EQ(outcome.status, 0) << example.where;
        EXPECT_EQ(outcome.out, ListOf(wordsAsText)) << example.where;
        EXPECT_NE(outcome.err.find("words: " + std::to_string(words.size()) + "\n"),
                  std::string::npos)
            << example.where << ": " << outcome.err;
    }
}

// "In the text" and "The list": the list exactly, a word a line.
TEST_F(AgainstTheTool, ListExamplesGiveTheListShown) {
    const std::vector<Example> examples = Examples("list");
    ASSERT_FALSE(examples.empty()) << "no table of lists on the pages";
    for (const Example& example : examples) {
        std::string expected;
        std::istringstream lines(example.shown);
        for (std::string line; std::getline(lines, line);) {
            expected += line + "\r\n";
        }
        EXPECT_EQ(ListOf(example.text + "\n"), expected) << example.where;
    }
}

// Every message a page explains is one the tool gives, a file's name shown
// as "...", and every message of a failing file is explained.
TEST_F(AgainstTheTool, ExplainMessagesTheProgramGives) {
    if (!fs::exists("/proc/self/mem") || !fs::exists("/dev/full")) {
        GTEST_SKIP() << "needs /proc and /dev/full to make the tool fail";
    }
    const std::vector<std::vector<std::string>> failures = {
        {Path("missing.txt")},            // no such file
        {"/proc/self/mem"},               // a read that fails part way
        {"-o", Path("no folder/x.txt")},  // a file that cannot be created
        {"-o", "/dev/full"},              // a full disk
    };
    std::set<std::string> given;
    for (const std::vector<std::string>& args : failures) {
        const Outcome outcome = Run("word\n", args);
        EXPECT_EQ(outcome.status, 1) << args.back();
        const std::string message = outcome.err.substr(0, outcome.err.find('\n'));
        const std::size_t quote = message.find('"');
        given.insert(quote == std::string::npos ? message
                                                : message.substr(0, quote) + "\"...\"" +
                                                      message.substr(message.rfind('"') + 1));
    }
    std::set<std::string> explained;
    for (const Page& page : Pages()) {
        for (const std::string& message : Inside(page.html, "b class=\"message\"", "b")) {
            EXPECT_TRUE(given.count(TextOf(message)))
                << page.name << " explains \"" << TextOf(message)
                << "\", which the program does not give";
            explained.insert(TextOf(message));
        }
    }
    for (const std::string& message : given) {
        EXPECT_TRUE(explained.count(message)) << "no page explains \"" << message << "\"";
    }
}

// Every reader shows the same letters: the pages are ASCII, with entities for
// anything else.
TEST(Files, AreAscii) {
    for (const auto& entry : fs::recursive_directory_iterator(ORVEL_HELP_PAGES)) {
        const std::string name =
            "/" + entry.path().lexically_relative(ORVEL_HELP_PAGES).generic_string();
        if (!entry.is_regular_file() || name.ends_with(".png")) {
            continue;
        }
        const std::string bytes = ReadWhole(entry.path());
        const auto high = std::find_if(bytes.begin(), bytes.end(),
                                       [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
        EXPECT_EQ(high, bytes.end())
            << name << " has a byte above 0x7F at " << (high - bytes.begin());
    }
}

// The viewer's title bar is the page's title: each names its control.
TEST(Files, TitlesNameTheirControls) {
    const std::map<std::string, std::string> titles = {
        {"/general instructions.html", "Orvelwords"},
        {"/main/tform_main.btn_open.html", "Open"},
        {"/main/tform_main.btn_save.html", "Save"},
        {"/main/tform_main.btn_process.html", "Process"},
    };
    for (const auto& [page, title] : titles) {
        const fs::path file = fs::path(ORVEL_HELP_PAGES) / page.substr(1);
        ASSERT_TRUE(fs::is_regular_file(file)) << page;
        const std::string html = ReadWhole(file);
        const std::size_t open = html.find("<title>");
        const std::size_t close = html.find("</title>");
        ASSERT_TRUE(open != std::string::npos && close > open) << page;
        EXPECT_EQ(html.substr(open + 7, close - open - 7), title) << page;
    }
}

}  // namespace
}  // namespace orvel
