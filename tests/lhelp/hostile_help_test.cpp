// Hostile help files in the viewer's window: pictures and style sheets that
// name the disk (absolute paths, file: addresses in any case, "../" beyond the
// file, names of the working folder, a FIFO there, /dev/zero) show as missing
// and open nothing; pages nested or sized beyond what the page area can lay
// out, a contents file nested 30,000 deep or with a name of 800,000 entities,
// and a first page that is not in the file each leave the viewer alive and
// showing a line that says what is missing. Then the program's edges: --help,
// --version, and no display.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>

#include "chm/chm_writer.h"
#include "lhelp/contents_file.h"
#include "lhelp/help_browser.h"
#include "lhelp/page_shape.h"
#include "lhelp/viewer_window.h"
#include "support/program_run.h"

using namespace orvel;
using lhelp::HelpBrowser;
using lhelp::ViewerWindow;

namespace {

// Drives a real ViewerWindow over help files built for each case, and the built programs over
// their command lines, checking what ends up on the screen or in the output. initTestCase fills a
// temporary working folder with pictures, style sheets and a FIFO that the pages then refer to. A
// watching thread blocked on the FIFO reports through an atomic flag if anything opens it, and
// cleanupTestCase has to release that thread before the object goes away. The page tests write a
// file with helpFile, open it, show a page and read back its text, picture sizes or contents tree.
QByteArray ReadBytes(const std::string& path) {
    QFile file(QFile::decodeName(path.c_str()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Together with the height of 23 this differs from the 16x16 of a missing picture and the 5x5 of
// the one inside the file, so a laid-out size is enough to tell which was loaded.
constexpr int kPictureWidth = 37;  // the picture outside the file

// Reserves the full length first, since some callers build strings of several megabytes from tiny
// pieces.
std::string Repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// The pictures of the page shown, with the size each is laid out in.
QList<QSize> PicturesOf(HelpBrowser* browser) {
    QList<QSize> sizes;
    QTextDocument* document = browser->document();
    // Asking the layout's own image handler gives the size the page is really laid out with,
    // including the placeholder of a picture that did not load. The pages here set no width or
    // height that would hide the picture's own size.
    QTextObjectInterface* handler =
        document->documentLayout()->handlerForObject(QTextFormat::ImageObject);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                sizes +=
                    handler->intrinsicSize(document, it.fragment().position(), format).toSize();
            }
        }
    }
    return sizes;
}

}  // namespace

// Qt Test runs initTestCase first and cleanupTestCase last, and calls each slot once per row of
// the _data slot of the same name. All rows share the one object, so the folder, the FIFO and its
// flag last for the whole run.
class HostileHelpTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void nothingOutsideTheFileIsOpened_data();
    void nothingOutsideTheFileIsOpened();
    void pagesBeyondThePageArea_data();
    void pagesBeyondThePageArea();
    void deepAndHeavyContents();
    void firstPageNotInTheFile();
    void picturesComeFromTheirOwnPagesFolder();
    void programEdges_data();
    void programEdges();

  private:
    // A help file in the working folder with these pages and contents.
    QString helpFile(const std::vector<chm::SourceFile>& files, const std::string& first,
                     const std::string& contents = {});

    QTemporaryDir dir_;
    QString outside_;  // a folder beside the help files, not in any of them
    QString fifo_;
    // Set by the watching thread and read by the test's thread, hence atomic. Once true it stays
    // true, so every later row that checks it fails too.
    std::atomic<bool> fifoOpened_{false};
    // Tells the watching thread that the opening it sees is the one made by cleanupTestCase.
    std::atomic<bool> done_{false};
    // Uses fifo_ and both flags through this, so it has to be joined before the object is
    // destroyed; destroying a joinable std::thread ends the program.
    std::thread fifoWatch_;
    // Numbers the help files, so that each gets a name of its own: help1.chm, help2.chm and so on.
    int made_ = 0;
};

void HostileHelpTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // The help files and the folder prepared around them are in the working
    // folder, where the viewer started by F1 runs.
    QVERIFY(QDir::setCurrent(dir_.path()));
    outside_ = dir_.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside_));
    QImage picture(kPictureWidth, 23, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The same picture is saved in the folder beside the help files and in the working folder
    // itself, so that both an absolute path and a bare name point at something that could be
    // loaded.
    QVERIFY(picture.save(outside_ + QStringLiteral("/picture.png")));
    QVERIFY(picture.save(dir_.filePath(QStringLiteral("picture.png"))));
    for (const QString& css :
         {outside_ + QStringLiteral("/style.css"), dir_.filePath(QStringLiteral("style.css"))}) {
        QFile file(css);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Pure red is the sign that one of these sheets was applied; the page test checks that its
        // text does not have this colour.
        file.write("p { color: #ff0000 }\n");
    }
    // A FIFO: opening it for reading waits for a writer, which this thread
    // is; so whoever opens it is seen.
    fifo_ = dir_.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo_).constData(), 0600), 0);
    // The open for writing has to be on its own thread, because it blocks until someone opens the
    // FIFO for reading. The thread sees one opening, notes it unless done_ is set, and ends.
    fifoWatch_ = std::thread([this] {
        const int fd = ::open(QFile::encodeName(fifo_).constData(), O_WRONLY);
        if (fd >= 0) {
            if (!done_) {
                fifoOpened_ = true;
            }
            ::close(fd);
        }
    });
}

void HostileHelpTest::cleanupTestCase() {
    // Lets the watching thread go, without counting as an opening.
    done_ = true;
    // With O_NONBLOCK an open for reading returns at once even if no writer is there, so this
    // cannot hang when the watching thread has already ended.
    const int fd = ::open(QFile::encodeName(fifo_).constData(), O_RDONLY | O_NONBLOCK);
    // Joined while the reading end is still open: a watching thread that has not reached its open
    // yet still finds a reader and gets through.
    fifoWatch_.join();
    if (fd >= 0) {
        ::close(fd);
    }
    // Leaves the temporary folder before dir_ removes it.
    QDir::setCurrent(QDir::tempPath());
}

// Packs the pages into a new .chm and returns its path, or an empty string if the file cannot be
// created. The QFile is closed on return, so the bytes are on disk before a caller opens the path.
QString HostileHelpTest::helpFile(const std::vector<chm::SourceFile>& files,
                                  const std::string& first, const std::string& contents) {
    const QString path = dir_.filePath(QStringLiteral("help%1.chm").arg(++made_));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    const std::string bytes = chm::WriteChm(files, {"Hostile", first, contents});
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// Runs after initTestCase, which it relies on for outside_ and fifo_.
void HostileHelpTest::nothingOutsideTheFileIsOpened_data() {
    QTest::addColumn<QString>("reference");
    const QString absolute = outside_ + QStringLiteral("/picture.png");
    // The absolute path begins with a slash, so it joins straight onto the last "..". Extra steps
    // up stop at the root of the disk, so the path would reach the picture from any folder that is
    // not nested deeper than the steps go.
    const QString climbs = QStringLiteral("../../../../../../../../../../..") + absolute;
    QTest::newRow("absolute path") << absolute;
    QTest::newRow("file: address") << QStringLiteral("file://") + absolute;
    QTest::newRow("FILE: address") << QStringLiteral("FILE://") + absolute;
    QTest::newRow("File: address, one slash") << QStringLiteral("File:") + absolute;
    QTest::newRow("../ beyond the file's root") << climbs;
    QTest::newRow("a name the working folder holds") << QStringLiteral("picture.png");
    QTest::newRow("a name in a folder of the working folder")
        << QStringLiteral("outside/picture.png");
    QTest::newRow("a FIFO in the working folder") << QStringLiteral("fifo");
    QTest::newRow("a FIFO by its file: address") << QStringLiteral("file://") + fifo_;
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero");
    QTest::newRow("file:///dev/zero") << QStringLiteral("file:///dev/zero");
}

// Each name as a picture, as a style sheet and as a background: what the
// file holds shows, what it does not shows as missing.
void HostileHelpTest::nothingOutsideTheFileIsOpened() {
    QFETCH(QString, reference);
    // "picture.png" is 11 characters long, so "outside/picture.png" becomes "outside/style.css"
    // and a bare "picture.png" becomes "style.css". The FIFO and /dev/zero have no sheet beside
    // them and are used as the style sheet themselves.
    const QString css = reference.endsWith(QStringLiteral(".png"))
                            ? reference.left(reference.size() - 11) + QStringLiteral("style.css")
                            : reference;
    const std::string page =
        QStringLiteral(
            "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%2\">"
            "<style>@import url(\"%2\");</style></head>"
            "<body background=\"%1\"><p>Text <img src=\"%1\"> "
            "<img src=\"../inside.png\"></p></body></html>")
            .arg(reference, css)
            .toStdString();
    QImage inside(5, 5, QImage::Format_RGB32);
    inside.fill(Qt::blue);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(inside.save(&buffer, "PNG"));
    }
    // The page lies in /main, so its "../inside.png" means /inside.png in the same file. This
    // shows that a step up which stays inside the file still works.
    const QString file =
        helpFile({{"/main/page.html", page}, {"/inside.png", png.toStdString()}}, "main/page.html");
    ViewerWindow window;
    QVERIFY(window.OpenHelpFile(file.toStdString()));
    window.ShowPage("/main/page.html", {});
    HelpBrowser* browser = window.browser();
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Text")));
    // The page is laid out and drawn, pictures and all.
    QVERIFY(!window.grab().isNull());
    const QList<QSize> pictures = PicturesOf(browser);
    // Two pictures, in page order: the one named by the row, then the one from the file. The
    // background is not an image in the text and is not counted.
    QCOMPARE(pictures.size(), 2);
    QCOMPARE(pictures[0], QSize(16, 16));  // missing
    QCOMPARE(pictures[1], QSize(5, 5));    // from the file
    const QTextCharFormat text = browser->document()->begin().begin().fragment().charFormat();
    QVERIFY(text.foreground().color() != QColor(Qt::red));
    // Opening the FIFO for reading, even without taking a byte from it, would have let the
    // watching thread through and set this.
    QCOMPARE(fifoOpened_.load(), false);
}

