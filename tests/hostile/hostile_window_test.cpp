// The window on hostile files: Open, Process and Save finish with the right
// list and count or with a clear message, and an existing target file is
// never left damaged.
//
// Process reads the input pane's lines, which break where the pane's document
// breaks its blocks (also at U+2029 and the frame marks, where the tool reads
// on), so the list a file must give is the reference list of the pane's lines.
// The files are those of the tool, 100 MiB for the one-line file and half of
// that for the many-scripts one (about 45 s in all on two cores; Open spends
// most of it laying out the text). ORVEL_HOSTILE_WINDOW_MB sets the size of the
// one-line file; the sanitizer build uses a smaller one.
//
// Special files (a sparse file of 2 GB, /dev/zero, a FIFO) open at once with
// the text they hold up to the first zero byte. The peak memory of such an
// Open is measured in a child: this program started again with
// --open-and-exit FILE, which opens FILE in a window of its own, says its
// peak memory and ends.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "main/auto_size_label.h"
#include "main/text_pane.h"
#include "support/hostile_files.h"
#include "support/pane_text.h"
#include "support/program_run.h"
#include "support/reference_word_list.h"
#include "support/window_fixture.h"
#include "wordlist/order/collator.h"
#include "wordlist/reading/text_decoding.h"

namespace {

namespace fs = std::filesystem;
using orvel::hostile::HostileFile;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

QString FromPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

std::size_t WindowMegabytes() {
    const char* set = std::getenv("ORVEL_HOSTILE_WINDOW_MB");
    return set != nullptr ? std::strtoul(set, nullptr, 10) : 100;
}

constexpr const char* kOpenAndExit = "--open-and-exit";

// The peak memory of this process in KiB: its address space's high-water
// mark. Linux hands a started program the peak of its parent's address space
// as its own ru_maxrss (it is kept across the exec), so that figure is asked
// for only where the high-water mark is not to be had.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child's part: one Open of file, then what the window got and the peak
// memory, on standard output.
int OpenAndExit(const char* file) {
    ScriptedWindow w;
    w.answers << QString::fromLocal8Bit(file);
    w.window->btn_OpenClick();
    std::printf("%ld\n%zu failures, %zu bytes\n", PeakKiB(), w.failures.size(),
                w.window->memo_bible->wholeText().size());
    for (const std::string& failure : w.failures) {
        std::printf("%s\n", failure.c_str());
    }
    return 0;
}

}  // namespace

class HostileWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void openProcessSave_data();
    void openProcessSave();
    void aFailedSaveLeavesTheTargetAsItWas();
    void openOfASpecialFileTakesOnlyItsText_data();
    void openOfASpecialFileTakesOnlyItsText();
    void openOfAFifoWithoutWriterReturns();

  private:
    QTemporaryDir dir_;
    std::vector<HostileFile> files_;
};

void HostileWindowTest::initTestCase() {
    QVERIFY(dir_.isValid());
    const std::size_t mb = WindowMegabytes();
    files_ = orvel::hostile::MakeHostileFiles(dir_.path().toStdString(),
                                              {mb << 20, std::max<std::size_t>(mb / 2, 1) << 20});
}

void HostileWindowTest::openProcessSave_data() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < files_.size(); ++i) {
        QTest::newRow(files_[i].name.c_str()) << static_cast<int>(i);
    }
}

void HostileWindowTest::openProcessSave() {
    QFETCH(int, index);
    const HostileFile& file = files_[static_cast<std::size_t>(index)];
    const fs::path target = file.path.parent_path() / "existing \"list\" ü.txt";
    { std::ofstream(target, std::ios::binary) << "old list\r\n"; }

    ScriptedWindow w;
    Tform_main& f = *w.window;
    w.answers << FromPath(file.path) << FromPath(target);
    const auto start = std::chrono::steady_clock::now();
    f.btn_OpenClick();
    const auto opened = std::chrono::steady_clock::now();
    f.btn_ProcessClick();
    const auto processed = std::chrono::steady_clock::now();
    f.btn_SaveClick();
    const auto saved = std::chrono::steady_clock::now();
    const auto ms = [](auto a, auto b) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
    };
    qInfo("%s: open %lld ms, process %lld ms, save %lld ms", file.name.c_str(),
          static_cast<long long>(ms(start, opened)), static_cast<long long>(ms(opened, processed)),
          static_cast<long long>(ms(processed, saved)));
    QVERIFY2(w.failures.empty(), w.failures.empty() ? "" : w.failures.front().c_str());

    // What Process must have made of the lines the pane holds.
    std::vector<std::string> paneLines;
    const std::int32_t count = f.memo_bible->lineCount();
    paneLines.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        paneLines.push_back(f.memo_bible->lineBytes(i).toStdString());
    }
    const auto collator = orvel::MakeUserCollator();
    const auto expected = orvel::testing::ReferenceRun(paneLines, *collator);
    const std::string list = f.memo_Save_wordlist->wholeText();
    QVERIFY2(list == expected.ListText(), "the list is the reference list of the pane's lines");
    QCOMPARE(f.lbl_OrvelWords1->text(), QString::number(expected.RawWords()));
    QVERIFY2(Read(target) == list, "Save writes exactly the list");

    // Open loads the file as decoded text; where the pane breaks it only
    // where the tool does, the lines are the tool's and so is the list.
    const std::string text = orvel::testing::DecodeText(Read(file.path));
    QVERIFY2(f.memo_bible->wholeText() == text, "the pane holds the decoded file");
    if (orvel::LineCount(text) == count) {
        QVERIFY2(list == file.expectedList, "a text with the tool's lines gives the tool's list");
        QCOMPARE(expected.RawWords(), file.expectedWords);
    }
}

