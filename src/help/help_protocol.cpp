/*
 * Translates between the channel's byte records and plain values, and words the messages shown to
 * the user. BuildRequestRecord and ParseRequestRecord are the two ends of a request, EncodeReply
 * and ParseReply those of a reply; both ends share the offsets and the byte order, so a change to
 * one needs the same change in the other. ReplyMessage then turns a reply's code into text, empty
 * for success. Nothing here keeps state or does input or output.
 */
#include "help/help_protocol.h"

#include <algorithm>
#include <stdexcept>

namespace orvel::help {

namespace {

std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

// Writes the lowest byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void PutUint32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t GetUint32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // The cast must come before the shift: the byte would otherwise be promoted to a signed
        // int, and 128 or more shifted by 24 would reach its sign bit.
        value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    }
    return value;
}

// The text of a zero-ended field; nullopt when the field has no zero byte or
// anything but zeros after it.
std::optional<std::string> ReadField(std::span<const std::uint8_t> field) {
    auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    if (end == field.end()) {
        return std::nullopt;
    }
    if (!std::all_of(end, field.end(), [](std::uint8_t b) { return b == 0; })) {
        return std::nullopt;
    }
    // A field of zeros alone gives an empty string, which is a valid value and not a failure.
    return std::string(field.begin(), end);
}

}  // namespace

std::string ChannelName(std::string_view programFileName, long long processId) {
    std::string name(programFileName);
    for (char& c : name) {
        // Folds A to Z alone, without the locale, so the bytes of other UTF-8 letters stay intact.
        // "OrvelWords" and process 42 give "orvelwords_lhlpctl_42".
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name + "_lhlpctl_" + std::to_string(processId);
}

std::string ReplyEndpointName(std::string_view channelName) {
    return std::string(channelName) + "client";
}

bool FitsPathField(std::string_view path) {
    // Strictly less, because one byte of the field must remain for the ending zero.
    return path.size() < kPathFieldSize;
}

RequestRecord BuildRequestRecord(std::string_view fileName, std::string_view url) {
    if (!FitsPathField(fileName) || !FitsPathField(url)) {
        throw std::length_error("help request field too long");
    }
    // The braces zero the whole record, which supplies both the ending zeros and the zero filling
    // that ReadField insists on.
    RequestRecord record{};
    PutUint32(record.data() + kRequestTypeOffset, kRequestShowUrl);
    std::copy(fileName.begin(), fileName.end(), record.begin() + kFileNameOffset);
    std::copy(url.begin(), url.end(), record.begin() + kUrlOffset);
    return record;
}

std::optional<ParsedRequest> ParseRequestRecord(std::span<const std::uint8_t> bytes) {
    // The size must match exactly, since the fields below are cut out at fixed offsets without
    // further checks.
    if (bytes.size() != kRequestRecordSize) {
        return std::nullopt;
    }
    auto fileName = ReadField(bytes.subspan(kFileNameOffset, kPathFieldSize));
    auto url = ReadField(bytes.subspan(kUrlOffset, kPathFieldSize));
    if (!fileName || !url) {
        return std::nullopt;
    }
    // The request type is handed on as read, known or not; the caller has to judge it.
    return ParsedRequest{GetUint32(bytes.data() + kRequestTypeOffset), std::move(*fileName),
                         std::move(*url)};
}

std::array<std::uint8_t, kReplySize> EncodeReply(std::uint32_t code) {
    std::array<std::uint8_t, kReplySize> out{};
    PutUint32(out.data(), code);
    return out;
}

std::optional<std::uint32_t> ParseReply(std::span<const std::uint8_t> bytes) {
    // Too few bytes hold no code, so they count as no reply; too many count as a reply whose code
    // is Error.
    if (bytes.size() < kReplySize) {
        return std::nullopt;
    }
    if (bytes.size() > kReplySize) {
        return static_cast<std::uint32_t>(ReplyCode::Error);
    }
    return GetUint32(bytes.data());
}

std::string ReplyMessage(std::uint32_t code, std::string_view absoluteFileName,
                         std::string_view pagePath) {
    // The code may come from another process and match no case here; it then leaves the switch and
    // gets the same general message as Error and Unknown.
    switch (static_cast<ReplyCode>(code)) {
        case ReplyCode::Success:
            return {};
        case ReplyCode::NoAnswer:
            return "lhelp does not respond";
        case ReplyCode::InvalidFile:
            return "lhelp can not open the file " + Quoted(absoluteFileName);
        case ReplyCode::InvalidUrl:
        case ReplyCode::InvalidContext:
            return "lhelp can not find the help entry " + Quoted(pagePath);
        case ReplyCode::Error:
        case ReplyCode::Unknown:
            break;
    }
    return "Something is wrong with lhelp";
}

std::string KeywordNotFoundMessage(std::string_view keyword) {
    return "Help keyword " + Quoted(keyword) + " not found.";
}

std::string ContextNotFoundMessage(int context) {
    return "Help context " + std::to_string(context) + " not found.";
}

std::string HelpFileNotFoundMessage(std::string_view filenameSetting) {
    return "chm help file " + Quoted(filenameSetting) + " not found";
}

std::string NoViewerMessage(std::string_view databaseId, std::string_view contentType) {
    return "Help Database " + Quoted(databaseId) +
           " did not find a viewer for a help page of type " + std::string(contentType);
}

std::string ChmFileNotFoundMessage(std::string_view absolutePath) {
    return "chm file " + Quoted(absolutePath) + " not found";
}

std::string ViewerProgramNotFoundMessage(std::string_view path) {
    return "The chm viewer program lhelp was not found at " + Quoted(path);
}

std::string FileNameTooLongMessage(std::string_view absolutePath) {
    return "The help file name " + Quoted(absolutePath) + " is too long to send to lhelp";
}

std::string PagePathTooLongMessage(std::string_view pagePath) {
    return "The help entry " + Quoted(pagePath) + " is too long to send to lhelp";
}

// The error appears as its number, not its text, and the command without quotes: "lhelp" and 2
// give "Failed to execute lhelp : 2".
std::string FailedToExecuteMessage(std::string_view command, int errorNumber) {
    return "Failed to execute " + std::string(command) + " : " + std::to_string(errorNumber);
}

// The reason continues the sentence after the colon, so it is a clause without a capital or full
// stop, as FolderCheckReason returns it.
std::string ChannelFolderMessage(std::string_view folder, std::string_view reason) {
    return "The help channel cannot use the folder " + Quoted(folder) + ": " + std::string(reason);
}

}  // namespace orvel::help
