/*
 * Builds the viewer's window and keeps its parts in step with the open help file. OpenHelpFile
 * swaps the archive, hands it to the browser and rebuilds the contents tree; ShowPage and clicks
 * in the tree only set the browser's source. The title and the tree's selection then follow from
 * the browser's sourceChanged signal, whichever way the page was reached. The archive is null
 * until a first file opens, and the methods that requests reach allow for that.
 */
#include "lhelp/viewer_window.h"

#include <vector>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include "help/help_protocol.h"
#include "lhelp/contents_file.h"
#include "lhelp/help_browser.h"

// The resources of a static library are registered by hand, and outside any
// namespace.
static void InitIconResource() {
    Q_INIT_RESOURCE(lhelp);
}

namespace orvel::lhelp {

namespace fs = std::filesystem;

namespace {

// The item data slot that holds an entry's page path, with its leading slash; an entry without a
// page leaves it unset.
constexpr int kPageRole = Qt::UserRole;

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent)
    : QMainWindow(parent),
      browser_(new HelpBrowser),
      contents_(new QTreeWidget),
      back_(new QAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("Back"), this)),
      forward_(new QAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("Forward"), this)) {
    // Must come before the icon's ":/lhelp/" path is used, which finds nothing until the resource
    // is registered.
    InitIconResource();
    setWindowTitle(QString::fromLatin1(help::kViewerProgram));
    setWindowIcon(QIcon(QStringLiteral(":/lhelp/lhelp.ico")));
    resize(820, 600);

    QToolBar* bar = addToolBar(tr("Navigation"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_->setShortcut(QKeySequence::Back);
    forward_->setShortcut(QKeySequence::Forward);
    // There is no history yet; from here on the browser's two availability signals switch the
    // actions.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    bar->addAction(back_);
    bar->addAction(forward_);
    connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);

    // Ctrl+W (or the platform's own key) closes the viewer as its close box does.
    auto* closeAction = new QAction(tr("Close"), this);
    closeAction->setShortcuts(QKeySequence::Close);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    // The action is in no menu or toolbar, so it has to be added to the window itself for its
    // shortcut to work.
    addAction(closeAction);

    contents_->setHeaderLabel(tr("Contents"));
    contents_->header()->setSectionsClickable(false);
    connect(contents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QString page = item->data(0, kPageRole).toString();
        // A heading without a page gives an empty string here, and the click leaves the shown page
        // alone.
        if (!page.isEmpty()) {
            browser_->setSource(HelpBrowser::pageUrl(page.toStdString()));
        }
    });
    // Passes a single click on as an activation, so that mouse and keyboard run the same handler
    // above.
    connect(contents_, &QTreeWidget::itemClicked, contents_, &QTreeWidget::itemActivated);

    // The browser and the tree were created without a parent; the splitter adopts both and the
    // window adopts the splitter, which settles who deletes them.
    auto* splitter = new QSplitter;
    splitter->addWidget(contents_);
    splitter->addWidget(browser_);
    // Index 1 is the browser: it takes the extra width when the window grows, and the contents
    // pane keeps its own.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 620});
    setCentralWidget(splitter);

    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        showTitle();
        selectContentsEntry(url.path());
    });
}

ViewerWindow::~ViewerWindow() = default;

// Every failure returns before a member is changed, so the file opened earlier stays usable, with
// its contents and history.
bool ViewerWindow::OpenHelpFile(const std::string& utf8Path) {
    const fs::path path = chm::PathFromUtf8(utf8Path);
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(path, ec);
    if (ec) {
        return false;
    }
    // The same file, unchanged: keep it, with the reader's place in history.
    if (archive_ && path == openPath_ && time == openTime_) {
        return true;
    }
    auto archive = chm::ChmArchive::Open(path);
    if (!archive) {
        return false;
    }
    // The members are set first because fillContents reads archive_. The browser is given the same
    // shared archive.
    archive_ = std::make_shared<const chm::ChmArchive>(std::move(*archive));
    openPath_ = path;
    openTime_ = time;
    browser_->setArchive(archive_);
    fillContents();
    return true;
}

// Reads the page in full to find out whether it is there; without an open file the answer is
// false.
bool ViewerWindow::HasPage(const std::string& page) const {
    return archive_ && archive_->Read(page).has_value();
}

void ViewerWindow::ShowPage(const std::string& page, const std::string& fragment) {
    const QUrl url = HelpBrowser::pageUrl(page, fragment);
    // The address is made from page and fragment, not from the help file, so it can be equal
    // although another or a changed file is open now; reloading fetches the page from the current
    // archive.
    if (browser_->source() == url) {
        browser_->reload();
    } else {
        browser_->setSource(url);
    }
    showTitle();
    // Clears only the minimized bit, so a maximized window comes back maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

std::string ViewerWindow::DefaultPage() const {
    return archive_ ? archive_->DefaultTopic() : std::string();
}

// Turns the flat list of entries, each with a depth, into a tree. Needs archive_ to be set. The
// old entries go first, so a file without a contents file leaves the pane empty.
void ViewerWindow::fillContents() {
    contents_->clear();
    const auto file = archive_->Read("/" + archive_->ContentsFile());
    if (archive_->ContentsFile().empty() || !file) {
        return;
    }
    // The path from a top-level item down to the entry added last. For depths 0, 1, 1, 0 the
    // second 1 removes its sibling and hangs under the first entry, and the last 0 empties the
    // path and becomes a top-level item.
    std::vector<QTreeWidgetItem*> parents;
    for (const ContentsEntry& entry : ParseContentsFile(*file)) {
        const auto depth = static_cast<std::size_t>(entry.depth);
        while (parents.size() > depth) {
            parents.pop_back();
        }
        auto* item =
            parents.empty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.back());
        item->setText(0, QString::fromStdString(entry.name));
        if (!entry.page.empty()) {
            // The slash gives the form that a URL's path has, which selectContentsEntry compares
            // with.
            item->setData(0, kPageRole, QString::fromStdString("/" + entry.page));
        }
        parents.push_back(item);
    }
    // Item by item: the tree view's expandAll() goes down the tree recursively.
    for (QTreeWidgetItemIterator it(contents_, QTreeWidgetItemIterator::HasChildren); *it; ++it) {
        (*it)->setExpanded(true);
    }
}

// Selects the first entry in tree order whose page matches, ignoring case, or clears the selection
// when none does. Setting the current item emits neither itemClicked nor itemActivated, so the
// page is not loaded a second time.
void ViewerWindow::selectContentsEntry(const QString& page) {
    for (QTreeWidgetItemIterator it(contents_); *it; ++it) {
        if ((*it)->data(0, kPageRole).toString().compare(page, Qt::CaseInsensitive) == 0) {
            contents_->setCurrentItem(*it);
            return;
        }
    }
    contents_->clearSelection();
}

// Falls back from the page's own title to the help file's, then to the program's name.
void ViewerWindow::showTitle() {
    QString title = browser_->documentTitle();
    if (title.isEmpty() && archive_) {
        title = QString::fromStdString(archive_->Title());
    }
    setWindowTitle(title.isEmpty() ? QString::fromLatin1(help::kViewerProgram) : title);
}

}  // namespace orvel::lhelp
