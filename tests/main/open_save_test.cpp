// Open and Save through the window: the dialogs' settings and memory, the
// busy cursor, the files written, and every failure with the state after it.
#ifndef _WIN32
#include <unistd.h>
#endif
#include <fstream>
#include <sstream>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include "main/auto_size_label.h"
#include "main/text_pane.h"
#include "support/window_fixture.h"

namespace {

// Binary mode keeps each \r\n and lone \n as given on every platform. The stream is a temporary,
// so the file is flushed and closed before the function returns, and an existing file is cut to
// the new bytes.
void WriteBytes(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// A file that cannot be opened also gives an empty string, so a caller expecting empty content
// needs another check that the file exists.
std::string ReadBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

// Qt Test runs the private slots in order, and runs a slot with a _data partner once per row of
// its table. Each run builds its own window, so no dialog memory passes from one to the next.
class OpenSaveTest : public QObject {
    Q_OBJECT
  private slots:
    void openLoadsAndDialogsRemember();
    void cancelChangesNothing();
    void openFailures_data();
    void openFailures();
    void saveWritesThePaneExactly();
    void openAndSaveInAFolderOfAnyLetters();
    void saveFailures_data();
    void saveFailures();

  private:
    // A member, not a local of openFailures_data: a local would delete its folder on return,
    // before the rows run, and the folder and unreadable-file rows would then only test a missing
    // file.
    QTemporaryDir files_;  // the files the tables name
};

void OpenSaveTest::openLoadsAndDialogsRemember() {
    QTemporaryDir dir;
    const QString first = dir.filePath("first.txt");
    const QString second = dir.filePath("second");
    WriteBytes(first, "In the beginning\nGod\r\n");
    WriteBytes(second, "x");
    ScriptedWindow w;
    Tform_main& f = *w.window;
    QFileDialog& dialog = *f.OpenBible;
    QCOMPARE(dialog.nameFilters(), QStringList({"Text (*.txt)", "All (*)"}));
    QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);

    // One answer per dialog, taken in order: the first click loads first, the second loads second.
    // The seen lists share one index over both dialogs, so 0 and 1 are Open's and 2 and 3 are
    // Save's.
    w.answers << first << second;
    f.btn_OpenClick();
    QCOMPARE(w.seenTitles.value(0), QStringLiteral("Open existing file"));
    QVERIFY(w.seenSelections.value(0).endsWith("/bible-orvel.txt"));
    // The lone \n comes back as \r\n, while the existing \r\n stays a single break. The break at
    // the end adds no third line to the count.
    QCOMPARE(f.memo_bible->wholeText(), std::string("In the beginning\r\nGod\r\n"));
    QCOMPARE(f.memo_bible->lineCount(), 2);
    QCOMPARE(f.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(w.failures.empty());
    QCOMPARE(f.lbl_KeyWords->text(), QStringLiteral("0"));  // Open leaves the output alone

    f.btn_OpenClick();  // shows the last file, in its folder
    // The selection is noted as the dialog comes up, before its answer is applied, so the second
    // entry is still the first file although this click loads the second.
    QCOMPARE(w.seenSelections.value(1), QFileInfo(first).absoluteFilePath());
    QCOMPARE(w.seenFolders.value(1), QFileInfo(dir.path()).absoluteFilePath());
    QCOMPARE(f.memo_bible->wholeText(), std::string("x"));

    w.answers << dir.filePath("words");
    f.btn_SaveClick();
    QCOMPARE(w.seenTitles.value(2), QStringLiteral("Save file as"));
    QVERIFY(f.saveWordList->testOption(QFileDialog::DontConfirmOverwrite));
    // No answer is queued here; the dialog still comes up, which is enough to see that it offers
    // the last name.
    f.btn_SaveClick();
    QCOMPARE(w.seenSelections.value(3), dir.filePath("words"));
}

void OpenSaveTest::cancelChangesNothing() {
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.memo_bible->setText("kept");
    f.memo_Save_wordlist->setText("list\r\n");
    w.answers << ""
              << "";
    f.btn_OpenClick();
    f.btn_SaveClick();
    QCOMPARE(f.memo_bible->wholeText(), std::string("kept"));
    QVERIFY(w.failures.empty());
}

void OpenSaveTest::openFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTemporaryDir* dir = &files_;
    // Named with the platform's separators, whatever the dialog gave.
    const auto opening = [](const QString& name) {
        return "Unable to open file \"" + QDir::toNativeSeparators(name) + "\"";
    };
    const QString missing = dir->filePath("missing.txt");
    QTest::newRow("missing file") << missing << opening(missing);
    QTest::newRow("a folder") << dir->path() << opening(dir->path());
    const QString wide = dir->filePath(QStringLiteral("w\u00f6rds \u00f1 \u4e2d"));
    // The folder is really made, so that only the file is missing and the failure cannot come from
    // the folder.
    QDir().mkpath(wide);
    QTest::newRow("missing file, accented and CJK folder")
        << wide + "/missing.txt" << opening(wide + "/missing.txt");
#ifndef _WIN32
    // Windows has no file that its owner cannot read, and no file whose every
    // read fails once it is open.
    const QString locked = dir->filePath("locked.txt");
    WriteBytes(locked, "secret");
    // An empty set takes away every permission, the owner's too; the content has to be written
    // before this.
    QFile::setPermissions(locked, {});
    if (::geteuid() != 0) {  // root reads any file
        QTest::newRow("unreadable file") << locked << "Unable to open file \"" + locked + "\"";
    }
    // Opens, and then every read fails: the failure is reported, not taken
    // for the end of the file.
    QTest::newRow("read fails") << "/proc/self/mem"
                                << "Unable to read file \"/proc/self/mem\"";
#endif
}

void OpenSaveTest::openFailures() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    ScriptedWindow w;
    Tform_main& f = *w.window;
    // Known text in the pane shows that a failed Open replaces nothing, even when the file opened
    // and only the reading failed.
    f.memo_bible->setText("before\r\n");
    w.answers << name;
    f.btn_OpenClick();
    // QCOMPARE leaves the test on a mismatch, so the index below is reached only when there is
    // exactly one failure.
    QCOMPARE(w.failures.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(w.failures[0]), message);
    QCOMPARE(f.memo_bible->wholeText(), std::string("before\r\n"));
    QCOMPARE(f.cursor().shape(), Qt::ArrowCursor);
    f.btn_OpenClick();  // the dialog keeps the chosen name
    QCOMPARE(w.seenSelections.value(1), QFileInfo(name).absoluteFilePath());
}

