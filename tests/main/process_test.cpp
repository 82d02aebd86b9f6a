// Process: the progress bar, the pauses, both labels, the list text, and what
// other handlers do when they run inside a pause.
#include <functional>
#include <string>
#include <vector>

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "main/auto_size_label.h"
#include "main/progress_bar.h"
#include "main/text_pane.h"
#include "support/reference_word_list.h"
#include "support/window_fixture.h"
#include "wordlist/order/collator.h"
#include "wordlist/reading/text_decoding.h"

namespace {

// Counts the passes of the event loop: it handles one event per pass and
// posts the next, which the same pass leaves for the next one.
class PassCounter : public QObject {
  public:
    explicit PassCounter(std::function<void(int pass)> onPass) : onPass_(std::move(onPass)) {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    int passes = 0;

  protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) {
            return QObject::event(e);
        }
        ++passes;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        onPass_(passes);
        return true;
    }

  private:
    std::function<void(int)> onPass_;
};

std::string Lines(int count, const std::string& prefix) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += prefix + std::to_string(i % 7) + " line" + "\r\n";
    }
    return text;
}

// The list text the engine gives for text, computed without the window.
std::string ExpectedList(const std::string& text) {
    const auto collator = orvel::MakeUserCollator();
    return orvel::testing::ReferenceRun(orvel::SplitLines(text), *collator).ListText();
}

}  // namespace

class ProcessTest : public QObject {
    Q_OBJECT
  private slots:
    void progressAndPauses_data();
    void progressAndPauses();
    void listAndCounters();
    void emptyPane();
    void secondRunOverSameTextRunsNoChangeEvent();
    void longLineCountsOnce();
    void lineShownInBlocksIsOneLine();
    void nestedRunAndShorterText();
    void editAtAPauseCountsForLaterLinesOnly();
    void closeDuringRunLetsItFinish();
    void failureInsideAPauseLetsTheRunGoOn();
};

void ProcessTest::progressAndPauses_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pauses");
    QTest::addColumn<int>("finalPosition");
    QTest::newRow("0 lines") << 0 << 0 << 0;
    QTest::newRow("1 line") << 1 << 1 << 0;
    QTest::newRow("100 lines") << 100 << 1 << 0;
    QTest::newRow("101 lines") << 101 << 2 << 100;
    QTest::newRow("250 lines") << 250 << 3 << 200;
}

void ProcessTest::progressAndPauses() {
    QFETCH(int, lines);
    QFETCH(int, pauses);
    QFETCH(int, finalPosition);
    ScriptedWindow w;
    Tform_main& f = *w.window;
    orvel::ProgressBar& bar = *f.prgs_bar_are_we_there_yet;
    bar.setPosition(77);  // whatever the last run left
    f.memo_bible->setText(Lines(lines, "w"));
    QList<int> positions;  // the bar at each pass of the event loop
    PassCounter counter([&](int) { positions << bar.position(); });
    f.btn_ProcessClick();
    QCOMPARE(counter.passes, 2 * pauses);
    QList<int> expected;
    for (int p = 0; p < pauses; ++p) {
        expected << (p == 0 ? 0 : (p - 1) * 100) << p * 100;
    }
    QCOMPARE(positions, expected);
    QCOMPARE(bar.minValue(), 0);
    QCOMPARE(bar.maxValue(), lines);
    QCOMPARE(bar.position(), finalPosition);
}

void ProcessTest::listAndCounters() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    const std::string text =
        "lamp The oil THE Abel\r\nand ZEAL, Lamp aNd the\r\nabel Oil zeal AND\r\n";
    f.memo_bible->setText(text);
    f.btn_ProcessClick();
    QCOMPARE(f.memo_Save_wordlist->wholeText(), ExpectedList(text));
    QCOMPARE(f.memo_Save_wordlist->wholeText(),
             std::string("Abel\r\nAND\r\nLamp\r\nOil\r\nThe\r\nZEAL\r\n"
                         "abel\r\nand\r\nlamp\r\noil\r\nthe\r\nzeal\r\n"));
    QCOMPARE(f.lbl_OrvelWords1->text(), QStringLiteral("14"));
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("12"));
    QCOMPARE(f.lbl_OrvelWords1->size(), f.lbl_OrvelWords1->sizeHint());
    // Editing the output pane by hand updates the unique-word label.
    f.memo_Save_wordlist->selectAll();
    QTest::keyClick(f.memo_Save_wordlist, Qt::Key_Delete);
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("0"));
    QTest::keyClicks(f.memo_Save_wordlist, "a");
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("1"));
}