void HostileHelpTest::pagesBeyondThePageArea_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("shown");
    // Puts "marker" between the opening and the closing pieces, so a page that is shown can be
    // recognised by its innermost text.
    const auto nested = [](std::string_view open, std::string_view close, std::size_t times) {
        return QByteArray::fromStdString(Repeated(open, times) + "marker" + Repeated(close, times));
    };
    // This row and the next sit on both sides of the table limit: eight levels are laid out, nine
    // are not.
    QTest::newRow("8 nested tables") << nested("<table><tr><td>", "</td></tr></table>", 8) << true;
    QTest::newRow("9 nested tables") << nested("<table><tr><td>", "</td></tr></table>", 9) << false;
    QTest::newRow("30,000 nested tables")
        << nested("<table><tr><td>", "</td></tr></table>", 30000) << false;
    QTest::newRow("30,000 nested tables, no end tags")
        << nested("<table><tr><td>", "", 30000) << false;
    // A cell outside a table makes its own table and row, and "</tr>" closes the cell and the row
    // but not the table. Each repeat therefore opens one more table, without a single table tag in
    // the page.
    QTest::newRow("30,000 tables made by cells alone") << nested("<td></tr>", "", 30000) << false;
    // "&#97;" is the letter a, so the tag reads as "table" once its name is decoded.
    QTest::newRow("a table's tags spelled with entities")
        << nested("<t&#97;ble><tr><td>", "", 30000) << false;
    QTest::newRow("end tags hidden in attribute values")
        << nested("<table title=\"></table>\"><tr><td>", "", 30000) << false;
    QTest::newRow("100 nested lists") << nested("<ul><li>", "</li></ul>", 100) << true;
    QTest::newRow("50,000 nested lists") << nested("<ul><li>", "</li></ul>", 50000) << false;
    QTest::newRow("50,000 nested divisions") << nested("<div>", "</div>", 50000) << false;
    // "</i>" closes nothing when only "<b>" is open, so all 50,000 elements stay nested.
    QTest::newRow("50,000 nested bold, closed by others") << nested("<b>", "</i>", 50000) << false;
    QTest::newRow("30,000 unclosed paragraphs do not nest") << nested("<p>", "", 30000) << true;
    // 1,048,576 times five bytes is 5,242,880 bytes of plain text: no nesting at all, refused for
    // its amount alone.
    QTest::newRow("5 MB of text") << QByteArray::fromStdString("marker " +
                                                               Repeated("word ", 1u << 20))
                                  << false;
    QTest::newRow("250,000 line breaks")
        << QByteArray::fromStdString("marker" + Repeated("<br>", 250000)) << false;
    QTest::newRow("a table of 33,000 rows")
        << nested("<table>", "", 1) + nested("<tr><td>a</td><td>b</td></tr>", "", 33000) << false;
    // Eight tables are within the depth limit and 30,000 empty paragraphs outside tables are shown
    // above; it is the content inside the tables that makes this page too much.
    QTest::newRow("8 nested tables around 30,000 paragraphs")
        << nested("<table><tr><td>", "", 8) + nested("<p>x</p>", "", 30000) << false;
    QTest::newRow("4,000 list items") << nested("<ul>", "", 1) + nested("<li>x", "", 4000) << true;
    QTest::newRow("20,000 list items")
        << nested("<ul>", "", 1) + nested("<li>x", "", 20000) << false;
}

