// Help channel: random page references taken apart by the connector, the
// request record it sends for them, and random replies read back. Nothing may
// crash, every field sent ends with its zero byte, and what the user is told
// follows from the reply alone.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "checks/fuzz_checks.h"
#include "help/help_channel.h"
#include "help/help_protocol.h"
#include "help/lhelp_client.h"
#include "help/page_reference.h"

namespace orvel::help {
namespace {

using fuzz::AsText;
using fuzz::Escaped;
using fuzz::Expect;
using fuzz::ExpectEqual;
namespace fs = std::filesystem;

// Parts of the input, cut at this marker: the reference, a page path, replies.
constexpr std::string_view kMarker = "\n#\n";
std::vector<std::string_view> Parts(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(kMarker);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + kMarker.size());
    }
}

void CheckSplit(std::string_view reference) {
    const PageReference parts = SplitPageReference(reference);
    Expect(parts.kind.find(':') == std::string::npos, "the kind holds no colon");
    Expect(parts.filePath.find_first_of("?#") == std::string::npos,
           "the file path holds no \"?\" or \"#\": " + Escaped(reference));
    Expect(parts.parameters.empty() || parts.parameters[0] == '?' || parts.parameters[0] == '#',
           "the parameter part starts at \"?\" or \"#\"");
    // Nothing but the colon and up to two slashes is left out.
    const std::size_t colon = reference.find(':');
    std::string_view rest =
        colon == std::string_view::npos ? reference : reference.substr(colon + 1);
    ExpectEqual("the kind", colon == std::string_view::npos ? "" : reference.substr(0, colon),
                parts.kind);
    for (int i = 0; i < 2 && rest.starts_with('/'); ++i) {
        rest.remove_prefix(1);
    }
    ExpectEqual("file path and parameters", rest, parts.filePath + parts.parameters);

    std::string_view p = parts.parameters;
    if (p.starts_with('?')) {
        p.remove_prefix(1);
    }
    ExpectEqual("the page path parameter", p.starts_with("path=") ? p.substr(5) : "",
                PagePathParameter(parts.parameters));
}

// The database's reference comes apart into what went in.
void CheckRoundTrip(std::string_view fileName, std::string_view pagePath) {
    if (fileName.find_first_of("?#") != std::string_view::npos) {
        return;  // such a name cannot be told apart from its parameters
    }
    const PageReference parts = SplitPageReference(ChmPageReference(fileName, pagePath));
    std::string slashed(fileName);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    ExpectEqual("kind of a database reference", "chmfile", parts.kind);
    ExpectEqual("file of a database reference", slashed, parts.filePath);
    ExpectEqual("page of a database reference", pagePath, PagePathParameter(parts.parameters));
}

// Every field of a record ends with its zero byte, and reads back as the
// path up to that byte.
void CheckRecordField(std::span<const std::uint8_t> record, std::size_t offset,
                      std::string_view path, std::string_view what) {
    const std::string_view field = AsText(record.subspan(offset, kPathFieldSize));
    const std::size_t zero = field.find('\0');
    Expect(zero != std::string_view::npos, std::string(what) + " is sent with its zero byte");
    ExpectEqual(std::string(what) + " as sent", path.substr(0, path.find('\0')),
                field.substr(0, zero));
    // A path with a zero byte of its own is sent cut at it, with its tail
    // after the zero: the viewer reads the path up to the zero byte.
    if (path.find('\0') == std::string_view::npos) {
        Expect(field.find_first_not_of('\0', zero) == std::string_view::npos,
               std::string(what) + ": the rest of the field is zero");
    }
}

void CheckRecordBytes(std::span<const std::uint8_t> bytes) {
    const std::optional<ParsedRequest> parsed = ParseRequestRecord(bytes);
    if (!parsed) {
        return;
    }
    Expect(bytes.size() == kRequestRecordSize, "a parsed record has the record's size");
    CheckRecordField(bytes, kFileNameOffset, parsed->fileName, "a parsed file name");
    CheckRecordField(bytes, kUrlOffset, parsed->url, "a parsed URL");
}

