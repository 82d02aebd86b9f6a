// F1 in the real window: which help each control asks for, and the box the
// user sees when the help file or the viewer is missing.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "f1_help.h"
#include "help_protocol.h"
#include "text_pane.h"
#include "window_fixture.h"

class ContextHelpTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void keywordOfEachControl_data();
    void keywordOfEachControl();
    void f1Box_data();
    void f1Box();

  private:
    QString savedFolder_;
    QByteArray savedPath_;
    std::unique_ptr<QTemporaryDir> folder_;
};

void ContextHelpTest::init() {
    // The help file is looked for relative to the working folder: work in an
    // empty one, and keep any viewer on this machine out of reach.
    savedFolder_ = QDir::currentPath();
    savedPath_ = qgetenv("PATH");
    folder_ = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(folder_->path());
    qputenv("PATH", folder_->path().toUtf8() + "/no-such-bin");
}

void ContextHelpTest::cleanup() {
    QDir::setCurrent(savedFolder_);
    qputenv("PATH", savedPath_);
    folder_.reset();
}

void ContextHelpTest::keywordOfEachControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("keyword");
    QTest::newRow("memo_bible") << "memo_bible"
                                << "main";
    QTest::newRow("memo_Save_wordlist") << "memo_Save_wordlist"
                                        << "orvel/general instructions.html";
    QTest::newRow("btn_Open") << "btn_Open"
                              << "orvel/main/tform_main.btn_open.html";
    QTest::newRow("btn_Save") << "btn_Save"
                              << "orvel/main/tform_main.btn_save.html";
    QTest::newRow("btn_Process") << "btn_Process"
                                 << "orvel/main/tform_main.btn_process.html";
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "main";
    QTest::newRow("StaticText1") << "StaticText1"
                                 << "main";
    QTest::newRow("pnl_alpha_jump") << "pnl_alpha_jump"
                                    << "main";
    QTest::newRow("prgs_bar_are_we_there_yet") << "prgs_bar_are_we_there_yet"
                                               << "main";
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
    // "main" is no page of the help file: its prefix is not "orvel".
    QTest::newRow("input pane asks for main")
        << "memo_bible" << true << orvel::help::kTitleTopicNotFound << "";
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
        QVERIFY(QDir().mkpath(QStringLiteral("DadUR")));
        QFile file(QStringLiteral("DadUR/trial.ldp.chm"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    ScriptedWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QWidget* widget = w.window->findChild<QWidget*>(control);
    widget->setFocus();
    QString seenTitle, seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QList<QAbstractButton*> seenButtons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr) {
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            seenButtons = box->buttons();
            box->reject();
        }
    });
    QTest::keyClick(widget, Qt::Key_F1);
    QCOMPARE(seenTitle, title);
    QVERIFY2(seenText.startsWith(textStart), qPrintable(seenText));
    QCOMPARE(seenIcon, QMessageBox::Critical);
    QCOMPARE(seenButtons.size(), 1);
    QVERIFY(w.failures.empty());
}

QTEST_MAIN(ContextHelpTest)
#include "context_help_test.moc"
