#include "main/tform_main.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "help/chm_help_database.h"
#include "help/f1_help.h"
#include "help/help_protocol.h"
#include "help/help_system.h"
#include "help/lhelp_connector.h"
#include "main/auto_size_label.h"
#include "main/clear_of_text.h"
#include "main/name_only_icons.h"
#include "main/placement.h"
#include "main/process_run.h"
#include "main/progress_bar.h"
#include "main/qt_settings_shut.h"
#include "main/stored_layout.h"
#include "main/text_pane.h"
#include "main/window_input.h"
#include "wordlist/collect/parallel_collector.h"
#include "wordlist/order/collator.h"

Tform_main* form_main = nullptr;

// The pictures live in a static library: make sure they are registered.
static void InitPictures() {
    Q_INIT_RESOURCE(pictures);
}

void LetPendingEventsRun() {
    QCoreApplication::processEvents();
}

namespace {

// What each dialog remembers between uses: the file name and where to start.
constexpr const char* kRememberedName = "orvelFileName";
constexpr const char* kRememberedFolder = "orvelFolder";

template <class T>
void Bind(QWidget* window, T*& member, const char* name) {
    member = window->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    if (member == nullptr) {
        throw orvel::LayoutMissingError(std::string("The stored layout of Tform_main has no ") +
                                        name);
    }
}

// What Process's loop needs of the window: the input pane, the bar, the
// event loop, and the output pane and label for the words.
class ProcessControls final : public orvel::ProcessWindow {
  public:
    explicit ProcessControls(Tform_main& window)
        : pane_(*window.memo_bible),
          bar_(*window.prgs_bar_are_we_there_yet),
          list_(*window.memo_Save_wordlist),
          count_(*window.lbl_OrvelWords1) {}

    std::int32_t LineCount() const override { return pane_.lineCount(); }
    std::string_view LineBytes(std::int32_t index) override {
        line_ = pane_.lineBytes(index);
        return std::string_view(line_.constData(), static_cast<std::size_t>(line_.size()));
    }
    std::shared_ptr<const orvel::TextLines> LinesAsSet() const override {
        return pane_.linesAsSet();
    }
    void SetProgressMin(std::int32_t value) override { bar_.setMinValue(value); }
    void SetProgressMax(std::int32_t value) override { bar_.setMaxValue(value); }
    void SetProgressPosition(std::int32_t value) override { bar_.setPosition(value); }
    void LetPendingEventsRun() override { ::LetPendingEventsRun(); }
    void ShowWords(const orvel::FinishedWords& words) override {
        list_.setText(words.ListText());
        count_.setCaption(QString::number(words.RawWords()));
    }

  private:
    const orvel::TextPane& pane_;
    orvel::ProgressBar& bar_;
    orvel::TextPane& list_;
    orvel::AutoSizeLabel& count_;
    QByteArray line_;  // the line last read
};

}  // namespace

Tform_main::Tform_main(const orvel::LayoutRegistry& layouts, QWidget* parent) : QWidget(parent) {
    form_main = this;  // code run while the window is built may already use it
    report_ = [this](const std::string& message) { orvel::ShowErrorBox(message, this); };
    runDialog_ = [](QFileDialog& dialog) -> std::optional<QString> {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialog.selectedFiles().constFirst();
    };

    InitPictures();
    layouts.Build(QString::fromLatin1(orvel::kMainLayoutName), "Tform_main", this);
    bindMembers();
    // The generated layout only sizes a window; its place is stored beside.
    designedPosition_ = QPoint(property("designedLeft").toInt(), property("designedTop").toInt());
    createDialogs();

    createHelpComponents();

    // Each value follows the caption that names it, on the screen and for
    // screen readers.
    lbl_KeyWords->tieToCaption(Label1);
    lbl_OrvelWords1->tieToCaption(Label2);
    for (orvel::AutoSizeLabel* label : findChildren<orvel::AutoSizeLabel*>()) {
        label->adjustSize();
    }
    nameControls();
    // The badge keeps clear of the credits' rows in any font.
    new orvel::ClearOfText(StaticText1, Image1);
    connect(BitBtn1, &QPushButton::clicked, this, &Tform_main::closeButtonClick);
    orvel::LetEnterPressButtons(this);
    // A file dropped on the window or on a pane opens as Open would open it.
    auto* drops =
        new orvel::FileDropCatcher([this](const QString& file) { openDropped(file); }, this);
    drops->watch(this);
    drops->watch(memo_bible->viewport());
    drops->watch(memo_Save_wordlist->viewport());
    // Layouts at 96 pixels per inch scale with the screen through Qt's own
    // high-DPI support: geometry here is in device-independent pixels.
}

