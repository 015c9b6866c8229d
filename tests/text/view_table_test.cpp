// The hashed table of views that imports and listings use: what it finds after many insertions
// (growing past its first room), with keys that collide, and with a comparison of its own.

#include "text/view_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lorvane {
namespace {

// Every key lands on one chain: finding still compares the keys themselves.
struct OneHash {
    std::uint64_t operator()(std::string_view) const { return 7; }
};
struct IgnoringCase {
    bool operator()(std::string_view a, std::string_view b) const {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
};
struct CaseFreeHash {
    std::uint64_t operator()(std::string_view key) const {
        std::string lower(key);
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return bytes_hash(lower);
    }
};

std::vector<std::string> numbered_keys(std::size_t count) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        keys.push_back("https://host.example/?v=" + std::to_string(i));
    }
    return keys;
}

TEST(ViewTable, manyKeys_eachFoundWithItsValue_othersNot) {
    const std::vector<std::string> keys = numbered_keys(5000);
    ViewTable<std::size_t> table; // starts small and grows many times
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(table.try_emplace(keys[i], i).second) << keys[i];
    }
    EXPECT_EQ(table.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::size_t* value = table.find(keys[i]);
        ASSERT_NE(value, nullptr) << keys[i];
        EXPECT_EQ(*value, i);
        // A second insertion finds the first value and keeps it.
        const auto [kept, added] = table.try_emplace(keys[i], 99999);
        EXPECT_FALSE(added);
        EXPECT_EQ(*kept, i);
    }
    EXPECT_EQ(table.find("https://host.example/?v=5000"), nullptr);
    EXPECT_EQ(table.find("https://host.example/?v="), nullptr);
    EXPECT_EQ(table.find(""), nullptr);
}

TEST(ViewTable, keysOfOneHash_toldApartByTheirBytes) {
    const std::vector<std::string> keys = numbered_keys(300);
    ViewTable<char, OneHash> table(4);
    for (const std::string& key : keys) {
        ASSERT_TRUE(table.insert(key));
        ASSERT_FALSE(table.insert(key));
    }
    for (const std::string& key : keys) {
        EXPECT_TRUE(table.contains(key)) << key;
    }
    EXPECT_FALSE(table.contains("https://host.example/?v=300"));
}

TEST(ViewTable, aComparisonOfItsOwn_keysItCallsTheSameAreOneKey) {
    ViewTable<int, CaseFreeHash, IgnoringCase> table;
    EXPECT_TRUE(table.try_emplace("Name", 1).second);
    EXPECT_FALSE(table.try_emplace("NAME", 2).second);
    EXPECT_TRUE(table.try_emplace("Name2", 3).second);
    ASSERT_NE(table.find("name"), nullptr);
    EXPECT_EQ(*table.find("name"), 1);
    // A hash given with the key, as a caller that looks up twice passes it.
    const std::uint64_t hash = table.hash_of("nAmE2");
    ASSERT_NE(table.find_hashed("nAmE2", hash), nullptr);
    EXPECT_EQ(*table.find_hashed("nAmE2", hash), 3);
    EXPECT_FALSE(table.insert_hashed("NAME2", table.hash_of("NAME2")));
    EXPECT_EQ(table.size(), 2U);
}

TEST(BytesHash, sameBytesSameHash_andTheLengthCounts) {
    const std::string a = "https://host.example/?v=1";
    EXPECT_EQ(bytes_hash(a), bytes_hash(std::string(a)));
    // Zero bytes at the end still make another text.
    EXPECT_NE(bytes_hash(std::string_view("ab")), bytes_hash(std::string_view("ab\0", 3)));
    EXPECT_NE(bytes_hash(std::string_view("")), bytes_hash(std::string_view("\0", 1)));
}

} // namespace
} // namespace lorvane
