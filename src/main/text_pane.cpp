#include "main/text_pane.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include "wordlist/reading/text_decoding.h"
#include "wordlist/reading/text_file.h"

namespace orvel {
namespace {

// The name the file layer opens and every message shows: with the
// platform's separators (D:\ro\words.txt, not the dialog's D:/ro/words.txt),
// in UTF-8 (what the file layer takes on every platform; Qt's encodeName is
// the ANSI code page on Windows).
std::string FileSystemName(const QString& fileName) {
    return QDir::toNativeSeparators(fileName).toUtf8().toStdString();
}

// The block format property that marks a block as going on with the line of
// the block before it: the break between them is a display break only.
constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

bool ContinuesLine(const QTextBlock& block) {
    return block.blockFormat().boolProperty(kContinuesLine);
}

QTextBlockFormat Continuing(QTextBlockFormat format, bool continues) {
    if (continues) {
        format.setProperty(kContinuesLine, true);
    } else {
        format.clearProperty(kContinuesLine);
    }
    return format;
}

// Whether Qt ends a block at c when it cuts a plain text into blocks (CR LF
// is one break).
bool EndsBlock(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1;
}

// Cuts every line of text longer than TextPane::kDisplayBlock characters
// into blocks of that many (one more where a surrogate pair would be split),
// putting a paragraph separator at each cut, and returns the numbers of the
// blocks that go on a line. text stays as it is when no line is that long.
std::vector<int> CutLongLines(QString& text) {
    constexpr qsizetype kBound = TextPane::kDisplayBlock;
    std::vector<int> continuing;
    QString cut;
    int block = 0;
    qsizetype copied = 0, run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (EndsBlock(c)) {
            if (c != u'\r' || i + 1 == text.size() || text.at(i + 1) != u'\n') {
                ++block;
            }
            run = 0;
            continue;
        }
        if (run >= kBound && !c.isLowSurrogate()) {
            if (continuing.empty()) {
                cut.reserve(text.size() + text.size() / kBound + 1);
            }
            cut.append(QStringView(text).sliced(copied, i - copied));
            cut.append(QChar::ParagraphSeparator);
            copied = i;
            continuing.push_back(++block);
            run = 0;
        }
        ++run;
    }
    if (!continuing.empty()) {
        cut.append(QStringView(text).sliced(copied));
        text = std::move(cut);
    }
    return continuing;
}

// Marks the blocks numbered in continuing as going on a line, leaving no
// step to undo.
void MarkContinuing(QTextDocument& doc, const std::vector<int>& continuing) {
    if (continuing.empty()) {
        return;
    }
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    QTextBlock block = doc.begin();
    int number = 0;
    for (const int n : continuing) {
        for (; number < n && block.isValid(); ++number) {
            block = block.next();
        }
        QTextCursor(block).setBlockFormat(Continuing(block.blockFormat(), true));
    }
    doc.setUndoRedoEnabled(undo);
}

// A text as the pane takes it: decoded, and cut into its lines.
struct PreparedText {
    QString text;  // with a block break at each display break
    std::shared_ptr<const TextLines> lines;
    std::size_t longestLine = 0;  // in bytes
    std::vector<int> continuing;  // the numbers of the blocks that go on a line
};

// Throws when the lines cannot be cut (then nothing has changed yet).
PreparedText Prepare(std::string_view bytes) {
    // The line breaks stay as they came: the document cuts its blocks at
    // CR LF, LF and CR alike, and so do the lines.
    std::string decoded = DecodeUtf8(bytes);
    // A byte-order mark is text like any other: it is kept, not skipped.
    QStringDecoder toText(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    PreparedText prepared;
    prepared.text = toText(QByteArrayView(decoded.data(), static_cast<qsizetype>(decoded.size())));
    prepared.lines = std::make_shared<const TextLines>(std::move(decoded));
    for (std::int32_t i = 0; i < prepared.lines->Count(); ++i) {
        prepared.longestLine = std::max(prepared.longestLine, prepared.lines->Line(i).size());
    }
    // A line of no more bytes than that has no more characters either.
    if (prepared.longestLine > static_cast<std::size_t>(TextPane::kDisplayBlock)) {
        prepared.continuing = CutLongLines(prepared.text);
    }
    return prepared;
}

// Texts of at most this many lines go into the pane's own document.
constexpr std::int32_t kFewLines = 8192;

// Runs work on a thread of its own while the calling thread handles its
// events; returns what work returned or throws what it threw.
template <typename Work>
auto WhileEventsRun(Work work) -> decltype(work()) {
    std::optional<decltype(work())> result;
    std::exception_ptr failure;
    QEventLoop loop;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}

// A document holding text, built on the calling thread and handed to home.
// It gets no layout here: the layout belongs to the thread that shows it.
std::unique_ptr<QTextDocument> BuildDocument(const PreparedText& prepared, QThread* home) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setPlainText(prepared.text);  // leaves no undo history
    MarkContinuing(*doc, prepared.continuing);
    doc->setModified(false);
    // Every block's own layout object, empty: the pane's first pass over the
    // blocks would otherwise make them one by one on the GUI thread.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        block.layout();
    }
    doc->moveToThread(home);
    return doc;
}

}  // namespace

