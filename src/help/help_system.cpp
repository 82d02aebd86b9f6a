/*
 * Takes a keyword to a shown page, or to one message box saying why there is none. A database that
 * knows the keyword is handed this system, so it can pick a viewer through viewerFor. Failures
 * come back as return values and are presented in report; exceptions are not caught here.
 */
#include "help/help_system.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace orvel::help {

void MessageBoxPresenter::Present(const HelpMessage& message) {
    const QMessageBox::StandardButton button =
        message.button == HelpMessage::Button::Ok ? QMessageBox::Ok : QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(message.title),
                    QString::fromStdString(message.text), button, QApplication::activeWindow());
    box.exec();
}

HelpSystem::HelpSystem(QObject* parent)
    : HelpSystem(std::make_unique<MessageBoxPresenter>(), parent) {}

HelpSystem::HelpSystem(std::unique_ptr<MessagePresenter> presenter, QObject* parent)
    : QObject(parent), presenter_(std::move(presenter)) {}

HelpSystem::~HelpSystem() = default;

void HelpSystem::registerDatabase(HelpDatabase* database, QObject* owner) {
    databases_.Add(database, owner);
}

void HelpSystem::unregisterDatabase(HelpDatabase* database) {
    databases_.Remove(database);
}

void HelpSystem::registerViewer(HelpViewer* viewer, QObject* owner) {
    viewers_.Add(viewer, owner);
}

void HelpSystem::unregisterViewer(HelpViewer* viewer) {
    viewers_.Remove(viewer);
}

HelpViewer* HelpSystem::viewerFor(const QString& contentType) const {
    for (const auto& entry : viewers_.Entries()) {
        // A gone owner leaves the old item pointer in its entry, and this const lookup cannot
        // prune, so the owner is tested before the item is touched.
        if (entry.owner && entry.item->SupportsContentType(contentType)) {
            return entry.item;
        }
    }
    return nullptr;
}

void HelpSystem::showHelpForKeyword(const QString& keyword) {
    if (!exists()) {
        return;
    }
    report(lookUpKeyword(keyword));
}

void HelpSystem::showHelpForContext(int context) {
    if (!exists()) {
        return;
    }
    report(HelpMessage{kTitleTopicNotFound, ContextNotFoundMessage(context)});
}

std::optional<HelpMessage> HelpSystem::lookUpKeyword(const QString& keyword) {
    databases_.Prune();
    // A copy: showing a page lets events run, and a handler may register or
    // drop a database meanwhile.
    const auto databases = databases_.Entries();
    // With A registered before B, B is asked first and A only if B has no pages.
    for (auto it = databases.rbegin(); it != databases.rend(); ++it) {
        if (!it->owner) {
            continue;
        }
        std::vector<HelpPage> pages = it->item->KeywordPages(keyword);
        if (!pages.empty()) {
            // The first database with pages settles the request: if its page cannot be shown, that
            // message is returned and older databases are not asked.
            return it->item->ShowPage(pages.front(), *this);
        }
    }
    return HelpMessage{kTitleTopicNotFound, KeywordNotFoundMessage(keyword.toStdString())};
}

void HelpSystem::report(const std::optional<HelpMessage>& message) {
    if (message) {
        presenter_->Present(*message);
    }
}

}  // namespace orvel::help
