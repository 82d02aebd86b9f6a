// The panes as the program reads them: text lines, the line count, the whole
// text with CR LF, decoding, and a change signal only when the text changes;
// a load, which lets events run while it builds the text.
#include "main/text_pane.h"

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

using Bytes = std::string;
Q_DECLARE_METATYPE(std::string)

namespace {

// Verses enough that building their document takes many event passes.
std::string BigText(int verses = 60000) {
    std::string text;
    for (int i = 0; i < verses; ++i) {
        text += "Ge1:" + std::to_string(i) + " And God saw the light, that it was good\r\n";
    }
    return text;
}

// Runs what at every pass of the event loop while the object lives.
class EveryPass {
  public:
    explicit EveryPass(std::function<void()> what) {
        QObject::connect(&timer_, &QTimer::timeout, std::move(what));
        timer_.start(0);
    }

  private:
    QTimer timer_;
};

}  // namespace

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
    void loadKeepsEveryByteAsSetTextDoes_data();
    void loadKeepsEveryByteAsSetTextDoes();
    void loadLetsEventsRun();
    void editingAfterLoads();
    void handlersDuringALoad();
    void longLinesWrapAnywhereOnScreenOnly();
    void editsOverALongLine_data();
    void editsOverALongLine();
    void blockTypedPastTheBoundIsCut();

  private:
    QString writeFile(const std::string& bytes);
    QTemporaryDir files_;
    int written_ = 0;
};

QString TextPaneTest::writeFile(const std::string& bytes) {
    const QString path = files_.filePath(QString::number(++written_));
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    return path;
}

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
    pane.setText(bytes);
    QCOMPARE(pane.lineCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(pane.lineBytes(i), lines[i]);
    }
    QCOMPARE(pane.wholeText(), whole);
}

void TextPaneTest::wrappedLineIsOneLine() {
    // A narrow pane wraps this line over many rows; it stays one line, and
    // the long word in it is not cut.
    orvel::TextPane pane;
    pane.resize(120, 200);
    pane.show();
    const std::string line = "short " + std::string(400, 'w') + " \"a quoted phrase that wraps\"";
    pane.setText(line + "\r\nnext");
    QCOMPARE(pane.lineCount(), 2);
    QCOMPARE(pane.lineBytes(0), QByteArray::fromStdString(line));
    QCOMPARE(pane.lineBytes(1), QByteArray("next"));
}

void TextPaneTest::indexBeyondEndReadsEmpty() {
    orvel::TextPane pane;
    pane.setText("one\r\ntwo");
    QCOMPARE(pane.lineBytes(2), QByteArray());
    QCOMPARE(pane.lineBytes(1000000), QByteArray());
    QCOMPARE(pane.lineBytes(-1), QByteArray());
}

void TextPaneTest::changeSignalOnlyWhenTextChanges() {
    orvel::TextPane pane;
    QSignalSpy changes(&pane, &QPlainTextEdit::textChanged);
    QVERIFY(!pane.setText(""));
    QCOMPARE(changes.count(), 0);
    QVERIFY(pane.setText("Abel\r\nand\r\n"));
    QCOMPARE(changes.count(), 1);
    QVERIFY(!pane.setText("Abel\r\nand\r\n"));
    QVERIFY(!pane.setText("Abel\nand\n"));  // the same lines with LF for CR LF
    QCOMPARE(changes.count(), 1);
    QVERIFY(pane.setText("Abel\r\nand"));
    QCOMPARE(changes.count(), 2);
    QVERIFY(pane.setText(""));
    QCOMPARE(changes.count(), 3);
    QCOMPARE(pane.lineCount(), 0);
}

void TextPaneTest::userEditsRaiseTheChangeSignal() {
    orvel::TextPane pane;
    pane.show();
    pane.setFocus();
    QSignalSpy changes(&pane, &QPlainTextEdit::textChanged);
    QTest::keyClicks(&pane, "ab");
    QTest::keyClick(&pane, Qt::Key_Return);
    QCOMPARE(changes.count(), 3);
    QCOMPARE(pane.wholeText(), std::string("ab\r\n"));
    QCOMPARE(pane.lineCount(), 1);
    pane.undo();
    QCOMPARE(changes.count(), 4);
}

