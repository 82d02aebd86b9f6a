// The window as people reach it beyond clicks and typing: files dropped in,
// Enter on a button, what a screen reader hears, its labels in other fonts,
// and the Qt settings its dialogs would write.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtMath>

#include "main/auto_size_label.h"
#include "main/progress_bar.h"
#include "main/text_pane.h"
#include "main/window_input.h"
#include "support/window_fixture.h"

namespace {

void WriteBytes(const QString& path, const std::string& bytes) {
    QFile file(path);  // a wide name on Windows
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A drag entering target and dropped there, as a file manager or another
// program would make it; gives whether the drop was taken.
bool Drop(QWidget* target, const QMimeData* data) {
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QWidget* DropTarget(Tform_main& f, const QString& name) {
    if (name == QLatin1String("window")) {
        return &f;
    }
    return f.findChild<orvel::TextPane*>(name)->viewport();
}

struct FileData : QMimeData {
    explicit FileData(const QList<QUrl>& urls) { setUrls(urls); }
};

}  // namespace

class WindowUseTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void dialogsWriteNoSettings();  // first: a plain dialog still writes then
    void droppedFile_data();
    void droppedFile();
    void fileDropOpensAsOpenWould_data();
    void fileDropOpensAsOpenWould();
    void fileDropFailsAsOpenWould();
    void textDropIsInserted();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void screenReaderNames();
    void labelsInOtherFonts_data();
    void labelsInOtherFonts();

  private:
    QTemporaryDir files_;
    QTemporaryDir config_;  // the user's settings folder for this process
};

void WindowUseTest::initTestCase() {
    // Before anything reads a setting: where Qt keeps the user's settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

void WindowUseTest::droppedFile_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("file");  // empty: no file to open
    const QUrl local = QUrl::fromLocalFile(QStringLiteral("/home/me/kjv.txt"));
    const QUrl spaced = QUrl::fromLocalFile(QStringLiteral("/home/me/Orvel wörds ñ 中/a b.txt"));
    const QUrl web(QStringLiteral("https://example.org/kjv.txt"));
    QTest::newRow("one file") << QList<QUrl>{local} << local.toLocalFile();
    QTest::newRow("spaces and other scripts") << QList<QUrl>{spaced} << spaced.toLocalFile();
    QTest::newRow("the first of several") << QList<QUrl>{local, spaced} << local.toLocalFile();
    QTest::newRow("a web address first") << QList<QUrl>{web, spaced} << spaced.toLocalFile();
    QTest::newRow("web address only") << QList<QUrl>{web} << QString();
    QTest::newRow("no urls") << QList<QUrl>{} << QString();
}

void WindowUseTest::droppedFile() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, file);
    QMimeData data;
    data.setUrls(urls);
    data.setText(QStringLiteral("some text"));
    QCOMPARE(orvel::DroppedFile(&data).value_or(QString()), file);
}

void WindowUseTest::fileDropOpensAsOpenWould_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("on the window") << "window";
    QTest::newRow("on the input pane") << "memo_bible";
    QTest::newRow("on the output pane") << "memo_Save_wordlist";
}

// The same bytes through Open and through a drop: the same input pane, the
// output pane untouched, and the Open dialog next starts at the dropped file.
void WindowUseTest::fileDropOpensAsOpenWould() {
    QFETCH(QString, target);
    const QString folder = files_.filePath(QStringLiteral("dropped here"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/kjv.txt");
    WriteBytes(file, std::string("In the beginning\nGod\rcreated caf\xe9\r\nend\0after", 44));

    ScriptedWindow opened;
    opened.answers << file;
    opened.window->btn_OpenClick();

    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.memo_Save_wordlist->setText("list");
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const FileData data({QUrl::fromLocalFile(file)});
    QVERIFY(Drop(DropTarget(f, target), &data));
    QTRY_COMPARE(f.memo_bible->wholeText(), opened.window->memo_bible->wholeText());
    QCOMPARE(f.memo_bible->wholeText(),
             std::string("In the beginning\r\nGod\r\ncreated caf?\r\nend"));
    QCOMPARE(f.memo_Save_wordlist->wholeText(), std::string("list"));
    QCOMPARE(f.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(w.failures.empty());

    f.btn_OpenClick();  // cancelled: the dialog showed the dropped file
    QCOMPARE(w.seenSelections.value(0), QFileInfo(file).absoluteFilePath());
    QCOMPARE(w.seenFolders.value(0), QFileInfo(folder).absoluteFilePath());
}

void WindowUseTest::fileDropFailsAsOpenWould() {
    const QString missing = files_.filePath(QStringLiteral("no such file.txt"));
    ScriptedWindow opened;
    opened.answers << missing;
    opened.window->btn_OpenClick();
    QCOMPARE(opened.failures.size(), std::size_t{1});

    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.memo_bible->setText("kept");
    const FileData data({QUrl::fromLocalFile(missing)});
    QVERIFY(Drop(&f, &data));
    QTRY_COMPARE(w.failures.size(), std::size_t{1});
    QCOMPARE(w.failures[0], opened.failures[0]);  // "Unable to open file "..."
    QCOMPARE(f.memo_bible->wholeText(), std::string("kept"));
    QCOMPARE(f.cursor().shape(), Qt::ArrowCursor);
}

// Text, and a web address, dropped into a pane go in at the drop point as
// before; on the window itself they are not taken.
void WindowUseTest::textDropIsInserted() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QMimeData text;
    text.setText(QStringLiteral("dropped words"));
    QVERIFY(Drop(f.memo_Save_wordlist->viewport(), &text));
    QCOMPARE(f.memo_Save_wordlist->wholeText(), std::string("dropped words"));
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("1"));  // the change handler ran

    const FileData web({QUrl(QStringLiteral("https://example.org/kjv.txt"))});
    QVERIFY(Drop(f.memo_bible->viewport(), &web));
    QVERIFY(f.memo_bible->toPlainText().contains(QStringLiteral("https://example.org/kjv.txt")));
    QMimeData onWindow;
    onWindow.setText(QStringLiteral("nowhere"));
    QVERIFY(!Drop(&f, &onWindow));
    QTest::qWait(20);
    QVERIFY(w.failures.empty());
}

void WindowUseTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::newRow("Open, Return") << "btn_Open" << int(Qt::Key_Return);
    QTest::newRow("Save, Enter") << "btn_Save" << int(Qt::Key_Enter);
    QTest::newRow("Process, Return") << "btn_Process" << int(Qt::Key_Return);
    QTest::newRow("Close, Enter") << "BitBtn1" << int(Qt::Key_Enter);
}

