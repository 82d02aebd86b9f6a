// The byte rules for tokens and words as a table of lines: the raw tokens
// of each line and the words it gives. The token form (word_extraction.h),
// the padded scanner and the builder are each checked against every row.
#pragma once

#include <string>
#include <vector>

namespace orvel::testing {

using Strings = std::vector<std::string>;

// The words follow from the tokens: every byte but an ASCII letter is dropped, case and order are
// kept, and a token left without letters gives no word. So [A gives A, while 1:1 gives nothing.
struct ExtractionCase {
    const char* name;
    // A std::string so that a line can hold a NUL byte; such a row must pass its length, or the
    // literal would end at the NUL.
    std::string line;
    // Tokens come without their enclosing quotes, and an empty quoted token still counts as an
    // entry.
    Strings tokens;
    Strings words;
};

// Doubles no quotes inside s, so rows with a quote within a quoted token spell the line out.
inline std::string Q(const std::string& s) {
    return "\"" + s + "\"";
}

// A quote opens a quoted token only where a token starts; elsewhere it is an ordinary byte.
// Inside, a doubled quote stands for one, a single quote ends the token even with no blank after
// it, and a missing end quote takes the rest of the line. In say ""hello"" now, the first pair is
// therefore an empty token, and hello then starts a plain token that keeps its two trailing
// quotes.
inline const ExtractionCase kExtractionCases[] = {
    {"EmptyLine", "", {}, {}},
    {"OnlySpaces", "   ", {}, {}},
    {"TabSpaceTab", "\t \t", {}, {}},
    {"VerseReference",
     "Gen 1:1 In the beginning",
     {"Gen", "1:1", "In", "the", "beginning"},
     {"Gen", "In", "the", "beginning"}},
    {"Punctuation",
     "God created the heaven and the earth.",
     {"God", "created", "the", "heaven", "and", "the", "earth."},
     {"God", "created", "the", "heaven", "and", "the", "earth"}},
    {"LeadingTrailingBlanks",
     "  leading and trailing  ",
     {"leading", "and", "trailing"},
     {"leading", "and", "trailing"}},
    {"TabsSeparate", "a\t\tb", {"a", "b"}, {"a", "b"}},
    {"ControlBytesSeparate",
     "a\x0B"
     "b\x0C"
     "c\x1F"
     "d",
     {"a", "b", "c", "d"},
     {"a", "b", "c", "d"}},
    {"NulSeparates", std::string("a\0b", 3), {"a", "b"}, {"a", "b"}},
    {"QuotedPhraseKeepsBlanks",
     Q("in the beginning") + " was",
     {"in the beginning", "was"},
     {"inthebeginning", "was"}},
    {"EscapedQuote", "\"a\"\"b\" c", {"a\"b", "c"}, {"ab", "c"}},
    {"TwoQuotedTokens", Q("a") + " " + Q("b"), {"a", "b"}, {"a", "b"}},
    {"PlainTokenRightAfterClosingQuote", Q("abc") + "def", {"abc", "def"}, {"abc", "def"}},
    {"PunctuationAfterClosingQuote", Q("abc") + ",def", {"abc", ",def"}, {"abc", "def"}},
    {"QuoteInsidePlainToken", "abc\"def\"", {"abc\"def\""}, {"abcdef"}},
    {"QuoteInsideDoesNotOpen", "ab\"cd ef\"gh", {"ab\"cd", "ef\"gh"}, {"abcd", "efgh"}},
    {"UnterminatedAfterWord", "x \"y z", {"x", "y z"}, {"x", "yz"}},
    {"UnterminatedSwallowsLine",
     "\"unterminated quote here",
     {"unterminated quote here"},
     {"unterminatedquotehere"}},
    {"EmptyQuoted", "\"\"", {""}, {}},
    {"LoneQuote", "\"", {""}, {}},
    {"QuotedSpace", "\" \"", {" "}, {}},
    {"QuotedQuote", "\"\"\"", {"\""}, {}},
    {"EmptyTokenThenEscapes",
     "say \"\"hello\"\" now",
     {"say", "", "hello\"\"", "now"},
     {"say", "hello", "now"}},
    {"Apostrophes", "LORD'S don't", {"LORD'S", "don't"}, {"LORDS", "dont"}},
    {"Hyphen", "well-favoured", {"well-favoured"}, {"wellfavoured"}},
    {"Brackets", "Selah. [A Psalm]", {"Selah.", "[A", "Psalm]"}, {"Selah", "A", "Psalm"}},
    {"NoLetters", "123 456 --- ...", {"123", "456", "---", "..."}, {}},
    {"Underscore", "_under_score", {"_under_score"}, {"underscore"}},
    {"NonAsciiLettersDropped",
     "\xC3\x89"
     "den caf\xC3\xA9",
     {"\xC3\x89"
      "den",
      "caf\xC3\xA9"},
     {"den", "caf"}},
    {"NoBreakSpaceJoins",
     "foo\xC2\xA0"
     "bar",
     {"foo\xC2\xA0"
      "bar"},
     {"foobar"}},
    {"TypographicQuotesAreOrdinary",
     "\xE2\x80\x9Cquoted\xE2\x80\x9D",
     {"\xE2\x80\x9Cquoted\xE2\x80\x9D"},
     {"quoted"}},
    {"QuoteAfterBlanksOpens", "  \"a b\"  c", {"a b", "c"}, {"ab", "c"}},
    {"HighBytesNeverBlank",
     "a\xA0\x85"
     "b",
     {"a\xA0\x85"
      "b"},
     {"ab"}},
    {"RepeatsAllHandedOn", "the the the", {"the", "the", "the"}, {"the", "the", "the"}},
};

}  // namespace orvel::testing