void TextPaneTest::settingTextLeavesThePaneAsSetPlainTextDoes() {
    // Two panes, scrolled down with the cursor at the end after an edit; one
    // takes a new text through setText, the other through Qt's setPlainText.
    std::string first, second;
    for (int i = 0; i < 300; ++i) {
        first += "line " + std::to_string(i) + "\r\n";
        second += "word" + std::to_string(i) + "\r\n";
    }
    orvel::TextPane ours, theirs;
    for (orvel::TextPane* pane : {&ours, &theirs}) {
        pane->resize(200, 150);
        pane->show();
        pane->setText(first);
        pane->moveCursor(QTextCursor::End);
        pane->setFocus();
        QTest::keyClicks(pane, "typed");
        QVERIFY(pane->document()->isUndoAvailable());
        QVERIFY(pane->verticalScrollBar()->value() > 0);
    }
    QSignalSpy changes(&ours, &QPlainTextEdit::textChanged);
    QSignalSpy theirChanges(&theirs, &QPlainTextEdit::textChanged);
    ours.setText(second);
    std::string lf = second;
    std::erase(lf, '\r');
    theirs.setPlainText(QString::fromStdString(lf));
    QCoreApplication::processEvents();
    QCOMPARE(ours.wholeText(), second);
    QCOMPARE(changes.count(), theirChanges.count());
    QCOMPARE(ours.textCursor().position(), theirs.textCursor().position());
    QCOMPARE(ours.verticalScrollBar()->value(), theirs.verticalScrollBar()->value());
    QCOMPARE(ours.document()->isUndoAvailable(), theirs.document()->isUndoAvailable());
    QCOMPARE(ours.document()->isModified(), theirs.document()->isModified());
    QCOMPARE(ours.textCursor().charFormat(), theirs.textCursor().charFormat());
    QCOMPARE(ours.document()->lastBlock().charFormat(),
             theirs.document()->lastBlock().charFormat());
}

void TextPaneTest::loadKeepsEveryByteAsSetTextDoes_data() {
    QTest::addColumn<Bytes>("bytes");
    QTest::newRow("empty") << Bytes("");
    QTest::newRow("every break, frame marks and a final break") << Bytes(
        "a\r\nb\nc\rd\xE2\x80\xA9"
        "e\xEF\xB7\x90"
        "f\r\n");
    QTest::newRow("malformed, byte-order mark, zero byte") << Bytes(
        "\xEF\xBB\xBF"
        "caf\xE9\n\xC2\xA0x\0tail",
        16);
    QTest::newRow("big") << BigText();
}

void TextPaneTest::loadKeepsEveryByteAsSetTextDoes() {
    // One pane loads the file, the other is set to its bytes: they read the
    // same, and the loaded one looks and behaves the same.
    QFETCH(Bytes, bytes);
    const QString file = writeFile(bytes);
    orvel::TextPane loaded, set;
    for (orvel::TextPane* pane : {&loaded, &set}) {
        pane->resize(300, 200);
        pane->show();
        pane->setText("an earlier text\r\nscrolled\r\n" + std::string(400, 'x'));
        pane->moveCursor(QTextCursor::End);
    }
    loaded.loadFromFile(file);
    set.setText(bytes);
    QCoreApplication::processEvents();
    QCOMPARE(loaded.wholeText(), set.wholeText());
    QCOMPARE(loaded.lineCount(), set.lineCount());
    for (std::int32_t i = 0; i < set.lineCount(); i += 1 + set.lineCount() / 50) {
        QCOMPARE(loaded.lineBytes(i), set.lineBytes(i));
    }
    QVERIFY(loaded.linesAsSet() != nullptr);
    const std::int32_t last = set.linesAsSet()->Count() - 1;
    QCOMPARE(loaded.linesAsSet()->Span(0, last), set.linesAsSet()->Span(0, last));
    QCOMPARE(loaded.textCursor().position(), 0);
    QCOMPARE(loaded.verticalScrollBar()->value(), 0);
    QCOMPARE(loaded.document()->isUndoAvailable(), false);
    QCOMPARE(loaded.document()->isModified(), false);
    QCOMPARE(loaded.document()->defaultFont(), set.document()->defaultFont());
    QCOMPARE(loaded.document()->defaultTextOption().wrapMode(),
             set.document()->defaultTextOption().wrapMode());
    QCOMPARE(loaded.document()->thread(), loaded.thread());
    QCOMPARE(loaded.document()->documentLayout()->thread(), loaded.thread());
}

