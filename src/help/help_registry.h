// The registered items of one kind in the help system (its databases, its
// viewers), in the order they registered. Each comes with the QObject whose
// end also ends its registration, so an item destroyed without unregistering
// is never used; an item that registers again keeps its place. One registry
// for each kind (help_system.h), and the components' side of it,
// HelpRegistration, in help_system.h too.
#pragma once

#include <algorithm>
#include <vector>

#include <QObject>
#include <QPointer>

namespace orvel::help {

template <class T>
class HelpRegistry {
  public:
    struct Entry {
        T* item;
        QPointer<QObject> owner;
    };

    // Adds item after the others unless it is there already; the entries
    // whose owner has gone are dropped first.
    void Add(T* item, QObject* owner) {
        everAdded_ = true;
        Prune();
        if (std::none_of(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.item == item; })) {
            entries_.push_back({item, owner});
        }
    }
    void Remove(T* item) {
        std::erase_if(entries_, [&](const Entry& e) { return e.item == item; });
    }
    // Drops the entries whose owner has gone.
    void Prune() {
        std::erase_if(entries_, [](const Entry& e) { return e.owner.isNull(); });
    }

    // In registration order; an owner may have gone since the last Prune.
    const std::vector<Entry>& Entries() const { return entries_; }
    // Whether anything was ever added.
    bool EverAdded() const { return everAdded_; }

  private:
    std::vector<Entry> entries_;
    bool everAdded_ = false;
};

}  // namespace orvel::help