void WindowUseTest::enterPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.memo_bible->setText("one two three");
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    auto* pressed = f.findChild<QPushButton*>(button);
    pressed->setFocus();
    const Qt::KeyboardModifiers mods =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::KeyboardModifiers();
    QTest::keyClick(pressed, Qt::Key(key), mods);
    if (button == QLatin1String("btn_Open")) {
        QCOMPARE(w.seenTitles, QStringList{"Open existing file"});
    } else if (button == QLatin1String("btn_Save")) {
        QCOMPARE(w.seenTitles, QStringList{"Save file as"});
    } else if (button == QLatin1String("btn_Process")) {
        QCOMPARE(f.lbl_OrvelWords1->text(), QStringLiteral("3"));
    } else {
        QVERIFY(f.endRequested());
    }
    // Ctrl+Return is no press; Return in a pane is still a line break.
    if (button != QLatin1String("BitBtn1")) {
        const QStringList before = w.seenTitles;
        QTest::keyClick(pressed, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(w.seenTitles, before);
    }
    f.memo_bible->setFocus();
    QTest::keyClick(f.memo_bible, Qt::Key_Return);
    QCOMPARE(f.memo_bible->lineCount(), 2);
}

// What assistive technology reads: each control's name, and each count with
// its caption, tied to it as its label.
void WindowUseTest::screenReaderNames() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    QCOMPARE(name(f.memo_bible), QStringLiteral("Text"));
    QCOMPARE(name(f.memo_Save_wordlist), QStringLiteral("Word list"));
    QCOMPARE(name(f.prgs_bar_are_we_there_yet), QStringLiteral("Progress"));
    QCOMPARE(QAccessible::queryAccessibleInterface(f.memo_bible)->role(),
             QAccessible::EditableText);
    QCOMPARE(name(f.lbl_KeyWords), QStringLiteral("Number of Unique Words: 0"));
    QCOMPARE(name(f.lbl_OrvelWords1), QStringLiteral("Approxiamate(!) Orvel Words: 0"));

    f.memo_bible->setText("And the LORD said, Let there be light: and there was light");
    f.btn_ProcessClick();
    QCOMPARE(name(f.lbl_KeyWords), QStringLiteral("Number of Unique Words: 10"));
    QCOMPARE(name(f.lbl_OrvelWords1), QStringLiteral("Approxiamate(!) Orvel Words: 12"));

    for (auto [count, caption] :
         {std::pair<QWidget*, QWidget*>{f.lbl_KeyWords, f.Label1}, {f.lbl_OrvelWords1, f.Label2}}) {
        const auto labels =
            QAccessible::queryAccessibleInterface(count)->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].first->object(), caption);
    }
}

void WindowUseTest::labelsInOtherFonts_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("bold");
    QTest::newRow("the default") << "" << 0 << false;
    QTest::newRow("a desktop's 11 points") << "DejaVu Sans" << 11 << false;
    QTest::newRow("wide, 13 points") << "URW Gothic" << 13 << false;
    QTest::newRow("serif, 14 points, bold") << "DejaVu Serif" << 14 << true;
    QTest::newRow("monospace, 12 points") << "DejaVu Sans Mono" << 12 << false;
}

