// orvel_help_pictures: the pictures of the help pages, taken from the real
// window, so that they show what the program shows. The build runs it and
// puts what it writes into the help file (help/CMakeLists.txt):
//   orvel_help_pictures FOLDER
// It builds Tform_main from the program's stored layout, offscreen, and uses
// it as a user would: Open picks a short text, Process lists its words; then
// Open picks a longer one and Process runs over it. It writes what the window
// shows into FOLDER:
//   window.png   the whole window, at the width of a help page
//   buttons.png  Open, Process and Save, with the edges of the two panes
//   process.png  Process with the progress bar to its right, after a longer
//                text, and the word count above the bar
// No display is needed, and the same build gives the same files: the
// platform, scale, style and collation are fixed here, not taken from the
// desktop, and no text field or time goes into them.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include "main/auto_size_label.h"
#include "main/progress_bar.h"
#include "main/stored_layout.h"
#include "main/text_engine.h"
#include "main/text_pane.h"
#include "main/tform_main.h"

namespace {

// What Open loads: the first verses of a Bible, as a plain-text Bible has them.
constexpr const char* kSampleText =
    "Gen 1:1 In the beginning God created the heaven and the earth.\n"
    "Gen 1:2 And the earth was without form, and void; and darkness was upon the face of the "
    "deep. And the Spirit of God moved upon the face of the waters.\n"
    "Gen 1:3 And God said, Let there be light: and there was light.\n"
    "Gen 1:4 And God saw the light, that it was good: and God divided the light from the "
    "darkness.\n"
    "Gen 1:5 And God called the light Day, and the darkness he called Night. And the evening "
    "and the morning were the first day.\n";

// The longer text, for the bar: the first verses so many times.
constexpr int kLongTextRepeats = 200;

// The page's width that the whole window is shown at.
constexpr int kWindowPictureWidth = 560;

// Room around the controls that a cut-out picture shows, and how much more
// of the panes the buttons' picture shows on their left.
constexpr int kMargin = 10;
constexpr int kPaneShown = 100;

// Nothing of the desktop may change the pictures.
void FixTheSurroundings() {
    for (const char* name :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
          "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI", "QT_QPA_PLATFORMTHEME",
          "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR_ROUNDING_POLICY", "LC_COLLATE", "LANG"}) {
        qunsetenv(name);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The word list in the root order, the one every locale gives these words.
    qputenv("LC_ALL", "C.UTF-8");
}

bool Write(const QImage& image, const QString& path) {
    QImageWriter writer(path, "png");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        std::fprintf(stderr, "orvel_help_pictures: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

// A file of the scratch folder with these bytes: its name, or empty.
QString WriteSample(const QTemporaryDir& scratch, const QString& name, const QByteArray& bytes) {
    const QString path = scratch.filePath(name);
    QFile file(path);
    if (!scratch.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        return QString();
    }
    return path;
}

// The part of the window that holds these controls, with a margin.
QRect Around(std::initializer_list<const QWidget*> controls) {
    QRect area;
    for (const QWidget* control : controls) {
        area |= control->geometry();
    }
    return area.adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvel_help_pictures FOLDER\n");
        return 2;
    }
    FixTheSurroundings();
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    orvel::ChooseTextEngine();
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "orvel_help_pictures: cannot make %s\n", argv[1]);
        return 1;
    }

    orvel::LayoutRegistry layouts;
    orvel::RegisterMainLayouts(layouts);
    layouts.SetRequired(true);
    std::unique_ptr<Tform_main> window;
    try {
        window = std::make_unique<Tform_main>(layouts);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "orvel_help_pictures: %s\n", failure.what());
        return 1;
    }
    bool failed = false;
    window->setFailureReporter([&failed](const std::string& message) {
        std::fprintf(stderr, "orvel_help_pictures: the window says: %s\n", message.c_str());
        failed = true;
    });

    // The texts come from files, through Open, as the user's do.
    QTemporaryDir scratch;
    QByteArray longText;
    for (int i = 0; i < kLongTextRepeats; ++i) {
        longText += kSampleText;
    }
    const QString verses = WriteSample(scratch, QStringLiteral("verses.txt"), kSampleText);
    const QString chapters = WriteSample(scratch, QStringLiteral("chapters.txt"), longText);
    if (verses.isEmpty() || chapters.isEmpty()) {
        std::fprintf(stderr, "orvel_help_pictures: cannot write the sample texts\n");
        return 1;
    }
    QString chosen;
    window->setDialogRunner([&chosen](QFileDialog&) -> std::optional<QString> { return chosen; });

    window->show();
    QApplication::processEvents();
    chosen = verses;
    window->btn_Open->click();
    window->btn_Process->click();
    // No blinking text cursor and no focus frame: nothing that depends on
    // the moment of the picture.
    if (QWidget* focused = window->focusWidget()) {
        focused->clearFocus();
    }
    QApplication::processEvents();
    if (failed || window->memo_Save_wordlist->lineCount() == 0) {
        std::fprintf(stderr, "orvel_help_pictures: Process gave no list\n");
        return 1;
    }
    const QImage whole = window->grab().toImage();
    bool written =
        Write(whole.scaledToWidth(kWindowPictureWidth, Qt::SmoothTransformation),
              folder.filePath(QStringLiteral("window.png"))) &&
        Write(whole.copy(Around({window->btn_Open, window->btn_Process, window->btn_Save})
                             .adjusted(-kPaneShown, 0, 0, 0)),
              folder.filePath(QStringLiteral("buttons.png")));

    // Process over a longer text: the bar ends at its last step, and shows
    // it once its interval since the step before is over (progress_bar.h).
    chosen = chapters;
    window->btn_Open->click();
    window->btn_Process->click();
    const orvel::ProgressBar* bar = window->prgs_bar_are_we_there_yet;
    QElapsedTimer waited;
    waited.start();
    while ((bar->value() != bar->position() || bar->maximum() != bar->maxValue()) &&
           waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (failed || bar->position() == 0 || bar->value() != bar->position()) {
        std::fprintf(stderr, "orvel_help_pictures: the bar did not move\n");
        return 1;
    }
    const QImage afterRun =
        window
            ->grab(Around({window->btn_Process, window->prgs_bar_are_we_there_yet, window->Label2,
                           window->lbl_OrvelWords1}))
            .toImage();
    written = written && Write(afterRun, folder.filePath(QStringLiteral("process.png")));
    return written ? 0 : 1;
}
