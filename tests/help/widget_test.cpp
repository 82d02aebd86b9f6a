// F1 in a window laid out like the main window: which request each control
// makes, and the whole path from the key to the box that says why no page
// could be shown.
#include <QMessageBox>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include "help/f1_help.h"
#include "support/help_test_support.h"

using namespace orvel::help;
using namespace orvel::help::testing;

namespace {

// The keyword the walk arrives at when it reaches the window itself, so a row expecting it shows
// that the control passed the question on.
const QString kMain = QStringLiteral("main");
const QString kTopicTitle = QString::fromUtf8(kTitleTopicNotFound);
const QString kNoDatabaseTitle = QString::fromUtf8(kTitleNoDatabase);
const QString kViewerTitle = QString::fromUtf8(kTitleViewerError);
const QString kHelpFileMissing =
    QStringLiteral("chm help file \"./DadUR/trial.ldp.chm\" not found");

// Shows the window, gives control the focus and presses F1 on it.
void PressF1(TestWindow& w, const QString& control) {
    // The QVERIFY macros in this helper return from the helper only. The test is then marked as
    // failed, but its caller carries on after the call.
    if (!w.window->isVisible()) {
        w.window->show();
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    }
    QWidget* target = w.Control(control);
    QVERIFY2(target, qPrintable(control));
    target->setFocus(Qt::OtherFocusReason);
    // The key goes to the widget that really holds the focus, which need not be the target if that
    // one took none. With no focus widget at all, the window gets the key.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : w.window.get(), Qt::Key_F1);
}

// A database of a test that answers every keyword with one page, and a viewer
// that records what it was asked to show.
struct FakeViewer : QObject, HelpViewer {
    bool SupportsContentType(const QString& type) const override { return type == contentType; }
    std::optional<HelpMessage> ShowPage(const HelpPage& page) override {
        // The reference tells which database the page came from; the empty return value means the
        // page was shown and no box is due.
        shown << page.reference;
        return std::nullopt;
    }
    // A test may change this to make the viewer refuse CHM pages, as registrationOrder does with
    // "text/html".
    QString contentType = QString::fromUtf8(kChmContentType);
    QStringList shown;
};
struct FakeDatabase : QObject, HelpDatabase {
    explicit FakeDatabase(QString ref) : reference(std::move(ref)) {}
    // The page carries the database's own reference whatever the keyword, so the viewer's record
    // shows which database answered.
    std::vector<HelpPage> KeywordPages(const QString&) override { return {HelpPage{reference}}; }
    std::optional<HelpMessage> ShowPage(const HelpPage& page, HelpSystem& system) override {
        // The viewer is looked up through the system at the moment of showing, so the order in
        // which viewers were registered decides who gets the page.
        HelpViewer* viewer = system.viewerFor(QString::fromUtf8(kChmContentType));
        return viewer ? viewer->ShowPage(page) : HelpMessage{"none", {}};
    }
    QString reference;
};

}  // namespace

// Qt Test runs the private slots as test cases. A slot ending in _data fills the table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH.
class WidgetHelpTest : public QObject {
    Q_OBJECT
  private slots:
    void walkFromTheFocusedControl_data();
    void walkFromTheFocusedControl();
    void f1ShowsWhyNoPageCameUp_data();
    void f1ShowsWhyNoPageCameUp();
    void f1WithoutAnyRegistrationDoesNothing();
    void noViewerRegistered();
    void registrationOrder();
    void viewerThatCannotStartGoesToTheErrorHandler();
    void realMessageBox_data();
    void realMessageBox();
};