void TextPaneTest::loadLetsEventsRun() {
    const QString file = writeFile(BigText());
    orvel::TextPane pane;
    pane.show();
    int passes = 0;
    {
        EveryPass count([&] { ++passes; });
        pane.loadFromFile(file);
    }
    QVERIFY2(passes > 0, "no event ran during the load");
    // Loading the text the pane holds changes nothing.
    QSignalSpy changes(&pane, &QPlainTextEdit::textChanged);
    pane.loadFromFile(file);
    QCOMPARE(changes.count(), 0);
}

void TextPaneTest::editingAfterLoads() {
    // Twice, so that a loaded document also gives way to the next one; big
    // enough to be built on the side.
    const std::string text = "Abel\r\nand Cain\r\n" + BigText();
    const QString file = writeFile(text);
    orvel::TextPane pane;
    pane.show();
    pane.setFocus();
    for (int load = 0; load < 2; ++load) {
        pane.loadFromFile(load == 0 ? file : writeFile("other\r\n" + text));
        pane.loadFromFile(file);
        QSignalSpy changes(&pane, &QPlainTextEdit::textChanged);
        QTest::keyClicks(&pane, "Seth ");
        QCOMPARE(changes.count(), 5);
        QVERIFY(pane.linesAsSet() == nullptr);  // the lines as set are stale now
        QCOMPARE(pane.lineBytes(0), QByteArray("Seth Abel"));
        pane.undo();
        QCOMPARE(pane.wholeText(), text);
        pane.redo();
        QCOMPARE(pane.lineBytes(0), QByteArray("Seth Abel"));
        QCOMPARE(pane.lineCount(), 60002);
    }
}

void TextPaneTest::handlersDuringALoad() {
    const std::string big = BigText();
    const QString bigFile = writeFile(big);
    orvel::TextPane pane;
    pane.show();
    pane.setFocus();
    {  // an edit made during the load goes with the rest of the text
        EveryPass type([&] { QTest::keyClicks(&pane, "x"); });
        pane.loadFromFile(bigFile);
    }
    QCOMPARE(pane.wholeText(), big);
    const QString later = writeFile("the later file\r\n");
    pane.setText("");
    {  // a load started during the load wins
        bool started = false;
        EveryPass open([&] {
            if (!started) {
                started = true;
                pane.loadFromFile(later);
            }
        });
        pane.loadFromFile(bigFile);
        QVERIFY(started);
    }
    QCOMPARE(pane.wholeText(), std::string("the later file\r\n"));
    QVERIFY(pane.linesAsSet() != nullptr);
}

void TextPaneTest::longLinesWrapAnywhereOnScreenOnly() {
    // Wrapped at word boundaries, a line this long would take the pane long
    // on every key; the pane wraps it anywhere, and reads and saves it as set.
    const std::string longLine(orvel::TextPane::kLongLine, 'x');
    const std::string text = "short\r\n" + longLine + "\r\nend";
    struct PastingPane : orvel::TextPane {
        void Paste(const QMimeData& data) { insertFromMimeData(&data); }
    } pane;
    pane.resize(300, 200);
    pane.show();
    pane.setFocus();
    pane.setWordWrapMode(QTextOption::WordWrap);  // restored when the long line goes
    pane.setText(text);
    QCOMPARE(pane.wordWrapMode(), QTextOption::WrapAnywhere);
    QCOMPARE(pane.lineCount(), 3);
    QCOMPARE(pane.lineBytes(1), QByteArray::fromStdString(longLine));
    const QString saved = files_.filePath("saved");
    pane.saveToFile(saved);
    std::ifstream in(saved.toStdString(), std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), text);
    pane.moveCursor(QTextCursor::End);
    QTest::keyClicks(&pane, "ab");
    QCOMPARE(pane.wholeText(), text + "ab");
    pane.setText("short\r\nlines");
    QCOMPARE(pane.wordWrapMode(), QTextOption::WordWrap);
    for (const std::string& lines : {std::string(), BigText()}) {  // in place, and built aside
        pane.loadFromFile(writeFile(lines + text));
        QCOMPARE(pane.wordWrapMode(), QTextOption::WrapAnywhere);
        QCOMPARE(pane.wholeText(), lines + text);
        pane.loadFromFile(writeFile(lines + "short"));
        QCOMPARE(pane.wordWrapMode(), QTextOption::WordWrap);
    }

    // Typed or pasted past the bound.
    pane.setText(std::string(orvel::TextPane::kLongLine - 2, 'y'));
    pane.moveCursor(QTextCursor::End);
    QTest::keyClicks(&pane, "z");
    QCoreApplication::processEvents();
    QCOMPARE(pane.wordWrapMode(), QTextOption::WordWrap);
    QTest::keyClicks(&pane, "z");
    QCoreApplication::processEvents();
    QCOMPARE(pane.wordWrapMode(), QTextOption::WrapAnywhere);
    pane.setText("a");
    QCOMPARE(pane.wordWrapMode(), QTextOption::WordWrap);
    QMimeData pasted;  // as a paste or a drop hands it over
    pasted.setText(QString::fromStdString("b\n" + longLine));
    pane.moveCursor(QTextCursor::End);
    pane.Paste(pasted);
    QCOMPARE(pane.wordWrapMode(), QTextOption::WrapAnywhere);
    QCOMPARE(pane.wholeText(), "ab\r\n" + longLine);
}