void HostileHelpTest::pagesBeyondThePageArea() {
    QFETCH(QByteArray, page);
    QFETCH(bool, shown);
    // Every row gets a new file and a new window, so nothing of a page shown before can pass for
    // this one.
    const QString file = helpFile({{"/page.html", page.toStdString()}}, "page.html");
    ViewerWindow window;
    QVERIFY(window.OpenHelpFile(file.toStdString()));
    window.ShowPage("/page.html", {});
    QVERIFY(!window.grab().isNull());
    const QString text = window.browser()->toPlainText();
    if (shown) {
        QVERIFY(text.contains(QStringLiteral("marker")));
    } else {
        // Compares the whole text, so no part of the refused page may appear beside the notice.
        QCOMPARE(text, HelpBrowser::tooComplexText(QStringLiteral("/page.html")));
    }
}

void HostileHelpTest::deepAndHeavyContents() {
    // 30,000 levels, and a name of 800,000 entities, as in one file.
    std::string contents = "<html><body>";
    constexpr int kLevels = 30000;
    for (int i = 0; i < kLevels; ++i) {
        contents += "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"level " +
                    std::to_string(i) + "\"><param name=\"Local\" value=\"page.html\"></object>";
    }
    // Comes after the 30,000 opened lists, so the heavy name belongs to the deepest one. Its
    // source is 4,000,000 bytes and decodes to 800,000 ampersands.
    contents += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" +
                Repeated("&amp;", 800000) + "\"></object>";
    contents += Repeated("</ul>", kLevels) + "</body></html>";
    const QString file =
        helpFile({{"/page.html", "<p>page</p>"}, {"/toc.hhc", contents}}, "page.html", "toc.hhc");
    ViewerWindow window;
    QVERIFY(window.OpenHelpFile(file.toStdString()));
    window.ShowPage("/page.html", {});
    QVERIFY(!window.grab().isNull());

    int items = 0;
    int deepest = 0;
    QTreeWidgetItem* last = nullptr;
    // The iterator goes through the tree from top to bottom, a parent before its children, so the
    // item left in last is the final entry of the file.
    for (QTreeWidgetItemIterator it(window.contents()); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) {
            ++depth;
        }
        deepest = std::max(deepest, depth);
        // An item with children has to be expanded; items without children have nothing to expand.
        QVERIFY((*it)->childCount() == 0 || (*it)->isExpanded());
        last = *it;
        ++items;
    }
    // Levels beyond the limit are folded into the deepest one shown, and no entry is dropped:
    // 30,000 levels plus the heavy name.
    QCOMPARE(items, kLevels + 1);
    QCOMPARE(deepest, lhelp::kMaxContentsDepth - 1);
    QCOMPARE(last->text(0), QString(800000, QLatin1Char('&')));
}

void HostileHelpTest::firstPageNotInTheFile() {
    const QString file = helpFile({{"/other.html", "<p>other</p>"}}, "gone.html");
    ViewerWindow window;
    QVERIFY(window.OpenHelpFile(file.toStdString()));
    // A file whose first page is missing still opens, and the name comes back as written in the
    // file, without the leading slash that ShowPage is given below.
    QCOMPARE(window.DefaultPage(), std::string("gone.html"));
    window.ShowPage("/gone.html", {});
    QCOMPARE(window.browser()->toPlainText(),
             HelpBrowser::missingPageText(QStringLiteral("/gone.html")));
    // A link out of the file shows the same line, and reads nothing.
    window.browser()->setSource(QUrl(QStringLiteral("file:///dev/zero")));
    QCOMPARE(window.browser()->toPlainText(),
             HelpBrowser::missingPageText(QStringLiteral("file:///dev/zero")));
}

