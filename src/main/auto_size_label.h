// A label that sizes itself to its caption, when the caption is set through
// SetCaption and again when its font or style changes: its left and top edges
// stay where the layout put them and the label grows or shrinks to the right
// and down.
#pragma once

#include <QLabel>

namespace orvel {

class AutoSizeLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

    void SetCaption(const QString& caption);

  protected:
    void changeEvent(QEvent* event) override;
};

}  // namespace orvel