namespace {

// A text as lines, edited as an editor edits it: what the pane must read
// back after the same edits, however it shows the lines.
struct PlainLines {
    std::vector<std::string> lines;

    static PlainLines Of(const std::string& text) {  // CR LF between lines
        PlainLines plain{{}};
        for (std::size_t at = 0;;) {
            const std::size_t br = text.find("\r\n", at);
            plain.lines.push_back(text.substr(at, br - at));
            if (br == std::string::npos) {
                return plain;
            }
            at = br + 2;
        }
    }
    std::string Whole() const {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text.append(i == 0 ? "" : "\r\n").append(lines[i]);
        }
        return text;
    }
    void Insert(std::size_t line, std::size_t column, const std::string& text) {
        const PlainLines inserted = Of(text);
        std::string tail = lines[line].substr(column);
        lines[line].resize(column);
        lines[line] += inserted.lines.front();
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(line) + 1,
                     inserted.lines.begin() + 1, inserted.lines.end());
        lines[line + inserted.lines.size() - 1] += tail;
    }
    void Erase(std::size_t line, std::size_t column, std::size_t count) {  // within a line
        lines[line].erase(column, count);
    }
};

// A pane whose copy and paste the test calls as the editor does.
struct EditedPane : orvel::TextPane {
    void Paste(const QString& text) {
        QMimeData data;
        data.setText(text);
        insertFromMimeData(&data);
    }
    QString Copied() const {
        const std::unique_ptr<QMimeData> data(createMimeDataFromSelection());
        return data->text();
    }
};

enum class Edit { Type, Enter, Backspace, Delete, Paste, CopyAcross, TypeOverAcross };

// A place in the long line's blocks as the pane first shows them: block
// (0 = the line's first block) and the character in it.
struct Place {
    int block;
    int offset;
    std::size_t Column() const {
        return static_cast<std::size_t>(block) * orvel::TextPane::kDisplayBlock +
               static_cast<std::size_t>(offset);
    }
};

}  // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Place)

void TextPaneTest::editsOverALongLine_data() {
    QTest::addColumn<QString>("setup");  // "set", "load", or "load after many lines"
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<Place>("at");
    QTest::addColumn<Place>("to");  // the selection's other end, where there is one
    const int end = orvel::TextPane::kDisplayBlock;
    const Place none{0, 0};
    const struct {
        const char* name;
        Edit edit;
        Place at, to;
    } cases[] = {
        {"type at the end", Edit::Type, {2, 1000}, none},
        {"type in the middle", Edit::Type, {0, 100}, none},
        {"type at a display break", Edit::Type, {1, 0}, none},
        {"Enter inside a continuing block", Edit::Enter, {1, 10}, none},
        {"Enter at the start of a continuing block", Edit::Enter, {1, 0}, none},
        {"Enter at the end of the block before", Edit::Enter, {0, end}, none},
        {"Enter in the first block", Edit::Enter, {0, 7}, none},
        {"Backspace at a display break", Edit::Backspace, {1, 0}, none},
        {"Backspace at the line's start", Edit::Backspace, {0, 0}, none},
        {"Delete at a display break", Edit::Delete, {0, end}, none},
        {"Delete at the line's end", Edit::Delete, {2, 1000}, none},
        {"paste a long text in the middle", Edit::Paste, {1, 5}, none},
        {"paste a long text at a display break", Edit::Paste, {1, 0}, none},
        {"copy across two display breaks, paste at the end",
         Edit::CopyAcross,
         {0, end - 3},
         {2, 3}},
        {"type over a selection across a display break",
         Edit::TypeOverAcross,
         {0, end - 3},
         {1, 3}},
        {"type over a selection from the line before", Edit::TypeOverAcross, {-1, 2}, {1, 3}},
    };
    for (const char* setup : {"set", "load", "load after many lines"}) {
        for (const auto& c : cases) {
            QTest::addRow("%s, %s", setup, c.name)
                << QString::fromLatin1(setup) << c.edit << c.at << c.to;
        }
    }
}

