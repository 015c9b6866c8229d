#pragma once

// A hashed table keyed by views of text that lives elsewhere, for the long lists an import or a
// listing goes through. The keys and values stand in one array in the order they came; the hashed
// part is an array of eight-byte slots (a part of the hash and where the entry stands), small enough
// to stay in the processor's cache for tens of thousands of keys, so that most lookups touch no
// other memory than their slot and, on a match, their entry. No key costs an allocation of its own.
// The texts the keys view must stay where they are as long as the table is used.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace lorvane {

// A fast hash of the bytes, eight at a time. Not for anything stored.
std::uint64_t bytes_hash(std::string_view bytes);

struct BytesHash {
    std::uint64_t operator()(std::string_view bytes) const { return bytes_hash(bytes); }
};
struct SameBytes {
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

template <typename Value, typename Hash = BytesHash, typename Same = SameBytes>
class ViewTable {
public:
    explicit ViewTable(std::size_t expected = 0, Hash hash = {}, Same same = {})
        : hash_(std::move(hash)), same_(std::move(same)) {
        std::size_t capacity = 16;
        while (capacity < expected * 2) {
            capacity *= 2;
        }
        slots_.assign(capacity, 0);
        entries_.reserve(expected);
    }

    // The key's hash spread over all 64 bits (the hash given may fill fewer): the low bits pick the
    // slot, the high ones tell keys apart in it.
    std::uint64_t hash_of(std::string_view key) const {
        return static_cast<std::uint64_t>(hash_(key)) * 0x9E3779B97F4A7C15ULL;
    }

    // The value of `key` (whose hash is `hash`), or nullptr. Valid until the next insertion.
    Value* find_hashed(std::string_view key, std::uint64_t hash) {
        const std::size_t slot = slot_for(key, hash);
        return slots_[slot] == 0 ? nullptr : &entries_[entry_of(slots_[slot])].second;
    }
    Value* find(std::string_view key) { return find_hashed(key, hash_of(key)); }
    bool contains(std::string_view key) { return find(key) != nullptr; }

    // The value of `key`, put there as `value` when the key was not: true in `second` then. The
    // pointer is valid until the next insertion.
    std::pair<Value*, bool> try_emplace_hashed(std::string_view key, std::uint64_t hash, Value value = {}) {
        if ((entries_.size() + 1) * 2 > slots_.size()) {
            grow();
        }
        const std::size_t slot = slot_for(key, hash);
        if (slots_[slot] != 0) {
            return {&entries_[entry_of(slots_[slot])].second, false};
        }
        entries_.emplace_back(key, std::move(value));
        slots_[slot] = slot_value(hash, entries_.size() - 1);
        return {&entries_.back().second, true};
    }
    std::pair<Value*, bool> try_emplace(std::string_view key, Value value = {}) {
        return try_emplace_hashed(key, hash_of(key), std::move(value));
    }
    // For a table used as a set: true when the key was not there and is now.
    bool insert(std::string_view key) { return try_emplace(key).second; }
    bool insert_hashed(std::string_view key, std::uint64_t hash) { return try_emplace_hashed(key, hash).second; }

    std::size_t size() const { return entries_.size(); }

private:
    // A slot: the hash's upper half, and the entry's index + 1 (0 for an empty slot).
    static std::uint64_t slot_value(std::uint64_t hash, std::size_t entry) {
        return (hash & 0xFFFFFFFF00000000ULL) | static_cast<std::uint32_t>(entry + 1);
    }
    static std::size_t entry_of(std::uint64_t slot) { return static_cast<std::uint32_t>(slot) - 1U; }

    // Where the key stands, or the empty slot where it would go.
    std::size_t slot_for(std::string_view key, std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t mark = hash & 0xFFFFFFFF00000000ULL;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0 || ((slot & 0xFFFFFFFF00000000ULL) == mark && same_(entries_[entry_of(slot)].first, key))) {
                return i;
            }
        }
    }

    void grow() {
        std::vector<std::uint64_t> slots(slots_.size() * 2, 0);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t entry = 0; entry < entries_.size(); ++entry) {
            const std::uint64_t hash = hash_of(entries_[entry].first);
            std::size_t i = static_cast<std::size_t>(hash) & mask;
            while (slots[i] != 0) {
                i = (i + 1) & mask;
            }
            slots[i] = slot_value(hash, entry);
        }
        slots_ = std::move(slots);
    }

    Hash hash_;
    Same same_;
    std::vector<std::uint64_t> slots_;
    std::vector<std::pair<std::string_view, Value>> entries_;
};

} // namespace lorvane
