// A label that sizes itself to its caption, when the caption is set through
// setCaption and again when its font or style changes: its left and top edges
// stay where the layout put them and the label grows or shrinks to the right
// and down. The size comes from the font's real metrics at the label's
// resolution: the advance and line height of the caption, and any ink that
// stands out of them (a digit's overhang, an accent above the ascent), so no
// glyph is cut at any scale.
//
// A value label can be tied to the caption that names it (tieToCaption): it
// then starts where its layout put it or, when the caption's text runs
// further, just after the caption (the gap of the layout kept), and it tells
// screen readers its caption and value as one name ("Number of Unique Words:
// 13667"), the caption being its label (QLabel::buddy).
#pragma once

#include <QLabel>
#include <QPointer>

namespace orvel {

class AutoSizeLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

    void setCaption(const QString& caption);
    void tieToCaption(QLabel* caption);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fitAndPlace();

    // The caption, as long as it is one (not while it is being destroyed).
    QLabel* tiedCaption() const { return qobject_cast<QLabel*>(caption_.data()); }

    QPointer<QObject> caption_;
    QPoint designedTopLeft_;
    int designedGap_ = 0;
};

}  // namespace orvel
