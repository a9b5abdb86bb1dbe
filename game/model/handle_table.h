// Numbers that scripts hold for native objects (open files, music contexts): positive, counted
// from 1, and a closed number is handed out again before a new one, the most recently closed
// first, so a script that opens and closes in a loop keeps using small numbers.
#pragma once

#include <map>
#include <memory>
#include <vector>

template <typename T>
class handle_table {
public:
    // Takes the object and answers its number.
    int add(std::unique_ptr<T> object) {
        int id = next_id_;
        if (!free_ids_.empty()) {
            id = free_ids_.back();
            free_ids_.pop_back();
        } else {
            ++next_id_;
        }
        objects_[id] = std::move(object);
        return id;
    }
    // Null for a number that is not open.
    T* find(int id) const {
        auto found = objects_.find(id);
        return found != objects_.end() ? found->second.get() : nullptr;
    }
    // Hands the object back to the caller and frees its number; null for a number not open.
    std::unique_ptr<T> take(int id) {
        auto found = objects_.find(id);
        if (found == objects_.end()) {
            return nullptr;
        }
        std::unique_ptr<T> object = std::move(found->second);
        objects_.erase(found);
        free_ids_.push_back(id);
        return object;
    }
    // Deletes the object and frees its number; false for a number not open.
    bool remove(int id) { return take(id) != nullptr; }
    // Deletes every object (in number order); numbers start at 1 again.
    void clear() {
        while (!objects_.empty()) {
            objects_.erase(objects_.begin());
        }
        free_ids_.clear();
        next_id_ = 1;
    }
    size_t size() const { return objects_.size(); }
    bool empty() const { return objects_.empty(); }
    // In number order.
    const std::map<int, std::unique_ptr<T>>& objects() const { return objects_; }

private:
    std::map<int, std::unique_ptr<T>> objects_;
    std::vector<int> free_ids_;
    int next_id_ = 1;
};
