// The registry's table: inserting, removing and rebuilding it under its lock, and freeing
// what no thread uses any more.
#include "EntityRegistry.h"

#include "platform/processes.h"

#include <algorithm>
#include <vector>

namespace rovikif {

EntityRegistry Registry;

char EntityRegistry::tombstone_;

namespace {

constexpr std::size_t kFirstCapacity = 16;

unsigned Log2(std::size_t value) {
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < value)
        ++bits;
    return bits;
}

// In a fork's child, the registry's creations and releases of threads it does not have.
void RegistryAfterForkInChild(std::uint32_t parentThread) {
    Registry.AfterForkInChild(parentThread);
}

const bool forkWorkRegistered =
    (VEKO_KALM::platform::AfterForkInChild(&RegistryAfterForkInChild), true);

} // namespace

EntityRegistry::Table* EntityRegistry::MakeTable(std::size_t capacity) {
    auto* table = new Table{capacity - 1, 64 - Log2(capacity), 0, nullptr, nullptr};
    try {
        table->slots = new std::atomic<Entry*>[capacity];
    } catch (...) {
        delete table;
        throw;
    }
    for (std::size_t at = 0; at < capacity; ++at)
        table->slots[at].store(nullptr, std::memory_order_relaxed);
    return table;
}

void EntityRegistry::FreeTable(Table* table) noexcept {
    if (table == nullptr)
        return;
    delete[] table->slots;
    delete table;
}

bool Entry::TakeLifecycle(std::uint32_t self) noexcept {
    unsigned rounds = 0;
    for (;;) {
        std::uint32_t owner = 0;
        if (lifecycleThread.compare_exchange_weak(owner, self, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
            return true;
        if (owner == self || owner == kAbandoned)
            return false;
        // A thread that ended inside the module without unwinding (ExitThread) never gives
        // the hold back.
        if (owner != 0 && protection::Pause(rounds) &&
            !VEKO_KALM::platform::ThreadIsRunning(owner) &&
            lifecycleThread.compare_exchange_strong(owner, kAbandoned)) {
            live.store(false, protection::kPublish);
            return false;
        }
    }
}

void EntityRegistry::AfterForkInChild(std::uint32_t parentThread) noexcept {
    const std::uint32_t self = VEKO_KALM::platform::CurrentThreadId();
    const Table* table = table_.load(std::memory_order_relaxed);
    for (std::size_t at = 0; at <= table->mask; ++at) {
        Entry* entry = table->slots[at].load(std::memory_order_relaxed);
        if (entry == nullptr || entry == Tombstone())
            continue;
        const std::uint32_t owner = entry->lifecycleThread.load(std::memory_order_relaxed);
        // The forking thread holds the entries whose lifecycle it runs (a module's CreateSystem
        // or ReleaseSystem that forks), once each; no other thread holds any.
        entry->holders = owner == parentThread ? 1 : 0;
        if (owner == parentThread) {
            entry->lifecycleThread.store(self, std::memory_order_relaxed);
        } else if (owner != 0) {
            entry->lifecycleThread.store(Entry::kAbandoned, std::memory_order_relaxed);
            entry->live.store(false, std::memory_order_relaxed);
        }
    }
}

EntityRegistry::EntityRegistry() : table_(MakeTable(kFirstCapacity)) {}

EntityRegistry::~EntityRegistry() {
    Table* table = table_.load(std::memory_order_relaxed);
    std::vector<Entry*> entries;
    for (std::size_t at = 0; at <= table->mask; ++at) {
        Entry* entry = table->slots[at].load(std::memory_order_relaxed);
        if (entry != nullptr && entry != Tombstone())
            entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry* a, const Entry* b) { return a->id > b->id; });
    for (Entry* entry : entries)
        delete entry;
    FreeTable(table);
    while (retired_ != nullptr) {
        Table* next = retired_->nextRetired;
        FreeTable(retired_);
        retired_ = next;
    }
}

void EntityRegistry::Rebuild(std::size_t capacity) {
    Table* old = table_.load(std::memory_order_relaxed);
    Table* table = MakeTable(capacity);
    for (std::size_t at = 0; at <= old->mask; ++at) {
        Entry* entry = old->slots[at].load(std::memory_order_relaxed);
        if (entry == nullptr || entry == Tombstone())
            continue;
        std::size_t to = table->Home(entry->id);
        while (table->slots[to].load(std::memory_order_relaxed) != nullptr)
            to = (to + 1) & table->mask;
        table->slots[to].store(entry, std::memory_order_relaxed);
        ++table->used;
    }
    table_.store(table, protection::kPublish);
    old->nextRetired = retired_;
    retired_ = old;
}

Entry* EntityRegistry::Hold(SystemId systemId, bool insert, bool& inserted) {
    inserted = false;
    Entry* entry = nullptr;
    {
        std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(lock_);
        entry = Search(systemId);
        if (entry == nullptr && insert) {
            // Everything that can fail comes before the first change.
            auto* made = new Entry(systemId);
            const Table* table = table_.load(std::memory_order_relaxed);
            const std::size_t capacity = table->mask + 1;
            try {
                // At most half the slots taken, tombstones included, so that every search
                // ends at an empty slot soon.
                if ((table->used + 1) * 2 > capacity)
                    Rebuild((count_ + 1) * 4 > capacity ? capacity * 2 : capacity);
            } catch (...) {
                delete made;
                throw;
            }
            Table* current = table_.load(std::memory_order_relaxed);
            std::size_t at = current->Home(systemId);
            for (;; at = (at + 1) & current->mask) {
                Entry* slot = current->slots[at].load(std::memory_order_relaxed);
                if (slot == nullptr || slot == Tombstone())
                    break;
            }
            if (current->slots[at].load(std::memory_order_relaxed) == nullptr)
                ++current->used;
            current->slots[at].store(made, protection::kPublish);
            ++count_;
            entry = made;
            inserted = true;
        }
        if (entry != nullptr)
            ++entry->holders;
    }
    FreeRetiredTable();
    return entry;
}

void EntityRegistry::FreeRetiredTable() noexcept {
    Table* retired = nullptr;
    {
        std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(lock_);
        std::swap(retired, retired_);
    }
    if (retired == nullptr)
        return;
    protection::WaitForSearches();
    while (retired != nullptr) {
        Table* next = retired->nextRetired;
        FreeTable(retired);
        retired = next;
    }
}

void EntityRegistry::Drop(Entry* entry) noexcept {
    bool free = false;
    {
        std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(lock_);
        free = --entry->holders == 0 && entry->removed &&
               entry->freeOnReturn.load(std::memory_order_relaxed) == nullptr;
    }
    if (free)
        delete entry;
}

void EntityRegistry::Remove(Entry* entry) noexcept {
    {
        std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(lock_);
        if (entry->removed)
            return;
        Table* table = table_.load(std::memory_order_relaxed);
        for (std::size_t at = table->Home(entry->id);; at = (at + 1) & table->mask) {
            Entry* slot = table->slots[at].load(std::memory_order_relaxed);
            if (slot == nullptr)
                break;
            if (slot == entry) {
                table->slots[at].store(Tombstone(), protection::kPublish);
                break;
            }
        }
        entry->removed = true;
        --count_;
    }
    protection::WaitForSearches();
}

void EntityRegistry::ReturnFromCall(Entry* entry) noexcept {
    bool free = false;
    {
        std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(lock_);
        entry->freeOnReturn.store(nullptr, std::memory_order_relaxed);
        free = entry->holders == 0;
    }
    if (free)
        delete entry;
}

} // namespace rovikif