void HostileWindowTest::aFailedSaveLeavesTheTargetAsItWas() {
    const fs::path folder =
        fs::path(dir_.path().toStdString()) / orvel::hostile::kAwkwardFolderName;
    const fs::path target = folder / "read-only \"list\".txt";
    const std::string old = "Abel\r\nAND\r\n";
    { std::ofstream(target, std::ios::binary) << old; }
    fs::permissions(target, fs::perms::owner_read);

    ScriptedWindow w;
    Tform_main& f = *w.window;
    w.answers << FromPath(files_.back().path) << FromPath(target) << FromPath(folder);
    f.btn_OpenClick();
    f.btn_ProcessClick();
    f.btn_SaveClick();  // a read-only file
    f.btn_SaveClick();  // a folder
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    QCOMPARE(w.failures.size(), std::size_t{2});
    QCOMPARE(w.failures[0], "Unable to create file \"" + target.string() + "\"");
    QCOMPARE(w.failures[1], "Unable to create file \"" + folder.string() + "\"");
    QVERIFY(Read(target) == old);
    QVERIFY(fs::is_directory(folder));
}

void HostileWindowTest::openOfASpecialFileTakesOnlyItsText_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("2 GB sparse file") << dir_.filePath(QStringLiteral("sparse.txt"));
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero");
}

// An empty text, and the memory of an empty text: no more than the window
// itself takes, far below the file's size.
void HostileWindowTest::openOfASpecialFileTakesOnlyItsText() {
    QFETCH(QString, file);
    const fs::path sparse = dir_.filePath(QStringLiteral("sparse.txt")).toStdString();
    { std::ofstream(sparse, std::ios::binary); }
    fs::resize_file(sparse, std::uintmax_t{2} << 30);
    const std::string said = dir_.filePath(QStringLiteral("child.out")).toStdString();
    std::vector<std::string> command =
        orvel::testing::BuiltProgramCommand(QCoreApplication::applicationFilePath().toStdString());
    command.insert(command.end(), {kOpenAndExit, file.toStdString()});
    orvel::testing::ProgramStart child(std::move(command), {"", said, ""});
    pid_t pid = 0;
    QCOMPARE(child.Start(pid), 0);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    fs::remove(sparse);
    const std::string out = Read(said);
    fs::remove(said);
    QCOMPARE(orvel::testing::ExitStatus(status), 0);
    const std::size_t lineEnd = out.find('\n');
    QVERIFY(lineEnd != std::string::npos);
    QCOMPARE(out.substr(lineEnd + 1), std::string("0 failures, 0 bytes\n"));
    const long peakMiB = std::strtol(out.c_str(), nullptr, 10) / 1024;
    qInfo("%s: peak %ld MiB", qPrintable(file), peakMiB);
    QVERIFY2(peakMiB < 600, "the Open of an empty text peaks below 600 MB");
}

// Open on the GUI thread of a FIFO that nobody writes to: an empty text, at
// once. Should it wait in the open, a writer comes after a few seconds to
// let it go on, and the test fails.
void HostileWindowTest::openOfAFifoWithoutWriterReturns() {
    const std::string fifo = dir_.filePath(QStringLiteral("in.fifo")).toStdString();
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    std::mutex mutex;
    std::condition_variable wake;
    bool returned = false, released = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (!wake.wait_for(lock, std::chrono::seconds(10), [&] { return returned; })) {
            released = true;
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
            }
        }
    });
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.memo_bible->setText("old text");
    w.answers << QString::fromStdString(fifo);
    f.btn_OpenClick();
    {
        std::lock_guard lock(mutex);
        returned = true;
    }
    wake.notify_all();
    guard.join();
    fs::remove(fifo);
    QVERIFY2(!released, "Open waited for a writer");
    QVERIFY2(w.failures.empty(), w.failures.empty() ? "" : w.failures.front().c_str());
    QCOMPARE(f.memo_bible->wholeText(), std::string());
    QCOMPARE(f.memo_bible->lineCount(), 0);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], kOpenAndExit) == 0) {
        return OpenAndExit(argv[2]);
    }
    app.setAttribute(Qt::AA_Use96Dpi, true);
    HostileWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "hostile_window_test.moc"
