// The Open and Save dialogs list a folder by its names alone: typing a folder
// into the file name never opens a file in it, and a folder of files whose
// read never ends (/proc, with /proc/kmsg) leaves the window answering.
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "support/window_fixture.h"

namespace {

using namespace std::chrono_literals;

// Ends the test process when the GUI thread stops answering: a blocked
// thread cannot fail a test by itself, it would only hang until a timeout.
class Watchdog {
  public:
    Watchdog() {
        QObject::connect(&beat_, &QTimer::timeout, &beat_, [this] { last_ = Now(); });
        beat_.start(50);
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!done_) {
                stop_.wait_for(lock, 200ms);
                if (!done_ && Now() - last_.load() > 5000) {
                    std::fprintf(stderr, "FAIL: the window gave no answer for 5 s\n");
                    std::_Exit(1);
                }
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }

  private:
    static long long Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    QTimer beat_;
    std::atomic<long long> last_{Now()};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool done_ = false;
    std::thread thread_;
};

// Lets the dialog's window events run for a while, as a user waits.
void LetRun(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Shows the dialog as the window does, types text into its file name as a
// user would, then Return (which enters a typed folder), and cancels. Gives
// how many names the dialog came to list in the typed folder.
int TypeIntoFileName(QFileDialog& dialog, const QString& text) {
    dialog.show();
    QLineEdit* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) {
        qFatal("the dialog has no file name field");
    }
    name->setFocus();
    name->clear();
    QTest::keyClicks(name, text);
    LetRun(1500ms);
    // The keyboard's Return goes to the list of suggestions when it is open.
    QWidget* popup = QApplication::activePopupWidget();
    QTest::keyClick(popup != nullptr ? popup : name, Qt::Key_Return);
    LetRun(1500ms);
    const auto* names = dialog.findChild<QFileSystemModel*>();
    const int listed = names == nullptr ? -1 : names->rowCount(names->index(text));
    dialog.reject();
    return listed;
}

// Runs the window's Open or Save (with every file listed) and types text
// into the dialog's file name; gives how many names it listed there.
int TypeIntoDialog(Tform_main& window, bool save, const QString& text) {
    if (!save) {
        window.OpenBible->selectNameFilter(QStringLiteral("All (*)"));
    }
    int listed = -1;
    window.setDialogRunner([&](QFileDialog& dialog) -> std::optional<QString> {
        listed = TypeIntoFileName(dialog, text);
        return std::nullopt;
    });
    save ? window.btn_SaveClick() : window.btn_OpenClick();
    return listed;
}

}  // namespace

class DialogListingTest : public QObject {
    Q_OBJECT
  private slots:
    void typedFolderOpensNoFile_data();
    void typedFolderOpensNoFile();
    void procLeavesTheWindowAnswering_data();
    void procLeavesTheWindowAnswering();
};

void DialogListingTest::typedFolderOpensNoFile_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("Open") << false;
    QTest::newRow("Save") << true;
}

// The files' contents would name their kinds (a PDF, a script, a text); the
// dialog must make do with their names, so it opens none of them.
void DialogListingTest::typedFolderOpensNoFile() {
    QFETCH(bool, save);
    QTemporaryDir dir;
    const std::pair<const char*, const char*> files[] = {{"report", "%PDF-1.4\n"},
                                                         {"run", "#!/bin/sh\necho\n"},
                                                         {"words.txt", "In the beginning\n"}};
    for (const auto& [file, bytes] : files) {
        QFile out(dir.filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_OPEN) >= 0);

    ScriptedWindow w;
    const int listed = TypeIntoDialog(*w.window, save, dir.path() + QLatin1Char('/'));

    QStringList opened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0) {  // a file in the folder, not the folder itself
                opened << QString::fromLocal8Bit(event->name);
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    opened.removeDuplicates();
    QCOMPARE(opened.join(QStringLiteral(", ")), QString());
    QCOMPARE(listed, 3);
    QVERIFY(w.failures.empty());
}

void DialogListingTest::procLeavesTheWindowAnswering_data() {
    typedFolderOpensNoFile_data();
}

// Reading /proc/kmsg waits for the kernel's next message, for ever; only root
// may open it, so for other users this shows only that /proc lists.
void DialogListingTest::procLeavesTheWindowAnswering() {
    QFETCH(bool, save);
    if (!QFileInfo(QStringLiteral("/proc/kmsg")).exists()) {
        QSKIP("no /proc/kmsg here");
    }
    ScriptedWindow w;
    int listed = -1;
    {
        Watchdog watchdog;
        listed = TypeIntoDialog(*w.window, save, QStringLiteral("/proc/"));
    }
    QVERIFY2(listed > 10, qPrintable(QString::number(listed)));
    QVERIFY(w.failures.empty());
}

QTEST_MAIN(DialogListingTest)
#include "dialog_listing_test.moc"
