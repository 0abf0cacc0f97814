// LruCache: a few values by key, most recently used first; past its capacity the least
// recently used one goes. Meant for a handful of entries (lookups compare keys one by one),
// such as the layout's recent rows and the painter's glyph atlases.
#pragma once

#include <cstddef>
#include <list>
#include <tuple>
#include <utility>

template <class Key, class Value> class LruCache {
public:
    explicit LruCache(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    // The value kept for `key`, which becomes the most recently used; null when none is.
    Value* find(const Key& key) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == key) {
                entries_.splice(entries_.begin(), entries_, it);
                return &entries_.front().second;
            }
        }
        return nullptr;
    }

    // Keeps a value made from `args` for `key` (which must not be kept yet) as the most
    // recently used, and drops the least recently used beyond the capacity.
    template <class... Args> Value& emplace(const Key& key, Args&&... args) {
        entries_.emplace_front(std::piecewise_construct, std::forward_as_tuple(key),
                               std::forward_as_tuple(std::forward<Args>(args)...));
        if (entries_.size() > capacity_)
            entries_.pop_back();
        return entries_.front().second;
    }

    // Drops every entry for which pred(key, value) holds.
    template <class Pred> void eraseIf(Pred pred) {
        entries_.remove_if([&](std::pair<const Key, Value>& e) { return pred(e.first, e.second); });
    }
    // Calls f(key, value) on every entry, most recently used first, without reordering.
    template <class F> void forEach(F f) {
        for (auto& e : entries_)
            f(e.first, e.second);
    }

    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::size_t capacity_;
    std::list<std::pair<const Key, Value>> entries_;
};