Tform_main::~Tform_main() {
    // The panes' signals must not reach a half-destroyed window.
    disconnect(memo_Save_wordlist, nullptr, this, nullptr);
    // The dialogs go before the icon provider they use, and leave nothing in
    // the user's settings.
    {
        const orvel::QtSettingsShut shut;
        delete OpenBible;
        delete saveWordList;
    }
    if (form_main == this) {
        form_main = nullptr;
    }
}

void Tform_main::bindMembers() {
    Bind(this, BitBtn1, "BitBtn1");
    Bind(this, btn_Process, "btn_Process");
    Bind(this, btn_Open, "btn_Open");
    Bind(this, btn_Save, "btn_Save");
    Bind(this, Image1, "Image1");
    Bind(this, Label1, "Label1");
    Bind(this, Label2, "Label2");
    Bind(this, lbl_KeyWords, "lbl_KeyWords");
    Bind(this, lbl_OrvelWords1, "lbl_OrvelWords1");
    Bind(this, memo_bible, "memo_bible");
    Bind(this, memo_Save_wordlist, "memo_Save_wordlist");
    Bind(this, pnl_alpha_jump, "pnl_alpha_jump");
    Bind(this, prgs_bar_are_we_there_yet, "prgs_bar_are_we_there_yet");
    Bind(this, StaticText1, "StaticText1");
}

void Tform_main::createHelpComponents() {
    // The help system comes into being with its first component; the database
    // registers first, then the viewer connector, as they are created.
    helpSystem_ = new orvel::help::HelpSystem(this);
    CHMHelpDatabase1 = new orvel::help::CHMHelpDatabase(helpSystem_, this);
    CHMHelpDatabase1->setObjectName(QStringLiteral("CHMHelpDatabase1"));
    CHMHelpDatabase1->setFilename(QString::fromLatin1(orvel::help::kProgramHelpFile));
    CHMHelpDatabase1->setKeywordPrefix(QString::fromLatin1(orvel::help::kProgramKeywordPrefix));
    LHelpConnector1 = new orvel::help::LHelpConnector(helpSystem_, this);
    LHelpConnector1->setObjectName(QStringLiteral("LHelpConnector1"));
    LHelpConnector1->setLHelpPath(QString::fromLatin1(orvel::help::kViewerProgram));
    // A viewer that exists but cannot be started is a failure like any other
    // handler's: it goes to the error box.
    orvel::help::InstallF1Help(this, helpSystem_,
                               [this](const QString& message) { report_(message.toStdString()); });
}

void Tform_main::nameControls() {
    memo_bible->setAccessibleName(QStringLiteral("Text"));
    memo_Save_wordlist->setAccessibleName(QStringLiteral("Word list"));
    prgs_bar_are_we_there_yet->setAccessibleName(QStringLiteral("Progress"));
}

