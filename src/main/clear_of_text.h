// A picture laid over a block of wrapped text (the badge inside the credits'
// rectangle, beside their last row) keeps clear of the text: where a row of
// the text, in the label's font and width, would run under the picture, the
// picture goes down just below that row. In the layout's font no row meets
// it and it stays where the layout put it; in a larger font nothing is hidden.
#pragma once

#include <vector>

#include <QObject>
#include <QPoint>
#include <QRect>

class QLabel;
class QWidget;

namespace orvel {

// The rows of a word-wrapped label's text, in its parent's coordinates, as
// the label draws them at its top-left.
std::vector<QRect> TextRows(const QLabel& text);

// The top of a picture of this rectangle, moved down past every row it meets.
int TopClearOfRows(const QRect& picture, const std::vector<QRect>& rows);

// Keeps picture clear of text, now and whenever text's font or size changes.
class ClearOfText : public QObject {
    Q_OBJECT
  public:
    ClearOfText(QLabel* text, QWidget* picture);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();

    QLabel* text_;
    QWidget* picture_;
    QPoint designed_;  // the picture's place in the layout
};

}  // namespace orvel
