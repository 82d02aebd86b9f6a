// What the viewer answers to one message on its request endpoint, without Qt:
// the record is read (help_protocol.h), the help file opened, the page looked
// for and shown, and the reply code says how far it got:
//   0 the message is no well-formed record     2 a request type other than 1
//   4 the help file cannot be opened            5 the file has no such page
//   3 the page is shown
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orvel::lhelp {

// Where the pages are shown; the viewer's window, or a test's stand-in.
class PageDisplay {
  public:
    virtual ~PageDisplay() = default;
    // Opens the help file at the absolute path given in UTF-8 (or keeps it
    // when it is open already). False when it cannot be read as a help file.
    virtual bool OpenHelpFile(const std::string& utf8Path) = 0;
    // Whether the open file holds the page (a path such as "/main/a.html").
    virtual bool HasPage(const std::string& page) const = 0;
    // Shows the page, scrolled to fragment when that is not empty, and brings
    // the viewer to the front.
    virtual void ShowPage(const std::string& page, const std::string& fragment) = 0;
    // The page for an empty page path.
    virtual std::string DefaultPage() const = 0;
};

std::uint32_t AnswerRequest(std::span<const std::uint8_t> message, PageDisplay& display);

}  // namespace orvel::lhelp
