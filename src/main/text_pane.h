// TextPane: the editable multi-line panes of the window, seen as UTF-8 text.
//
// A line is a block of the pane's document: the text between two breaks,
// however the pane wraps it on screen, so the word list never depends on the
// window's width or font. A text set into the pane breaks at CR LF, LF and CR
// alike, and at U+2029 and the frame marks U+FDD0 and U+FDD1 too
// (text_lines.h); no break is part of a line. The whole text, and so a saved
// file, has CR LF between the lines. The line count leaves out one empty line
// at the very end (a final line break adds no line).
//
// setText changes nothing, and so raises no change signal, when the pane
// already holds the same lines with only CR LF, LF or CR between them,
// whichever of these the new text uses.
//
// The pane keeps the text it was last set to, cut into its lines (TextLines),
// for as long as its document has not changed since: then a line is read from
// there instead of being looked up in the document and converted.
//
// A line of kLongLine bytes or more wraps anywhere on screen, at the pane's
// edge, rather than at word boundaries, whose cost on every key grows faster
// than the line: the display only, the line stays one line. Once the pane
// holds such a line, it wraps so until a text without one is set.
//
// A line longer than kDisplayBlock characters, set, loaded or pasted, is
// shown as several blocks of the document, each but the first marked as
// going on the line before (a display break), since Qt lays a whole block out
// again on every key in it. Everything that reads the pane (lines, line
// count, whole text, a copied or dragged selection) joins them without a
// break; a block typed up to twice that length is cut in two; Enter makes a
// real break wherever it is typed; Backspace at the
// start and Delete at the end of a display break take the character beyond
// it; undo and redo keep the marks, which are block formats.
//
// A load reads and decodes the file on a worker thread while the GUI thread
// goes on handling events; a text of many lines also gets its new document
// built there, which the pane then takes as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QPlainTextEdit>

#include "main/text_lines.h"

namespace orvel {

class TextPane : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TextPane(QWidget* parent = nullptr);

    static constexpr std::size_t kLongLine = 65536;
    // The most characters of a line one block shows (one more where a
    // surrogate pair would be split); at most kLongLine, so that every line
    // shown as several blocks wraps anywhere.
    static constexpr int kDisplayBlock = 65536;

    std::int32_t lineCount() const;
    // The line at index as UTF-8 bytes, without its line break; empty for an
    // index outside the pane's current text (a run may read after the text
    // got shorter).
    QByteArray lineBytes(std::int32_t index) const;
    std::string wholeText() const;

    // The lines of the text last set with setText, while the document holds
    // exactly that text: no edit, no other setting of the text since. Null
    // otherwise. The lines stay valid for their holder whatever the pane does.
    std::shared_ptr<const TextLines> linesAsSet() const;

    // Sets the text from bytes decoded as UTF-8 (malformed sequences become
    // "?", a zero byte ends the text). Returns whether the text changed.
    bool setText(std::string_view bytes);

    // Replaces the text with the file's content; throws orvel::FileError.
    // Events run while the file is read, decoded and its document built; any
    // handler may run then: an edit made meanwhile is replaced with the rest,
    // and a load started meanwhile wins over this one, which then changes
    // nothing.
    void loadFromFile(const QString& fileName);
    // Writes the whole text as UTF-8; throws orvel::FileError. The file is
    // replaced only once every byte is written.
    void saveToFile(const QString& fileName) const;

  protected:
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Inserts text as a paste does, cutting a line where its block would
    // grow past kDisplayBlock; one step to undo.
    void insertCutting(const QString& text);
    // Enter, and Backspace or Delete at a display break, done here; false for
    // any other key.
    bool editAtDisplayBreak(const QKeyEvent& event);
    // The number of the first block of every line, for the document as it is.
    void mapLines() const;
    // Line index as the blocks that show it hold it, joined.
    QString lineText(std::int32_t index) const;
    // Wraps anywhere when a line is at least kLongLine bytes long, as usual
    // otherwise.
    void wrapFor(std::size_t longestLine);
    // Replaces the text through replace, wrapping as a text whose longest
    // line is longestLine needs.
    template <typename Replace>
    void wrapAround(std::size_t longestLine, Replace replace);
    // Whether the document holds these lines, and only line breaks between.
    bool holds(const TextLines& lines) const;
    // Whether the document holds these lines already; then they are kept as
    // its lines when it has none, and nothing else changes.
    bool alreadyHolds(std::shared_ptr<const TextLines>& lines);
    // Replaces the whole text, as setPlainText does, and marks the blocks
    // numbered in continuing as going on a line.
    void replaceText(const QString& text, const std::vector<int>& continuing);
    // Makes doc, built elsewhere with no layout yet, the pane's document; the
    // document before it goes.
    void takeDocument(std::unique_ptr<QTextDocument> doc);
    void watchContent();
    const TextLines* currentLines() const;
    // The lines of the document's text as it is now.
    void keepLines(std::shared_ptr<const TextLines> lines);

    std::shared_ptr<const TextLines> lines_;
    const QTextDocument* linesOf_ = nullptr;  // the document they were set into
    std::uint64_t changes_ = 0;               // changes of the document's content
    std::uint64_t linesAt_ = 0;               // changes_ right after they were set
    std::uint64_t loads_ = 0;                 // loads started
    bool wrapsAnywhere_ = false;
    // Whether the document may hold display breaks: once one is made, until a
    // text without one replaces the document.
    bool mayContinue_ = false;
    mutable std::vector<int> lineStarts_;           // of mapLines
    mutable const QTextDocument* mapOf_ = nullptr;  // the document mapped
    mutable std::uint64_t mapAt_ = 0;               // changes_ when mapped
    QTextOption::WrapMode usualWrap_ = QTextOption::WrapAtWordBoundaryOrAnywhere;
};

}  // namespace orvel
