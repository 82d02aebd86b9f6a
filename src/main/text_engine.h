// Which of Qt's font engines draws the program's text. Both programs with a
// window (orvelwords and lhelp) call ChooseTextEngine once, right after the
// application object is made.
#pragma once

#include <QApplication>
#include <QFont>

namespace orvel {

// On Windows: text through DirectWrite at every resolution, as Qt does by
// itself above 96 pixels per inch; Qt's Windows fonts take DirectWrite for a
// font that prefers vertical hinting, so that is what the default font asks.
// At 96, Qt's GDI engine keeps glyphs in a cache cut to each glyph's box, and
// under wine that box leaves out what overhangs it, such as the hook of
// Tahoma's "f": "caf" read as "cat". Wine's own GDI draws the same text whole;
// Qt's DirectWrite engine does too. The font stays the one GDI picks.
// Elsewhere nothing changes.
inline void ChooseTextEngine() {
#ifdef _WIN32
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
#endif
}

}  // namespace orvel
