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
#include <QPointer>
#include <QString>

#include "help/help_system.h"

namespace orvel::help {

class CHMHelpDatabase : public QObject, public HelpDatabase {
    Q_OBJECT
    Q_PROPERTY(QString Filename READ Filename WRITE SetFilename)
    Q_PROPERTY(QString KeywordPrefix READ KeywordPrefix WRITE SetKeywordPrefix)
    Q_PROPERTY(bool AutoRegister READ AutoRegister WRITE SetAutoRegister)
  public:
    // Registers with system at once (AutoRegister is on unless switched off).
    explicit CHMHelpDatabase(HelpSystem* system, QObject* parent = nullptr);
    ~CHMHelpDatabase() override;

    QString Filename() const { return filename_; }
    void SetFilename(const QString& filename) { filename_ = filename; }
    QString KeywordPrefix() const { return keywordPrefix_; }
    void SetKeywordPrefix(const QString& prefix) { keywordPrefix_ = prefix; }
    bool AutoRegister() const { return autoRegister_; }
    void SetAutoRegister(bool on);
    // Where a relative Filename is looked for after the working folder; the
    // program's folders unless set (tests set their own).
    void SetFallbackFolders(std::vector<std::filesystem::path> folders) {
        fallbackFolders_ = std::move(folders);
    }

    std::vector<HelpPage> KeywordPages(const QString& keyword) override;
    std::optional<HelpMessage> ShowPage(const HelpPage& page, HelpSystem& system) override;

  private:
    QPointer<HelpSystem> system_;
    QString filename_;
    QString keywordPrefix_;
    bool autoRegister_ = true;
    std::vector<std::filesystem::path> fallbackFolders_;
};

}  // namespace orvel::help
