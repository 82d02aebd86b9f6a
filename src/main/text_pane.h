// TextPane: the editable multi-line panes of the window, seen as UTF-8 text.
//
// A line is a text line: the text between two line breaks, however the pane
// wraps it on screen, so the word list never depends on the window's width or
// font. Inside the pane every line break is CR LF. The line count leaves out
// one empty line at the very end (a final line break adds no line).
//
// SetText normalises line breaks and changes nothing, and so raises no change
// signal, when the text is what the pane already holds.
#pragma once

#include <QPlainTextEdit>
#include <cstdint>
#include <string>
#include <string_view>

class TextPane : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TextPane(QWidget* parent = nullptr);

    std::int32_t LineCount() const;
    // The line at index, without its line break; "" for an index beyond the
    // pane's current end (a run may read after the text got shorter).
    std::string LineAt(std::int32_t index) const;
    // The same line as UTF-8 bytes, without a copy into a std::string.
    QByteArray LineBytes(std::int32_t index) const;
    std::string WholeText() const;

    // Sets the text from bytes decoded as UTF-8 (malformed sequences become
    // "?", a zero byte ends the text). Returns whether the text changed.
    bool SetText(std::string_view bytes);

    // Replaces the text with the file's content; throws orvel::FileError.
    void LoadFromFile(const QString& fileName);
    // Writes the whole text as UTF-8; throws orvel::FileError. The file is
    // replaced only once every byte is written.
    void SaveToFile(const QString& fileName) const;
};