void TextPaneTest::editsOverALongLine() {
    // One line of 2 display blocks and 1000 characters, between two short
    // ones; the pane must read every edit back as a plain editor would.
    QFETCH(QString, setup);
    QFETCH(Edit, edit);
    QFETCH(Place, at);
    QFETCH(Place, to);
    constexpr int kBlock = orvel::TextPane::kDisplayBlock;
    std::string longLine;
    for (int i = 0; longLine.size() < 2 * kBlock + 1000; ++i) {
        longLine.append("w").append(std::to_string(i)).append(" ");
    }
    longLine.resize(2 * kBlock + 1000);
    // 10,000 lines: more than the pane fills its own document with, so the
    // document is built aside, yet cheap enough for every row.
    const std::string before = setup == "load after many lines" ? BigText(10000) : std::string();
    const std::string text = before + "head\r\n" + longLine + "\r\ntail";
    EditedPane pane;
    pane.resize(300, 200);
    pane.show();
    pane.setFocus();
    if (setup == "set") {
        QVERIFY(pane.setText(text));
    } else {
        pane.loadFromFile(writeFile(text));
    }
    PlainLines plain = PlainLines::Of(text);
    const std::size_t line = plain.lines.size() - 2;  // the long one
    const int firstBlock = static_cast<int>(line);
    const auto check = [&](const PlainLines& expected) {
        QCOMPARE(pane.wholeText(), expected.Whole());
        QCOMPARE(pane.lineCount(), static_cast<std::int32_t>(expected.lines.size()));
        for (std::size_t i = line - 1; i < expected.lines.size(); ++i) {
            QCOMPARE(pane.lineBytes(static_cast<std::int32_t>(i)),
                     QByteArray::fromStdString(expected.lines[i]));
        }
        int longest = 0;  // what the pane lays out again on a key
        for (QTextBlock b = pane.document()->begin(); b.isValid(); b = b.next()) {
            longest = std::max(longest, b.length() - 1);
        }
        QVERIFY2(longest <= 2 * kBlock + 1, qPrintable(QString::number(longest)));
    };
    check(plain);
    QCOMPARE(pane.document()->blockCount(), static_cast<int>(plain.lines.size()) + 2);
    QVERIFY(!pane.document()->isUndoAvailable());

    const auto place = [&](Place p, QTextCursor::MoveMode mode) {
        QTextCursor cursor = pane.textCursor();
        if (p.block < 0) {  // on the line before
            cursor.setPosition(
                pane.document()->findBlockByNumber(firstBlock - 1).position() + p.offset, mode);
        } else {
            cursor.setPosition(
                pane.document()->findBlockByNumber(firstBlock + p.block).position() + p.offset,
                mode);
        }
        pane.setTextCursor(cursor);
    };
    place(at, QTextCursor::MoveAnchor);
    const PlainLines original = plain;
    const std::string pasted = "p\r\n" + std::string(kBlock + 7, 'q') + "\r\nr";
    switch (edit) {
        case Edit::Type:
            QTest::keyClicks(&pane, "xyz");
            plain.Insert(line, at.Column(), "xyz");
            break;
        case Edit::Enter:
            QTest::keyClick(&pane, Qt::Key_Return);
            plain.Insert(line, at.Column(), "\r\n");
            break;
        case Edit::Backspace:
            QTest::keyClick(&pane, Qt::Key_Backspace);
            if (at.Column() == 0) {  // joins the line before
                plain.lines[line - 1] += plain.lines[line];
                plain.lines.erase(plain.lines.begin() + static_cast<std::ptrdiff_t>(line));
            } else {
                plain.Erase(line, at.Column() - 1, 1);
            }
            break;
        case Edit::Delete:
            QTest::keyClick(&pane, Qt::Key_Delete);
            if (at.Column() == plain.lines[line].size()) {  // joins the line after
                plain.lines[line] += plain.lines[line + 1];
                plain.lines.erase(plain.lines.begin() + static_cast<std::ptrdiff_t>(line) + 1);
            } else {
                plain.Erase(line, at.Column(), 1);
            }
            break;
        case Edit::Paste:
            pane.Paste(QString::fromStdString(pasted));
            plain.Insert(line, at.Column(), pasted);
            break;
        case Edit::CopyAcross: {
            place(to, QTextCursor::KeepAnchor);
            const std::string copied = longLine.substr(at.Column(), to.Column() - at.Column());
            const QString got = pane.Copied();
            QCOMPARE(got, QString::fromStdString(copied));
            pane.moveCursor(QTextCursor::End);
            pane.Paste(got);
            plain.Insert(plain.lines.size() - 1, plain.lines.back().size(), copied);
            break;
        }
        case Edit::TypeOverAcross:
            place(to, QTextCursor::KeepAnchor);
            if (at.block < 0) {  // from the line before into the long one
                QCOMPARE(pane.Copied(),
                         QString::fromStdString(
                             plain.lines[line - 1].substr(static_cast<std::size_t>(at.offset)) +
                             "\n" + longLine.substr(0, to.Column())));
                QTest::keyClicks(&pane, "Q");
                plain.lines[line - 1].resize(static_cast<std::size_t>(at.offset));
                plain.lines[line - 1] += "Q" + plain.lines[line].substr(to.Column());
                plain.lines.erase(plain.lines.begin() + static_cast<std::ptrdiff_t>(line));
            } else {
                QTest::keyClicks(&pane, "Q");
                plain.Erase(line, at.Column(), to.Column() - at.Column());
                plain.Insert(line, at.Column(), "Q");
            }
            break;
    }
    check(plain);
    // Undone and done again, one step each.
    pane.undo();
    check(original);
    QVERIFY(!pane.document()->isUndoAvailable());
    pane.redo();
    check(plain);
    // And typed on after it all, at the very end.
    pane.moveCursor(QTextCursor::End);
    QTest::keyClicks(&pane, "!");
    plain.lines.back() += "!";
    check(plain);
    // Set again as the pane now reads, the text changes nothing.
    QVERIFY(!pane.setText(plain.Whole()));
}

