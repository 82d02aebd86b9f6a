// The viewer's window on the build's help file: every link, anchor, picture
// and style sheet of every page is found in the file; a request shows its
// page under the page's title (and the icon at every size), and Back, Forward and the contents pane
// follow.
#include "lhelp/viewer_window.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>

#include "chm/chm_reader.h"
#include "help/help_protocol.h"
#include "lhelp/help_browser.h"
#include "lhelp/request_answer.h"

using namespace orvel;
using lhelp::HelpBrowser;
using lhelp::ViewerWindow;

namespace {

// Answers a request in this process: the record is the one a client would send, but it goes
// straight to AnswerRequest with no channel between. The result is the reply code, 3 for a page
// shown and 5 for a page that is not in the file.
std::uint32_t Ask(ViewerWindow& window, const std::string& file, const std::string& page) {
    const help::RequestRecord record = help::BuildRequestRecord(file, page);
    return lhelp::AnswerRequest(record, window);
}

// The names of the anchors in the browser's page.
QStringList AnchorsOf(const QTextDocument& document) {
    QStringList anchors;
    // Anchor names are kept in the character format of the text, not in a list of the document's
    // own, so every fragment of every block has to be visited.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            anchors += it.fragment().charFormat().anchorNames();
        }
    }
    return anchors;
}

}  // namespace

class ViewerWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void everyLinkPictureAndStyleSheetIsInTheFile();
    void requestShowsThePageUnderItsTitle();
    void backForwardAndTheContentsPane();
};

// The file is opened twice on purpose of the checks: archive tells what the file holds, while the
// window's browser tells what the page turns into once loaded. A target must satisfy the first,
// and a picture both.
void ViewerWindowTest::everyLinkPictureAndStyleSheetIsInTheFile() {
    const auto archive = chm::ChmArchive::Open(ORVEL_HELP_FILE);
    QVERIFY(archive);
    ViewerWindow window;
    QVERIFY(window.OpenHelpFile(ORVEL_HELP_FILE));
    HelpBrowser* browser = window.browser();
    int links = 0;
    int pictures = 0;
    for (const chm::DirectoryEntry& entry : archive->Entries()) {
        // The archive also holds entries that are not pages, such as help.css and the pictures;
        // these are reached through the pages that use them.
        if (!entry.name.ends_with(".html")) {
            continue;
        }
        const QUrl page = HelpBrowser::pageUrl(entry.name);
        browser->setSource(page);
        QVERIFY2(!browser->toPlainText().isEmpty(), entry.name.c_str());
        // The search starts at 1 to pass over the leading slash. "/general instructions.html" has
        // no further slash, so its sheet is "help.css"; "/main/tform_main.btn_open.html" has one
        // at 5, so its sheet is "../help.css". Pages deeper than one folder would need another
        // case here.
        QVERIFY2(!browser
                      ->loadResource(QTextDocument::StyleSheetResource,
                                     QUrl(entry.name.find('/', 1) == std::string::npos
                                              ? QStringLiteral("help.css")
                                              : QStringLiteral("../help.css")))
                      .toString()
                      .isEmpty(),
                 entry.name.c_str());
        // One entry for each fragment with a link, not for each link: a link whose text changes
        // format halfway is checked and counted twice.
        std::vector<QUrl> targets;
        for (QTextBlock block = browser->document()->begin(); block.isValid();
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat()) {
                    // Picture names are relative to the page, so they are resolved against it
                    // before the archive is asked for the path.
                    const QUrl image = page.resolved(QUrl(format.toImageFormat().name()));
                    QVERIFY2(archive->Read(image.path().toStdString()), qPrintable(image.path()));
                    const QVariant loaded =
                        browser->document()->resource(QTextDocument::ImageResource, image);
                    // Being in the archive is not enough: value<QImage>() gives a null image when
                    // the browser's resource is no picture, so this also catches one that did not
                    // load.
                    QVERIFY2(!loaded.value<QImage>().isNull(), qPrintable(image.path()));
                    ++pictures;
                }
                if (!format.anchorHref().isEmpty()) {
                    targets.push_back(page.resolved(QUrl(format.anchorHref())));
                }
            }
        }
        for (const QUrl& target : targets) {
            const QString where = QString::fromStdString(entry.name) + " -> " + target.toString();
            // A link that leaves the help file, to a web page for instance, fails here.
            QCOMPARE(target.scheme(), QStringLiteral("chm"));
            QVERIFY2(archive->Read(target.path().toStdString()), qPrintable(where));
            if (target.hasFragment()) {
                // The target is parsed in a document of its own, so the browser stays on the page
                // being checked. Reading through the optional is allowed because the check above
                // has already returned when the target is missing.
                QTextDocument document;
                document.setHtml(
                    QString::fromStdString(*archive->Read(target.path().toStdString())));
                QVERIFY2(AnchorsOf(document).contains(target.fragment()), qPrintable(where));
            }
            ++links;
        }
    }
    // Without these lower bounds the test would pass on a file where the loops found nothing to
    // check.
    QVERIFY(links >= 12);
    QVERIFY(pictures >= 3);
}

