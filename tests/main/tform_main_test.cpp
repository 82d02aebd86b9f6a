// The window as the stored layout builds it: controls, places, captions,
// colours, help settings, focus and tab order, the Close button, placement.
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "help/help_protocol.h"
#include "main/auto_size_label.h"
#include "main/placement.h"
#include "main/progress_bar.h"
#include "main/text_pane.h"
#include "support/window_fixture.h"

// Builds the program's window and compares its parts with fixed expected values. Each test that
// needs a working window makes its own ScriptedWindow, so nothing carries over from one test to
// the next. Qt Test runs the private slots in the order declared here and calls a slot ending in
// _data before the test of the same name, which then runs once per row and reads the row with
// QFETCH. Tests that depend on focus or keys must show the window and wait until it is active
// first. The placement test works on plain rectangles and needs no window.
class TformMainTest : public QObject {
    Q_OBJECT
  private slots:
    void controls_data();
    void controls();
    void labelsSizeToCaption();
    void creditsLineFitsBesideTheBadge();
    void window();
    void valueLabelsAreWhiteOnDarkGreen();
    void helpSettings_data();
    void helpSettings();
    void focusStartsInInputPaneAndTabCycles();
    void closeEndsWithoutQuestion_data();
    void closeEndsWithoutQuestion();
    void resizingMovesNoControl();
    void missingLayoutNamesTheClass();
    void placement_data();
    void placement();
};

// The name column, not the row's title, is used to find the control, which matters for the
// progress bar, where the two differ. An empty text is still compared for labels and panes; for
// the bar and the panel it is not looked at.
void TformMainTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("memo_bible") << "memo_bible"
                                << "orvel::TextPane" << QRect(24, 0, 584, 246) << "";
    QTest::newRow("memo_Save_wordlist") << "memo_Save_wordlist"
                                        << "orvel::TextPane" << QRect(24, 332, 584, 246) << "";
    QTest::newRow("btn_Open") << "btn_Open"
                              << "QPushButton" << QRect(533, 248, 75, 30) << "Open";
    QTest::newRow("btn_Save") << "btn_Save"
                              << "QPushButton" << QRect(533, 585, 75, 30) << "Save";
    // The ampersand makes C the button's mnemonic, which the Alt+C row of closeEndsWithoutQuestion
    // relies on.
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "QPushButton" << QRect(1000, 632, 75, 30) << "&Close";
    QTest::newRow("StaticText1")
        << "StaticText1"
        << "QLabel" << QRect(656, 40, 353, 176)
        << "Icon Images used ...\nThese icon sets are licensed under a "
           "Creative Commons Attribution 3.0 License\nDrawn by the Orvelwords developers";
    QTest::newRow("btn_Process") << "btn_Process"
                                 << "QPushButton" << QRect(520, 296, 88, 30) << "Process";
    // This place lies inside StaticText1: that label spans x 656 to 1008 and y 40 to 215, the
    // badge x 902 to 991 and y 80 to 115.
    QTest::newRow("Image1") << "Image1"
                            << "QLabel" << QRect(902, 80, 90, 36) << "";
    QTest::newRow("prgs_bar") << "prgs_bar_are_we_there_yet"
                              << "orvel::ProgressBar" << QRect(625, 304, 439, 20) << "";
    QTest::newRow("pnl_alpha_jump") << "pnl_alpha_jump"
                                    << "QFrame" << QRect(629, 345, 435, 50) << "";
}

void TformMainTest::controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    ScriptedWindow w;
    auto* control = w.window->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // findChild searches all levels, and a geometry is relative to the parent, so the expected
    // rectangles are window coordinates only if the parent is the window itself.
    QCOMPARE(control->parentWidget(), w.window.get());
    // The class name is that of the object's own class, so a subclass with its own Q_OBJECT does
    // not pass as its base.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    if (name == QLatin1String("Image1") && QFontDatabase::families().isEmpty()) {
        // Without fonts (Qt's offscreen platform on Windows) the credits'
        // rows are of a made-up font, and the badge keeps clear of them.
        QCOMPARE(control->size(), geometry.size());
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
        QVERIFY(!button->icon().isNull());
        QVERIFY(!button->isDefault() && !button->autoDefault());
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    } else if (auto* pane = qobject_cast<orvel::TextPane*>(control)) {
        QCOMPARE(pane->toPlainText(), text);
        QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(pane->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // With tabChangesFocus set, Tab leaves the pane instead of typing a tab character; the tab
        // order test needs this.
        QVERIFY(pane->tabChangesFocus() && !pane->isReadOnly());
    } else {
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);  // the bar and the panel
    }
}

