/*
 * Answers F1 by walking from the focused widget up through its parents to the first usable help
 * setting, then asking the help system by keyword or by number. The shortcut's handler picks the
 * starting widget, and RequestHelp gets the request from HelpRequestFor and passes it on. A
 * ViewerStartError ends in RequestHelp as a message; other exceptions go on to the caller.
 */
#include "help/f1_help.h"

#include <QApplication>
#include <QShortcut>
#include <QVariant>
#include <QWidget>

#include "help/help_system.h"
#include "help/lhelp_client.h"

namespace orvel::help {

HelpRequest HelpRequestFor(const QWidget* control) {
    for (const QWidget* c = control; c; c = c->parentWidget()) {
        // Any value but the exact text "keyword", an unset property included, makes this a context
        // widget, and a helpKeyword on it is then ignored.
        const bool keywordType =
            c->property(kHelpTypeProperty).toString() == QLatin1String(kHelpTypeKeyword);
        if (!keywordType) {
            // toInt gives 0 for a property that is unset or not a number, so such a widget leaves
            // the answer to its parent.
            if (int context = c->property(kHelpContextProperty).toInt(); context != 0) {
                return {HelpRequest::Kind::Context, {}, context, c};
            }
        } else if (QString keyword = c->property(kHelpKeywordProperty).toString();
                   !keyword.isEmpty()) {
            return {HelpRequest::Kind::Keyword, keyword, 0, c};
        }
        // Tested after the window's own settings were read. A dialog may have a parent widget too,
        // and its settings must not answer for the dialog.
        if (c->isWindow()) {
            break;
        }
    }
    return {};
}

void RequestHelp(const QWidget* control, HelpSystem& system, const HelpFailureHandler& onFailure) {
    const HelpRequest request = HelpRequestFor(control);
    try {
        switch (request.kind) {
            case HelpRequest::Kind::Keyword:
                system.showHelpForKeyword(request.keyword);
                break;
            case HelpRequest::Kind::Context:
                system.showHelpForContext(request.context);
                break;
            case HelpRequest::Kind::None:
                break;
        }
    } catch (const ViewerStartError& error) {
        if (onFailure) {
            onFailure(QString::fromStdString(error.what()));
        } else {
            system.presenter().Present(
                HelpMessage{QCoreApplication::applicationName().toStdString(), error.what(),
                            HelpMessage::Button::Ok});
        }
    }
}

QShortcut* InstallF1Help(QWidget* window, HelpSystem* system, HelpFailureHandler onFailure) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    shortcut->setContext(Qt::WindowShortcut);
    // QPointer turns null when the help system is destroyed, so a shortcut that outlives it does
    // nothing.
    QPointer<HelpSystem> target(system);
    QObject::connect(shortcut, &QShortcut::activated, window,
                     [window, target, onFailure = std::move(onFailure)] {
                         if (!target) {
                             return;
                         }
                         QWidget* focused = QApplication::focusWidget();
                         // Without a focused widget in this window, the search starts at the
                         // window itself.
                         if (!focused || focused->window() != window) {
                             focused = window;
                         }
                         RequestHelp(focused, *target, onFailure);
                     });
    return shortcut;
}

}  // namespace orvel::help