void ProcessTest::emptyPane() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.memo_Save_wordlist->setText("old\r\nlist\r\n");
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("2"));
    f.btn_ProcessClick();
    QCOMPARE(f.prgs_bar_are_we_there_yet->maxValue(), 0);
    QCOMPARE(f.memo_Save_wordlist->wholeText(), std::string());
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("0"));
    QCOMPARE(f.lbl_OrvelWords1->text(), QStringLiteral("0"));
    f.memo_bible->setText("123 456 --- ...\r\n\r\n   \r\n");
    f.btn_ProcessClick();
    QCOMPARE(f.prgs_bar_are_we_there_yet->maxValue(), 3);
    QCOMPARE(f.lbl_OrvelWords1->text(), QStringLiteral("0"));
}

void ProcessTest::secondRunOverSameTextRunsNoChangeEvent() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.memo_bible->setText("Zion Zion ZION");
    QSignalSpy changes(f.memo_Save_wordlist, &QPlainTextEdit::textChanged);
    f.btn_ProcessClick();
    QCOMPARE(changes.count(), 1);
    f.lbl_KeyWords->setCaption(QStringLiteral("untouched"));
    f.btn_ProcessClick();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("untouched"));
    QCOMPARE(f.lbl_OrvelWords1->text(), QStringLiteral("3"));
}

void ProcessTest::longLineCountsOnce() {
    // A line far wider than the pane is one line: its long word and its quoted
    // phrase stay whole, and the window's width changes nothing; nor does a
    // line so long that the pane wraps it anywhere.
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.show();
    const std::string word(300, 'x');
    const std::string text = "He said \"" + std::string(40, ' ') + "in the beginning\" " + word;
    std::string longLine = text;
    int repeats = 1;
    for (; longLine.size() < orvel::TextPane::kLongLine; ++repeats) {
        longLine += " " + text;
    }
    for (const auto& [line, words] : {std::pair(text, 4), std::pair(longLine, 4 * repeats)}) {
        f.memo_bible->setText(line);
        f.btn_ProcessClick();
        QCOMPARE(f.prgs_bar_are_we_there_yet->maxValue(), 1);
        QCOMPARE(f.memo_Save_wordlist->wholeText(),
                 "He\r\ninthebeginning\r\nsaid\r\n" + word + "\r\n");
        QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("4"));
        QCOMPARE(f.lbl_OrvelWords1->text(), QString::number(words));
    }
    QCOMPARE(f.memo_bible->wordWrapMode(), QTextOption::WrapAnywhere);
}

void ProcessTest::lineShownInBlocksIsOneLine() {
    // A line the pane shows as several blocks: words go on across each
    // display break, set, loaded or edited, and in the output pane the
    // label counts it as one line.
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.show();
    std::string longLine;
    for (int i = 0; longLine.size() < 3 * orvel::TextPane::kDisplayBlock + 100; ++i) {
        for (int n = i + 1; n > 0; n /= 26) {
            longLine += static_cast<char>('a' + n % 26);
        }
        longLine += i % 3 == 0 ? " " : (i % 3 == 1 ? "Q " : "\t");
    }
    const std::string text = "first line\r\n" + longLine + "\r\nlast";
    f.memo_bible->setText(text);
    QVERIFY(f.memo_bible->document()->blockCount() > 3);
    f.btn_ProcessClick();
    QCOMPARE(f.prgs_bar_are_we_there_yet->maxValue(), 3);
    QCOMPARE(f.memo_Save_wordlist->wholeText(), ExpectedList(text));
    // Backspace at the first display break: the pane is read block by block now.
    QTextCursor cursor(f.memo_bible->document()->findBlockByNumber(2));
    f.memo_bible->setTextCursor(cursor);
    QTest::keyClick(f.memo_bible, Qt::Key_Backspace);
    QVERIFY(f.memo_bible->linesAsSet() == nullptr);
    std::string edited = text;
    edited.erase(std::string("first line\r\n").size() + orvel::TextPane::kDisplayBlock - 1, 1);
    f.btn_ProcessClick();
    QCOMPARE(f.memo_Save_wordlist->wholeText(), ExpectedList(edited));

    // Pasted into the output pane, a long line counts once at every key.
    f.memo_Save_wordlist->setText("one\r\n");
    QGuiApplication::clipboard()->setText(QString::fromStdString(longLine));
    f.memo_Save_wordlist->moveCursor(QTextCursor::End);
    f.memo_Save_wordlist->paste();
    QVERIFY(f.memo_Save_wordlist->document()->blockCount() > 3);
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("2"));
    QTest::keyClick(f.memo_Save_wordlist, Qt::Key_Return);
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("2"));
    QCOMPARE(f.memo_Save_wordlist->lineCount(), 2);  // read between two keys
    QTest::keyClicks(f.memo_Save_wordlist, "z");
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("3"));
    f.memo_Save_wordlist->undo();
    f.memo_Save_wordlist->undo();
    f.memo_Save_wordlist->undo();
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("1"));
}

