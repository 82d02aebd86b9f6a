#include "text_pane.h"

#include <QDir>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>

#include "text_decoding.h"
#include "text_file.h"

namespace orvel {
namespace {

// The name the file layer opens and every message shows: with the
// platform's separators (D:\ro\words.txt, not the dialog's D:/ro/words.txt),
// in UTF-8 (what the file layer takes on every platform; Qt's encodeName is
// the ANSI code page on Windows).
std::string FileSystemName(const QString& fileName) {
    return QDir::toNativeSeparators(fileName).toUtf8().toStdString();
}

}  // namespace

TextPane::TextPane(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    // Any change of the content, by the user or by the program, ends the
    // lines as set.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { ++changes_; });
}

const TextLines* TextPane::CurrentLines() const {
    if (lines_ == nullptr || linesAt_ != changes_ || linesOf_ != document()) {
        return nullptr;
    }
    return lines_.get();
}

std::shared_ptr<const TextLines> TextPane::LinesAsSet() const {
    return CurrentLines() != nullptr ? lines_ : nullptr;
}

std::int32_t TextPane::LineCount() const {
    const QTextDocument* doc = document();
    std::int32_t count = doc->blockCount();
    if (doc->lastBlock().length() <= 1) {  // the last line is empty
        --count;
    }
    return count;
}

QByteArray TextPane::LineBytes(std::int32_t index) const {
    if (const TextLines* lines = CurrentLines()) {
        const std::string_view line = lines->Line(index);
        return QByteArray(line.data(), static_cast<qsizetype>(line.size()));
    }
    const QTextBlock block = document()->findBlockByNumber(index);
    if (!block.isValid()) {
        return {};
    }
    return block.text().toUtf8();
}

std::string TextPane::WholeText() const {
    std::string text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin()) {
            text += "\r\n";
        }
        text += block.text().toUtf8().toStdString();
    }
    return text;
}

bool TextPane::SetText(std::string_view bytes) {
    // The line breaks stay as they came: the document cuts its blocks at
    // CR LF, LF and CR alike, and so do the lines.
    std::string decoded = DecodeUtf8(bytes);
    // A byte-order mark is text like any other: it is kept, not skipped.
    QStringDecoder toText(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text =
        toText(QByteArrayView(decoded.data(), static_cast<qsizetype>(decoded.size())));
    // The lines are cut first: should that fail, the pane keeps its text.
    auto lines = std::make_shared<const TextLines>(std::move(decoded));
    if (Holds(*lines)) {
        if (CurrentLines() == nullptr) {
            KeepLines(std::move(lines));
        }
        return false;
    }
    ReplaceText(text);
    KeepLines(std::move(lines));
    return true;
}

bool TextPane::Holds(const TextLines& lines) const {
    // The text with its line breaks made LF, against the document's blocks
    // joined by LF: other breaks stay in the text as characters, which no
    // block holds.
    const QTextDocument& doc = *document();
    if (!lines.OnlyLineBreaks() || doc.blockCount() != lines.Count()) {
        return false;
    }
    std::int32_t i = 0;
    if (const TextLines* current = CurrentLines()) {  // the blocks' text at hand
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

void TextPane::ReplaceText(const QString& text) {
    // What setPlainText does, less its pass that gives every character of the
    // new text the cursor's format: the pane's text has the one default
    // format anyway, and on a long list that pass costs a tenth of the time.
    QTextDocument& doc = *document();
    doc.setPlainText(text);  // the undo history goes, as with setPlainText
    doc.setModified(false);
    setTextCursor(QTextCursor(&doc));  // at the start, in view
}

void TextPane::KeepLines(std::shared_ptr<const TextLines> lines) {
    lines_ = std::move(lines);
    linesOf_ = document();
    linesAt_ = changes_;
}

void TextPane::LoadFromFile(const QString& fileName) {
    // The messages name the file as the dialog gave it (file names are UTF-8 here).
    const std::string bytes = ReadFileText(FileSystemName(fileName));
    // No redraw while the content is replaced; one redraw afterwards.
    setUpdatesEnabled(false);
    try {
        SetText(bytes);
    } catch (...) {
        setUpdatesEnabled(true);
        throw;
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

void TextPane::SaveToFile(const QString& fileName) const {
    WriteFileReplacing(FileSystemName(fileName), WholeText());
}

}  // namespace orvel
