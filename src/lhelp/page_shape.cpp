#include "lhelp/page_shape.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orvel::lhelp {

namespace {

// The kinds of element that Qt's reader treats apart from the rest.
enum class Kind { Other, Void, Table, Section, Row, Cell, List, ListItem, Paragraph, Item };

struct Open {
    std::string name;
    Kind kind;
    // A name with an entity or a non-ASCII letter: Qt may read it as another
    // name, so it counts as a table and no end tag is matched across it.
    bool uncertain;
};

Kind KindOf(std::string_view name) {
    static constexpr std::pair<std::string_view, Kind> kKinds[] = {
        {"img", Kind::Void},      {"hr", Kind::Void},       {"br", Kind::Void},
        {"meta", Kind::Void},     {"table", Kind::Table},   {"thead", Kind::Section},
        {"tbody", Kind::Section}, {"tfoot", Kind::Section}, {"tr", Kind::Row},
        {"td", Kind::Cell},       {"th", Kind::Cell},       {"dl", Kind::List},
        {"dd", Kind::Item},       {"dt", Kind::Item},       {"li", Kind::ListItem},
        {"p", Kind::Paragraph}};
    for (const auto& [known, kind] : kKinds) {
        if (name == known) {
            return kind;
        }
    }
    return Kind::Other;
}

class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {
        double weight = 1;
        for (double& w : weights_) {
            w = weight;
            weight *= 2.5;
        }
    }

    PageShape Run();

  private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    bool At(char c, std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() && text_[pos_ + ahead] == c;
    }
    // The length of the white space character at pos (as QChar::isSpace
    // tells it, on the UTF-8 form), or 0.
    std::size_t SpaceAt(std::size_t pos) const;
    void EatSpace();
    std::string Word();
    void Attributes();
    void Exclamation();
    void CloseTag();
    void StartTag();
    void Push(std::string name, Kind kind, bool uncertain);
    // The nearest open element of one of the kinds; Maybe when an uncertain
    // name comes first.
    enum class Found { Yes, Maybe, No };
    Found Nearest(std::initializer_list<Kind> kinds, std::size_t* at) const;
    // Closes the open elements above the one at.
    void PopAbove(std::size_t at);
    bool Beyond() const { return !FitsPageArea(shape_); }

    // What a tag or 5 bytes of text weigh with the tables now open.
    double Weight() const { return weights_[std::min(tables_, kMaxPageTableDepth + 1)]; }

    std::string_view text_;
    std::size_t pos_ = 0;
    double weights_[kMaxPageTableDepth + 2];
    std::vector<Open> open_;
    std::size_t tables_ = 0;
    PageShape shape_;
};

std::size_t Scanner::SpaceAt(std::size_t pos) const {
    const auto byte = [&](std::size_t i) {
        return pos + i < text_.size() ? static_cast<unsigned char>(text_[pos + i]) : 0u;
    };
    const unsigned b0 = byte(0);
    if (b0 == ' ' || (b0 >= '\t' && b0 <= '\r')) {
        return 1;
    }
    if (b0 == 0xC2) {
        return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;
    }
    const unsigned b1 = byte(1);
    const unsigned b2 = byte(2);
    if ((b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) ||  // U+1680
        (b0 == 0xE2 && b1 == 0x80 &&
         ((b2 >= 0x80 && b2 <= 0x8A) ||  // U+2000..200A
          b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) ||
        (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) ||  // U+205F
        (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80)) {  // U+3000
        return 3;
    }
    return 0;
}

void Scanner::EatSpace() {
    // Qt stops at the paragraph separator, U+2029.
    while (const std::size_t n = SpaceAt(pos_)) {
        if (n == 3 && text_.compare(pos_, 3, "\xE2\x80\xA9") == 0) {
            return;
        }
        pos_ += n;
    }
}

// A word as Qt reads one: quoted, or up to a blank, "<", ">", "=" or "/>".
std::string Scanner::Word() {
    const std::size_t start = pos_;
    if (At('"')) {
        const std::size_t end = text_.find('"', pos_ + 1);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        return std::string(text_.substr(start + 1, std::min(end, text_.size()) - start - 1));
    }
    if (At('\'')) {
        // A quote after a backslash does not end the word.
        ++pos_;
        while (!AtEnd()) {
            const char c = text_[pos_++];
            if (c == '\'' && text_[pos_ - 2] != '\\') {
                return std::string(text_.substr(start + 1, pos_ - start - 2));
            }
        }
        return std::string(text_.substr(start + 1));
    }
    while (!AtEnd()) {
        const char c = text_[pos_];
        if (c == '>' || (c == '/' && At('>', 1)) || c == '<' || c == '=' || SpaceAt(pos_) != 0) {
            break;
        }
        ++pos_;
    }
    return std::string(text_.substr(start, pos_ - start));
}

void Scanner::Attributes() {
    while (!AtEnd()) {
        EatSpace();
        if (At('>') || At('/')) {
            return;
        }
        if (Word().empty()) {
            return;
        }
        EatSpace();
        if (At('=')) {
            ++pos_;
            EatSpace();
            Word();
        }
    }
}

// <!-- comment --> or <!DOCTYPE ...>, after the "<".
void Scanner::Exclamation() {
    ++pos_;
    if (At('-') && At('-', 1)) {
        const std::size_t end = text_.find("-->", pos_ + 2);
        pos_ = end == std::string_view::npos ? text_.size() : end + 3;
        return;
    }
    const std::size_t end = text_.find('>', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
}

bool Uncertain(std::string_view name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return c == '&' || static_cast<unsigned char>(c) >= 0x80; });
}

