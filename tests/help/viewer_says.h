// What the client tests on both platforms read of a help request's outcome.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "help_protocol.h"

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
