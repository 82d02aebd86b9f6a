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
#include "help/help_registry.h"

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
    void registerDatabase(HelpDatabase* database, QObject* owner);
    void unregisterDatabase(HelpDatabase* database);
    void registerViewer(HelpViewer* viewer, QObject* owner);
    void unregisterViewer(HelpViewer* viewer);
    // Whether anything ever registered: until then F1 does nothing at all.
    bool exists() const { return databases_.EverAdded() || viewers_.EverAdded(); }

    // The first registered viewer that supports contentType, or null.
    HelpViewer* viewerFor(const QString& contentType) const;

    // Looks keyword up, most recently registered database first, and shows
    // the page, or the message that says why not. ViewerStartError passes
    // through.
    void showHelpForKeyword(const QString& keyword);
    // No database of this program knows context numbers; the message says so.
    void showHelpForContext(int context);

    MessagePresenter& presenter() { return *presenter_; }

    // The registry an item of this kind registers in.
    HelpRegistry<HelpDatabase>& registryOf(HelpDatabase*) { return databases_; }
    HelpRegistry<HelpViewer>& registryOf(HelpViewer*) { return viewers_; }

  private:
    std::optional<HelpMessage> lookUpKeyword(const QString& keyword);
    void report(const std::optional<HelpMessage>& message);

    std::unique_ptr<MessagePresenter> presenter_;
    HelpRegistry<HelpDatabase> databases_;
    HelpRegistry<HelpViewer> viewers_;
};

// A help component's registration with its help system (item the database or
// viewer, owner its QObject): registered as the component is made, then as
// its AutoRegister setting says, and unregistered when it ends. Nothing
// happens once the help system has gone.
template <class T>
class HelpRegistration {
  public:
    HelpRegistration(HelpSystem* system, T* item, QObject* owner)
        : system_(system), item_(item), owner_(owner) {
        Switch(true);
    }
    ~HelpRegistration() { Switch(false); }
    HelpRegistration(const HelpRegistration&) = delete;
    HelpRegistration& operator=(const HelpRegistration&) = delete;

    void Switch(bool on) {
        if (!system_) {
            return;
        }
        HelpRegistry<T>& registry = system_->registryOf(item_);
        if (on) {
            registry.Add(item_, owner_);
        } else {
            registry.Remove(item_);
        }
    }

  private:
    QPointer<HelpSystem> system_;
    T* item_;
    QObject* owner_;
};

}  // namespace orvel::help
