/*
 * Joins the Qt-free client to the help system: it fills the client's environment from the running
 * process, registers itself as a viewer and converts strings both ways into ShowPage's call.
 */
#include "help/lhelp_connector.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "help/utf8_path.h"
#include "help/viewer_program.h"

namespace orvel::help {

ClientEnvironment LHelpConnector::processEnvironment() {
    ClientEnvironment environment;
    // From the system: Qt gives no file at all for a program in a folder
    // whose path is not UTF-8.
    environment.programFileName = Utf8Path(RunningProgramFile().filename());
    if (environment.programFileName.empty()) {
        environment.programFileName =
            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    }
    environment.processId = QCoreApplication::applicationPid();
    environment.letEventsRun = [] { QCoreApplication::processEvents(); };
    environment.makeChannel = MakePlatformHelpChannel;
    return environment;
}

LHelpConnector::LHelpConnector(HelpSystem* system, QObject* parent)
    : LHelpConnector(system, processEnvironment(), parent) {}

LHelpConnector::LHelpConnector(HelpSystem* system, ClientEnvironment environment, QObject* parent)
    : QObject(parent), client_(std::move(environment)), registration_(system, this, this) {}

// Members end in reverse order, so registration_ unregisters this viewer before client_ is
// destroyed.
LHelpConnector::~LHelpConnector() = default;

void LHelpConnector::setAutoRegister(bool on) {
    autoRegister_ = on;
    // Switching off removes the entry, so switching on again puts this viewer behind those
    // registered meanwhile.
    registration_.Switch(on);
}

bool LHelpConnector::SupportsContentType(const QString& contentType) const {
    return contentType == QLatin1String(kChmContentType);
}

std::optional<HelpMessage> LHelpConnector::ShowPage(const HelpPage& page) {
    // The path is passed with each page, but the client uses it only when it has to look for a
    // viewer; one already running keeps serving.
    return client_.ShowPage(page.reference.toStdString(), lhelpPath_.toStdString());
}

}  // namespace orvel::help