void OpenSaveTest::saveWritesThePaneExactly() {
    QTemporaryDir dir;
    ScriptedWindow w;
    Tform_main& f = *w.window;
    const QString target = dir.filePath("list");  // no extension: used as typed
    // 28 bytes, against the 13 saved over them: a save that did not cut the file would leave a
    // tail of the old text.
    WriteBytes(target, "old content that is longer\r\n");

    // The last line has no break and must get none in the file; its two bytes are one accented
    // letter in UTF-8.
    f.memo_Save_wordlist->setText("Abel\r\nand\r\n\xC3\xA9");
    w.answers << target;
    f.btn_SaveClick();
    QCOMPARE(ReadBytes(target), std::string("Abel\r\nand\r\n\xC3\xA9"));

    f.memo_Save_wordlist->setText("");
    w.answers << target;
    f.btn_SaveClick();
    QCOMPARE(ReadBytes(target), std::string());
    QVERIFY(w.failures.empty());
    // Shows that the empty save left a real file, which ReadBytes alone cannot tell from a missing
    // one, and that no other file, hidden or not, stays beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list"});
}

// A folder named with accents, CJK letters and blanks: on Windows the name
// must stay wide from the dialog to the file, never pass a code page.
void OpenSaveTest::openAndSaveInAFolderOfAnyLetters() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Orvel w\u00f6rds \u00f1 \u4e2d"));
    QVERIFY(QDir().mkpath(folder));
    const QString text = folder + QStringLiteral("/b\u00edblia \u4e2d.txt");
    const QString list = folder + QStringLiteral("/lista \u00e9.txt");
    {
        // QFile takes the wide name as it is; WriteBytes would hand a narrow UTF-8 name to the
        // stream, which Windows reads in a code page. The block closes the file before Open reads
        // it.
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The literal is split because a hex escape takes every hex digit after it: unsplit, \xAD
        // and the letter a would be read as one escape, \xADa.
        file.write(
            "Jos\xC3\xA9 and Mar\xC3\xAD"
            "a\n");
    }
    ScriptedWindow w;
    Tform_main& f = *w.window;
    w.answers << text;
    f.btn_OpenClick();
    QVERIFY(w.failures.empty());
    QCOMPARE(f.memo_bible->wholeText(), std::string("Jos\xC3\xA9 and Mar\xC3\xAD"
                                                    "a\r\n"));

    f.memo_Save_wordlist->setText("Jos\xC3\xA9\r\nand\r\n");
    w.answers << list;
    f.btn_SaveClick();
    QVERIFY(w.failures.empty());
    QFile saved(list);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("Jos\xC3\xA9\r\nand\r\n"));
}

// Names are relative and messages hold %1 because each row gets a new folder in saveFailures; the
// full path is known only there.
void OpenSaveTest::saveFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnlyTarget");
    QTest::addColumn<QString>("message");
    QTest::newRow("read-only target") << "target" << true << "Unable to create file \"%1\"";
    QTest::newRow("folder does not exist")
        << "no/such/folder/list" << false << "Unable to create file \"%1\"";
    // The dot resolves to the row's temporary folder itself, which exists but cannot be written as
    // a file.
    QTest::newRow("a folder") << "." << false << "Unable to create file \"%1\"";
#ifndef _WIN32
    // The device opens normally and refuses the writes, so this row gets past creating the file
    // and fails later, with a message that names no file.
    QTest::newRow("full disk") << "/dev/full" << false
                               << "Stream write error";  // no twin on Windows
#endif
}

void OpenSaveTest::saveFailures() {
    QFETCH(QString, name);
    QFETCH(bool, readOnlyTarget);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // "target" becomes a path in the new folder, while "/dev/full" is kept, since
    // QTemporaryDir::filePath accepts only relative names.
    const QString path = QDir::isAbsolutePath(name) ? name : dir.filePath(name);
    if (readOnlyTarget) {
        // The content goes in first, while the file can still be written; finding "old" afterwards
        // shows that the failed save did not empty it.
        WriteBytes(path, "old");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    ScriptedWindow w;
    Tform_main& f = *w.window;
    f.memo_Save_wordlist->setText("new\r\n");
    w.answers << path;
    f.btn_SaveClick();
    QCOMPARE(w.failures.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(w.failures[0]), message.arg(QDir::toNativeSeparators(path)));
    if (readOnlyTarget) {
        QCOMPARE(ReadBytes(path), std::string("old"));
    }
    // No temporary file is left behind.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // Only the read-only row starts with a file in the folder; the others must leave it without
    // one.
    QCOMPARE(left, readOnlyTarget ? QStringList{"target"} : QStringList{});
}

QTEST_MAIN(OpenSaveTest)
#include "open_save_test.moc"
