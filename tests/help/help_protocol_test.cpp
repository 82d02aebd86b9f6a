// The request record and the reply as they go over the channel, the names of
// the channel's endpoints, and the message that says what a reply code means.
#include "help/help_protocol.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace orvel::help {
namespace {

// Compares requests, replies, names and messages with values written out by hand. Fixed offsets
// are tested besides the round trip, because a mistake made alike by the builder and the parser
// would cancel out. The tests share no state and can run in any order, and the table-driven ones
// draw their cases from the lists below them.
TEST(RequestRecord, LaysOutTypeAndZeroEndedFieldsLittleEndian) {
    const RequestRecord record =
        BuildRequestRecord("/w/DadUR/trial.ldp.chm", "/general instructions.html");
    ASSERT_EQ(record.size(), 1036u);
    std::array<std::uint8_t, 1036> expected{};
    expected[0] = 1;  // type 1, little-endian
    const std::string file = "/w/DadUR/trial.ldp.chm";
    const std::string url = "/general instructions.html";
    std::copy(file.begin(), file.end(), expected.begin() + 4);
    std::copy(url.begin(), url.end(), expected.begin() + 520);
    EXPECT_EQ(record, expected);
}

// A text field spans 513 bytes, 512 of text and one zero. A path of 512 puts its last letter at 4
// + 511 = 515 and its zero at 516; in the second field the zero falls at 1032.
TEST(RequestRecord, PathMustLeaveRoomForItsZeroByte) {
    const std::string fits(512, 'a');
    const std::string tooLong(513, 'a');
    EXPECT_TRUE(FitsPathField(fits));
    EXPECT_FALSE(FitsPathField(tooLong));
    const RequestRecord record = BuildRequestRecord(fits, fits);
    EXPECT_EQ(record[4 + 511], 'a');
    EXPECT_EQ(record[4 + 512], 0);
    EXPECT_EQ(record[520 + 512], 0);
    EXPECT_THROW(BuildRequestRecord(tooLong, "x"), std::length_error);
    EXPECT_THROW(BuildRequestRecord("x", tooLong), std::length_error);
}

TEST(RequestRecord, ParsesWhatItBuildsAndRejectsMalformedRecords) {
    RequestRecord record = BuildRequestRecord("/f.chm", "/p q.html");
    auto parsed = ParseRequestRecord(record);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->type, 1u);
    EXPECT_EQ(parsed->fileName, "/f.chm");
    EXPECT_EQ(parsed->url, "/p q.html");

    EXPECT_FALSE(ParseRequestRecord(std::span(record).first(1035)));
    RequestRecord noZero = record;
    // Fills bytes 4 to 516, the whole first field, and leaves the zeros at 517 to 519. A parser
    // that searched past the field for an end would find one there and accept the record.
    std::fill(noZero.begin() + 4, noZero.begin() + 4 + 513, 'a');
    EXPECT_FALSE(ParseRequestRecord(noZero));
    RequestRecord junkAfterZero = record;
    // The page path has nine bytes, so its zero is at 529. Byte 920 lies well after it and has to
    // be zero too.
    junkAfterZero[520 + 400] = 'x';
    EXPECT_FALSE(ParseRequestRecord(junkAfterZero));
}

TEST(Reply, ReadsALittleEndianCodeAndNothingMore) {
    // The first four bytes read as 5. With the fifth the result is an error code, not an empty
    // one: empty is the result for too few bytes.
    const std::uint8_t bytes[] = {0x05, 0x00, 0x00, 0x00, 0xFF};
    EXPECT_EQ(ParseReply(std::span(bytes).first(4)), 5u);
    // More than a code is a wrong reply, whatever it begins with.
    EXPECT_EQ(ParseReply(bytes), static_cast<std::uint32_t>(ReplyCode::Error));
    const std::uint8_t big[] = {0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(ParseReply(big), 0x04030201u);
    EXPECT_FALSE(ParseReply(std::span(bytes).first(3)));
    auto encoded = EncodeReply(0x04030201u);
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), big));
}

struct ChannelNameCase {
    const char* label;
    const char* program;
    long long pid;
    const char* expected;
};
// GoogleTest finds this overload through the argument's type, so it has to stay in that type's
// namespace. Without it a failure prints the raw bytes of the struct.
void PrintTo(const ChannelNameCase& c, std::ostream* os) {
    *os << c.label;
}
class ChannelNameTest : public testing::TestWithParam<ChannelNameCase> {};
TEST_P(ChannelNameTest, LowerCaseNameAndTheWholeProcessId) {
    EXPECT_EQ(ChannelName(GetParam().program, GetParam().pid), GetParam().expected);
    EXPECT_EQ(ReplyEndpointName(GetParam().expected), std::string(GetParam().expected) + "client");
}
// The last argument turns each label into part of a test name, so labels must be unique and hold
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelNameTest,
    testing::Values(ChannelNameCase{"FourDigits", "Words.exe", 4321, "words.exe_lhlpctl_4321"},
                    ChannelNameCase{"SevenDigits", "Words.exe", 1234567,
                                    "words.exe_lhlpctl_1234567"},
                    ChannelNameCase{"FiveDigits", "orvelwords", 98765, "orvelwords_lhlpctl_98765"},
                    ChannelNameCase{"OneDigit", "OrvelWords", 7, "orvelwords_lhlpctl_7"}),
    [](const auto& info) { return info.param.label; });

// Two running copies must never share a channel, or one's viewer answers the
// other: ids that begin alike, or that a padding would make alike.
TEST(ChannelName, DiffersForProcessIdsThatBeginAlike) {
    // Cutting ids to five digits would make the first pair equal. Filling 4321 up to five digits
    // with a trailing zero would make the second pair equal.
    EXPECT_NE(ChannelName("orvelwords", 12345), ChannelName("orvelwords", 123456));
    EXPECT_NE(ChannelName("orvelwords", 4321), ChannelName("orvelwords", 43210));
}

struct ReplyCase {
    const char* label;
    std::uint32_t code;
    const char* expected;
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.label;
}
class ReplyMessageTest : public testing::TestWithParam<ReplyCase> {};
TEST_P(ReplyMessageTest, SaysWhatTheCodeMeans) {
    EXPECT_EQ(ReplyMessage(GetParam().code, "/w/a b.chm", "/p q.html"), GetParam().expected);
}
// Code 3 alone gives an empty text, and 5 and 6 share one. The codes 2, 7 and the largest value
// check that an unlisted number falls back to the text of code 0.
INSTANTIATE_TEST_SUITE_P(
    Codes, ReplyMessageTest,
    testing::Values(ReplyCase{"Error", 0, "Something is wrong with lhelp"},
                    ReplyCase{"NoAnswer", 1, "lhelp does not respond"},
                    ReplyCase{"Unknown", 2, "Something is wrong with lhelp"},
                    ReplyCase{"Success", 3, ""},
                    ReplyCase{"InvalidFile", 4, "lhelp can not open the file \"/w/a b.chm\""},
                    ReplyCase{"InvalidUrl", 5, "lhelp can not find the help entry \"/p q.html\""},
                    ReplyCase{"InvalidContext", 6,
                              "lhelp can not find the help entry \"/p q.html\""},
                    ReplyCase{"Seven", 7, "Something is wrong with lhelp"},
                    ReplyCase{"Largest", 0xFFFFFFFFu, "Something is wrong with lhelp"}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace orvel::help