void ProcessTest::nestedRunAndShorterText() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    const std::string outerText = "Outer first\r\n" + Lines(249, "a");
    const std::string shorter = "Inner one\r\nInner two\r\n";
    f.memo_bible->setText(outerText);
    std::string innerResult;
    PassCounter counter([&](int pass) {
        if (pass == 1) {  // the first pause, after line 0
            f.memo_bible->setText(shorter);
            f.btn_Process->click();
            innerResult = f.memo_Save_wordlist->wholeText();
        }
    });
    f.btn_ProcessClick();
    QCOMPARE(innerResult, ExpectedList(shorter));
    // The outer run kept its bound of 249 and read the rest from the shorter
    // text: lines beyond its end read as empty.
    QCOMPARE(f.memo_Save_wordlist->wholeText(), ExpectedList("Outer first\r\nInner two\r\n"));
    QCOMPARE(f.lbl_OrvelWords1->text(), QStringLiteral("4"));
    QCOMPARE(f.prgs_bar_are_we_there_yet->maxValue(), 2);  // the inner run's reset
    QCOMPARE(f.prgs_bar_are_we_there_yet->position(), 2);  // 200 clamped into 0..2
}

void ProcessTest::editAtAPauseCountsForLaterLinesOnly() {
    // Lines are collected ahead of the run while the pane holds the text it
    // was set to. An edit during a pause still counts for every line after
    // the pause, and not for the lines before it.
    ScriptedWindow w;
    Tform_main& f = *w.window;
    const std::string text = Lines(350, "d");
    f.memo_bible->setText(text);
    PassCounter counter([&](int pass) {
        if (pass == 3) {  // the pause after line 100
            QTextCursor start(f.memo_bible->document()->findBlockByNumber(50));
            start.insertText(QStringLiteral("Early "));
            QTextCursor later(f.memo_bible->document()->findBlockByNumber(250));
            later.insertText(QStringLiteral("Late "));
        }
    });
    f.btn_ProcessClick();
    std::vector<std::string> lines = orvel::SplitLines(text);
    lines[250] = "Late " + lines[250];
    std::string seen;
    for (const std::string& line : lines) {
        seen += line + "\r\n";
    }
    QCOMPARE(f.memo_Save_wordlist->wholeText(), ExpectedList(seen));
    QCOMPARE(f.lbl_OrvelWords1->text(), QStringLiteral("701"));
}

void ProcessTest::closeDuringRunLetsItFinish() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.show();
    f.memo_bible->setText(Lines(250, "b"));
    PassCounter counter([&](int pass) {
        if (pass == 1) {
            f.BitBtn1->click();
        }
    });
    f.btn_ProcessClick();
    QVERIFY(f.endRequested());
    QCOMPARE(f.memo_Save_wordlist->wholeText(), ExpectedList(Lines(250, "b")));
    QCOMPARE(f.lbl_OrvelWords1->text(), QStringLiteral("500"));
    QVERIFY(f.isVisible());
}

void ProcessTest::failureInsideAPauseLetsTheRunGoOn() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.memo_bible->setText(Lines(150, "c"));
    w.answers << "/no/such/file.txt";
    PassCounter counter([&](int pass) {
        if (pass == 1) {
            f.btn_Open->click();
        }
    });
    f.btn_ProcessClick();
    QCOMPARE(w.failures.size(), std::size_t{1});
    // The box names the file with the platform's separators.
    const QString named = QDir::toNativeSeparators(QStringLiteral("/no/such/file.txt"));
    QCOMPARE(w.failures[0], "Unable to open file \"" + named.toStdString() + "\"");
    QCOMPARE(f.lbl_OrvelWords1->text(), QStringLiteral("300"));
}

QTEST_MAIN(ProcessTest)
#include "process_test.moc"
