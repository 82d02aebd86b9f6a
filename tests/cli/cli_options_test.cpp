// The tool's command line read in process: every spelling of every option,
// "--", and every error with the tool's own message.
#include "cli/cli_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvel::cli {
namespace {

// One row of the table of accepted command lines. Rows are filled by position, so a new field
// belongs at the end with a default: the short rows leave out the last fields and then expect 0
// jobs and Auto.
struct ParseCase {
    // Becomes the end of the test's name through the lambda below the table, so GoogleTest needs
    // it unique there and free of spaces and punctuation.
    const char* name;
    std::vector<std::string> args;
    // Compared in order and with empty words kept: FilesInOrder expects four inputs, the last of
    // them "".
    std::vector<std::string> inputs;
    std::string output;  // "" for none
    // 0 stands for no count given; it cannot be mistaken for a request, since "-j0" is an error.
    unsigned jobs = 0;
    ProgressChoice progress = ProgressChoice::Auto;
};

class Parsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parsing, GivesTheOptions) {
    const ParseCase& c = GetParam();
    const ParseResult r = ParseArguments(c.args);
    // Stops the test here when parsing failed, because the lines below dereference the options;
    // the parser's message then shows why.
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->inputs, c.inputs);
    // A missing output and an empty one look alike here; the error table holds the rows that
    // refuse an empty name.
    EXPECT_EQ(r.options->output.value_or(""), c.output);
    EXPECT_EQ(r.options->jobs, c.jobs);
    EXPECT_EQ(r.options->progress, c.progress);
}

using P = ProgressChoice;
// Repeated options differ: the last job count and the last progress choice win ("-j2 x --jobs 5"
// gives 5), while a second output is an error in the other table. Only the first "--" is dropped;
// one after it is a file like the rest.
INSTANTIATE_TEST_SUITE_P(
    Spellings, Parsing,
    ::testing::Values(
        ParseCase{"Nothing", {}, {}, ""},
        ParseCase{"FilesInOrder", {"b.txt", "-", "a.txt", ""}, {"b.txt", "-", "a.txt", ""}, ""},
        // Options start with a dash on every platform: on Windows too a word
        // that starts with a slash is a file, never an option.
        ParseCase{"SlashedWordsAreFiles",
                  {"/tmp/a.txt", "/summary", "/o", "x"},
                  {"/tmp/a.txt", "/summary", "/o", "x"},
                  ""},
        ParseCase{"OutputApart", {"-o", "list.txt", "in"}, {"in"}, "list.txt"},
        ParseCase{"OutputGlued", {"-olist.txt", "in"}, {"in"}, "list.txt"},
        ParseCase{"OutputLong", {"--output", "list.txt"}, {}, "list.txt"},
        ParseCase{"OutputLongWithEquals", {"--output=list.txt"}, {}, "list.txt"},
        ParseCase{"OutputNamedDash", {"-o", "-"}, {}, "-"},
        // As before: the word after -o is its file, whatever it looks like.
        ParseCase{"OutputNamedLikeAnOption", {"-o", "--summary"}, {}, "--summary"},
        ParseCase{"OutputNamedLikeAFlagWithAValue", {"-o", "--counts=no"}, {}, "--counts=no"},
        ParseCase{"JobsApart", {"-j", "3"}, {}, "", 3}, ParseCase{"JobsGlued", {"-j3"}, {}, "", 3},
        ParseCase{"JobsLong", {"--jobs", "12"}, {}, "", 12},
        ParseCase{"JobsLongWithEquals", {"--jobs=1024"}, {}, "", 1024},
        ParseCase{"LastJobsCount", {"-j2", "x", "--jobs", "5"}, {"x"}, "", 5},
        ParseCase{"AfterTwoDashesOnlyFiles",
                  {"a", "--", "-o", "--summary", "-", "--"},
                  {"a", "-o", "--summary", "-", "--"},
                  ""},
        ParseCase{"Progress", {"--progress"}, {}, "", 0, P::On},
        ParseCase{"NoProgress", {"--no-progress"}, {}, "", 0, P::Off},
        ParseCase{"LastProgressWins", {"--progress", "--no-progress"}, {}, "", 0, P::Off},
        ParseCase{"LastProgressWinsAgain", {"--no-progress", "--progress"}, {}, "", 0, P::On}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test beside the parameterized ones: those run as "Spellings/Parsing", and that prefix
// keeps the two fixtures from meeting in one suite, which GoogleTest refuses.
TEST(Parsing, Flags) {
    const ParseResult r = ParseArguments({"--summary", "--counts", "-h", "--version", "f"});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->summary);
    EXPECT_TRUE(r.options->counts);
    EXPECT_TRUE(r.options->help);
    EXPECT_TRUE(r.options->version);
    // The same flags without their options, so that a flag stuck at true is noticed.
    const ParseResult none = ParseArguments({"f"});
    EXPECT_FALSE(none.options->summary || none.options->counts || none.options->help ||
                 none.options->version);
    EXPECT_TRUE(ParseArguments({"--help"}).options->help);
}

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    // The whole message, without the "orvelwords-cli: " that the program's standard error shows
    // before it; cli_test.cpp repeats some of these texts, so a new wording changes both.
    std::string error;
};