// All requests go to one window, so each title also shows that the page before it was replaced.
void ViewerWindowTest::requestShowsThePageUnderItsTitle() {
    ViewerWindow window;
    QCOMPARE(Ask(window, ORVEL_HELP_FILE, "/main/tform_main.btn_open.html"), 3u);
    // The test never calls show(); answering the request has to bring the window up.
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("Open"));
    // The program icon at every size the desktop and Windows show.
    const QList<QSize> sizes{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {256, 256}};
    // Lists compare element by element, so the order of the sizes counts as well as their
    // presence.
    QCOMPARE(window.windowIcon().availableSizes(), sizes);
    QVERIFY(window.browser()->toPlainText().contains(QStringLiteral("Unable to open file")));
    QCOMPARE(Ask(window, ORVEL_HELP_FILE, "/main/tform_main.btn_save.html"), 3u);
    QCOMPARE(window.windowTitle(), QStringLiteral("Save"));
    QCOMPARE(Ask(window, ORVEL_HELP_FILE, "/general instructions.html"), 3u);
    QCOMPARE(window.windowTitle(), QStringLiteral("Orvelwords"));
    // A page that is not there leaves the one shown.
    QCOMPARE(Ask(window, ORVEL_HELP_FILE, "/main/tform_main.btn_close.html"), 5u);
    QCOMPARE(window.windowTitle(), QStringLiteral("Orvelwords"));
}

// Follows one history through the window: Open by request, Process by the contents pane, back to
// Open, forward to Process. The steps depend on each other and cannot be reordered.
void ViewerWindowTest::backForwardAndTheContentsPane() {
    ViewerWindow window;
    QCOMPARE(Ask(window, ORVEL_HELP_FILE, "/main/tform_main.btn_open.html"), 3u);
    QTreeWidget* contents = window.contents();
    QCOMPARE(contents->topLevelItemCount(), 1);
    QCOMPARE(contents->topLevelItem(0)->text(0), QStringLiteral("Orvelwords"));
    QCOMPARE(contents->topLevelItem(0)->childCount(), 3);
    QCOMPARE(contents->currentItem()->text(0), QStringLiteral("Open"));

    // A click in the contents pane shows its page.
    QTreeWidgetItem* process = contents->topLevelItem(0)->child(1);
    QCOMPARE(process->text(0), QStringLiteral("Process"));
    // The signal is emitted directly, without a mouse event. No event loop runs before the title
    // is compared, so the page must be shown by the time the emit returns.
    emit contents->itemActivated(process, 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Process"));

    window.browser()->backward();
    QCOMPARE(window.windowTitle(), QStringLiteral("Open"));
    // The pane has to follow the browser without starting a navigation to another page of its own,
    // since a new page would drop the forward history that the next step needs.
    QCOMPARE(contents->currentItem()->text(0), QStringLiteral("Open"));
    window.browser()->forward();
    QCOMPARE(window.windowTitle(), QStringLiteral("Process"));
}

QTEST_MAIN(ViewerWindowTest)
#include "viewer_window_test.moc"
