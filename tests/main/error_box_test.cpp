// The error box: its text, title, icon and buttons; OK, Escape and the close
// box go back to the caller; Abort ends the process at once with code 0.
#include "main/error_box.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class ErrorBoxTest : public QObject {
    Q_OBJECT
  private slots:
    void text_data();
    void text();
    void titleIconAndButtons();
    void okEscapeAndCloseBoxGoBack_data();
    void okEscapeAndCloseBoxGoBack();
    void abortEndsAtOnceWithCodeZero();
    void guardedCatchesEveryFailure();
};

// Each row gives a message and the expected start of the box's text; text() appends the part that
// is the same for every message.
void ErrorBoxTest::text_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("first");
    QTest::newRow("full stop added") << "Unable to open file \"a.txt\""
                                     << "Unable to open file \"a.txt\".";
    QTest::newRow("full stop kept") << "Stream write error."
                                    << "Stream write error.";
    // Only the end of the message decides about the full stop: the line break in the middle stays
    // as it is, and the stop goes after "denied".
    QTest::newRow("system error with a line break")
        << "System error, (OS Code 5):\r\nAccess denied"
        << "System error, (OS Code 5):\r\nAccess denied.";
}

void ErrorBoxTest::text() {
    QFETCH(QString, message);
    QFETCH(QString, first);
    QCOMPARE(orvel::ErrorBoxText(message.toStdString()),
             first +
                 "\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                 "Press Abort to kill the program.");
}

// PrepareErrorBox fills in the box without running it, so its parts can be read here with no event
// loop and nobody to press a button. It returns the Abort button.
void ErrorBoxTest::titleIconAndButtons() {
    QMessageBox box;
    QAbstractButton* abort = orvel::PrepareErrorBox(box, "Stream write error");
    QCOMPARE(box.windowTitle(), QStringLiteral("error_box_test"));
    QCOMPARE(box.icon(), QMessageBox::Critical);
    QCOMPARE(box.buttons().size(), 2);
    QCOMPARE(box.defaultButton()->text(), QStringLiteral("&OK"));
    // Escape and the close box act as the escape button, so this keeps them from ever meaning
    // Abort.
    QCOMPARE(box.escapeButton(), box.defaultButton());
    QCOMPARE(abort->text(), QStringLiteral("Abort"));
    QVERIFY(box.text().startsWith("Stream write error.\r\n\r\n"));
}

// The number picks the branch in the timer's handler below; a new row needs a branch there too, as
// any number other than 0, 1 and 2 closes the box.
void ErrorBoxTest::okEscapeAndCloseBoxGoBack_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("OK") << 0;
    QTest::newRow("Return presses the default") << 1;
    QTest::newRow("Escape") << 2;
    QTest::newRow("close box") << 3;
}

void ErrorBoxTest::okEscapeAndCloseBoxGoBack() {
    QFETCH(int, how);
    bool answered = false;
    // ShowErrorBox does not return until the box is answered, so the answer is queued first and
    // runs from the box's own event loop. The captured locals are still alive then, because this
    // function is waiting in that call.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        answered = true;
        if (how == 0) {
            box->defaultButton()->click();
        } else if (how == 1) {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (how == 2) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->close();
        }
    });
    orvel::ShowErrorBox("Something failed", nullptr);
    QVERIFY(answered);  // and the process is still here
}

// Abort ends the whole process, so it is pressed in a child: this same program, started with an
// argument that main() looks for.
void ErrorBoxTest::abortEndsAtOnceWithCodeZero() {
#ifdef ORVEL_UNDER_QEMU_USER
    QSKIP(
        "not applicable under qemu-user: QProcess starts a program with clone(CLONE_PIDFD), "
        "which qemu-user refuses");
#endif
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--abort-child"});
    QVERIFY(child.waitForFinished(30000));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QByteArray out = child.readAllStandardOutput();
    // The two checks belong together: the first shows that the child got as far as the box, the
    // second that ShowErrorBox never came back to its caller.
    QVERIFY2(out.contains("box shown"), out.constData());
    QVERIFY2(!out.contains("after the box"), out.constData());
}

void ErrorBoxTest::guardedCatchesEveryFailure() {
    std::vector<std::string> seen;
    const orvel::FailureReporter report = [&](const std::string& m) { seen.push_back(m); };
    orvel::Guarded(report, [] { throw std::runtime_error("Unable to create file \"x\""); });
    // An int is not a std::exception and has no message, yet it must be reported too. With the one
    // before it that makes two reports; the third call succeeds and adds none.
    orvel::Guarded(report, [] { throw 42; });
    bool ran = false;
    orvel::Guarded(report, [&] { ran = true; });
    QVERIFY(ran);
    QCOMPARE(seen.size(), std::size_t{2});
    QCOMPARE(seen[0], std::string("Unable to create file \"x\""));
}

// The child of abortEndsAtOnceWithCodeZero: shows the box and presses Abort.
static int AbortChild(int argc, char** argv) {
    QApplication app(argc, argv);
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Abort is found by its text, since the order of a message box's buttons differs between
        // platforms.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QStringLiteral("Abort")) {
                std::printf("box shown\n");
                // Output to a pipe is held in a buffer, which is lost if the process ends without
                // the usual clean-up, so it is flushed before the click.
                std::fflush(stdout);
                b->click();
            }
        }
    });
    orvel::ShowErrorBox("Stream write error", nullptr);
    // Reached only if the box returns. The parent then sees both this line and code 3 instead of
    // 0.
    std::printf("after the box\n");
    return 3;
}

int main(int argc, char** argv) {
    // Looked for before anything else: AbortChild makes its own QApplication, of which a process
    // may have only one, and QTest would not know the argument.
    if (argc > 1 && std::strcmp(argv[1], "--abort-child") == 0) {
        return AbortChild(argc, argv);
    }
    QApplication app(argc, argv);
    ErrorBoxTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "error_box_test.moc"