void CheckReply(std::span<const std::uint8_t> bytes) {
    const std::optional<std::uint32_t> code = ParseReply(bytes);
    Expect(code.has_value() == (bytes.size() >= kReplySize),
           "a reply is read when it holds a code");
    if (code && bytes.size() > kReplySize) {
        ExpectEqual("code of a reply with more than a code", "0", std::to_string(*code));
    } else if (code) {
        const std::uint32_t le =
            bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        ExpectEqual("reply code", std::to_string(le), std::to_string(*code));
    }
}

// A channel to a viewer that is either there or never comes up, and answers
// with the replies of the input.
class FakeChannel final : public HelpChannel {
  public:
    FakeChannel(bool viewerThere, std::deque<std::string_view> replies, std::string fileName,
                std::string pagePath)
        : viewerThere_(viewerThere),
          replies_(std::move(replies)),
          fileName_(std::move(fileName)),
          pagePath_(std::move(pagePath)) {}

    bool RequestEndpointExists(const std::string&) override { return viewerThere_; }
    std::optional<std::string> SetUp(const std::string&) override {
        setUp_ = true;
        return std::nullopt;
    }
    bool OpenRequestSide() override {
        open_ = setUp_ && viewerThere_;
        return open_;
    }
    bool RequestSideOpen() const override { return open_; }
    bool Send(std::span<const std::uint8_t> bytes) override {
        Expect(open_, "a request goes only to an open request side");
        ++sent_;
        ExpectEqual("record size", std::to_string(kRequestRecordSize),
                    std::to_string(bytes.size()));
        ExpectEqual("request type", std::string("\x01\0\0\0", 4), AsText(bytes.subspan(0, 4)));
        CheckRecordField(bytes, kFileNameOffset, fileName_, "the file name");
        CheckRecordField(bytes, kUrlOffset, pagePath_, "the page path");
        return true;
    }
    std::optional<std::vector<std::uint8_t>> WaitForMessage(std::chrono::milliseconds) override {
        if (replies_.empty()) {
            return std::nullopt;
        }
        const std::string_view r = replies_.front();
        replies_.pop_front();
        if (!firstCode_ && r.size() > kReplySize) {
            firstCode_ = static_cast<std::uint32_t>(ReplyCode::Error);
        } else if (!firstCode_ && r.size() == kReplySize) {
            firstCode_ = static_cast<std::uint8_t>(r[0]) | static_cast<std::uint8_t>(r[1]) << 8 |
                         static_cast<std::uint8_t>(r[2]) << 16 |
                         static_cast<std::uint32_t>(static_cast<std::uint8_t>(r[3])) << 24;
        }
        return std::vector<std::uint8_t>(r.begin(), r.end());
    }
    void DiscardPending() override {}
    int Sent() const { return sent_; }
    // The code of the first reply handed over that holds one; one with more
    // than a code is a wrong reply.
    std::optional<std::uint32_t> FirstCode() const { return firstCode_; }

  private:
    bool viewerThere_;
    std::deque<std::string_view> replies_;
    std::string fileName_, pagePath_;
    bool setUp_ = false, open_ = false;
    int sent_ = 0;
    std::optional<std::uint32_t> firstCode_;
};

