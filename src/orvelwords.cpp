// The program entry: prepares the application, builds the main window from
// its stored layout and runs the event loop until the window is closed.
#include <cstdio>
#include <exception>
#include <memory>

#include <QApplication>
#include <QGuiApplication>

#include "main/stored_layout.h"
#include "main/text_engine.h"
#include "main/tform_main.h"
#include "platform/display_found.h"

int main(int argc, char** argv) {
    // Without a display Qt would end the program with an abort.
    if (!orvel::DisplayFound(argc, argv)) {
        std::fprintf(stderr, "orvelwords: no display found (DISPLAY is not set)\n");
        return 1;
    }
    // The program's modules: the layouts compiled into it, all of them required.
    orvel::LayoutRegistry& layouts = orvel::ProgramLayouts();
    orvel::RegisterMainLayouts(layouts);
    layouts.SetRequired(true);

    // Scaling with the screen's resolution, by its exact factor.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    orvel::ChooseTextEngine();

    std::unique_ptr<Tform_main> window;
    try {
        window = std::make_unique<Tform_main>(layouts);
    } catch (const std::exception& failure) {
        // A missing layout ends the program here, before any window is shown.
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    window->show();
    application.exec();
    return 0;
}
