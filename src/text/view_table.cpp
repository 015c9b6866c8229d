/*
 * Hashes a byte string for ViewTable's BytesHash: the length seeds the hash, then each full
 * eight-byte word and the zero-padded tail are mixed in by multiplying and folding the high half
 * down.
 */
#include "text/view_table.h"

#include <cstring>

namespace lorvane {

std::uint64_t bytes_hash(std::string_view bytes) {
    constexpr std::size_t word_bytes = sizeof(std::uint64_t);
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
        return hash ^ (hash >> 32);
    };
    // Seeding with the length keeps "a" and "a\0" apart, since both give the same zero-padded tail
    // word.
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ bytes.size();
    std::size_t i = 0;
    for (; i + word_bytes <= bytes.size(); i += word_bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, word_bytes);
        hash = mix(hash, word);
    }
    if (i < bytes.size()) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; i + k < bytes.size(); ++k) {
            word |= std::uint64_t{static_cast<unsigned char>(bytes[i + k])} << (8 * k);
        }
        hash = mix(hash, word);
    }
    return hash;
}

} // namespace lorvane