void TformMainTest::labelsSizeToCaption() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    const struct {
        orvel::AutoSizeLabel* label;
        QPoint topLeft;
        const char* caption;
    } labels[] = {{f.lbl_KeyWords, {192, 585}, "0"},
                  {f.Label1, {24, 585}, "Number of Unique Words: "},
                  {f.Label2, {625, 228}, "Approxiamate(!) Orvel Words: "},
                  {f.lbl_OrvelWords1, {808, 228}, "0"}};
    for (const auto& l : labels) {
        QCOMPARE(l.label->text(), QString::fromLatin1(l.caption));
        QCOMPARE(l.label->size(), l.label->sizeHint());
        QCOMPARE(l.label->y(), l.topLeft.y());
        // A value label has no buddy. Its x depends on how wide its caption turns out, so it is
        // compared separately below.
        if (l.label->buddy() != nullptr) {  // a caption
            QCOMPARE(l.label->x(), l.topLeft.x());
        }
    }
    // A value starts at its place, or after its caption where that runs
    // further in this font (the layout's gap of 3 pixels kept).
    QCOMPARE(f.Label1->buddy(), f.lbl_KeyWords);
    QCOMPARE(f.Label2->buddy(), f.lbl_OrvelWords1);
    // QRect::right() is the last pixel inside, so 4 more leaves 3 free pixels. With Label1 at 24
    // and 165 wide, right() is 188 and the value sits at 192; at 170 wide it moves to 197.
    QCOMPARE(f.lbl_KeyWords->x(), std::max(192, f.Label1->geometry().right() + 4));
    QCOMPARE(f.lbl_OrvelWords1->x(), std::max(808, f.Label2->geometry().right() + 4));
    // Place and width are noted while the caption is still "0", to compare with after the longer
    // caption.
    const QPoint at = f.lbl_OrvelWords1->pos();
    const int narrow = f.lbl_OrvelWords1->width();
    f.lbl_OrvelWords1->setCaption(QStringLiteral("1234567890"));
    QVERIFY(f.lbl_OrvelWords1->width() > narrow);
    QCOMPARE(f.lbl_OrvelWords1->pos(), at);  // it grows to the right
    QCOMPARE(f.Label2->toolTip(), QStringLiteral("Count potentially includes unwanted spaces "));
    QCOMPARE(f.Image1->pixmap().size(), QSize(88, 31));
    QVERIFY(!f.Image1->hasScaledContents());
}

// The credits' last line runs beside the badge, which covers the static
// text from its left edge on: the line must end before it, on one row, and
// say who drew the pictures in words, not with a path.
void TformMainTest::creditsLineFitsBesideTheBadge() {
    ScriptedWindow w;
    const Tform_main& f = *w.window;
    // constLast() gives a reference into the temporary list from split(), so the text is copied
    // into last before that list goes.
    const QString last = f.StaticText1->text().split(QLatin1Char('\n')).constLast();
    // This check stands before the skip because it needs no fonts.
    QVERIFY2(!last.contains(QLatin1Char('/')) && !last.contains(QLatin1Char('.')),
             qPrintable(last));
    if (QFontDatabase::families().isEmpty()) {
        // Qt's offscreen platform on Windows finds no fonts at all; the
        // end-to-end test's screenshots show the line in the real window.
        QSKIP("no fonts to measure the line in");
    }
    // Measured from the controls as built; with the places listed in controls_data it is 902 - 656
    // = 246 pixels.
    const int room = f.Image1->x() - f.StaticText1->x();
    // The line is wrapped at the label's full width, as the label would do it, and 1000 is just
    // ample height. A wrapped line could still be narrower than the room, so the height is
    // compared with that of one row too.
    const QRect used =
        QFontMetrics(f.StaticText1->font())
            .boundingRect(QRect(0, 0, f.StaticText1->width(), 1000), Qt::TextWordWrap, last);
    QVERIFY2(used.width() < room,
             qPrintable(QStringLiteral("%1 of %2").arg(used.width()).arg(room)));
    QCOMPARE(used.height(), QFontMetrics(f.StaticText1->font()).height());
}