void Tform_main::createDialogs() {
    // Made without the user's Qt settings: they remember for this window only.
    const orvel::QtSettingsShut shut;
    OpenBible = new QFileDialog(this);
    OpenBible->setObjectName(QStringLiteral("OpenBible"));
    OpenBible->setWindowTitle(QString::fromLatin1(orvel::kOpenDialogTitle));
    OpenBible->setAcceptMode(QFileDialog::AcceptOpen);
    OpenBible->setFileMode(QFileDialog::AnyFile);  // no checks: a missing file is accepted
    OpenBible->setNameFilters({QStringLiteral("Text (*.txt)"), QStringLiteral("All (*)")});
    OpenBible->setOption(QFileDialog::HideNameFilterDetails);
    OpenBible->setProperty(kRememberedName, QString::fromLatin1(orvel::kOpenDialogFileName));
    OpenBible->setProperty(kRememberedFolder, QString::fromLatin1(orvel::kOpenDialogFolder));

    saveWordList = new QFileDialog(this);
    saveWordList->setObjectName(QStringLiteral("saveWordList"));
    saveWordList->setWindowTitle(QString::fromLatin1(orvel::kSaveDialogTitle));
    saveWordList->setAcceptMode(QFileDialog::AcceptSave);
    saveWordList->setFileMode(QFileDialog::AnyFile);
    saveWordList->setOption(QFileDialog::DontConfirmOverwrite);
    saveWordList->setProperty(kRememberedName, QString());
    saveWordList->setProperty(kRememberedFolder, QString());

    // Listing a folder must never read its files (name_only_icons.h).
    dialogIcons_ = std::make_unique<orvel::NameOnlyIconProvider>();
    for (QFileDialog* dialog : {OpenBible, saveWordList}) {
        dialog->setIconProvider(dialogIcons_.get());
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setViewMode(QFileDialog::Detail);
        dialog->setSizeGripEnabled(true);
        dialog->setDefaultSuffix(QString());
    }
}

std::optional<QString> Tform_main::runDialog(QFileDialog& dialog) {
    const QString folder = dialog.property(kRememberedFolder).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        dialog.setDirectory(QFileInfo(folder).absoluteFilePath());
    } else {
        dialog.setDirectory(QDir::currentPath());
    }
    dialog.selectFile(dialog.property(kRememberedName).toString());
    const std::optional<QString> chosen = runDialog_(dialog);
    // The file name's completion list can outlive its dialog; left open, it
    // would swallow the user's next click on the window.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    remember(dialog, chosen);
    return chosen;
}

void Tform_main::remember(QFileDialog& dialog, const std::optional<QString>& chosen) {
    if (chosen) {
        dialog.setProperty(kRememberedName, QFileInfo(*chosen).absoluteFilePath());
    }
    const QString name = dialog.property(kRememberedName).toString();
    if (name.contains(QLatin1Char('/'))) {
        dialog.setProperty(kRememberedFolder, QFileInfo(name).path());
    }
}

void Tform_main::btn_OpenClick(QObject*) {
    orvel::Guarded(report_, [this] {
        const std::optional<QString> chosen = runDialog(*OpenBible);
        if (!chosen) {
            return;
        }
        loadInput(*chosen);
    });
}

void Tform_main::openDropped(const QString& file) {
    orvel::Guarded(report_, [this, &file] {
        // As if the Open dialog had given it: the dialog starts there next.
        remember(*OpenBible, file);
        loadInput(file);
    });
}

void Tform_main::loadInput(const QString& file) {
    LetPendingEventsRun();
    setCursor(Qt::WaitCursor);
    try {
        memo_bible->loadFromFile(file);
    } catch (...) {
        unsetCursor();
        throw;
    }
    LetPendingEventsRun();
    unsetCursor();
    LetPendingEventsRun();
}

void Tform_main::btn_SaveClick(QObject*) {
    orvel::Guarded(report_, [this] {
        const std::optional<QString> chosen = runDialog(*saveWordList);
        if (!chosen) {
            return;
        }
        memo_Save_wordlist->saveToFile(*chosen);
    });
}

