// A pane's lines as set: the same lines, byte for byte, as the blocks of the
// pane's document, and given out only while the document holds that text.
#include "main/text_lines.h"

#include <functional>
#include <random>
#include <string>

#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "main/text_pane.h"
#include "support/random_text.h"
#include "wordlist/reading/text_decoding.h"
#include "wordlist/scan/padded_word_scanner.h"

using Bytes = std::string;

namespace {

// Where each pane line comes from, the document's blocks, as bytes.
QByteArrayList BlockTexts(const QTextDocument& document) {
    QByteArrayList texts;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        texts << b.text().toUtf8();
    }
    return texts;
}

QByteArrayList LinesOf(const orvel::TextLines& lines) {
    QByteArrayList texts;
    for (std::int32_t i = 0; i < lines.Count(); ++i) {
        const std::string_view line = lines.Line(i);
        texts << QByteArray(line.data(), static_cast<qsizetype>(line.size()));
    }
    return texts;
}

// Characters near the ones Qt cuts blocks at, and text that is hard to
// decode: what a file may hold.
const char* const kPieces[] = {
    "\r\n",
    "\n",
    "\r",
    "\r\r\n",
    "\n\r",
    "\xE2\x80\xA9",  // U+2029 paragraph separator: a break
    "\xEF\xB7\x90",  // U+FDD0: a break
    "\xEF\xB7\x91",  // U+FDD1: a break
    "\xE2\x80\xA8",  // U+2028 line separator: no break
    "\xEF\xB7\x92",  // U+FDD2: no break
    "\xEF\xB7\x8F",  // U+FDCF: no break
    "\xC2\x85",      // U+0085 next line: no break
    "\xEF\xBB\xBF",  // byte-order mark
    "\xEF\xBF\xBC",  // U+FFFC object replacement
    "\xEF\xBF\xBE",
    "\xEF\xBF\xBF",      // noncharacters
    "\xF0\x9F\x98\x80",  // beyond the BMP
    "e\xCC\x81",         // combining accent
    "\x0B",
    "\x0C",
    "\t",
    "\x01",
    "\xE2\x80",
    "\xEF\xB7",
    "\xE2",
    "\xEF",
    "\xB7\x90",
    "\x80\xA9",      // broken
    "\xED\xA0\x80",  // a surrogate, malformed in UTF-8
    "\xFF",
    "\xC0\xAF",
    "\"quoted words",
    "Abel and Cain",
    " ",
    "",
};

}  // namespace

class TextLinesTest : public QObject {
    Q_OBJECT
  private slots:
    void linesAreTheBlocks_data();
    void linesAreTheBlocks();
    void randomTextsGiveTheBlocks();
    void spanHoldsTheLinesBetween();
    void givenOnlyWhileTheTextIsAsSet();
};

void TextLinesTest::linesAreTheBlocks_data() {
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("onlyLineBreaks");
    QTest::newRow("empty") << Bytes("") << 1 << true;
    QTest::newRow("CR LF, LF, CR") << Bytes("a\r\nb\nc\rd") << 4 << true;
    QTest::newRow("final break") << Bytes("a\r\n") << 2 << true;
    QTest::newRow("breaks only") << Bytes("\r\n\n\r\r\n") << 5 << true;
    QTest::newRow("CR CR LF") << Bytes("a\r\r\nb") << 3 << true;
    QTest::newRow("paragraph separator") << Bytes(
                                                "in the\xE2\x80\xA9"
                                                "beginning")
                                         << 2 << false;
    QTest::newRow("frame marks") << Bytes("\xEF\xB7\x90x\xEF\xB7\x91") << 3 << false;
    QTest::newRow("line separator and next line stay in the line") << Bytes(
                                                                          "a\xE2\x80\xA8"
                                                                          "b\xC2\x85"
                                                                          "c")
                                                                   << 1 << true;
    QTest::newRow("neighbours of the frame marks")
        << Bytes("\xEF\xB7\x8F\xEF\xB7\x92\xEF\xBF\xBC") << 1 << true;
    QTest::newRow("byte-order mark and noncharacters")
        << Bytes("\xEF\xBB\xBFIn\xEF\xBF\xBE\xEF\xBF\xBF\r\nx") << 2 << true;
    QTest::newRow("malformed and cut-off sequences")
        << Bytes("\xE2\x80 \xEF\xB7 \xED\xA0\x80 \xFF\xC0\xAF\r\n\xE2\x80") << 2 << true;
    QTest::newRow("zero byte ends the text") << Bytes("a\r\nb\0\xE2\x80\xA9", 8) << 2 << true;
}