// Whatever the font: every caption and count lies inside the window, holds
// its text's advance, height and ink, and touches no other control; each
// count stays right of its caption; the badge hides none of the credits.
// Checked as built, with long counts, and after the font changes under the
// shown window.
void WindowUseTest::labelsInOtherFonts() {
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(bool, bold);
    if (QFontDatabase::families().isEmpty()) {
        QSKIP("no fonts to measure labels in");  // Qt's offscreen platform on Windows
    }
    const QFont before = QApplication::font();
    QFont font = before;
    if (!family.isEmpty()) {
        font = QFont(family, points, bold ? QFont::Bold : QFont::Normal);
    }
    struct FontBack {
        QFont font;
        ~FontBack() { QApplication::setFont(font); }
    } back{before};
    QApplication::setFont(font);

    ScriptedWindow w;
    Tform_main& f = *w.window;
    auto check = [&f](const char* when) {
        const std::pair<orvel::AutoSizeLabel*, orvel::AutoSizeLabel*> pairs[] = {
            {f.Label1, f.lbl_KeyWords}, {f.Label2, f.lbl_OrvelWords1}};
        for (auto [caption, count] : pairs) {
            QVERIFY2(caption->geometry().right() + 3 < count->x(), when);
            QCOMPARE(count->y(), caption->y());
            for (orvel::AutoSizeLabel* label : {caption, count}) {
                const QString what = QStringLiteral("%1 %2").arg(label->objectName(), when);
                QVERIFY2(f.rect().contains(label->geometry()), qPrintable(what));
                const QFontMetricsF metrics(label->font(), label);
                const QRectF ink = metrics.tightBoundingRect(label->text());
                const QRect inside = label->contentsRect();
                QVERIFY2(inside.width() >= metrics.horizontalAdvance(label->text()) &&
                             inside.width() >= ink.right() &&
                             inside.height() >= metrics.ascent() + metrics.descent(),
                         qPrintable(what));
                for (QWidget* other : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    if (other != label && !other->isWindow() && !other->isHidden()) {
                        QVERIFY2(
                            !other->geometry().intersects(label->geometry()),
                            qPrintable(what + QStringLiteral(" meets ") + other->objectName()));
                    }
                }
            }
        }
    };
    // The badge hides no word of the credits: where it lies, the credits
    // alone draw nothing but their background.
    auto badgeClear = [&f](const char* when) {
        const QImage credits = f.StaticText1->grab().toImage();
        const QRect under = f.Image1->geometry()
                                .translated(-f.StaticText1->pos())
                                .intersected(QRect(QPoint(), f.StaticText1->size()));
        const QRgb background = f.StaticText1->palette().color(QPalette::Window).rgb();
        const qreal ratio = credits.devicePixelRatio();
        for (int y = qFloor(under.top() * ratio); y < qCeil((under.bottom() + 1) * ratio); ++y) {
            for (int x = qFloor(under.left() * ratio); x < qCeil((under.right() + 1) * ratio);
                 ++x) {
                if (credits.pixel(x, y) != background) {
                    QFAIL(qPrintable(QStringLiteral("the badge hides credits at %1,%2 %3")
                                         .arg(x)
                                         .arg(y)
                                         .arg(when)));
                }
            }
        }
    };
    check("as built");
    badgeClear("as built");
    f.lbl_KeyWords->setCaption(QStringLiteral("1234567890"));
    f.lbl_OrvelWords1->setCaption(QStringLiteral("2147483647"));
    check("with long counts");
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QFont other(QStringLiteral("DejaVu Sans"), font == before ? 12 : 9);
    f.setFont(other);
    QTRY_COMPARE(f.lbl_OrvelWords1->x(), std::max(808, f.Label2->geometry().right() + 4));
    check("after a change of font");
    badgeClear("after a change of font");
}

// Qt's file dialogs write their history to the user's Qt settings when they
// go; the window's do not, after an Open and a Save through them.
void WindowUseTest::dialogsWriteNoSettings() {
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.txt"));
    WriteBytes(input, "a b\n");
#ifndef _WIN32
    const QString written = config_.filePath(QStringLiteral("QtProject.conf"));
    auto leftBehind = [&] { return QFileInfo::exists(written); };
#else
    auto leftBehind = [] {
        return QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
            .childGroups()
            .contains(QStringLiteral("FileDialog"));
    };
#endif
    // This test sees what a plain dialog leaves: it would see the window's.
    { QFileDialog plain; }
    QVERIFY(leftBehind());
#ifndef _WIN32
    QVERIFY(QFile::remove(written));
#else
    QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
        .remove(QStringLiteral("FileDialog"));
#endif
    QVERIFY(!leftBehind());

    {
        ScriptedWindow w;
        w.answers << input << dir.filePath(QStringLiteral("out.txt"));
        w.window->btn_OpenClick();
        w.window->btn_ProcessClick();
        w.window->btn_SaveClick();
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("out.txt"))));
    }
    QVERIFY(!leftBehind());
#ifndef _WIN32
    QCOMPARE(QDir(config_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
#endif
}

QTEST_MAIN(WindowUseTest)
#include "window_use_test.moc"
