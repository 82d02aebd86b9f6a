// What the client tests on both platforms read of a help request's outcome.
#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "help/help_protocol.h"

namespace orvel::help {

// The text of the box a failure gives, which is always under the viewer's
// title with one Cancel button; empty when the page is shown.
inline std::string ViewerSays(const std::optional<HelpMessage>& message) {
    if (!message) {
        return {};
    }
    EXPECT_EQ(message->title, kTitleViewerError);
    EXPECT_EQ(message->button, HelpMessage::Button::Cancel);
    return message->text;
}

}  // namespace orvel::help
