#include "text/view_table.h"

#include <algorithm>
#include <cstring>

namespace lorvane {

std::uint64_t bytes_hash(std::string_view bytes) {
    constexpr std::size_t word_bytes = sizeof(std::uint64_t);
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ bytes.size();
    for (std::size_t i = 0; i < bytes.size(); i += word_bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, std::min(word_bytes, bytes.size() - i));
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    }
    return hash;
}

} // namespace lorvane
