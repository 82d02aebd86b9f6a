#include "main/auto_size_label.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>

namespace orvel {

void AutoSizeLabel::setCaption(const QString& caption) {
    setText(caption);
    fitAndPlace();
}

void AutoSizeLabel::tieToCaption(QLabel* caption) {
    // The layout's places: the caption's stored width still stands here.
    designedTopLeft_ = pos();
    designedGap_ = std::max(0, x() - caption->geometry().right() - 1);
    caption_ = caption;
    caption->setBuddy(this);
    caption->adjustSize();
    // A field of colour gets a pixel of room around its digits.
    if (autoFillBackground()) {
        setMargin(1);
    }
    caption->installEventFilter(this);
    fitAndPlace();
}

QSize AutoSizeLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    if (text().isEmpty() || wordWrap() || text().contains(QLatin1Char('\n'))) {
        return hint;
    }
    // One line: its advance and line height, and the ink wherever it stands
    // out of them, rounded out to whole pixels.
    const QFontMetricsF metrics(font(), this);
    const QRectF line(0, -metrics.ascent(), metrics.horizontalAdvance(text()), metrics.height());
    const QRectF ink = line.united(metrics.tightBoundingRect(text()));
    const int extra = 2 * (margin() + frameWidth());
    const int width = static_cast<int>(std::ceil(ink.right()) - std::floor(ink.left())) + extra;
    const int height = static_cast<int>(std::ceil(ink.bottom()) - std::floor(ink.top())) + extra;
    return hint.expandedTo(QSize(width, height));
}

void AutoSizeLabel::fitAndPlace() {
    adjustSize();
    const QLabel* caption = tiedCaption();
    if (caption == nullptr) {
        return;
    }
    const int afterCaption = caption->geometry().right() + 1 + designedGap_;
    move(std::max(designedTopLeft_.x(), afterCaption), designedTopLeft_.y());
    setAccessibleName(caption->text().trimmed() + QLatin1Char(' ') + text());
}

void AutoSizeLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new font (also after a change of screen resolution) gives a new size.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitAndPlace();
    }
}

bool AutoSizeLabel::eventFilter(QObject* watched, QEvent* event) {
    // The caption grew or shrank (a new font): the value follows it.
    if (watched == caption_.data() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        fitAndPlace();
    }
    return QLabel::eventFilter(watched, event);
}

}  // namespace orvel
