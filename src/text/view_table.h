#pragma once

// A hashed table keyed by views of text that lives elsewhere, for the long lists an import or a
// listing goes through: one array of slots (open addressing), so that a key costs no allocation of
// its own and a lookup touches one place of memory in most cases. The texts the keys view must stay
// where they are as long as the table is used.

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
        slots_.resize(capacity);
    }

    std::uint64_t hash_of(std::string_view key) const { return static_cast<std::uint64_t>(hash_(key)); }

    // The value of `key` (whose hash is `hash`), or nullptr.
    Value* find_hashed(std::string_view key, std::uint64_t hash) {
        Slot& slot = slot_for(key, hash);
        return slot.used ? &slot.value : nullptr;
    }
    Value* find(std::string_view key) { return find_hashed(key, hash_of(key)); }
    bool contains(std::string_view key) { return find(key) != nullptr; }

    // The value of `key`, put there as `value` when the key was not: true in `second` then.
    std::pair<Value*, bool> try_emplace_hashed(std::string_view key, std::uint64_t hash, Value value = {}) {
        if ((size_ + 1) * 2 > slots_.size()) {
            grow();
        }
        Slot& slot = slot_for(key, hash);
        if (slot.used) {
            return {&slot.value, false};
        }
        slot = Slot{hash, key, std::move(value), true};
        ++size_;
        return {&slot.value, true};
    }
    std::pair<Value*, bool> try_emplace(std::string_view key, Value value = {}) {
        return try_emplace_hashed(key, hash_of(key), std::move(value));
    }
    // For a table used as a set: true when the key was not there and is now.
    bool insert(std::string_view key) { return try_emplace(key).second; }
    bool insert_hashed(std::string_view key, std::uint64_t hash) { return try_emplace_hashed(key, hash).second; }

    std::size_t size() const { return size_; }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::string_view key;
        Value value{};
        bool used = false;
    };

    Slot& slot_for(std::string_view key, std::uint64_t hash) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (!slot.used || (slot.hash == hash && same_(slot.key, key))) {
                return slot;
            }
        }
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (Slot& slot : old) {
            if (slot.used) {
                slot_for(slot.key, slot.hash) = std::move(slot);
            }
        }
    }

    Hash hash_;
    Same same_;
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

} // namespace lorvane