// A fixture of its own, as a parameterized fixture has one parameter type.
class ParsingErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParsingErrors, SayWhyInTheToolsWords) {
    const ParseResult r = ParseArguments(GetParam().args);
    // A failed parse must leave no options at all, not a half-filled set.
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.error, GetParam().error);
}

// Each row adds the refused value in quotes, so "-j0" ends in: not "0". The rows wrap this in
// std::string because a pointer and a literal cannot be joined with +.
const char* const kBadJobs = "the number of jobs must be a whole number from 1 to 1024, not ";
// Every job count is checked when met, not just the one that would win: "-j x -j 2" fails on "x".
// The limit is held from both sides, 1025 refused here and 1024 accepted above.
INSTANTIATE_TEST_SUITE_P(
    Errors, ParsingErrors,
    ::testing::Values(
        ErrorCase{"UnknownLong", {"a", "--frobnicate"}, "unknown option --frobnicate"},
        ErrorCase{"UnknownShort", {"-x"}, "unknown option -x"},
        ErrorCase{"UnknownWithValue", {"--frob=3"}, "unknown option --frob=3"},
        ErrorCase{"ANumberIsNoFile", {"-5"}, "unknown option -5"},
        ErrorCase{"AFlagTakesNoValue", {"--counts=no"}, "unknown option --counts=no"},
        ErrorCase{"NoFlagTakesAValue", {"-o", "x", "--summary=1"}, "unknown option --summary=1"},
        ErrorCase{"OutputAtTheEnd", {"in", "-o"}, "option -o needs a file name"},
        ErrorCase{"OutputLongAtTheEnd", {"--output"}, "option --output needs a file name"},
        ErrorCase{"OutputEmpty", {"-o", ""}, "the output file name is empty"},
        ErrorCase{"OutputEmptyWithEquals", {"--output="}, "the output file name is empty"},
        ErrorCase{"TwoOutputs", {"-o", "a", "--output=b"}, "only one output file can be given"},
        ErrorCase{"JobsAtTheEnd", {"-j"}, "option -j needs a number"},
        ErrorCase{"JobsLongAtTheEnd", {"x", "--jobs"}, "option --jobs needs a number"},
        ErrorCase{"JobsNotANumber", {"--jobs", "many"}, std::string(kBadJobs) + "\"many\""},
        ErrorCase{"JobsZero", {"-j0"}, std::string(kBadJobs) + "\"0\""},
        ErrorCase{"JobsTooMany", {"-j", "1025"}, std::string(kBadJobs) + "\"1025\""},
        ErrorCase{"JobsNegative", {"--jobs=-2"}, std::string(kBadJobs) + "\"-2\""},
        ErrorCase{"JobsEmpty", {"--jobs="}, std::string(kBadJobs) + "\"\""},
        // An empty value after "=" is that option's empty value, never a
        // sign to take the next word, for each option that takes one.
        ErrorCase{"OutputEmptyWithEqualsBeforeAWord",
                  {"--output=", "keep.txt"},
                  "the output file name is empty"},
        ErrorCase{"OutputEmptyWithEqualsBeforeAnOption",
                  {"--output=", "--summary", "in"},
                  "the output file name is empty"},
        ErrorCase{"OutputLongEmpty", {"--output", "", "in"}, "the output file name is empty"},
        ErrorCase{"JobsEmptyWithEqualsBeforeAWord",
                  {"in", "--jobs=", "3"},
                  std::string(kBadJobs) + "\"\""},
        ErrorCase{"JobsShortEmpty", {"-j", "", "in"}, std::string(kBadJobs) + "\"\""},
        ErrorCase{"JobsTakeTheNextWord", {"-j", "-o"}, std::string(kBadJobs) + "\"-o\""},
        ErrorCase{"AnyBadJobsCount", {"-j", "x", "-j", "2"}, std::string(kBadJobs) + "\"x\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvel::cli
