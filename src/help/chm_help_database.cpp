/*
 * Turns a keyword into a page reference and, in a separate step, has a viewer show that page.
 * KeywordPages builds the reference from the Filename setting as it stands; the search for the
 * file belongs to ShowPage, so a missing file is reported when a page is shown. Failures are
 * returned as messages, and the viewer's own result is passed on unchanged.
 */
#include "help/chm_help_database.h"

#include <QDir>

#include "help/help_file_search.h"
#include "help/help_protocol.h"
#include "help/page_reference.h"
#include "help/utf8_path.h"
#include "help/viewer_program.h"

namespace orvel::help {

CHMHelpDatabase::CHMHelpDatabase(HelpSystem* system, QObject* parent)
    : QObject(parent),
      fallbackFolders_(HelpFileFolders(RunningProgramFolder())),
      registration_(system, this, this) {}

CHMHelpDatabase::~CHMHelpDatabase() = default;

void CHMHelpDatabase::setAutoRegister(bool on) {
    autoRegister_ = on;
    registration_.Switch(on);
}

std::vector<HelpPage> CHMHelpDatabase::KeywordPages(const QString& keyword) {
    const auto pagePath = PagePathForKeyword(keywordPrefix_.toStdString(), keyword.toStdString());
    if (!pagePath) {
        return {};
    }
    return {HelpPage{QString::fromStdString(ChmPageReference(filename_.toStdString(), *pagePath))}};
}

std::optional<HelpMessage> CHMHelpDatabase::ShowPage(const HelpPage& given, HelpSystem& system) {
    // The file is looked up before the viewer, so when both are missing the user hears about the
    // file.
    const HelpFileLookup file = FindHelpFile(filename_.toStdString(), fallbackFolders_);
    if (!file.found) {
        return HelpMessage{
            kTitleNoDatabase,
            HelpFileNotFoundMessage(QDir::toNativeSeparators(filename_).toStdString())};
    }
    HelpPage page = given;
    if (file.elsewhere) {
        // The page of the file found, by its absolute path.
        const PageReference parts = SplitPageReference(given.reference.toStdString());
        // The page path is taken out of the given reference and joined to the new file name; a
        // file found by its own name keeps the reference as given.
        page.reference = QString::fromStdString(
            ChmPageReference(Utf8Path(*file.elsewhere), PagePathParameter(parts.parameters)));
    }
    const QString contentType = QString::fromUtf8(kChmContentType);
    HelpViewer* viewer = system.viewerFor(contentType);
    if (!viewer) {
        return HelpMessage{kTitleNoViewer,
                           NoViewerMessage(objectName().toStdString(), kChmContentType)};
    }
    return viewer->ShowPage(page);
}

}  // namespace orvel::help