void Tform_main::btn_ProcessClick(QObject*) {
    orvel::Guarded(report_, [this] {
        ProcessControls controls(*this);
        // On every core: the lines as set are collected ahead of the loop.
        orvel::RunProcess(
            controls, [] { return orvel::MakeUserCollator(); }, orvel::CoresOfThisMachine());
    });
}

void Tform_main::memo_Save_wordlistChange(QObject*) {
    orvel::Guarded(report_, [this] {
        lbl_KeyWords->setCaption(QString::number(memo_Save_wordlist->lineCount()));
    });
}

void Tform_main::closeButtonClick() {
    // A close button with the close result closes its window unless the
    // window is shown modally, and then it only ends the modal state.
    const int result = BitBtn1->property("modalResult").toInt();
    QWidget* holder = BitBtn1->window();
    if (result == 0 || (result == 11 && !holder->isModal())) {
        holder->close();
    }
}

void Tform_main::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the application: the event loop stops once
    // the event being handled returns (a Process run in a pause finishes
    // first). The window stays as it is until then.
    event->ignore();
    endRequested_ = true;
    QCoreApplication::exit(0);
}

void Tform_main::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        if (windowHandle() != nullptr) {
            windowHandle()->removeEventFilter(this);
            windowHandle()->installEventFilter(this);
        }
        placeAsDesigned();
    }
    if (!shownBefore_) {
        shownBefore_ = true;
        focusFirstControl();
    }
}

void Tform_main::setVisible(bool visible) {
    if (visible && windowHandle() == nullptr) {
        // Placed before the platform window exists, a top-level window is
        // placed by its frame: on X11 with the frame's gravity, so the window
        // manager puts the frame's corner, not the client area's, there.
        move(designedPlace(QMargins()));
    }
    QWidget::setVisible(visible);
}

QPoint Tform_main::designedPlace(const QMargins& margins) const {
    QScreen* here = screen();
    if (here == nullptr) {
        return designedPosition_;
    }
    // The designed position is in device pixels; Qt places windows in
    // device-independent ones.
    const qreal ratio = here->devicePixelRatio();
    const QPoint designed(qRound(designedPosition_.x() / ratio),
                          qRound(designedPosition_.y() / ratio));
    std::vector<QRect> available;
    available.push_back(here->availableGeometry());
    for (QScreen* other : QGuiApplication::screens()) {
        if (other != here) {
            available.push_back(other->availableGeometry());
        }
    }
    return orvel::PlacedPosition(designed, size().grownBy(margins), available);
}

void Tform_main::placeAsDesigned(bool framed) {
    QWindow* handle = windowHandle();
    if (handle == nullptr) {
        return;
    }
    // The designed corner is the frame's, and the whole frame lies on the
    // available desktop. The frame as it is drawn is known only once the
    // window is shown (on X11, once the window manager has framed it): until
    // then Qt's idea of it stands, and the window is placed again then
    // (eventFilter).
    const QMargins qtMargins = handle->frameMargins();
    if (!framed) {
        const QPoint place = designedPlace(qtMargins);
        handle->setFramePosition(place);
        placedAt_ = place;
        framePending_ = true;
        return;
    }
    const QMargins drawn = orvel::DrawnFrameMargins(*handle);
    if (drawn.isNull()) {
        return;  // not framed yet: the next exposure tells
    }
    framePending_ = false;
    // Qt puts the client area at the asked corner plus its own margins.
    const QPoint asked = designedPlace(drawn) +
                         QPoint(drawn.left() - qtMargins.left(), drawn.top() - qtMargins.top());
    if (asked != placedAt_) {
        handle->setFramePosition(asked);
        placedAt_ = asked;
    }
}

bool Tform_main::eventFilter(QObject* watched, QEvent* event) {
    if (framePending_ && watched == windowHandle() && event->type() == QEvent::Expose) {
        placeAsDesigned(true);
    }
    return QWidget::eventFilter(watched, event);
}

void Tform_main::focusFirstControl() {
    if (focusWidget() != nullptr) {
        return;
    }
    for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