// Going from a page in one folder to a page in another, shown at once: each
// picture is the one beside its own page.
void HostileHelpTest::picturesComeFromTheirOwnPagesFolder() {
    // The width is the picture's mark: 7 for the one in /a and 11 for the one in /b, while both
    // pages use the same relative name "pic.png".
    const auto png = [](int width) {
        QImage image(width, 3, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    };
    const QString file = helpFile({{"/a/page.html", "<p><img src=\"pic.png\"></p>"},
                                   {"/a/pic.png", png(7)},
                                   {"/b/page.html", "<p><img src=\"pic.png\"></p>"},
                                   {"/b/pic.png", png(11)}},
                                  "a/page.html");
    ViewerWindow window;
    QVERIFY(window.OpenHelpFile(file.toStdString()));
    window.ShowPage("/a/page.html", {});
    // Waits until the window is on screen, so the second page replaces one that is really being
    // displayed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(PicturesOf(window.browser()), QList<QSize>{QSize(7, 3)});
    window.ShowPage("/b/page.html", {});
    QVERIFY(!window.grab().isNull());
    // A name still resolved against the folder of the page before, or a picture kept under its
    // bare name, would give 7x3 here.
    QCOMPARE(PicturesOf(window.browser()), QList<QSize>{QSize(11, 3)});
}

void HostileHelpTest::programEdges_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM, "" for none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");  // what stdout, or else stderr, starts with
    const QString lhelp = QStringLiteral(ORVEL_LHELP);
    QTest::newRow("lhelp --help") << lhelp << QStringList{QStringLiteral("--help")} << QString()
                                  << 0
                                  << QStringLiteral(
                                         "usage: lhelp FILE.chm | lhelp --ipcname NAME\n");
    QTest::newRow("lhelp --version")
        << lhelp << QStringList{QStringLiteral("--version")} << QString() << 0
        << QStringLiteral("lhelp " ORVEL_VERSION "\n");
    QTest::newRow("lhelp without a display")
        << lhelp << QStringList{QStringLiteral("help.chm")} << QString() << 1
        << QStringLiteral("lhelp: no display found (DISPLAY is not set)\n");
    // The environment asks for offscreen and the command line for xcb. The expected message shows
    // that the command line wins, so a display is needed after all.
    QTest::newRow("lhelp, X11 asked for, without a display")
        << lhelp
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                       QStringLiteral("help.chm")}
        << QStringLiteral("offscreen") << 1
        << QStringLiteral("lhelp: no display found (DISPLAY is not set)\n");
    // Gets past the check for a display and fails only at the file, which does not exist.
    QTest::newRow("lhelp offscreen needs no display")
        << lhelp << QStringList{QStringLiteral("gone.chm")} << QStringLiteral("offscreen") << 1
        << QStringLiteral("lhelp: cannot open gone.chm\n");
    QTest::newRow("orvelwords without a display")
        << QStringLiteral(ORVELWORDS) << QStringList{} << QString() << 1
        << QStringLiteral("orvelwords: no display found (DISPLAY is not set)\n");
}

void HostileHelpTest::programEdges() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(int, status);
    QFETCH(QString, output);
    const std::string home = QFile::encodeName(dir_.path()).toStdString();
    // The list has no DISPLAY, so the rows without a display behave the same when the tests are
    // started from a desktop session. The folders named are the temporary one, which keeps the
    // user's own settings out.
    std::vector<std::string> environment{"PATH=" + home, "HOME=" + home, "XDG_RUNTIME_DIR=" + home};
    // An empty column leaves the variable out altogether instead of setting it to an empty value.
    if (!platform.isEmpty()) {
        environment.push_back("QT_QPA_PLATFORM=" + platform.toStdString());
    }
    std::vector<std::string> args;
    for (const QString& argument : arguments) {
        args.push_back(argument.toStdString());
    }
    const std::string outFile = home + "/edge.out";
    const std::string errFile = home + "/edge.err";
    QCOMPARE(orvel::testing::RunBuiltProgram(program.toStdString(), args,
                                             {"/dev/null", outFile, errFile}, &environment),
             status);
    const QByteArray out = ReadBytes(outFile);
    const QByteArray err = ReadBytes(errFile);
    if (status == 0) {
        // Only the beginning has to match, so the help text may go on after its usage line.
        QVERIFY2(out.startsWith(output.toUtf8()), out.constData());
    } else if (output.contains(QStringLiteral("no display"))) {
        // One line, and nothing else.
        QCOMPARE(err, output.toUtf8());
    } else {
        // Accepts other lines on stderr around the expected message.
        QVERIFY2(err.contains(output.toUtf8()), err.constData());
    }
}

// Supplies main with the application object that widgets need. The .moc include that follows is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(HostileHelpTest)
#include "hostile_help_test.moc"
