// LHelpConnector: the viewer connector for compiled HTML help pages.
//
// It shows "application/chm" pages in the viewer program LHelpPath through
// LHelpClient; every failure comes back under "Help Viewer Error". Waiting
// for a reply lets pending window events run. The connection is made at the
// first page and kept for the connector's life.
#pragma once

#include <QObject>
#include <QString>

#include "help/help_system.h"
#include "help/lhelp_client.h"

namespace orvel::help {

class LHelpConnector : public QObject, public HelpViewer {
    Q_OBJECT
    Q_PROPERTY(QString LHelpPath READ lhelpPath WRITE setLHelpPath)
    Q_PROPERTY(bool AutoRegister READ autoRegister WRITE setAutoRegister)
  public:
    // Registers with system at once (AutoRegister is on unless switched off).
    explicit LHelpConnector(HelpSystem* system, QObject* parent = nullptr);
    LHelpConnector(HelpSystem* system, ClientEnvironment environment, QObject* parent = nullptr);
    ~LHelpConnector() override;

    // The environment of this process: its program file, its id, and one
    // pass of the event loop between reply waits.
    static ClientEnvironment processEnvironment();

    QString lhelpPath() const { return lhelpPath_; }
    void setLHelpPath(const QString& path) { lhelpPath_ = path; }
    bool autoRegister() const { return autoRegister_; }
    void setAutoRegister(bool on);

    // Tests shorten the waits here.
    ConnectorTimings& timings() { return client_.Timings(); }
    const LHelpClient& client() const { return client_; }

    bool SupportsContentType(const QString& contentType) const override;
    // Throws ViewerStartError when the viewer exists but cannot be started.
    std::optional<HelpMessage> ShowPage(const HelpPage& page) override;

  private:
    LHelpClient client_;
    QString lhelpPath_ = QString::fromLatin1(kViewerProgram);
    bool autoRegister_ = true;
    HelpRegistration<HelpViewer> registration_;  // last: made when all else is
};

}  // namespace orvel::help