void WidgetHelpTest::walkFromTheFocusedControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("helpType");  // set on the control first; "-" leaves it as built
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("context");
    QTest::addColumn<int>("expectedKind");
    QTest::addColumn<QString>("expectedKeyword");
    QTest::addColumn<int>("expectedContext");
    // The kinds travel through the table as plain ints, so the enum needs no registration as a Qt
    // meta type.
    const int keyword = static_cast<int>(HelpRequest::Kind::Keyword);
    const int context = static_cast<int>(HelpRequest::Kind::Context);
    const QString none = QStringLiteral("-");
    QTest::newRow("memo_bible asks the window")
        << "memo_bible" << none << "" << 0 << keyword << kMain << 0;
    QTest::newRow("BitBtn1 asks the window")
        << "BitBtn1" << none << "" << 0 << keyword << kMain << 0;
    // From here to btn_Process the controls have a keyword of their own, so the walk stops at the
    // control and never asks the window.
    QTest::newRow("memo_Save_wordlist") << "memo_Save_wordlist" << none << "" << 0 << keyword
                                        << "orvel/general instructions.html" << 0;
    QTest::newRow("btn_Open") << "btn_Open" << none << "" << 0 << keyword
                              << "orvel/main/tform_main.btn_open.html" << 0;
    QTest::newRow("btn_Save") << "btn_Save" << none << "" << 0 << keyword
                              << "orvel/main/tform_main.btn_save.html" << 0;
    QTest::newRow("btn_Process") << "btn_Process" << none << "" << 0 << keyword
                                 << "orvel/main/tform_main.btn_process.html" << 0;
    QTest::newRow("the window itself") << "form_main" << none << "" << 0 << keyword << kMain << 0;
    // The type picks the one property that counts: 7 is taken as the context, and "orvel/x" is
    // dropped, leaving the keyword of the request empty.
    QTest::newRow("context number first") << "BitBtn1"
                                          << "context"
                                          << "orvel/x" << 7 << context << "" << 7;
    // Context 0 counts as no help here. The control's keyword does not step in for it; the walk
    // goes on to the window and ends with "main".
    QTest::newRow("context type ignores a keyword") << "BitBtn1"
                                                    << "context"
                                                    << "orvel/x" << 0 << keyword << kMain << 0;
    // The mirror case: the keyword is used and the 7 does not leak into the request, whose context
    // stays 0.
    QTest::newRow("keyword type ignores a context") << "BitBtn1"
                                                    << "keyword"
                                                    << "orvel/x" << 7 << keyword << "orvel/x" << 0;
    // btn_Open is built with a keyword of its own; emptying it must send the walk upwards instead
    // of making an empty request.
    QTest::newRow("empty keyword asks the parent") << "btn_Open"
                                                   << "keyword"
                                                   << "" << 0 << keyword << kMain << 0;
}

void WidgetHelpTest::walkFromTheFocusedControl() {
    QFETCH(QString, control);
    QFETCH(QString, helpType);
    QFETCH(QString, keyword);
    QFETCH(int, context);
    QFETCH(int, expectedKind);
    QFETCH(QString, expectedKeyword);
    QFETCH(int, expectedContext);
    TestWindow w;
    QWidget* c = w.Control(control);
    QVERIFY(c);
    // All three properties are replaced together, so nothing the control was built with can mix
    // into the row's values.
    if (helpType != QLatin1String("-")) {
        c->setProperty(kHelpTypeProperty, helpType);
        c->setProperty(kHelpKeywordProperty, keyword);
        c->setProperty(kHelpContextProperty, context);
    }
    // Asked directly, without focus or key, so a failure here lies in the walk and not in how F1
    // is delivered.
    const HelpRequest request = HelpRequestFor(c);
    QCOMPARE(static_cast<int>(request.kind), expectedKind);
    QCOMPARE(request.keyword, expectedKeyword);
    QCOMPARE(request.context, expectedContext);
}

void WidgetHelpTest::f1ShowsWhyNoPageCameUp_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("helpFile");
    QTest::addColumn<bool>("viewerOnPath");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString mainNotFound = QStringLiteral("Help keyword \"main\" not found.");
    const QString noViewer =
        QStringLiteral("The chm viewer program lhelp was not found at \"lhelp\"");
    // The rows follow the order in which things can fail: first the keyword, then the help file,
    // then the viewer program. "main" fails at the first step, so its box is the same with or
    // without the help file.
    QTest::newRow("memo_bible") << "memo_bible" << true << true << kTopicTitle << mainNotFound;
    QTest::newRow("BitBtn1") << "BitBtn1" << true << true << kTopicTitle << mainNotFound;
    QTest::newRow("memo_bible without file")
        << "memo_bible" << false << true << kTopicTitle << mainNotFound;
    // Four controls with two faults each give eight rows. Their keywords get past the first step,
    // so the missing file or the missing viewer decides the box.
    for (const char* control : {"memo_Save_wordlist", "btn_Open", "btn_Save", "btn_Process"}) {
        QTest::addRow("%s without file", control)
            << control << false << true << kNoDatabaseTitle << kHelpFileMissing;
        QTest::addRow("%s without viewer", control)
            << control << true << false << kViewerTitle << noViewer;
    }
}