// A folder with a help file and a viewer program in it, made once and removed
// when the process ends normally (scripts/fuzz also points TMPDIR at a folder
// of its own, for runs that end in a crash).
class HelpFolderHolder {
  public:
    HelpFolderHolder() {
        std::string pattern = (fs::temp_directory_path() / "orvel-fuzz-help-XXXXXX").string();
        Expect(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        dir_ = pattern;
        fs::create_directories(dir_ / "Dad UR \"é\"");
        std::ofstream(dir_ / "Dad UR \"é\"" / "trial.ldp.chm") << "chm";
        std::ofstream(dir_ / "lhelp") << "#!/bin/sh\n";
        fs::permissions(dir_ / "lhelp", fs::perms::owner_all);
    }
    ~HelpFolderHolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& Path() const { return dir_; }

  private:
    fs::path dir_;
};

const fs::path& HelpFolder() {
    static const HelpFolderHolder folder;
    return folder.Path();
}

void CheckShowPage(std::string_view reference, std::deque<std::string_view> replies,
                   bool viewerThere) {
    const PageReference parts = SplitPageReference(reference);
    std::error_code ec;
    const std::string fileName =
        (fs::current_path(ec) / fs::path(parts.filePath)).lexically_normal().string();
    const std::string pagePath = PagePathParameter(parts.parameters);

    FakeChannel* channel = nullptr;
    ClientEnvironment env;
    env.programFileName = "orvelwords";
    env.processId = 4321;
    env.viewerSearch = [] { return ViewerSearch{HelpFolder(), "", false}; };
    env.startProgram = [](const std::string&, const std::vector<std::string>&, const fs::path&) {
        return 0;
    };
    env.makeChannel = [&]() -> std::unique_ptr<HelpChannel> {
        auto made = std::make_unique<FakeChannel>(viewerThere, replies, fileName, pagePath);
        channel = made.get();
        return made;
    };
    LHelpClient client(std::move(env));
    client.Timings().startChecks = 2;
    client.Timings().startPause = std::chrono::milliseconds(0);
    client.Timings().replyWait = std::chrono::milliseconds(2);
    client.Timings().replySlice = std::chrono::milliseconds(1);
    const std::optional<HelpMessage> outcome = client.ShowPage(reference, "lhelp");

    const bool fileThere = fs::is_regular_file(fileName, ec);
    if (!fileThere || !FitsPathField(fileName) || !FitsPathField(pagePath)) {
        Expect(outcome.has_value(), "a page of a missing file or an overlong path is not shown");
        Expect(channel == nullptr || channel->Sent() == 0, "nothing is sent for it");
        return;
    }
    Expect(channel != nullptr, "a channel is made for an existing help file");
    ExpectEqual("requests sent", viewerThere ? "1" : "0", std::to_string(channel->Sent()));
    // What the user is told follows from the first reply that holds a code;
    // when the wait ran out before one came, the viewer did not answer.
    const std::uint32_t code =
        channel->FirstCode().value_or(static_cast<std::uint32_t>(ReplyCode::NoAnswer));
    Expect(!outcome == (code == static_cast<std::uint32_t>(ReplyCode::Success)),
           "shown exactly when the viewer answers success");
    ExpectEqual("message for reply " + std::to_string(code), ReplyMessage(code, fileName, pagePath),
                outcome ? outcome->text : std::string());
}

}  // namespace
}  // namespace orvel::help

namespace orvel::fuzz {

void CheckHelpChannel(Input data) {
    using namespace orvel::help;
    const std::optional<fuzz::SteeredInput> input = fuzz::ControlByteAndText(data);
    if (!input) {
        return;
    }
    const unsigned control = input->control;
    const std::vector<std::string_view> parts = Parts(input->text);
    const std::string_view reference = parts[0];
    const std::string_view page = parts.size() > 1 ? parts[1] : std::string_view();
    std::deque<std::string_view> replies(parts.begin() + std::min<std::size_t>(2, parts.size()),
                                         parts.end());

    CheckSplit(reference);
    CheckRoundTrip(reference, page);
    for (std::string_view r : replies) {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(r.data()),
                                                  r.size());
        CheckReply(bytes);
        CheckRecordBytes(bytes);
    }
    const bool viewerThere = (control & 1) != 0;
    // The reference as it came, and one to the help file in the folder made
    // for it, with the input's page path.
    CheckShowPage(reference, replies, viewerThere);
    const fs::path folder = (control & 2) ? HelpFolder() / "x" / ".." : HelpFolder();
    const std::string file = (folder / "Dad UR \"é\"" / "trial.ldp.chm").string();
    CheckShowPage(ChmPageReference(file, page), replies, viewerThere);
}

}  // namespace orvel::fuzz
