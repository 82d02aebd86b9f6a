#include "main/text_pane.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <QDir>
#include <QEventLoop>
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

// A text as the pane takes it: decoded, and cut into its lines.
struct PreparedText {
    QString text;
    std::shared_ptr<const TextLines> lines;
    std::size_t longestLine = 0;  // in bytes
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
std::unique_ptr<QTextDocument> BuildDocument(const QString& text, QThread* home) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setPlainText(text);  // leaves no undo history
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
    // A long line pasted or dropped wraps anywhere before it is laid out.
    if (!wrapsAnywhere_ && source->hasText()) {
        const QString text = source->text();
        qsizetype longest = 0, run = textCursor().block().length();
        for (const QChar c : text) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
                c == QChar::ParagraphSeparator) {
                run = 0;
            } else {
                longest = std::max(longest, ++run);
            }
        }
        wrapFor(static_cast<std::size_t>(longest));
    }
    QPlainTextEdit::insertFromMimeData(source);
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
    const QTextBlock block = document()->findBlockByNumber(index);
    if (!block.isValid()) {
        return {};
    }
    return block.text().toUtf8();
}

std::string TextPane::wholeText() const {
    std::string text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin()) {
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
    wrapAround(prepared.longestLine, [&] { replaceText(prepared.text); });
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
    if (!lines.OnlyLineBreaks() || doc.blockCount() != lines.Count()) {
        return false;
    }
    std::int32_t i = 0;
    if (const TextLines* current = currentLines()) {  // the blocks' text at hand
        for (; i < lines.Count() && current->Line(i) == lines.Line(i); ++i) {
        }
        return i == lines.Count();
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

void TextPane::replaceText(const QString& text) {
    // What setPlainText does, less its pass that gives every character of the
    // new text the cursor's format: the pane's text has the one default
    // format anyway, and on a long list that pass costs a tenth of the time.
    QTextDocument& doc = *document();
    doc.setPlainText(text);  // the undo history goes, as with setPlainText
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
        show([&] { replaceText(prepared.text); });
        return;
    }
    QThread* const home = thread();
    std::unique_ptr<QTextDocument> doc =
        WhileEventsRun([&prepared, home] { return BuildDocument(prepared.text, home); });
    if (load != loads_) {
        return;
    }
    show([&] { takeDocument(std::move(doc)); });
}

void TextPane::saveToFile(const QString& fileName) const {
    WriteFileReplacing(FileSystemName(fileName), wholeText());
}

}  // namespace orvel
