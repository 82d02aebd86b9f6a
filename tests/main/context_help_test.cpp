// F1 in the real window: which help each control asks for, the box the user
// sees when the help file or the viewer is missing, and the request that goes
// to a viewer over the platform's real channel, whose reply decides the box.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "help/f1_help.h"
#include "help/help_protocol.h"
#include "main/text_pane.h"
#include "support/viewer_requests.h"
#include "support/window_fixture.h"

namespace {

// The message box that comes up while action runs, closed as soon as it is
// seen; empty fields when none came. It is looked for every 20 ms, since the
// wait for the viewer's reply runs events before any box exists.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
};

template <typename Action>
SeenBox BoxDuring(Action action) {
    SeenBox seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen = {box->windowTitle(), box->text(), box->icon(), box->buttons().size()};
            box->reject();
        }
    });
    poll.start();
    action();
    return seen;
}

// The records the test viewer received, as it wrote them: each after its
// 32-bit length.
std::vector<orvel::help::ParsedRequest> ViewerRequests(const QString& controlFolder) {
    QFile file(controlFolder + QStringLiteral("/requests.bin"));
    std::vector<orvel::help::ParsedRequest> requests;
    if (!file.open(QIODevice::ReadOnly)) {
        return requests;
    }
    const QByteArray bytes = file.readAll();
    for (const auto& message :
         orvel::testing::SplitViewerRequests(std::string_view(bytes.constData(), bytes.size()))) {
        if (auto request = orvel::help::ParseRequestRecord(message)) {
            requests.push_back(*request);
        }
    }
    return requests;
}

}  // namespace

class ContextHelpTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void keywordOfEachControl_data();
    void keywordOfEachControl();
    void f1Box_data();
    void f1Box();
    void f1ReachesTheViewer_data();
    void f1ReachesTheViewer();

  private:
    QString savedFolder_;
    QByteArray savedPath_;
    QByteArray savedRuntime_;
    std::unique_ptr<QTemporaryDir> folder_;
};

void ContextHelpTest::init() {
    // The help file is looked for relative to the working folder: work in an
    // empty one, and keep any viewer on this machine out of reach.
    savedFolder_ = QDir::currentPath();
    savedPath_ = qgetenv("PATH");
    savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    folder_ = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(folder_->path());
    qputenv("PATH", folder_->path().toUtf8() + "/no-such-bin");
    // The help channel's endpoints go in a folder of the test's own, closed
    // to others as a session's runtime folder is.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder_->path()));
}

void ContextHelpTest::cleanup() {
    QDir::setCurrent(savedFolder_);
    qputenv("PATH", savedPath_);
    if (savedRuntime_.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
    }
    qunsetenv("ORVEL_TEST_VIEWER_DIR");
    folder_.reset();
}

void ContextHelpTest::keywordOfEachControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("keyword");
    QTest::newRow("memo_bible") << "memo_bible"
                                << "orvel/general instructions.html";
    QTest::newRow("memo_Save_wordlist") << "memo_Save_wordlist"
                                        << "orvel/general instructions.html";
    QTest::newRow("btn_Open") << "btn_Open"
                              << "orvel/main/tform_main.btn_open.html";
    QTest::newRow("btn_Save") << "btn_Save"
                              << "orvel/main/tform_main.btn_save.html";
    QTest::newRow("btn_Process") << "btn_Process"
                                 << "orvel/main/tform_main.btn_process.html";
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "orvel/general instructions.html";
    QTest::newRow("StaticText1") << "StaticText1"
                                 << "orvel/general instructions.html";
    QTest::newRow("pnl_alpha_jump") << "pnl_alpha_jump"
                                    << "orvel/general instructions.html";
    QTest::newRow("prgs_bar_are_we_there_yet") << "prgs_bar_are_we_there_yet"
                                               << "orvel/general instructions.html";
}

void ContextHelpTest::keywordOfEachControl() {
    QFETCH(QString, control);
    QFETCH(QString, keyword);
    ScriptedWindow w;
    const QWidget* widget = w.window->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    const orvel::help::HelpRequest request = orvel::help::HelpRequestFor(widget);
    QCOMPARE(request.kind, orvel::help::HelpRequest::Kind::Keyword);
    QCOMPARE(request.keyword, keyword);
}

