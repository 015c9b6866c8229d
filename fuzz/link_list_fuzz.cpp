// The reader of link lists over any bytes, as lists now come from strangers' servers: every JSON
// shape users trade, JSON5, text lines, in UTF-8 (with or without a byte order mark) or GBK. The
// links an import takes from what it reads must be links the data file can hold, and hold as read.
//
// The first byte chooses how the rest reaches the reader: as it is, behind a UTF-8 byte order mark,
// or converted from UTF-8 to GBK (so that GBK files with JSON in them are reached as well), and
// whether the import plans against an empty list or one whose names and addresses the read links
// are likely to meet. Then, of the links plan_import adds:
// - every name is a key the file can hold (profile::is_valid_key) and is written trimmed;
// - every address begins with "http://" or "https://", holds no CR, LF, zero byte or Ctrl+Z, fits
//   the 10239 bytes a value is read back with, does not end in a cut character and is trimmed (a
//   plain reference of those rules, stepping byte by byte);
// - no two share a name (as the file compares names) or an address, and none takes a stored
//   address;
// - what was added and what was skipped together account for every entry read;
// - stored in the link section of a document of the stored links, the links read back as the same
//   names and addresses, after the stored ones.

#include "fuzz_support.h"

#include "store/data_file.h"
#include "store/link_exchange.h"
#include "store/profile.h"
#include "text/gbk.h"

#include <set>

namespace lorvane::fuzz {
namespace {

constexpr std::size_t longest_value = 10239;

// Stored links that the read ones meet: a taken name, a name taken in another case, a numbered
// name, and the addresses a seed is likely to hold.
const std::vector<CombinationLink> populated = {
    {"a", "https://a.example/"},
    {"JX", "https://jx.example/?url="},
    {"a (2)", "http://b.example/"},
    {"\xBD\xE2\xCE\xF6", "https://c.example/"},
};

bool address_holds(std::string_view address) {
    if (!address.starts_with("http://") && !address.starts_with("https://")) {
        return false;
    }
    for (const char c : address) {
        if (c == '\r' || c == '\n' || c == '\0' || c == '\x1A') {
            return false;
        }
    }
    return address.size() <= longest_value && !ref::last_cut(address) && ref::trim_view(address) == address;
}

std::string bytes_for_reader(std::uint8_t mode, const std::string& rest) {
    switch (mode % 3) {
    case 1:
        return "\xEF\xBB\xBF" + rest;
    case 2:
        return utf8_to_gbk(rest);
    default:
        return rest;
    }
}

Text file_of(const std::vector<CombinationLink>& links) {
    Text file = "[" + link_section() + "]\r\n";
    for (const CombinationLink& link : links) {
        file += link.name + "=" + link.address + "\r\n";
    }
    return file;
}

} // namespace
} // namespace lorvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lorvane;
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    const std::string bytes = fuzz::bytes_for_reader(mode, in.rest());
    const std::vector<CombinationLink> stored = (mode & 0x80) != 0 ? fuzz::populated : std::vector<CombinationLink>{};

    const ParsedLinks parsed = parse_link_file(bytes);
    const ImportPlan plan = plan_import(parsed, stored);
    FUZZ_CHECK(plan.skipped >= 0);
    FUZZ_CHECK(plan.added.size() + static_cast<std::size_t>(plan.skipped) ==
               parsed.links.size() + static_cast<std::size_t>(parsed.unreadable));

    std::set<std::string> names;
    std::set<std::string> addresses;
    for (const CombinationLink& link : stored) {
        names.insert(fuzz::ref::fold(link.name));
        addresses.insert(link.address);
    }
    for (const CombinationLink& link : plan.added) {
        FUZZ_CHECK(profile::is_valid_key(link.name));
        FUZZ_CHECK(fuzz::ref::trim_view(link.name) == link.name);
        FUZZ_CHECK(fuzz::address_holds(link.address));
        FUZZ_CHECK(names.insert(fuzz::ref::fold(link.name)).second);
        FUZZ_CHECK(addresses.insert(link.address).second);
    }

    profile::Document document(fuzz::file_of(stored));
    std::vector<profile::Document::Entry> entries;
    for (const CombinationLink& link : plan.added) {
        entries.push_back({link.name, link.address});
    }
    FUZZ_CHECK(document.set_values(link_section(), entries));
    const std::vector<CombinationLink> read_back = stored_links(document);
    FUZZ_CHECK(read_back.size() == stored.size() + plan.added.size());
    for (std::size_t i = 0; i < plan.added.size(); ++i) {
        const CombinationLink& back = read_back[stored.size() + i];
        FUZZ_CHECK(back.name == plan.added[i].name);
        FUZZ_CHECK(back.address == plan.added[i].address);
        FUZZ_CHECK(read_entry_in(document, link_section(), back.name) == back.address);
    }
    return 0;
}
