/*
 * Lays the label's text out again to learn where its rows fall, then pushes the picture below the
 * rows it would cover. ClearOfText does this once when built and again on the label's font, style
 * and resize events. TextRows and TopClearOfRows keep no state, so each result depends on their
 * arguments alone.
 */
#include "main/clear_of_text.h"

#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QTextLayout>

namespace orvel {

std::vector<QRect> TextRows(const QLabel& text) {
    std::vector<QRect> rows;
    const QRect inside = text.contentsRect().translated(text.pos());
    const QFontMetricsF metrics(text.font(), &text);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    // As QLabel draws plain text: the font's leading between rows.
    const qreal leading = metrics.leading();
    // Starts one leading above the top, because each row adds the leading first. With leading 2
    // and height 10 the rows begin at 0 and 12.
    qreal y = -leading;
    for (const QString& paragraph : text.text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, text.font(), &text);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(inside.width());
            y += leading;
            const qreal height = line.height();
            // Top rounds down and bottom up, so a row's rectangle covers every pixel it touches.
            const int top = inside.top() + static_cast<int>(std::floor(y));
            const int bottom = inside.top() + static_cast<int>(std::ceil(y + height));
            const int width = static_cast<int>(std::ceil(line.naturalTextWidth()));
            rows.emplace_back(inside.left(), top, width, bottom - top);
            y += height;
        }
        layout.endLayout();
    }
    return rows;
}

// Needs the rows from top to bottom: a move down can only run into later rows. Empty rows have no
// width and are passed over.
int TopClearOfRows(const QRect& picture, const std::vector<QRect>& rows) {
    QRect at = picture;
    for (const QRect& row : rows) {  // top to bottom
        if (row.width() > 0 && row.intersects(at)) {
            // QRect's bottom is the last row of pixels inside it: a text row at 10 of height 12
            // ends at 21, the picture goes to 23, and pixel row 22 stays free.
            at.moveTop(row.bottom() + 2);
        }
    }
    return at.top();
}

// The picture is the parent, so this object is deleted along with it.
ClearOfText::ClearOfText(QLabel* text, QWidget* picture)
    : QObject(picture), text_(text), picture_(picture), designed_(picture->pos()) {
    text->installEventFilter(this);
    place();
}

bool ClearOfText::eventFilter(QObject* watched, QEvent* event) {
    // (Not while the text is being destroyed: it is no label by then.)
    if (qobject_cast<QLabel*>(watched) == text_ &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::Resize ||
         event->type() == QEvent::StyleChange)) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

// Starts from the designed place, not the current one, so the picture moves back up when the text
// shrinks.
void ClearOfText::place() {
    const QRect designed(designed_, picture_->size());
    picture_->move(designed_.x(), TopClearOfRows(designed, TextRows(*text_)));
}

}  // namespace orvel