void ContextHelpTest::f1Box_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("helpFilePresent");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("textStart");
    // The window's own keyword is a page of the help file: F1 in the input
    // pane goes on to the viewer.
    QTest::newRow("input pane without a viewer")
        << "memo_bible" << true << orvel::help::kTitleViewerError
        << "The chm viewer program lhelp was not found";
    QTest::newRow("Open without the help file")
        << "btn_Open" << false << orvel::help::kTitleNoDatabase << "";
    QTest::newRow("Process with the file but no viewer")
        << "btn_Process" << true << orvel::help::kTitleViewerError
        << "The chm viewer program lhelp was not found";
}

void ContextHelpTest::f1Box() {
    QFETCH(QString, control);
    QFETCH(bool, helpFilePresent);
    QFETCH(QString, title);
    QFETCH(QString, textStart);
    if (helpFilePresent) {
        QFile file(QString::fromLatin1(orvel::help::kProgramHelpFile));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    ScriptedWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QWidget* widget = w.window->findChild<QWidget*>(control);
    widget->setFocus();
    const SeenBox box = BoxDuring([&] { QTest::keyClick(widget, Qt::Key_F1); });
    QCOMPARE(box.title, title);
    QVERIFY2(box.text.startsWith(textStart), qPrintable(box.text));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, 1);
    QVERIFY(w.failures.empty());
}

void ContextHelpTest::f1ReachesTheViewer_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("textStart");  // of the box; none when empty
    const QString open = QStringLiteral("/main/tform_main.btn_open.html");
    const QString general = QStringLiteral("/general instructions.html");
    QTest::newRow("shown") << "btn_Open" << open << "3"
                           << "";
    QTest::newRow("no such page")
        << "btn_Open" << open << "5"
        << "lhelp can not find the help entry \"/main/tform_main.btn_open.html\"";
    QTest::newRow("file cannot be opened") << "btn_Open" << open << "4"
                                           << "lhelp can not open the file \"";
    // The first F1 of a new window, in the input pane, and on Close.
    QTest::newRow("input pane: general page") << "memo_bible" << general << "3"
                                              << "";
    QTest::newRow("Close: general page") << "BitBtn1" << general << "3"
                                         << "";
}

// F1 with the help file present and the test viewer on PATH: the viewer is
// started, gets the record for the absolute path of the help file and the
// control's page, and its reply decides what the user sees.
void ContextHelpTest::f1ReachesTheViewer() {
    QFETCH(QString, focused);
    QFETCH(QString, url);
    QFETCH(QString, reply);
    QFETCH(QString, textStart);
    QFile file(QString::fromLatin1(orvel::help::kProgramHelpFile));
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString control = folder_->filePath(QStringLiteral("control"));
    QVERIFY(QDir().mkpath(control));
    QFile replyFile(control + QStringLiteral("/reply"));
    QVERIFY(replyFile.open(QIODevice::WriteOnly));
    replyFile.write(reply.toUtf8());
    replyFile.close();
    qputenv("ORVEL_TEST_VIEWER_DIR", QDir::toNativeSeparators(control).toUtf8());
    qputenv("PATH", QByteArray(ORVEL_TEST_VIEWER_FOLDER));

    ScriptedWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QWidget* widget = w.window->findChild<QWidget*>(focused);
    widget->setFocus();
    const SeenBox box = BoxDuring([&] { QTest::keyClick(widget, Qt::Key_F1); });
    // The viewer ends when it sees "quit"; the next row starts its own.
    QFile(control + QStringLiteral("/quit")).open(QIODevice::WriteOnly);
    QTest::qWait(300);

    const auto requests = ViewerRequests(control);
    QCOMPARE(requests.size(), std::size_t{1});
    QCOMPARE(requests[0].type, orvel::help::kRequestShowUrl);
    QCOMPARE(requests[0].url, url.toStdString());
    QCOMPARE(QFileInfo(QString::fromStdString(requests[0].fileName)).canonicalFilePath(),
             QFileInfo(QString::fromLatin1(orvel::help::kProgramHelpFile)).canonicalFilePath());
    if (textStart.isEmpty()) {
        QCOMPARE(box.title, QString());
    } else {
        QCOMPARE(box.title, QString::fromUtf8(orvel::help::kTitleViewerError));
        QVERIFY2(box.text.startsWith(textStart), qPrintable(box.text));
    }
    QVERIFY(w.failures.empty());
}

QTEST_MAIN(ContextHelpTest)
#include "context_help_test.moc"
