// The help system of the window: the registered help databases and viewers,
// keyword and context lookup, and the message box that says why a page could
// not be shown.
//
// The window owns one HelpSystem. CHMHelpDatabase and LHelpConnector register
// with it as they are created (databases and viewers each in creation order);
// F1 reaches it through InstallF1Help (f1_help.h). It never throws: failures
// become one box with the error icon and a single "Cancel" button, except
// that a viewer that cannot be started (ViewerStartError) goes to the caller,
// which hands it to the application's error handler. What each step gives
// back is the message of the box, or nothing when the page is shown
// (HelpMessage, help_protocol.h: the Qt-free connector gives the same).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "help/help_protocol.h"

namespace orvel::help {

class HelpSystem;

// Shows help messages; tests put in one that records them.
class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    virtual void Present(const HelpMessage& message) = 0;
};

// The real one: a modal QMessageBox with the error icon over the active
// window.
class MessageBoxPresenter : public MessagePresenter {
  public:
    void Present(const HelpMessage& message) override;
};

struct HelpPage {
    QString reference;  // for the viewer, "chmfile://FILE?path=PAGE"
};

class HelpViewer {
  public:
    virtual ~HelpViewer() = default;
    virtual bool SupportsContentType(const QString& contentType) const = 0;
    // Nothing when the page is shown, else why not.
    virtual std::optional<HelpMessage> ShowPage(const HelpPage& page) = 0;
};

class HelpDatabase {
  public:
    virtual ~HelpDatabase() = default;
    // The pages for keyword; empty when the keyword is not this database's.
    virtual std::vector<HelpPage> KeywordPages(const QString& keyword) = 0;
    // Shows one of its pages with a viewer of the help system.
    virtual std::optional<HelpMessage> ShowPage(const HelpPage& page, HelpSystem& system) = 0;
};

class HelpSystem : public QObject {
    Q_OBJECT
  public:
    explicit HelpSystem(QObject* parent = nullptr);
    HelpSystem(std::unique_ptr<MessagePresenter> presenter, QObject* parent = nullptr);
    ~HelpSystem() override;

    // Registration. The QObject behind each one tells when it is gone; an
    // object that is registered again keeps its place.
    void RegisterDatabase(HelpDatabase* database, QObject* owner);
    void UnregisterDatabase(HelpDatabase* database);
    void RegisterViewer(HelpViewer* viewer, QObject* owner);
    void UnregisterViewer(HelpViewer* viewer);
    // Whether anything ever registered: until then F1 does nothing at all.
    bool Exists() const { return everRegistered_; }

    // The first registered viewer that supports contentType, or null.
    HelpViewer* ViewerFor(const QString& contentType) const;

    // Looks keyword up, most recently registered database first, and shows
    // the page, or the message that says why not. ViewerStartError passes
    // through.
    void ShowHelpForKeyword(const QString& keyword);
    // No database of this program knows context numbers; the message says so.
    void ShowHelpForContext(int context);

    MessagePresenter& Presenter() { return *presenter_; }

  private:
    std::optional<HelpMessage> LookUpKeyword(const QString& keyword);
    void Report(const std::optional<HelpMessage>& message);

    template <class T>
    struct Entry {
        T* item;
        QPointer<QObject> owner;
    };
    template <class T>
    static void Prune(std::vector<Entry<T>>& entries);

    std::unique_ptr<MessagePresenter> presenter_;
    std::vector<Entry<HelpDatabase>> databases_;
    std::vector<Entry<HelpViewer>> viewers_;
    bool everRegistered_ = false;
};

}  // namespace orvel::help
