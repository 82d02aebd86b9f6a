// lhelp, the help viewer of Orvelwords.
//   lhelp --ipcname N    serves the program that started it: opens the request
//                        endpoint N and shows each page asked for there
//   lhelp FILE.chm       shows the help file's first page
//   lhelp --help, lhelp --version
// It runs until its window is closed; then its endpoint is gone, and the
// program starts a new viewer at the next F1.
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>

#include "help/help_protocol.h"
#include "lhelp/help_browser.h"
#include "lhelp/request_answer.h"
#include "lhelp/viewer_endpoint.h"
#include "lhelp/viewer_window.h"
#include "main/text_engine.h"
#include "platform/display_found.h"

#ifndef ORVEL_VERSION
#define ORVEL_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "usage: lhelp FILE.chm | lhelp --ipcname NAME\n"
    "Shows a compiled HTML help file, FILE.chm at its first page.\n"
    "      --ipcname NAME  serve the program that started the viewer: show\n"
    "                      each page it asks for on the endpoint NAME\n"
    "      --help          print this help and exit\n"
    "      --version       print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("lhelp %s\n", ORVEL_VERSION);
        return 0;
    }
    if (!orvel::DisplayFound(argc, argv)) {
        std::fprintf(stderr, "lhelp: no display found (DISPLAY is not set)\n");
        return 1;
    }
    QApplication app(argc, argv);
    orvel::ChooseTextEngine();
    QApplication::setApplicationName(QString::fromLatin1(orvel::help::kViewerProgram));
    const QStringList args = QApplication::arguments();

    orvel::lhelp::ViewerWindow window;
    std::unique_ptr<orvel::help::ViewerEndpoint> endpoint;
    const qsizetype at = args.indexOf(QStringLiteral("--ipcname"));
    if (at >= 0) {
        if (at + 1 >= args.size() || args[at + 1].isEmpty()) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        endpoint = orvel::help::MakePlatformViewerEndpoint();
        const auto answer = [&window](std::span<const std::uint8_t> message) {
            return orvel::lhelp::AnswerRequest(message, window);
        };
        if (!endpoint || !endpoint->Open(args[at + 1].toStdString(), answer)) {
            std::fprintf(stderr, "lhelp: cannot open the endpoint %s\n",
                         args[at + 1].toLocal8Bit().constData());
            return 1;
        }
    } else if (args.size() == 2) {
        const std::string file = args[1].toStdString();
        if (!window.OpenHelpFile(file)) {
            std::fprintf(stderr, "lhelp: cannot open %s\n", args[1].toLocal8Bit().constData());
            return 1;
        }
        // A first page that is not in the file shows a line that says so.
        // Appended, not "/" + page: GCC 12 warns falsely on that for Windows.
        std::string page = "/";
        page += window.DefaultPage();
        window.ShowPage(page, {});
    } else {
        std::fputs(kUsage, stderr);
        return 2;
    }
    window.show();
    const int status = QApplication::exec();
    if (endpoint) {
        endpoint->Close();
    }
    return status;
}