void WidgetHelpTest::f1ShowsWhyNoPageCameUp() {
    QFETCH(QString, control);
    QFETCH(bool, helpFile);
    QFETCH(bool, viewerOnPath);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // Declared before the window, so the sandbox is set up before the window is built and outlives
    // it.
    Sandbox sandbox(helpFile);
    sandbox.UseViewerOnPath(viewerOnPath);
    TestWindow w;
    InstallF1Help(w.window.get(), w.system);
    PressF1(w, control);
    // QCOMPARE leaves the test on a mismatch, so front() below is not reached with an empty list.
    QCOMPARE(w.presenter->shown.size(), size_t{1});
    const HelpMessage& box = w.presenter->shown.front();
    QCOMPARE(Title(box), title);
    QCOMPARE(Text(box), text);
    QVERIFY(box.button == HelpMessage::Button::Cancel);
    // In none of the rows may a viewer process have been started, even where everything but the
    // keyword is in place.
    QCOMPARE(sandbox.ViewerStarts(), 0);
    // The connection comes with the first request that reaches the connector.
    QCOMPARE(w.connector->client().Connected(), title == kViewerTitle);
}

void WidgetHelpTest::f1WithoutAnyRegistrationDoesNothing() {
    auto presenter = std::make_unique<RecordingPresenter>();
    // Kept because the system takes over the presenter below; the pointer is good only as long as
    // the system lives.
    RecordingPresenter* shown = presenter.get();
    QWidget window;
    window.setProperty(kHelpTypeProperty, QStringLiteral("keyword"));
    window.setProperty(kHelpKeywordProperty, QStringLiteral("main"));
    HelpSystem system(std::move(presenter));
    // The window does ask for a keyword, but with no database registered there is nobody to say
    // "not found", so no box may appear.
    RequestHelp(&window, system, {});
    QVERIFY(shown->shown.empty());
}

void WidgetHelpTest::noViewerRegistered() {
    Sandbox sandbox;
    TestWindow w;
    // The database stays registered and finds its page; only the step after it, choosing a viewer,
    // has nothing to choose from.
    w.connector->setAutoRegister(false);
    InstallF1Help(w.window.get(), w.system);
    PressF1(w, QStringLiteral("btn_Open"));
    QCOMPARE(w.presenter->shown.size(), size_t{1});
    QCOMPARE(Title(w.presenter->shown[0]), QString::fromUtf8(kTitleNoViewer));
    QCOMPARE(
        Text(w.presenter->shown[0]),
        QStringLiteral("Help Database \"CHMHelpDatabase1\" did not find a viewer for a help page "
                       "of type application/chm"));
}

void WidgetHelpTest::registrationOrder() {
    auto presenter = std::make_unique<RecordingPresenter>();
    HelpSystem system(std::move(presenter));
    FakeDatabase first(QStringLiteral("first")), second(QStringLiteral("second"));
    FakeViewer other, viewerA, viewerB;
    other.contentType = QStringLiteral("text/html");
    system.registerDatabase(&first, &first);
    system.registerDatabase(&second, &second);
    system.registerViewer(&other, &other);
    system.registerViewer(&viewerA, &viewerA);
    system.registerViewer(&viewerB, &viewerB);
    system.showHelpForKeyword(QStringLiteral("anything"));
    // The most recent database answers; the first viewer of the type shows.
    QCOMPARE(viewerA.shown, QStringList{QStringLiteral("second")});
    // A viewer of another type is passed over although it was registered first, and a second
    // viewer of the right type is not asked as well.
    QVERIFY(viewerB.shown.isEmpty() && other.shown.isEmpty());
    system.unregisterDatabase(&second);
    system.showHelpForKeyword(QStringLiteral("anything"));
    QCOMPARE(viewerA.shown.last(), QStringLiteral("first"));
    {
        // Destroyed at the end of this block without being unregistered. The next request must
        // fall back to the older database, not reach the dead one.
        FakeDatabase gone(QStringLiteral("gone"));
        system.registerDatabase(&gone, &gone);
    }
    system.showHelpForKeyword(QStringLiteral("anything"));
    QCOMPARE(viewerA.shown.last(), QStringLiteral("first"));
}

