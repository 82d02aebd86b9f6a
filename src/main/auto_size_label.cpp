#include "auto_size_label.h"

#include <QEvent>

namespace orvel {

void AutoSizeLabel::SetCaption(const QString& caption) {
    setText(caption);
    adjustSize();
}

void AutoSizeLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new font (also after a change of screen resolution) gives a new size.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        adjustSize();
    }
}

}  // namespace orvel