std::string Lowered(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return name;
}

void Scanner::CloseTag() {
    ++pos_;
    std::string name = Lowered(Word());
    const std::size_t end = text_.find('>', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    // Trimmed, as Qt trims it.
    const std::size_t first = name.find_first_not_of(" \t\n\v\f\r");
    name = first == std::string::npos
               ? std::string()
               : name.substr(first, name.find_last_not_of(" \t\n\v\f\r") - first + 1);
    if (name.empty() || Uncertain(name)) {
        return;
    }
    for (std::size_t i = open_.size(); i-- > 0;) {
        if (open_[i].uncertain) {
            return;
        }
        if (open_[i].name == name) {
            PopAbove(i);
            tables_ -= open_.back().kind == Kind::Table ? 1 : 0;
            open_.pop_back();
            return;
        }
    }
}

Scanner::Found Scanner::Nearest(std::initializer_list<Kind> kinds, std::size_t* at) const {
    for (std::size_t i = open_.size(); i-- > 0;) {
        if (open_[i].uncertain) {
            return Found::Maybe;
        }
        if (std::find(kinds.begin(), kinds.end(), open_[i].kind) != kinds.end()) {
            *at = i;
            return Found::Yes;
        }
    }
    return Found::No;
}

void Scanner::PopAbove(std::size_t at) {
    while (open_.size() > at + 1) {
        tables_ -= open_.back().kind == Kind::Table ? 1 : 0;
        open_.pop_back();
    }
}

void Scanner::Push(std::string name, Kind kind, bool uncertain) {
    const bool table = kind == Kind::Table || uncertain;
    open_.push_back({std::move(name), uncertain ? Kind::Table : kind, uncertain});
    tables_ += table ? 1 : 0;
    shape_.depth = std::max(shape_.depth, open_.size());
    shape_.tableDepth = std::max(shape_.tableDepth, tables_);
}

void Scanner::StartTag() {
    std::string name = Lowered(Word());
    if (SpaceAt(pos_) != 0) {
        Attributes();
    }
    bool closed = false;
    while (!AtEnd() && text_[pos_] != '>') {
        closed = closed || text_[pos_] == '/';
        ++pos_;
    }
    ++pos_;
    if (name.empty()) {
        return;
    }
    const bool uncertain = Uncertain(name);
    const Kind kind = uncertain ? Kind::Other : KindOf(name);
    // What Qt closes or inserts on its own: a cell goes into the nearest row
    // (a row and a table are made for a cell outside any), a row into the
    // nearest table or section (a table is made for it), a section into its
    // table, a term into its list; a paragraph or list item closes one right
    // above it.
    std::size_t at = 0;
    switch (kind) {
        case Kind::Cell:
            if (Nearest({Kind::Row}, &at) == Found::Yes) {
                PopAbove(at);
            } else {
                Push("table", Kind::Table, false);
                Push("tr", Kind::Row, false);
            }
            break;
        case Kind::Row:
            if (Nearest({Kind::Table}, &at) != Found::Yes) {
                Push("table", Kind::Table, false);
            }
            if (Nearest({Kind::Table, Kind::Section}, &at) == Found::Yes) {
                PopAbove(at);
            }
            break;
        case Kind::Section:
        case Kind::Item: {
            const Found found = Nearest({kind == Kind::Section ? Kind::Table : Kind::List}, &at);
            if (found == Found::Yes) {
                PopAbove(at);
            } else if (found == Found::No) {
                tables_ = 0;
                open_.clear();
            }
            break;
        }
        case Kind::ListItem:
            ++shape_.listItems;
            [[fallthrough]];
        case Kind::Paragraph:
            if (!open_.empty() && open_.back().kind == kind) {
                open_.pop_back();
            }
            break;
        default:
            break;
    }
    if (kind != Kind::Void && !closed) {
        Push(std::move(name), kind, uncertain);
    }
}

PageShape Scanner::Run() {
    shape_.bytes = text_.size();
    while (!AtEnd() && !Beyond()) {
        const std::size_t from = pos_;
        pos_ = std::min(text_.find('<', pos_), text_.size());
        shape_.work += static_cast<double>(pos_ - from) / 5 * Weight();
        if (AtEnd()) {
            break;
        }
        ++pos_;
        EatSpace();
        ++shape_.tags;
        shape_.work += Weight();
        if (At('!')) {
            Exclamation();
        } else if (At('/')) {
            CloseTag();
        } else {
            StartTag();
        }
    }
    return shape_;
}

}  // namespace

PageShape MeasurePage(std::string_view html) {
    if (html.size() > kMaxPageBytes) {
        PageShape shape;
        shape.bytes = html.size();
        return shape;
    }
    const std::size_t whole = html.size();
    // Qt reads only what lies between these two comments, when the first is there.
    const std::size_t start = html.find("<!--StartFragment-->");
    if (start != std::string_view::npos) {
        const std::size_t end = html.find("<!--EndFragment-->");
        html = end != std::string_view::npos && start < end ? html.substr(start, end - start)
                                                            : html.substr(start);
    }
    PageShape shape = Scanner(html).Run();
    shape.bytes = std::max(shape.bytes, whole);
    return shape;
}

bool FitsPageArea(const PageShape& shape) {
    return shape.bytes <= kMaxPageBytes && shape.work <= kMaxPageWork &&
           shape.listItems <= kMaxPageListItems && shape.depth <= kMaxPageDepth &&
           shape.tableDepth <= kMaxPageTableDepth;
}

}  // namespace orvel::lhelp
