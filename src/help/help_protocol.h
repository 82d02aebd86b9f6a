// What passes between the program and the help viewer, in code that every
// platform shares: the channel names, the request record, the reply codes with
// the messages they lead to, the box a failed request shows, and the waits of
// the connector.
//
// Nothing here touches Qt or the operating system; the channel that carries
// the bytes (hidden windows on Windows, local sockets elsewhere) is behind
// HelpChannel (help_channel.h).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvel::help {

// The request record: a type, then two zero-ended UTF-8 fields of 513 bytes,
// each followed by a 3-byte gap; little-endian; every unused byte is zero.
inline constexpr std::size_t kRequestRecordSize = 1036;
inline constexpr std::size_t kRequestTypeOffset = 0;
inline constexpr std::size_t kFileNameOffset = 4;
inline constexpr std::size_t kUrlOffset = 520;
inline constexpr std::size_t kPathFieldSize = 513;
inline constexpr std::uint32_t kRequestShowUrl = 1;  // show a page by its URL
inline constexpr std::size_t kReplySize = 4;

using RequestRecord = std::array<std::uint8_t, kRequestRecordSize>;

// The viewer's answer to one request.
enum class ReplyCode : std::uint32_t {
    Error = 0,
    NoAnswer = 1,  // also what a request gets when no reply comes in time
    Unknown = 2,
    Success = 3,
    InvalidFile = 4,
    InvalidUrl = 5,
    InvalidContext = 6,
};

// How long the connector waits. The program uses the defaults; tests shorten
// them.
struct ConnectorTimings {
    int startChecks = 41;                        // looks for the started viewer's endpoint
    std::chrono::milliseconds startPause{200};   // after each unsuccessful look; no events run
    std::chrono::milliseconds replyWait{10000};  // for one reply, by the clock
    std::chrono::milliseconds replySlice{50};    // events run after each slice
};

// The channel name: the program's file name in lower case, "_lhlpctl_", and
// the whole process id in decimal ("words.exe", 4321 gives
// "words.exe_lhlpctl_4321"). The whole id, not a cut or padded form of it: two
// running copies never get the same name, so each viewer answers its own
// program (with five digits, processes 12345 and 123456 shared one channel,
// and so did 4321 padded to 43210 and 43210 itself).
std::string ChannelName(std::string_view programFileName, long long processId);
// The program's reply endpoint is named after the channel.
std::string ReplyEndpointName(std::string_view channelName);

// Whether a path fits its field together with its closing zero byte. A path
// that does not fit is never cut: a cut path names another file.
bool FitsPathField(std::string_view path);

// The record asking the viewer to show url of fileName. Both must fit
// (FitsPathField); otherwise std::length_error.
RequestRecord BuildRequestRecord(std::string_view fileName, std::string_view url);

// A request record as the viewer reads it; nullopt when the bytes are not a
// well-formed record (wrong size, a field without its zero byte, bytes after
// the zero byte that are not zero).
struct ParsedRequest {
    std::uint32_t type = 0;
    std::string fileName;
    std::string url;
};
std::optional<ParsedRequest> ParseRequestRecord(std::span<const std::uint8_t> bytes);

// The reply: a 32-bit little-endian code and nothing else. Fewer bytes are
// no reply (nullopt); more are a wrong reply, read as ReplyCode::Error. A
// channel hands over at most kReplySize + 1 bytes of a reply.
std::array<std::uint8_t, kReplySize> EncodeReply(std::uint32_t code);
std::optional<std::uint32_t> ParseReply(std::span<const std::uint8_t> bytes);

// What the user is told for a reply code; empty for success.
std::string ReplyMessage(std::uint32_t code, std::string_view absoluteFileName,
                         std::string_view pagePath);

// Titles and messages of the help system. Each failure is one box with the
// error icon and a single "Cancel" button.
inline constexpr const char* kTitleTopicNotFound =
    "A help database was found for this topic, but this topic was not found";
inline constexpr const char* kTitleNoDatabase =
    "There is no help database installed for this topic";
inline constexpr const char* kTitleNoViewer = "No viewer was found for this type of help content";
inline constexpr const char* kTitleViewerError = "Help Viewer Error";

inline constexpr const char* kChmContentType = "application/chm";

// The program's help settings: the help file its help database names,
// relative to the working folder, the prefix of that file's keywords, and
// the viewer program its connector starts, which is also the name the viewer
// goes by.
inline constexpr const char* kProgramHelpFile = "./DadUR/trial.ldp.chm";
inline constexpr const char* kProgramKeywordPrefix = "orvel";
inline constexpr const char* kViewerProgram = "lhelp";

// A box of the help system, as the user sees it; every one has the error
// icon. A help request that could not show its page says why under one of the
// titles above with a single "Cancel" button; a viewer that cannot be started
// is told under the program's name with "OK" when the window has no error
// handler of its own (f1_help.h). Each step of a request gives
// std::optional<HelpMessage>: nothing when the page is shown.
struct HelpMessage {
    enum class Button { Cancel, Ok };
    std::string title;
    std::string text;
    Button button = Button::Cancel;
};

std::string KeywordNotFoundMessage(std::string_view keyword);
std::string ContextNotFoundMessage(int context);
std::string HelpFileNotFoundMessage(std::string_view filenameSetting);
std::string NoViewerMessage(std::string_view databaseId, std::string_view contentType);
std::string ChmFileNotFoundMessage(std::string_view absolutePath);
std::string ViewerProgramNotFoundMessage(std::string_view path);
std::string FileNameTooLongMessage(std::string_view absolutePath);
std::string PagePathTooLongMessage(std::string_view pagePath);
std::string FailedToExecuteMessage(std::string_view command, int errorNumber);
std::string ChannelFolderMessage(std::string_view folder, std::string_view reason);

}  // namespace orvel::help
