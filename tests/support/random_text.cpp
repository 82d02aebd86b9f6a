/*
 * Builds random text from the bottom up: words and fixed pieces make a line, and lines make a list
 * or a whole file. Every choice draws from one seeded generator, so with the same library a seed
 * repeats its text only if the calls come in the same order. Words are remembered across calls,
 * which lets later lines repeat earlier ones.
 */
#include "support/random_text.h"

namespace orvel::testing {

std::string RandomText::Word() {
    // Reuse earlier words often, each time with a random case pattern, so that
    // repeats and case variants of one word are common.
    std::string base;
    // Once there is a word to reuse, three draws in four do so. The emptiness test comes first
    // because the index range would otherwise be 0 to -1, which the distribution does not allow.
    if (!vocabulary_.empty() && Uniform(0, 3) != 0) {
        base = vocabulary_[static_cast<std::size_t>(
            Uniform(0, static_cast<int>(vocabulary_.size()) - 1))];
    } else {
        // Mostly short words; some long enough to span several 8- and 16-byte blocks.
        const int length = Uniform(0, 5) == 0 ? Uniform(8, 40) : Uniform(1, 7);
        for (int i = 0; i < length; ++i) {
            // The inner draw picks the alphabet for each letter, a to d or a to z, so the first
            // four letters are the commonest.
            base.push_back(static_cast<char>('a' + Uniform(0, Uniform(0, 1) ? 3 : 25)));
        }
        // Stored before the casing below, so the vocabulary stays in lower case, which the
        // arithmetic on c relies on.
        vocabulary_.push_back(base);
    }
    // 1 gives all capitals, 2 a capital first letter, 3 a coin toss for each letter; 0 and 4 leave
    // the word in lower case.
    const int casing = Uniform(0, 4);
    for (char& c : base) {
        const bool upper =
            casing == 1 || (casing == 2 && &c == &base[0]) || (casing == 3 && Uniform(0, 1) == 1);
        if (upper) {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return base;
}

std::string RandomText::Line() {
    static const char* const pieces[] = {" ",
                                         "  ",
                                         "\t",
                                         "\x0B",
                                         "\"",
                                         "\"\"",
                                         "'",
                                         "-",
                                         ".",
                                         ",",
                                         "1:1",
                                         "123",
                                         "\xC3\xA9",
                                         "\xC2\xA0",
                                         "\xE2\x80\x9C",
                                         "\xFF",
                                         "\x80",
                                         "\xC3",
                                         "\xF0\x9F\x98\x80",
                                         "[",
                                         "_",
                                         "\x01",
                                         "\x7F",
                                         "?"};
    std::string line;
    const int parts = Uniform(0, 14);
    for (int i = 0; i < parts; ++i) {
        if (Uniform(0, 2) == 0) {
            line += pieces[Uniform(0, static_cast<int>(std::size(pieces)) - 1)];
        } else {
            line += Word();
        }
        // Without the blank, neighbouring parts run together into one longer token.
        if (Uniform(0, 1) == 0) {
            line += ' ';
        }
    }
    return line;
}

std::vector<std::string> RandomText::Lines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(Line());
    }
    return lines;
}

std::string RandomText::File(int lines) {
    static const char* const breaks[] = {"\r\n", "\n", "\r"};
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (i > 0) {
            // A CR, an empty line and then an LF read back as a single CR LF, so the text can hold
            // fewer lines than were asked for.
            text += breaks[Uniform(0, 2)];
        }
        text += Line();
    }
    if (Uniform(0, 1) == 0) {
        text += breaks[Uniform(0, 2)];
    }
    return text;
}

}  // namespace orvel::testing
