#include "chm_help_database.h"

#include <QFileInfo>

#include "help_protocol.h"
#include "page_reference.h"

namespace orvel::help {

CHMHelpDatabase::CHMHelpDatabase(HelpSystem* system, QObject* parent)
    : QObject(parent), system_(system) {
    if (system_) {
        system_->RegisterDatabase(this, this);
    }
}

CHMHelpDatabase::~CHMHelpDatabase() {
    if (system_) {
        system_->UnregisterDatabase(this);
    }
}

void CHMHelpDatabase::SetAutoRegister(bool on) {
    autoRegister_ = on;
    if (!system_) {
        return;
    }
    if (on) {
        system_->RegisterDatabase(this, this);
    } else {
        system_->UnregisterDatabase(this);
    }
}

std::vector<HelpPage> CHMHelpDatabase::KeywordPages(const QString& keyword) {
    const auto pagePath = PagePathForKeyword(keywordPrefix_.toStdString(), keyword.toStdString());
    if (!pagePath) {
        return {};
    }
    return {HelpPage{QString::fromStdString(ChmPageReference(filename_.toStdString(), *pagePath))}};
}

std::optional<HelpMessage> CHMHelpDatabase::ShowPage(const HelpPage& page, HelpSystem& system) {
    if (!QFileInfo(filename_).isFile()) {
        return HelpMessage{kTitleNoDatabase, HelpFileNotFoundMessage(filename_.toStdString())};
    }
    const QString contentType = QString::fromUtf8(kChmContentType);
    HelpViewer* viewer = system.ViewerFor(contentType);
    if (!viewer) {
        return HelpMessage{kTitleNoViewer,
                           NoViewerMessage(objectName().toStdString(), kChmContentType)};
    }
    return viewer->ShowPage(page);
}

}  // namespace orvel::help
