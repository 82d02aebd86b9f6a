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
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "auto_size_label.h"
#include "collator.h"
#include "hostile_files.h"
#include "pane_text.h"
#include "reference_word_list.h"
#include "text_decoding.h"
#include "text_pane.h"
#include "window_fixture.h"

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

}  // namespace

class HostileWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void openProcessSave_data();
    void openProcessSave();
    void aFailedSaveLeavesTheTargetAsItWas();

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
    const std::int32_t count = f.memo_bible->LineCount();
    paneLines.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        paneLines.push_back(f.memo_bible->LineBytes(i).toStdString());
    }
    const auto collator = orvel::MakeUserCollator();
    const auto expected = orvel::testing::ReferenceRun(paneLines, *collator);
    const std::string list = f.memo_Save_wordlist->WholeText();
    QVERIFY2(list == expected.ListText(), "the list is the reference list of the pane's lines");
    QCOMPARE(f.lbl_OrvelWords1->text(), QString::number(expected.RawWords()));
    QVERIFY2(Read(target) == list, "Save writes exactly the list");

    // Open loads the file as decoded text; where the pane breaks it only
    // where the tool does, the lines are the tool's and so is the list.
    const std::string text = orvel::testing::DecodeText(Read(file.path));
    QVERIFY2(f.memo_bible->WholeText() == text, "the pane holds the decoded file");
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

QTEST_MAIN(HostileWindowTest)
#include "hostile_window_test.moc"
