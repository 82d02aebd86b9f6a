/*
 * Carries one request through a chain of checks that ends at the first failure. The help file is
 * opened before its default page or any other page is asked for, so the display answers for the
 * file the request names.
 */
#include "lhelp/request_answer.h"

#include "help/help_protocol.h"

namespace orvel::lhelp {

using help::ReplyCode;

namespace {

std::uint32_t Code(ReplyCode code) {
    return static_cast<std::uint32_t>(code);
}

}  // namespace

std::uint32_t AnswerRequest(std::span<const std::uint8_t> message, PageDisplay& display) {
    const auto request = help::ParseRequestRecord(message);
    if (!request) {
        return Code(ReplyCode::Error);
    }
    if (request->type != help::kRequestShowUrl) {
        return Code(ReplyCode::Unknown);
    }
    if (request->fileName.empty() || !display.OpenHelpFile(request->fileName)) {
        return Code(ReplyCode::InvalidFile);
    }
    std::string page = request->url;
    std::string fragment;
    // "a.html#top" gives page "/a.html" and fragment "top"; "#top" alone leaves the page empty, so
    // the default page is shown at that fragment.
    if (const auto hash = page.find('#'); hash != std::string::npos) {
        fragment = page.substr(hash + 1);
        page.erase(hash);
    }
    if (page.empty()) {
        page = display.DefaultPage();
    }
    if (!page.empty() && page[0] != '/') {
        page.insert(0, 1, '/');
    }
    // The page is still empty here when the display has no default page either.
    if (page.empty() || !display.HasPage(page)) {
        return Code(ReplyCode::InvalidUrl);
    }
    display.ShowPage(page, fragment);
    return Code(ReplyCode::Success);
}

}  // namespace orvel::lhelp
