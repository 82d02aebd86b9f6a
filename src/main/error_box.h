// The one error box: how a failure inside an event handler reaches the user.
//
// Every handler runs its work through Guarded(), which catches whatever the
// work throws, so no exception passes through Qt's frames. The box offers
// "&OK" (the default; also Escape and the close box), which goes back to the
// event loop with the window as the failure left it, and "Abort", which ends
// the program at once with exit code 0.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include <QString>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace orvel {

// The application's title: the program file's name without its extension.
QString ApplicationTitle();

// The message with a full stop added when it has none, then two CR LF pairs,
// "Press OK to ignore and risk data corruption.", CR LF and
// "Press Abort to kill the program.".
QString ErrorBoxText(const std::string& message);

// Fills box with the title, icon, text and the two buttons; returns the
// "Abort" button.
QAbstractButton* PrepareErrorBox(QMessageBox& box, const std::string& message);

// Shows the box modally; ends the process with exit code 0 on "Abort".
void ShowErrorBox(const std::string& message, QWidget* parent);

// What a handler does with a failure; the window shows the error box, tests
// may record the message instead.
using FailureReporter = std::function<void(const std::string& message)>;

// Runs work and hands any failure to report.
template <class Work>
void Guarded(const FailureReporter& report, Work&& work) noexcept {
    try {
        work();
    } catch (const std::exception& failure) {
        report(failure.what());
    } catch (...) {
        report("Unknown failure");
    }
}

}  // namespace orvel
