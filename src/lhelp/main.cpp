// lhelp, the help viewer of Orvelwords.
//   lhelp --ipcname N    serves the program that started it: opens the request
//                        endpoint N and shows each page asked for there
//   lhelp FILE.chm       shows the help file's first page
// It runs until its window is closed; then its endpoint is gone, and the
// program starts a new viewer at the next F1.
#include <QApplication>

#include <cstdio>
#include <string>

#include "help_browser.h"
#include "request_answer.h"
#include "text_engine.h"
#include "viewer_endpoint.h"
#include "viewer_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvel::ChooseTextEngine();
    QApplication::setApplicationName(QStringLiteral("lhelp"));
    const QStringList args = QApplication::arguments();

    orvel::lhelp::ViewerWindow window;
    std::unique_ptr<orvel::help::ViewerEndpoint> endpoint;
    const qsizetype at = args.indexOf(QStringLiteral("--ipcname"));
    if (at >= 0) {
        if (at + 1 >= args.size() || args[at + 1].isEmpty()) {
            std::fprintf(stderr, "usage: lhelp --ipcname NAME | lhelp FILE.chm\n");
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
        if (!window.OpenHelpFile(file) || window.DefaultPage().empty()) {
            std::fprintf(stderr, "lhelp: cannot open %s\n", args[1].toLocal8Bit().constData());
            return 1;
        }
        // Appended, not "/" + page: GCC 12 warns falsely on that for Windows.
        std::string page = "/";
        page += window.DefaultPage();
        window.ShowPage(page, {});
    } else {
        std::fprintf(stderr, "usage: lhelp --ipcname NAME | lhelp FILE.chm\n");
        return 2;
    }
    window.show();
    const int status = QApplication::exec();
    if (endpoint) {
        endpoint->Close();
    }
    return status;
}
