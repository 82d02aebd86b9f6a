// The platform layer: command lines that split back into their arguments,
// the system's messages in both forms, and the text conversions at the
// Windows API.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
// windows.h comes first.
#include <shellapi.h>

#include "platform/win/windows_text.h"
#else
#include <cerrno>
#endif

#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/system_error.h"

namespace orvel {
namespace {

// Each row serves two tests: the exact quoted text is checked on every platform, and on Windows
// the same arguments are also split back by the system.
struct QuotingCase {
    const char* name;
    std::string arg;
    // What AppendQuotedArgument must add to the line, with no separating blank of its own.
    std::string quoted;
};

const std::vector<QuotingCase> kQuotingCases = {
    {"plain", "words.txt", "words.txt"},
    {"empty", "", "\"\""},
    {"blank", "my words.txt", "\"my words.txt\""},
    {"tab", "a\tb", "\"a\tb\""},
    {"quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
    {"lone quote", "\"", "\"\\\"\""},
    {"backslashes without a quote stay", "C:\\dir\\a.txt", "C:\\dir\\a.txt"},
    {"UNC path", "\\\\server\\share", "\\\\server\\share"},
    {"backslash before a quote", "a\\\"b", "\"a\\\\\\\"b\""},
    {"two backslashes before a quote", "a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
    {"trailing backslash in quotes", "C:\\my dir\\", "\"C:\\my dir\\\\\""},
    {"trailing backslashes in quotes", "x y\\\\", "\"x y\\\\\\\\\""},
    {"trailing backslash, no quotes needed", "C:\\dir\\", "C:\\dir\\"},
    {"not ASCII", "sl\xc3\xb6vo m\xc3\xa1", "\"sl\xc3\xb6vo m\xc3\xa1\""},
};

TEST(CommandLine, QuotesEachArgumentByTheRuntimesRules) {
    for (const QuotingCase& c : kQuotingCases) {
        std::string line = "x ";
        AppendQuotedArgument(line, c.arg);
        EXPECT_EQ(line, "x " + c.quoted) << c.name;
    }
    // The program's name is quoted by need like the arguments, and without arguments no blank
    // follows it.
    EXPECT_EQ(CommandLine("C:\\Program Files\\lhelp.exe", {"-context", "a b"}),
              "\"C:\\Program Files\\lhelp.exe\" -context \"a b\"");
    EXPECT_EQ(CommandLine("lhelp", {}), "lhelp");
}

#ifdef _WIN32
// What Windows makes of a command line: the arguments after the program's
// name, as the tool reads its own.
std::vector<std::string> SplitBySystem(const std::string& line) {
    int count = 0;
    // The system returns the pointers and strings as one block, so a single LocalFree releases
    // them all. On failure the pointer is null and the result stays empty, which fails the
    // caller's comparison.
    wchar_t** wide = ::CommandLineToArgvW(win::WideFromUtf8(line).c_str(), &count);
    std::vector<std::string> args;
    // Starts at 1 because entry 0 is the program's name, which Windows parses by other rules.
    for (int i = 1; wide != nullptr && i < count; ++i) {
        args.push_back(win::Utf8FromWide(wide[i]));
    }
    ::LocalFree(wide);
    return args;
}

TEST(CommandLine, SplitsBackIntoTheSameArgumentsOnWindows) {
    std::vector<std::string> all;
    for (const QuotingCase& c : kQuotingCases) {
        // An argument after it: a trailing backslash must not swallow the blank.
        const std::vector<std::string> args = {c.arg, "next"};
        EXPECT_EQ(SplitBySystem(CommandLine("prog.exe", args)), args) << c.name;
        all.push_back(c.arg);
    }
    // All rows on one line show that no argument runs into its neighbour and that the empty one
    // keeps its place.
    EXPECT_EQ(SplitBySystem(CommandLine("prog.exe", all)), all);
}

TEST(SystemMessage, IsTheSystemsTextWithoutItsLineBreak) {
    const std::string message = SystemMessage(ERROR_FILE_NOT_FOUND);
    // Must stop the test here, since back() on an empty string is undefined.
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.find_last_of("\r\n"), std::string::npos) << message;
    EXPECT_NE(message.back(), ' ');
    // A code the system has no message for (the bit kept for applications).
    EXPECT_EQ(SystemMessage(0x20000000), "Unknown error 536870912");
}

TEST(SystemMessage, LastErrorBecomesASystemError) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    try {
        win::ThrowLastError();
        FAIL() << "no failure";
    } catch (const SystemError& e) {
        EXPECT_EQ(e.code(), 5);
        // The expected text takes its ending from SystemMessage, so it holds in whatever language
        // Windows reports errors.
        EXPECT_EQ(std::string(e.what()), "System error, (OS Code 5):\r\n" + SystemMessage(5));
    }
}

TEST(WindowsText, ConvertsBothWays) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // The last row lies beyond 16 bits: U+1F600 is four bytes in UTF-8 and the surrogate pair D83D
    // DE00 in UTF-16.
    const std::vector<Case> cases = {
        {"", L""},
        {"abc", L"abc"},
        {"\xc3\xbc", L"\u00fc"},
        {"\xe2\x82\xac", L"\u20ac"},
        {"\xf0\x9f\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::WideFromUtf8(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(win::Utf8FromWide(c.wide), c.utf8) << c.utf8;
    }
    std::wstring out = L"ab";
    win::AppendWideFromUtf8("c\xc3\xbc", out);
    EXPECT_EQ(out, L"abc\u00fc");
}

TEST(WindowsText, MalformedTextBecomesTheReplacementCharacter) {
    // The literal is split because \xffb would be read as one hex escape.
    EXPECT_EQ(win::WideFromUtf8("a\xff"
                                "b"),
              L"a\ufffdb");
    // A high surrogate with no low one after it has no UTF-8 form; U+FFFD, the bytes EF BF BD,
    // takes its place.
    EXPECT_EQ(win::Utf8FromWide(std::wstring{L'a', wchar_t(0xD800), L'b'}),
              "a\xef\xbf\xbd"
              "b");
}
#else
// The expected wording is glibc's, untranslated.
TEST(SystemMessage, IsStrerrorsText) {
    EXPECT_EQ(SystemMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemMessage(123456), "Unknown error 123456");
}
#endif

}  // namespace
}  // namespace orvel