void TextLinesTest::linesAreTheBlocks() {
    QFETCH(Bytes, bytes);
    QFETCH(int, lines);
    QFETCH(bool, onlyLineBreaks);
    orvel::TextPane pane;
    pane.setText(bytes);
    const auto set = pane.linesAsSet();
    QVERIFY(set != nullptr);
    QCOMPARE(set->Count(), lines);
    QCOMPARE(set->OnlyLineBreaks(), onlyLineBreaks);
    QCOMPARE(LinesOf(*set), BlockTexts(*pane.document()));
    // The same cut as a bare document's, given the raw line breaks (and the
    // byte-order mark, which the pane keeps).
    const std::string decoded = orvel::DecodeUtf8(bytes);
    QStringDecoder toText(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QTextDocument document;
    document.setPlainText(
        toText(QByteArrayView(decoded.data(), static_cast<qsizetype>(decoded.size()))));
    QCOMPARE(LinesOf(orvel::TextLines(decoded)), BlockTexts(document));
}

void TextLinesTest::randomTextsGiveTheBlocks() {
    // Random files with the pieces above spliced in, whole or cut, anywhere.
    orvel::testing::RandomText random(20250407);
    std::mt19937 rng(7);
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    orvel::TextPane pane;
    for (int round = 0; round < 200; ++round) {
        std::string bytes = random.File(static_cast<int>(pick(12)));
        for (std::size_t k = pick(10); k > 0; --k) {
            const std::string piece = kPieces[pick(std::size(kPieces))];
            bytes.insert(pick(bytes.size() + 1), piece.substr(0, piece.size() - pick(2)));
        }
        pane.setText(bytes);
        const auto set = pane.linesAsSet();
        QVERIFY(set != nullptr);
        QCOMPARE(LinesOf(*set), BlockTexts(*pane.document()));
        for (std::int32_t i = -1; i <= set->Count(); ++i) {
            QCOMPARE(pane.lineBytes(i),
                     i < set->Count() ? BlockTexts(*pane.document()).value(i) : QByteArray());
        }
    }
}

void TextLinesTest::spanHoldsTheLinesBetween() {
    const orvel::TextLines lines(std::string("one\r\ntwo\nthree\rfour"));
    QCOMPARE(lines.Count(), 4);
    QCOMPARE(lines.Span(0, 0), std::string_view("one"));
    QCOMPARE(lines.Span(1, 3), std::string_view("two\nthree\rfour"));
    QCOMPARE(lines.Span(0, 1), std::string_view("one\r\ntwo"));
    // The scanner reads up to kPadding bytes past what it scans.
    const std::string pad(orvel::PaddedWordScanner::kPadding, 'x');
    const orvel::TextLines padded("one\n" + pad + "\n" + pad.substr(1) + "\nend");
    QVERIFY(padded.PaddedAfter(0));
    QVERIFY(padded.PaddedAfter(1));
    QVERIFY(!padded.PaddedAfter(2));
    QVERIFY(!padded.PaddedAfter(3));
    QCOMPARE(lines.Line(4), std::string_view());
    QCOMPARE(lines.Line(-1), std::string_view());
}

void TextLinesTest::givenOnlyWhileTheTextIsAsSet() {
    orvel::TextPane pane;
    pane.show();
    pane.setFocus();
    pane.setText("Abel\r\nCain\r\n");
    const auto set = pane.linesAsSet();
    QVERIFY(set != nullptr);
    // Setting the same text changes nothing: the lines stay.
    QVERIFY(!pane.setText("Abel\nCain\n"));
    QCOMPARE(pane.linesAsSet(), set);

    // Every kind of change ends them, and lines come from the document again.
    const std::function<void(orvel::TextPane&)> changes[] = {
        [](orvel::TextPane& p) { QTest::keyClicks(&p, "x"); },
        [](orvel::TextPane& p) { p.setPlainText(QStringLiteral("Seth")); },
        [](orvel::TextPane& p) { p.appendPlainText(QStringLiteral("Seth")); },
        [](orvel::TextPane& p) { QTextCursor(p.document()).insertText(QStringLiteral("Seth")); },
        [](orvel::TextPane& p) { p.clear(); },
        [](orvel::TextPane& p) {
            QTest::keyClicks(&p, "x");
            p.undo();  // the same characters again, but changed twice meanwhile
        },
    };
    for (const auto& change : changes) {
        pane.setText("Abel\r\nCain\r\n");
        QVERIFY(pane.linesAsSet() != nullptr);
        change(pane);
        QVERIFY(pane.linesAsSet() == nullptr);
        for (std::int32_t i = 0; i < 3; ++i) {
            QCOMPARE(pane.lineBytes(i), BlockTexts(*pane.document()).value(i));
        }
        // Setting the text the document already holds is no change, and
        // makes the lines anew.
        QSignalSpy changed(&pane, &QPlainTextEdit::textChanged);
        QVERIFY(!pane.setText(pane.wholeText()));
        QCOMPARE(changed.count(), 0);
        QVERIFY(pane.linesAsSet() != nullptr);
        QCOMPARE(LinesOf(*pane.linesAsSet()), BlockTexts(*pane.document()));
    }
    // As many lines as before, one of them edited: the old text is new again.
    pane.setText("Abel\r\nCain\r\n");
    QTest::keyClicks(&pane, "x");
    QVERIFY(pane.setText("Abel\r\nCain\r\n"));
    QCOMPARE(pane.lineBytes(0), QByteArray("Abel"));
    // The lines a holder took stay as they were.
    QCOMPARE(set->Line(1), std::string_view("Cain"));
}

QTEST_MAIN(TextLinesTest)
#include "text_lines_test.moc"