void TformMainTest::window() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    QCOMPARE(form_main, &f);
    QCOMPARE(f.windowTitle(), QStringLiteral("Process Bible to Unique Word List"));
    QCOMPARE(f.size(), QSize(1096, 683));
    // This is the stored position, not where the window is now; placement() starts from the same
    // point.
    QCOMPARE(f.designedPosition(), QPoint(1628, 1));
    const QList<QSize> iconSizes{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {256, 256}};
    QCOMPARE(f.windowIcon().availableSizes(), iconSizes);
    QCOMPARE(f.windowState(), Qt::WindowNoState);
    QCOMPARE(f.OpenBible->objectName(), QStringLiteral("OpenBible"));
    QCOMPARE(f.saveWordList->objectName(), QStringLiteral("saveWordList"));
    QCOMPARE(f.prgs_bar_are_we_there_yet->minValue(), 0);
    QCOMPARE(f.prgs_bar_are_we_there_yet->maxValue(), 100);
    QCOMPARE(f.prgs_bar_are_we_there_yet->position(), 0);
}

void TformMainTest::valueLabelsAreWhiteOnDarkGreen() {
    ScriptedWindow w;
    for (QLabel* label : {static_cast<QLabel*>(w.window->lbl_KeyWords),
                          static_cast<QLabel*>(w.window->lbl_OrvelWords1)}) {
        // A child widget paints its palette's Window colour only with this flag set, so the right
        // colours alone would not show the green.
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->palette().color(QPalette::Window), QColor(0, 64, 0));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    }
    QVERIFY(!w.window->Label1->autoFillBackground());
}

void TformMainTest::helpSettings_data() {
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("keyword");
    // An empty holder stands for the window itself, which findChild would not return, as it looks
    // only at descendants.
    QTest::newRow("window") << ""
                            << "keyword"
                            << "orvel/general instructions.html";
    QTest::newRow("memo_Save_wordlist") << "memo_Save_wordlist"
                                        << "keyword"
                                        << "orvel/general instructions.html";
    QTest::newRow("btn_Open") << "btn_Open"
                              << "keyword"
                              << "orvel/main/tform_main.btn_open.html";
    QTest::newRow("btn_Save") << "btn_Save"
                              << "keyword"
                              << "orvel/main/tform_main.btn_save.html";
    QTest::newRow("btn_Process") << "btn_Process"
                                 << "keyword"
                                 << "orvel/main/tform_main.btn_process.html";
    QTest::newRow("memo_bible") << "memo_bible"
                                << "context"
                                << "";
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "context"
                             << "";
    QTest::newRow("Label2") << "Label2"
                            << "context"
                            << "";
}

void TformMainTest::helpSettings() {
    QFETCH(QString, holder);
    QFETCH(QString, type);
    QFETCH(QString, keyword);
    ScriptedWindow w;
    QObject* h = holder.isEmpty() ? w.window.get() : w.window->findChild<QObject*>(holder);
    QVERIFY(h != nullptr);
    // A property that does not exist reads as an empty string, so this comparison also shows that
    // the help settings were attached.
    QCOMPARE(h->property("helpType").toString(), type);
    QCOMPARE(h->property("helpKeyword").toString(), keyword);
    QCOMPARE(h->property("helpContext").toInt(), 0);
    if (holder.isEmpty()) {
        QCOMPARE(h->property("helpFile").toString(),
                 QString::fromLatin1(orvel::help::kProgramHelpFile));
    }
}

