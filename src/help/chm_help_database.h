// CHMHelpDatabase: the help database for one compiled HTML help file.
//
// A keyword that begins with KeywordPrefix (byte for byte, case counting) is a
// page of the file named by Filename, relative to the current working
// directory, or else in the program's own or installed data folder
// (help_file_search.h); the page path is the keyword without the prefix.
// Showing a page finds the file, finds a viewer for "application/chm" and
// hands it the page reference. Its objectName is the identity named in the
// no-viewer message.
#pragma once

#include <filesystem>
#include <vector>

#include <QObject>
#include <QString>

#include "help/help_system.h"

namespace orvel::help {

class CHMHelpDatabase : public QObject, public HelpDatabase {
    Q_OBJECT
    Q_PROPERTY(QString Filename READ filename WRITE setFilename)
    Q_PROPERTY(QString KeywordPrefix READ keywordPrefix WRITE setKeywordPrefix)
    Q_PROPERTY(bool AutoRegister READ autoRegister WRITE setAutoRegister)
  public:
    // Registers with system at once (AutoRegister is on unless switched off).
    explicit CHMHelpDatabase(HelpSystem* system, QObject* parent = nullptr);
    ~CHMHelpDatabase() override;

    QString filename() const { return filename_; }
    void setFilename(const QString& filename) { filename_ = filename; }
    QString keywordPrefix() const { return keywordPrefix_; }
    void setKeywordPrefix(const QString& prefix) { keywordPrefix_ = prefix; }
    bool autoRegister() const { return autoRegister_; }
    void setAutoRegister(bool on);
    // Where a relative Filename is looked for after the working folder; the
    // program's folders unless set (tests set their own).
    void setFallbackFolders(std::vector<std::filesystem::path> folders) {
        fallbackFolders_ = std::move(folders);
    }

    std::vector<HelpPage> KeywordPages(const QString& keyword) override;
    std::optional<HelpMessage> ShowPage(const HelpPage& page, HelpSystem& system) override;

  private:
    QString filename_;
    QString keywordPrefix_;
    bool autoRegister_ = true;
    std::vector<std::filesystem::path> fallbackFolders_;
    HelpRegistration<HelpDatabase> registration_;  // last: made when all else is
};

}  // namespace orvel::help
