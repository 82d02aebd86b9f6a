/*
 * Turns file drops and the Enter key into actions by means of event filters, so the watched
 * widgets need no subclasses. A drag is checked by the same test on entering, moving and dropping,
 * and the file found goes to the opener given at construction. The key filter belongs to the
 * window and turns Enter into a click on its buttons.
 */
#include "main/window_input.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace orvel {

std::optional<QString> DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    // The first usable local file wins: a web link followed by two files gives the first of those
    // files.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            return url.toLocalFile();
        }
    }
    return std::nullopt;
}

FileDropCatcher::FileDropCatcher(Opener open, QObject* parent)
    : QObject(parent), open_(std::move(open)) {}

void FileDropCatcher::watch(QWidget* target) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool FileDropCatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Without a local file the event goes on to the widget, so dragged text still reaches
            // a pane's own handling.
            if (!DroppedFile(drag->mimeData())) {
                return false;
            }
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The timer's call holds its own copy of the name, and is dropped if the catcher is
            // destroyed first.
            const std::optional<QString> file = DroppedFile(drop->mimeData());
            if (!file) {
                return false;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // Opened from the event loop, once the drag has its answer.
            QTimer::singleShot(0, this, [this, name = *file] { open_(name); });
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

namespace {

class EnterPresses final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the keypad carries KeypadModifier, so it is masked out; Ctrl+Enter still passes
        // through.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            mods != Qt::NoModifier) {
            return false;
        }
        auto* button = static_cast<QAbstractButton*>(watched);
        // A held key clicks once; its repeats are swallowed below.
        if (!key->isAutoRepeat() && button->isEnabled()) {
            button->click();
        }
        return true;
    }
};

}  // namespace

void LetEnterPressButtons(QWidget* window) {
    auto* filter = new EnterPresses(window);
    for (QAbstractButton* button :
         window->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        button->installEventFilter(filter);
    }
}

}  // namespace orvel