void TformMainTest::focusStartsInInputPaneAndTabCycles() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.show();
    // Until the window is active the application has no focus widget, and the lines below would
    // work on a null pointer.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QCOMPARE(QApplication::focusWidget(), f.memo_bible);
    QStringList visited;
    // There are six stops, so the sixth Tab must come back to the pane it started from. Each key
    // goes to whichever control has the focus by then.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, QStringList({"memo_Save_wordlist", "btn_Open", "btn_Save", "BitBtn1",
                                   "btn_Process", "memo_bible"}));
    QVERIFY(f.memo_bible->toPlainText().isEmpty());  // Tab inserted nothing
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), f.btn_Process);
}

void TformMainTest::closeEndsWithoutQuestion_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("click on Close") << 0;
    QTest::newRow("Alt+C") << 1;
    QTest::newRow("close request") << 2;
}

void TformMainTest::closeEndsWithoutQuestion() {
    QFETCH(int, how);
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    if (how == 0) {
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    } else if (how == 1) {
        // The native window handle exists only once the window has been shown, so show() has to
        // come first.
        QTest::keyClick(f.windowHandle(), Qt::Key_C, Qt::AltModifier);
    } else {
        f.close();
    }
    QTRY_VERIFY(f.endRequested());  // a mnemonic presses the button after a short delay
    QVERIFY(f.isVisible());         // the window goes when the event loop ends
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TformMainTest::resizingMovesNoControl() {
    ScriptedWindow w;
    w.window->show();
    // Far smaller than the designed 1096 x 683: a button tied to the right edge would move 696
    // pixels left, while BitBtn1 must stay at 1000, 632, now outside the visible area.
    w.window->resize(400, 300);
    QCOMPARE(w.window->BitBtn1->geometry(), QRect(1000, 632, 75, 30));
    QCOMPARE(w.window->memo_bible->geometry(), QRect(24, 0, 584, 246));
}

void TformMainTest::missingLayoutNamesTheClass() {
    orvel::LayoutRegistry empty;
    // With layouts required, the empty registry makes the constructor throw, so the QFAIL below is
    // reached only if it returns normally.
    empty.SetRequired(true);
    try {
        Tform_main f(empty);
        QFAIL("a window without its layout was built");
    } catch (const orvel::LayoutMissingError& failure) {
        QVERIFY(QByteArray(failure.what()).contains("Tform_main"));
        QVERIFY(QByteArray(failure.what()).contains("not found"));
    }
}

void TformMainTest::placement_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QPoint>("expected");
    const QSize frame(1100, 710);
    // The right edge comes to 1628 + 1100 = 2728, within 3840, so the position is kept.
    QTest::newRow("fits on a wide desktop")
        << frame << QList<QRect>{QRect(0, 0, 3840, 1080)} << QPoint(1628, 1);
    // The frame starts on the first screen and ends at 2728 on the second, so the screens count
    // together, not one by one.
    QTest::newRow("fits across two screens")
        << frame << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}
        << QPoint(1628, 1);
    // The right edge would pass 1920, so x becomes 1920 - 1100 = 820; y stays, as 1 + 710 is
    // within 1040.
    QTest::newRow("one 1920 screen: moved left")
        << frame << QList<QRect>{QRect(0, 0, 1920, 1040)} << QPoint(820, 1);
    // The frame is larger than the screen both ways. Aligning the far edges would give -76 and
    // -110, so the top-left corner takes precedence.
    QTest::newRow("small screen: top-left corner")
        << frame << QList<QRect>{QRect(0, 0, 1024, 600)} << QPoint(0, 0);
    // The work area starts at y 30, so 1 is raised to 30, and 30 + 710 = 740 still fits above its
    // end at 1080.
    QTest::newRow("work area below a panel")
        << frame << QList<QRect>{QRect(0, 30, 1920, 1050)} << QPoint(820, 30);
}

void TformMainTest::placement() {
    QFETCH(QSize, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, expected);
    const std::vector<QRect> available(screens.begin(), screens.end());
    // Frame and screens are passed in, so the result does not depend on the machine's real
    // screens.
    QCOMPARE(orvel::PlacedPosition(QPoint(1628, 1), frame, available), expected);
}

// The class is declared in a .cpp file, so its generated moc code has to be included below for the
// test to link.
QTEST_MAIN(TformMainTest)
#include "tform_main_test.moc"
