// The panes as the program reads them: text lines, the line count, the whole
// text with CR LF, decoding, and a change signal only when the text changes.
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <string>

#include "text_pane.h"

using Bytes = std::string;
Q_DECLARE_METATYPE(std::string)

class TextPaneTest : public QObject {
    Q_OBJECT
  private slots:
    void lines_data();
    void lines();
    void wrappedLineIsOneLine();
    void indexBeyondEndReadsEmpty();
    void changeSignalOnlyWhenTextChanges();
    void userEditsRaiseTheChangeSignal();
    void settingTextLeavesThePaneAsSetPlainTextDoes();
};

void TextPaneTest::lines_data() {
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<Bytes>("whole");
    QTest::newRow("empty") << Bytes("") << QByteArrayList{} << Bytes("");
    QTest::newRow("a") << Bytes("a") << QByteArrayList{"a"} << Bytes("a");
    QTest::newRow("a CRLF b") << Bytes("a\r\nb") << QByteArrayList{"a", "b"} << Bytes("a\r\nb");
    QTest::newRow("final break adds no line")
        << Bytes("a\r\nb\r\n") << QByteArrayList{"a", "b"} << Bytes("a\r\nb\r\n");
    QTest::newRow("two final breaks: one empty line")
        << Bytes("a\r\nb\r\n\r\n") << QByteArrayList{"a", "b", ""} << Bytes("a\r\nb\r\n\r\n");
    QTest::newRow("CRLF alone") << Bytes("\r\n") << QByteArrayList{""} << Bytes("\r\n");
    QTest::newRow("LF and lone CR")
        << Bytes("a\nb\rc\r\n") << QByteArrayList{"a", "b", "c"} << Bytes("a\r\nb\r\nc\r\n");
    QTest::newRow("malformed UTF-8")
        << Bytes("caf\xE9 ok") << QByteArrayList{"caf? ok"} << Bytes("caf? ok");
    QTest::newRow("zero byte ends the text")
        << Bytes("ab\ncd\0ef", 8) << QByteArrayList{"ab", "cd"} << Bytes("ab\r\ncd");
    QTest::newRow("byte-order mark stays")
        << Bytes("\xEF\xBB\xBFIn") << QByteArrayList{"\xEF\xBB\xBFIn"} << Bytes("\xEF\xBB\xBFIn");
    QTest::newRow("no-break space and tab stay")
        << Bytes("a\xC2\xA0" "b\tc") << QByteArrayList{"a\xC2\xA0" "b\tc"}
        << Bytes("a\xC2\xA0" "b\tc");
}

void TextPaneTest::lines() {
    QFETCH(Bytes, bytes);
    QFETCH(QByteArrayList, lines);
    QFETCH(Bytes, whole);
    orvel::TextPane pane;
    pane.SetText(bytes);
    QCOMPARE(pane.LineCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(pane.LineBytes(i), lines[i]);
    }
    QCOMPARE(pane.WholeText(), whole);
}

void TextPaneTest::wrappedLineIsOneLine() {
    // A narrow pane wraps this line over many rows; it stays one line, and
    // the long word in it is not cut.
    orvel::TextPane pane;
    pane.resize(120, 200);
    pane.show();
    const std::string line = "short " + std::string(400, 'w') + " \"a quoted phrase that wraps\"";
    pane.SetText(line + "\r\nnext");
    QCOMPARE(pane.LineCount(), 2);
    QCOMPARE(pane.LineBytes(0), QByteArray::fromStdString(line));
    QCOMPARE(pane.LineBytes(1), QByteArray("next"));
}

void TextPaneTest::indexBeyondEndReadsEmpty() {
    orvel::TextPane pane;
    pane.SetText("one\r\ntwo");
    QCOMPARE(pane.LineBytes(2), QByteArray());
    QCOMPARE(pane.LineBytes(1000000), QByteArray());
    QCOMPARE(pane.LineBytes(-1), QByteArray());
}

void TextPaneTest::changeSignalOnlyWhenTextChanges() {
    orvel::TextPane pane;
    QSignalSpy changes(&pane, &QPlainTextEdit::textChanged);
    QVERIFY(!pane.SetText(""));
    QCOMPARE(changes.count(), 0);
    QVERIFY(pane.SetText("Abel\r\nand\r\n"));
    QCOMPARE(changes.count(), 1);
    QVERIFY(!pane.SetText("Abel\r\nand\r\n"));
    QVERIFY(!pane.SetText("Abel\nand\n"));  // the same lines with LF for CR LF
    QCOMPARE(changes.count(), 1);
    QVERIFY(pane.SetText("Abel\r\nand"));
    QCOMPARE(changes.count(), 2);
    QVERIFY(pane.SetText(""));
    QCOMPARE(changes.count(), 3);
    QCOMPARE(pane.LineCount(), 0);
}

void TextPaneTest::userEditsRaiseTheChangeSignal() {
    orvel::TextPane pane;
    pane.show();
    pane.setFocus();
    QSignalSpy changes(&pane, &QPlainTextEdit::textChanged);
    QTest::keyClicks(&pane, "ab");
    QTest::keyClick(&pane, Qt::Key_Return);
    QCOMPARE(changes.count(), 3);
    QCOMPARE(pane.WholeText(), std::string("ab\r\n"));
    QCOMPARE(pane.LineCount(), 1);
    pane.undo();
    QCOMPARE(changes.count(), 4);
}

void TextPaneTest::settingTextLeavesThePaneAsSetPlainTextDoes() {
    // Two panes, scrolled down with the cursor at the end after an edit; one
    // takes a new text through SetText, the other through Qt's setPlainText.
    std::string first, second;
    for (int i = 0; i < 300; ++i) {
        first += "line " + std::to_string(i) + "\r\n";
        second += "word" + std::to_string(i) + "\r\n";
    }
    orvel::TextPane ours, theirs;
    for (orvel::TextPane* pane : {&ours, &theirs}) {
        pane->resize(200, 150);
        pane->show();
        pane->SetText(first);
        pane->moveCursor(QTextCursor::End);
        pane->setFocus();
        QTest::keyClicks(pane, "typed");
        QVERIFY(pane->document()->isUndoAvailable());
        QVERIFY(pane->verticalScrollBar()->value() > 0);
    }
    QSignalSpy changes(&ours, &QPlainTextEdit::textChanged);
    QSignalSpy theirChanges(&theirs, &QPlainTextEdit::textChanged);
    ours.SetText(second);
    std::string lf = second;
    std::erase(lf, '\r');
    theirs.setPlainText(QString::fromStdString(lf));
    QCoreApplication::processEvents();
    QCOMPARE(ours.WholeText(), second);
    QCOMPARE(changes.count(), theirChanges.count());
    QCOMPARE(ours.textCursor().position(), theirs.textCursor().position());
    QCOMPARE(ours.verticalScrollBar()->value(), theirs.verticalScrollBar()->value());
    QCOMPARE(ours.document()->isUndoAvailable(), theirs.document()->isUndoAvailable());
    QCOMPARE(ours.document()->isModified(), theirs.document()->isModified());
    QCOMPARE(ours.textCursor().charFormat(), theirs.textCursor().charFormat());
    QCOMPARE(ours.document()->lastBlock().charFormat(),
             theirs.document()->lastBlock().charFormat());
}

QTEST_MAIN(TextPaneTest)
#include "text_pane_test.moc"
