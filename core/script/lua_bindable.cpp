#include "core/script/lua_bindable.h"

#include <mutex>
#include <vector>

namespace KS50 {

namespace {

// Every living bindable object's entry, found by index; a dead object's index is reused with
// a new serial. Objects may be made and destroyed on any thread (asset loaders), hence the
// lock.
class THandleTable {
public:
    TLuaHandle Add(TLuaBindable* object) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(entries_.size());
            entries_.emplace_back();
        }
        entries_[index] = {object, ++lastSerial_};
        return {index, lastSerial_};
    }

    void Clear(TLuaHandle handle) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (TEntry* entry = Entry(handle)) {
            entry->object = nullptr;
        }
    }

    void Remove(TLuaHandle handle) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (TEntry* entry = Entry(handle)) {
            *entry = TEntry();
            free_.push_back(handle.index);
        }
    }

    TLuaBindable* Find(TLuaHandle handle) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const TEntry* entry = Entry(handle);
        return entry != nullptr ? entry->object : nullptr;
    }

private:
    struct TEntry {
        TLuaBindable* object = nullptr;
        std::uint64_t serial = 0;  // 0: free
    };

    TEntry* Entry(TLuaHandle handle) {
        if (handle.serial == 0 || handle.index >= entries_.size() ||
            entries_[handle.index].serial != handle.serial) {
            return nullptr;
        }
        return &entries_[handle.index];
    }

    std::mutex mutex_;
    std::vector<TEntry> entries_;
    std::vector<std::uint32_t> free_;
    std::uint64_t lastSerial_ = 0;
};

// Never destroyed: objects with static storage may die after any other static.
THandleTable& Handles() {
    static THandleTable* const table = new THandleTable;
    return *table;
}

}  // namespace

TLuaBindable::TLuaBindable() : handle_(Handles().Add(this)) {}

TLuaBindable::~TLuaBindable() {
    Handles().Remove(handle_);
}

void TLuaBindable::UnbindFromLua() {
    Handles().Clear(handle_);
}

TLuaBindable* TLuaBindable::Find(TLuaHandle handle) {
    return Handles().Find(handle);
}

}  // namespace KS50
