#include "help/help_system.h"

#include <algorithm>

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

template <class T>
void HelpSystem::Prune(std::vector<Entry<T>>& entries) {
    std::erase_if(entries, [](const Entry<T>& e) { return e.owner.isNull(); });
}

void HelpSystem::RegisterDatabase(HelpDatabase* database, QObject* owner) {
    everRegistered_ = true;
    Prune(databases_);
    if (std::none_of(databases_.begin(), databases_.end(),
                     [&](const auto& e) { return e.item == database; })) {
        databases_.push_back({database, owner});
    }
}

void HelpSystem::UnregisterDatabase(HelpDatabase* database) {
    std::erase_if(databases_, [&](const auto& e) { return e.item == database; });
}

void HelpSystem::RegisterViewer(HelpViewer* viewer, QObject* owner) {
    everRegistered_ = true;
    Prune(viewers_);
    if (std::none_of(viewers_.begin(), viewers_.end(),
                     [&](const auto& e) { return e.item == viewer; })) {
        viewers_.push_back({viewer, owner});
    }
}

void HelpSystem::UnregisterViewer(HelpViewer* viewer) {
    std::erase_if(viewers_, [&](const auto& e) { return e.item == viewer; });
}

HelpViewer* HelpSystem::ViewerFor(const QString& contentType) const {
    for (const auto& entry : viewers_) {
        if (entry.owner && entry.item->SupportsContentType(contentType)) {
            return entry.item;
        }
    }
    return nullptr;
}

void HelpSystem::ShowHelpForKeyword(const QString& keyword) {
    if (!Exists()) {
        return;
    }
    Report(LookUpKeyword(keyword));
}

void HelpSystem::ShowHelpForContext(int context) {
    if (!Exists()) {
        return;
    }
    Report(HelpMessage{kTitleTopicNotFound, ContextNotFoundMessage(context)});
}

std::optional<HelpMessage> HelpSystem::LookUpKeyword(const QString& keyword) {
    Prune(databases_);
    // A copy: showing a page lets events run, and a handler may register or
    // drop a database meanwhile.
    const auto databases = databases_;
    for (auto it = databases.rbegin(); it != databases.rend(); ++it) {
        if (!it->owner) {
            continue;
        }
        std::vector<HelpPage> pages = it->item->KeywordPages(keyword);
        if (!pages.empty()) {
            return it->item->ShowPage(pages.front(), *this);
        }
    }
    return HelpMessage{kTitleTopicNotFound, KeywordNotFoundMessage(keyword.toStdString())};
}

void HelpSystem::Report(const std::optional<HelpMessage>& message) {
    if (message) {
        presenter_->Present(*message);
    }
}

}  // namespace orvel::help