void TextPaneTest::blockTypedPastTheBoundIsCut() {
    // However a block got long, a key typed in a block of twice the bound
    // cuts it; the line reads on as typed, and undo takes the key and its
    // cut together.
    constexpr int kBlock = orvel::TextPane::kDisplayBlock;
    const QString line(2 * kBlock, QLatin1Char('x'));
    orvel::TextPane pane;
    pane.resize(300, 200);
    pane.show();
    pane.setFocus();
    pane.setWordWrapMode(QTextOption::WrapAnywhere);  // quick to lay out
    pane.setPlainText(QStringLiteral("a\n") + line);  // one block, the editor's own way
    pane.moveCursor(QTextCursor::End);
    QTest::keyClicks(&pane, "y");
    QCOMPARE(pane.document()->blockCount(), 3);
    QCOMPARE(pane.document()->lastBlock().length() - 1, kBlock + 1);
    QCOMPARE(pane.lineCount(), 2);
    QCOMPARE(pane.lineBytes(1), (line + QLatin1Char('y')).toUtf8());
    QTest::keyClicks(&pane, "z");
    QCOMPARE(pane.wholeText(), "a\r\n" + (line + QStringLiteral("yz")).toStdString());
    pane.undo();  // the two keys, as typing goes
    QCOMPARE(pane.wholeText(), "a\r\n" + line.toStdString());
    QCOMPARE(pane.document()->blockCount(), 2);
}

QTEST_MAIN(TextPaneTest)
#include "text_pane_test.moc"