void WidgetHelpTest::viewerThatCannotStartGoesToTheErrorHandler() {
    Sandbox sandbox;
    const QString bad = sandbox.UseViewerThatCannotStart();
    QVERIFY(!bad.isEmpty());
    TestWindow w;
    QStringList failures;
    // With a handler given, the failure to start goes there and not to the presenter, which is why
    // the presenter's list must stay empty at the end.
    InstallF1Help(w.window.get(), w.system, [&](const QString& message) { failures << message; });
    PressF1(w, QStringLiteral("btn_Save"));
    QCOMPARE(failures.size(), 1);
    // Only the start and the end of the message are compared; the endpoint name between them is
    // left open.
    QVERIFY2(failures[0].startsWith(QStringLiteral("Failed to execute ") + bad +
                                    QStringLiteral(" --ipcname ")),
             qPrintable(failures[0]));
    QVERIFY2(failures[0].endsWith(QStringLiteral(" : 8")), qPrintable(failures[0]));  // ENOEXEC
    QVERIFY(w.presenter->shown.empty());
}

void WidgetHelpTest::realMessageBox_data() {
    QTest::addColumn<bool>("viewerStarts");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");  // the whole text, or for "..." its start
    QTest::addColumn<QString>("button");
    QTest::newRow("help failure") << true << kNoDatabaseTitle << kHelpFileMissing << "Cancel";
    // Without an error handler of the window's own.
    QTest::newRow("viewer that cannot start")
        << false << QCoreApplication::applicationName() << "Failed to execute ..."
        << "OK";
}

// Every box has the error icon and one button: Cancel for what the help
// system says, OK for a viewer that cannot start.
void WidgetHelpTest::realMessageBox() {
    QFETCH(bool, viewerStarts);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, button);
    // The flag also picks the fault. When true, the help file is missing and btn_Open fails before
    // any viewer is needed; when false, the file is there, so btn_Save gets as far as starting the
    // viewer.
    Sandbox sandbox(!viewerStarts);
    if (!viewerStarts) {
        QVERIFY(!sandbox.UseViewerThatCannotStart().isEmpty());
    }
    TestWindow w(std::make_unique<MessageBoxPresenter>());
    InstallF1Help(w.window.get(), w.system);
    // The box is copied into these locals and checked after it has closed. A failing check inside
    // the lambda would leave only the lambda, with the box still open.
    QString shownTitle, shownText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttonTexts;
    bool found = false;
    // Looks until the box is up: showing the window lets events run first,
    // for as long as the machine takes.
    QTimer closer;
    connect(&closer, &QTimer::timeout, w.window.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        // Stopped before the click, so no later tick can add the button texts a second time.
        closer.stop();
        found = true;
        shownTitle = box->windowTitle();
        shownText = box->text();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons()) {
            buttonTexts << b->text();
        }
        // Nobody else closes the modal box, so without this click the test would hang on it.
        box->buttons().front()->click();
    });
    closer.start(10);
    PressF1(w, viewerStarts ? QStringLiteral("btn_Open") : QStringLiteral("btn_Save"));
    // Checked first, since without a box the locals below still hold their starting values.
    QVERIFY(found);
    QCOMPARE(shownTitle, title);
    // For "Failed to execute ..." the last three characters are cut off and the shown text must
    // begin with "Failed to execute "; the rest holds a path that differs between runs.
    if (text.endsWith(QStringLiteral("..."))) {
        QVERIFY2(shownText.startsWith(text.chopped(3)), qPrintable(shownText));
    } else {
        QCOMPARE(shownText, text);
    }
    QCOMPARE(icon, QMessageBox::Critical);
    // Comparing the whole list checks the number of buttons as well as the label.
    QCOMPARE(buttonTexts, QStringList{button});
}

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(WidgetHelpTest)
#include "widget_test.moc"