TextPane::TextPane(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    watchContent();
}

void TextPane::watchContent() {
    // Any change of the content, by the user or by the program, ends the
    // lines as set.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { ++changes_; });
    // A line typed past the bound wraps anywhere from the next event on; the
    // document is in the middle of its change here.
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        // Counted here too, as the change starts: the lines read while the
        // document signals it (a text-changed handler) are never the ones
        // mapped before.
        ++changes_;
        if (wrapsAnywhere_ || added == 0) {
            return;
        }
        const QTextBlock block = document()->findBlock(from);
        // A character is at least one byte; the block's length counts its break.
        if (static_cast<std::size_t>(block.length() - 1) >= kLongLine) {
            QMetaObject::invokeMethod(
                this,
                [this] {  // still so where the user works
                    const QTextBlock at = textCursor().block();
                    if (static_cast<std::size_t>(at.length() - 1) >= kLongLine) {
                        wrapFor(kLongLine);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void TextPane::wrapFor(std::size_t longestLine) {
    const bool anywhere = longestLine >= kLongLine;
    if (anywhere == wrapsAnywhere_) {
        return;
    }
    if (anywhere) {
        usualWrap_ = wordWrapMode();
    }
    wrapsAnywhere_ = anywhere;
    setWordWrapMode(anywhere ? QTextOption::WrapAnywhere : usualWrap_);
}

template <typename Replace>
void TextPane::wrapAround(std::size_t longestLine, Replace replace) {
    // The pane lays a one-line text out as soon as it changes: a long line
    // must find the pane wrapping anywhere already, and a long line that
    // goes must still find it so.
    if (longestLine >= kLongLine) {
        wrapFor(longestLine);
    }
    replace();
    wrapFor(longestLine);
}

void TextPane::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText() || isReadOnly()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    qsizetype longest = 0, run = textCursor().block().length();
    for (const QChar c : text) {
        if (EndsBlock(c)) {
            run = 0;
        } else {
            longest = std::max(longest, ++run);
        }
    }
    // A long line pasted or dropped wraps anywhere before it is laid out.
    if (!wrapsAnywhere_) {
        wrapFor(static_cast<std::size_t>(longest));
    }
    if (mayContinue_ || longest > kDisplayBlock) {
        insertCutting(text);
    } else {
        QPlainTextEdit::insertFromMimeData(source);
    }
}

void TextPane::insertCutting(const QString& text) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    for (qsizetype from = 0;;) {
        qsizetype end = from;
        while (end < text.size() && !EndsBlock(text.at(end))) {
            ++end;
        }
        for (qsizetype at = from; at < end;) {
            const qsizetype room = kDisplayBlock - cursor.positionInBlock();
            if (room <= 0) {
                cursor.insertBlock(Continuing(cursor.blockFormat(), true));
                mayContinue_ = true;
                continue;
            }
            qsizetype n = std::min(room, end - at);
            if (at + n < end && text.at(at + n).isLowSurrogate()) {
                ++n;  // a surrogate pair stays in one block
            }
            cursor.insertText(text.sliced(at, n));
            at += n;
        }
        if (end == text.size()) {
            break;
        }
        from =
            end +
            (text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n' ? 2 : 1);
        cursor.insertBlock(Continuing(cursor.blockFormat(), false));
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextPane::keyPressEvent(QKeyEvent* event) {
    if (mayContinue_ && !isReadOnly() && editAtDisplayBreak(*event)) {
        event->accept();
        return;
    }
    const QTextBlock block = textCursor().block();
    if (isReadOnly() || event->text().isEmpty() || block.length() - 1 < 2 * kDisplayBlock) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // A block typed this long is cut in two first, in the key's own step to
    // undo.
    QTextCursor cut(block);
    cut.beginEditBlock();
    int at = kDisplayBlock;
    if (block.text().at(at).isLowSurrogate()) {
        ++at;
    }
    cut.setPosition(block.position() + at);
    cut.insertBlock(Continuing(block.blockFormat(), true));
    mayContinue_ = true;
    QPlainTextEdit::keyPressEvent(event);
    cut.endEditBlock();
}

bool TextPane::editAtDisplayBreak(const QKeyEvent& event) {
    QTextCursor cursor = textCursor();
    const bool backspace = event.key() == Qt::Key_Backspace &&
                           (event.modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
    if (event.matches(QKeySequence::InsertParagraphSeparator)) {
        // A line break of its own, though the block it splits goes on a line.
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        cursor.insertBlock(Continuing(cursor.blockFormat(), false));
        cursor.endEditBlock();
    } else if (backspace && !cursor.hasSelection() && cursor.atBlockStart() &&
               ContinuesLine(cursor.block())) {
        // The character before goes, not the display break.
        cursor.beginEditBlock();
        while (cursor.atBlockStart() && ContinuesLine(cursor.block()) &&
               cursor.block().previous().isValid()) {
            const QTextBlock before = cursor.block().previous();
            if (before.length() > 1) {
                cursor.setPosition(before.position() + before.length() - 1);
                break;
            }
            cursor.deletePreviousChar();  // an empty block before: joined, nothing lost
        }
        cursor.deletePreviousChar();
        cursor.endEditBlock();
    } else if (event.matches(QKeySequence::Delete) && !cursor.hasSelection() &&
               cursor.atBlockEnd() && ContinuesLine(cursor.block().next())) {
        // The character after goes, not the display break.
        cursor.beginEditBlock();
        while (cursor.atBlockEnd() && ContinuesLine(cursor.block().next())) {
            const QTextBlock after = cursor.block().next();
            if (after.length() > 1) {
                cursor.setPosition(after.position());
                break;
            }
            cursor.deleteChar();  // an empty block after: joined, nothing lost
        }
        cursor.deleteChar();
        cursor.endEditBlock();
    } else {
        return false;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

QMimeData* TextPane::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const int from = cursor.selectionStart(), to = cursor.selectionEnd();
    const QTextBlock first = document()->findBlock(from);
    bool crosses = false;
    for (QTextBlock block = first.next();
         mayContinue_ && !crosses && block.isValid() && block.position() <= to;
         block = block.next()) {
        crosses = ContinuesLine(block);
    }
    if (!crosses) {
        return QPlainTextEdit::createMimeDataFromSelection();
    }
    // The selected text as plain text, a display break adding nothing.
    QString text;
    for (QTextBlock block = first; block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block != first && !ContinuesLine(block)) {
            text += u'\n';
        }
        const int start = std::max(from - block.position(), 0);
        const int end = std::min(to - block.position(), block.length() - 1);
        if (end > start) {
            text += QStringView(block.text()).sliced(start, end - start);
        }
    }
    for (QChar& c : text) {  // as a document's plain text has them
        if (c == QChar::LineSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1)) {
            c = u'\n';
        } else if (c == QChar::Nbsp) {
            c = u' ';
        }
    }
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void TextPane::mapLines() const {
    if (mapOf_ == document() && mapAt_ == changes_) {
        return;
    }
    lineStarts_.clear();
    int number = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next(), ++number) {
        if (number == 0 || !ContinuesLine(block)) {
            lineStarts_.push_back(number);
        }
    }
    mapOf_ = document();
    mapAt_ = changes_;
}

QString TextPane::lineText(std::int32_t index) const {
    mapLines();
    if (index < 0 || static_cast<std::size_t>(index) >= lineStarts_.size()) {
        return {};
    }
    const auto i = static_cast<std::size_t>(index);
    const int end = i + 1 < lineStarts_.size() ? lineStarts_[i + 1] : document()->blockCount();
    QTextBlock block = document()->findBlockByNumber(lineStarts_[i]);
    QString text = block.text();
    for (int n = lineStarts_[i] + 1; n < end; ++n) {
        block = block.next();
        text += block.text();
    }
    return text;
}

const TextLines* TextPane::currentLines() const {
    if (lines_ == nullptr || linesAt_ != changes_ || linesOf_ != document()) {
        return nullptr;
    }
    return lines_.get();
}

std::shared_ptr<const TextLines> TextPane::linesAsSet() const {
    return currentLines() != nullptr ? lines_ : nullptr;
}

std::int32_t TextPane::lineCount() const {
    const QTextDocument* doc = document();
    if (mayContinue_) {
        mapLines();
        auto count = static_cast<std::int32_t>(lineStarts_.size());
        QTextBlock block = doc->lastBlock();
        for (int n = doc->blockCount() - 1; n > lineStarts_.back() && block.length() <= 1; --n) {
            block = block.previous();
        }
        if (block.length() <= 1) {  // the last line is empty
            --count;
        }
        return count;
    }
    std::int32_t count = doc->blockCount();
    if (doc->lastBlock().length() <= 1) {  // the last line is empty
        --count;
    }
    return count;
}

QByteArray TextPane::lineBytes(std::int32_t index) const {
    if (const TextLines* lines = currentLines()) {
        const std::string_view line = lines->Line(index);
        return QByteArray(line.data(), static_cast<qsizetype>(line.size()));
    }
    if (mayContinue_) {
        return lineText(index).toUtf8();
    }
    const QTextBlock block = document()->findBlockByNumber(index);
    if (!block.isValid()) {
        return {};
    }
    return block.text().toUtf8();
}

std::string TextPane::wholeText() const {
    std::string text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin() && !(mayContinue_ && ContinuesLine(block))) {
            text += "\r\n";
        }
        text += block.text().toUtf8().toStdString();
    }
    return text;
}

bool TextPane::setText(std::string_view bytes) {
    // The lines are cut first: should that fail, the pane keeps its text.
    PreparedText prepared = Prepare(bytes);
    if (alreadyHolds(prepared.lines)) {
        return false;
    }
    wrapAround(prepared.longestLine, [&] { replaceText(prepared.text, prepared.continuing); });
    keepLines(std::move(prepared.lines));
    return true;
}

bool TextPane::alreadyHolds(std::shared_ptr<const TextLines>& lines) {
    if (!holds(*lines)) {
        return false;
    }
    if (currentLines() == nullptr) {
        keepLines(std::move(lines));
    }
    return true;
}

bool TextPane::holds(const TextLines& lines) const {
    // The text with its line breaks made LF, against the document's blocks
    // joined by LF: other breaks stay in the text as characters, which no
    // block holds.
    const QTextDocument& doc = *document();
    if (mayContinue_) {
        mapLines();
    }
    const std::int32_t count =
        mayContinue_ ? static_cast<std::int32_t>(lineStarts_.size()) : doc.blockCount();
    if (!lines.OnlyLineBreaks() || count != lines.Count()) {
        return false;
    }
    std::int32_t i = 0;
    if (const TextLines* current = currentLines()) {  // the blocks' text at hand
        for (; i < lines.Count() && current->Line(i) == lines.Line(i); ++i) {
        }
        return i == lines.Count();
    }
    if (mayContinue_) {
        for (; i < lines.Count(); ++i) {
            const std::string_view line = lines.Line(i);
            if (lineText(i).toUtf8() !=
                QByteArrayView(line.data(), static_cast<qsizetype>(line.size()))) {
                return false;
            }
        }
        return true;
    }
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next(), ++i) {
        const std::string_view line = lines.Line(i);
        if (block.text().toUtf8() !=
            QByteArrayView(line.data(), static_cast<qsizetype>(line.size()))) {
            return false;
        }
    }
    return true;
}

void TextPane::replaceText(const QString& text, const std::vector<int>& continuing) {
    // What setPlainText does, less its pass that gives every character of the
    // new text the cursor's format: the pane's text has the one default
    // format anyway, and on a long list that pass costs a tenth of the time.
    QTextDocument& doc = *document();
    doc.setPlainText(text);  // the undo history goes, as with setPlainText
    MarkContinuing(doc, continuing);
    mayContinue_ = !continuing.empty();
    doc.setModified(false);
    setTextCursor(QTextCursor(&doc));  // at the start, in view
}

void TextPane::takeDocument(std::unique_ptr<QTextDocument> doc) {
    QTextDocument* const old = document();
    // Set while the new document has no layout, these cost nothing.
    doc->setDefaultFont(old->defaultFont());
    doc->setDefaultTextOption(old->defaultTextOption());
    doc->setDocumentMargin(old->documentMargin());
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc.get()));
    doc->setParent(this);
    // The pane's first document belongs to the editor, which deletes it.
    const bool oldIsOurs = old->parent() == this;
    setDocument(doc.release());
    if (oldIsOurs) {
        delete old;
    }
    watchContent();
    setTextCursor(QTextCursor(document()));  // at the start, in view
}

void TextPane::keepLines(std::shared_ptr<const TextLines> lines) {
    lines_ = std::move(lines);
    linesOf_ = document();
    linesAt_ = changes_;
    mapOf_ = nullptr;  // a new document may have the old one's address
}

void TextPane::loadFromFile(const QString& fileName) {
    // The messages name the file with the platform's separators.
    const std::uint64_t load = ++loads_;
    PreparedText prepared =
        WhileEventsRun([name = FileSystemName(fileName)] { return Prepare(ReadFileText(name)); });
    if (load != loads_) {
        return;  // a later load has set the text meanwhile
    }
    if (alreadyHolds(prepared.lines)) {
        return;
    }
    // No redraw while the content is replaced; one redraw afterwards.
    const auto show = [&](auto replace) {
        setUpdatesEnabled(false);
        wrapAround(prepared.longestLine, replace);
        keepLines(std::move(prepared.lines));
        setUpdatesEnabled(true);
        viewport()->update();
    };
    if (prepared.lines->Count() <= kFewLines) {
        // Few blocks cost little to make here, and the pane's own document
        // lays a long line out once, where a document taken whole has it laid
        // out again and again.
        show([&] { replaceText(prepared.text, prepared.continuing); });
        return;
    }
    QThread* const home = thread();
    std::unique_ptr<QTextDocument> doc =
        WhileEventsRun([&prepared, home] { return BuildDocument(prepared, home); });
    if (load != loads_) {
        return;
    }
    show([&] {
        takeDocument(std::move(doc));
        mayContinue_ = !prepared.continuing.empty();
    });
}

void TextPane::saveToFile(const QString& fileName) const {
    WriteFileReplacing(FileSystemName(fileName), wholeText());
}

}  // namespace orvel
