// F1 in a window: from the focused control to a help request.
//
// Controls carry their help settings as dynamic properties (set in the .ui):
//   helpType     "keyword" or "context"; absent means "context"
//   helpKeyword  the keyword, used when helpType is "keyword"
//   helpContext  the context number, used when helpType is "context"
// F1 asks the focused control: a context number that is not 0 asks for help
// by context, a non-empty keyword with type keyword asks by keyword, anything
// else asks the parent the same way, up to the window.
#pragma once

#include <functional>

#include <QString>

class QShortcut;
class QWidget;

namespace orvel::help {

class HelpSystem;

inline constexpr const char* kHelpTypeProperty = "helpType";
inline constexpr const char* kHelpKeywordProperty = "helpKeyword";
inline constexpr const char* kHelpContextProperty = "helpContext";
inline constexpr const char* kHelpTypeKeyword = "keyword";
inline constexpr const char* kHelpTypeContext = "context";

struct HelpRequest {
    enum class Kind { None, Keyword, Context };
    Kind kind = Kind::None;
    QString keyword;
    int context = 0;
    const QWidget* holder = nullptr;  // the control whose settings answered
};

// The request F1 makes while control has the focus.
HelpRequest HelpRequestFor(const QWidget* control);

// Receives the message of a failure that is not the help system's own (the
// viewer cannot be started); the window passes it to its error box.
using HelpFailureHandler = std::function<void(const QString& message)>;

// Makes the request for control and hands it to system.
void RequestHelp(const QWidget* control, HelpSystem& system, const HelpFailureHandler& onFailure);

// Binds F1 in window (and every control in it) to RequestHelp for the focused
// control. Without onFailure such failures are shown in the help system's
// presenter, titled with the application's name.
QShortcut* InstallF1Help(QWidget* window, HelpSystem* system, HelpFailureHandler onFailure = {});

}  // namespace orvel::help
