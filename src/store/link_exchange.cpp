// Import and export of link lists. Files are read as UTF-8 throughout: a GBK file is turned into
// UTF-8 first, so that every ASCII byte met while cutting lines is a character of its own (in GBK,
// the second byte of a character can be "h", "|" or "="). What is found goes back to GBK at the end.

#include "store/link_exchange.h"

#include "store/data_file.h"
#include "store/json5.h"
#include "store/link_check.h"
#include "store/profile.h"
#include "text/beside.h"
#include "text/gbk.h"
#include "text/view_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <iterator>
#include <optional>

namespace lorvane {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view separators = ",=|\t";
constexpr std::string_view schemes[] = {"http://", "https://"};
// The value buffer entries are read back with, terminating zero included (see DataFile::read_entry).
constexpr std::size_t longest_address = 10239;

// The lists that users trade as JSON: where the links stand, and the fields of a link there.
struct ListShape {
    std::string_view field;                      // the array's field in the document's object
    std::array<std::string_view, 2> name_fields; // the first that holds a string names the link
    std::array<std::string_view, 2> address_fields;
    bool bare_addresses = false; // a string among the links is an address, named by its host
    bool switched_off = false;   // "isActive": false (or 0) marks a link that is no longer in use
};
// A document that is an array of links.
constexpr ListShape array_shape{"", {"name", "title"}, {"url", ""}};
// An object with its links in one array beside other fields (such as "platformlist" of video sites or
// "categorylist", which are no links), found in this order.
constexpr ListShape object_shapes[] = {
    {"list", {"name", ""}, {"url", ""}, true},
    {"parses", {"name", ""}, {"url", ""}},
    {"analyze", {"name", ""}, {"api", "url"}, false, true},
    {"data", {"name", ""}, {"url", ""}},
    {"parsers", {"name", ""}, {"url", ""}, true},
};
constexpr std::string_view is_active_field = "isActive";
// Between the address and the name of a line that begins with its address.
constexpr std::string_view address_first_separator = "||";

bool is_separator(char c) {
    return separators.find(c) != std::string_view::npos;
}

bool starts_with_scheme(std::string_view text) {
    return text.starts_with(schemes[0]) || text.starts_with(schemes[1]);
}

// Offset of the first "http://" or "https://", or npos.
std::size_t find_address(std::string_view line) {
    constexpr std::string_view http = "http";
    for (std::size_t at = line.find(http); at != std::string_view::npos; at = line.find(http, at + 1)) {
        if (starts_with_scheme(line.substr(at))) {
            return at;
        }
    }
    return std::string_view::npos;
}

// The file's bytes as UTF-8, without a byte order mark: a view of them, or of `converted` when they
// were GBK.
std::string_view as_utf8(std::string_view bytes, std::string& converted) {
    if (bytes.starts_with(byte_order_mark)) {
        return bytes.substr(byte_order_mark.size());
    }
    if (is_utf8(bytes)) {
        return bytes;
    }
    converted = gbk_to_utf8(bytes);
    return converted;
}

// A link as the list spells it, in UTF-8: views of the list's text, or of what the reader unescaped.
struct SpelledLink {
    std::string_view name;
    std::string_view address;
};

// A name too long to be held inside its string gets room for a number as well: a name already taken
// becomes "name (n)" in place when the import is planned, without a string of its own.
constexpr std::size_t room_for_a_number = 8;

Text name_with_room(std::string_view name) {
    Text text;
    if (name.size() > Text().capacity()) {
        text.reserve(name.size() + room_for_a_number);
    }
    text.assign(name);
    return text;
}

// The spelled links in the program's text, trimmed. ASCII is the same in GBK: most names and every
// usual address are copied as they are, and the others go through the converter together in one run.
// Each field becomes one string: a converted one is kept as the converter gave it when it needs no
// trimming (a name then only lacks the room for a number when it is too long to be held inside).
std::vector<CombinationLink> in_program_text(const std::vector<SpelledLink>& spelled) {
    // Which fields the converter takes, name and address of each link in turn.
    std::vector<bool> is_foreign;
    is_foreign.reserve(spelled.size() * 2);
    std::vector<std::string_view> foreign;
    for (const SpelledLink& link : spelled) {
        for (const std::string_view field : {link.name, link.address}) {
            is_foreign.push_back(next_lead_byte(field, 0) != field.size());
            if (is_foreign.back()) {
                foreign.push_back(field);
            }
        }
    }
    TextList converted = foreign.empty() ? TextList() : utf8_to_gbk_each(foreign);
    std::size_t next = 0;
    std::size_t field_number = 0;
    const auto field_of = [&](std::string_view field, bool is_name) {
        if (!is_foreign[field_number++]) {
            const std::string_view trimmed = trim_blanks(field);
            return is_name ? name_with_room(trimmed) : Text(trimmed);
        }
        Text& text = converted[next++];
        const std::string_view trimmed = trim_blanks(text);
        if (trimmed.size() == text.size() && !(is_name && text.size() > Text().capacity())) {
            return std::move(text);
        }
        return is_name ? name_with_room(trimmed) : Text(trimmed);
    };
    std::vector<CombinationLink> links;
    links.reserve(spelled.size());
    for (const SpelledLink& link : spelled) {
        Text name = field_of(link.name, true);
        links.push_back({std::move(name), field_of(link.address, false)});
    }
    return links;
}

// The host of an address: between "://" and the next "/", "?", "#" or ":".
std::string_view host_of(std::string_view address) {
    const std::string_view rest = address.substr(address.find("://") + 3);
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#' && rest[end] != ':') {
        ++end; // a host is short: a plain loop beats a search set up for long texts
    }
    return rest.substr(0, end);
}

// Names a list spells otherwise than they are ("" for a quote inside quotes), each where it stays.
using Unescaped = std::deque<std::string>;

// A link whose name stands in double quotes at the start of the line, or nothing when the line is
// not of that form: no closing quote, or the closing quote followed by something other than a
// separator, a blank or the address, or nothing after it. A name with a doubled quote is kept in
// `unescaped` with one.
std::optional<SpelledLink> quoted_link(std::string_view line, Unescaped& unescaped) {
    if (!line.starts_with('"')) {
        return std::nullopt;
    }
    std::string name;
    bool doubled = false;
    std::size_t i = 1;
    for (;; ++i) {
        if (i >= line.size()) {
            return std::nullopt;
        }
        if (line[i] != '"') {
            name.push_back(line[i]);
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
            name.push_back('"');
            doubled = true;
            ++i;
        } else {
            break;
        }
    }
    std::string_view rest = line.substr(i + 1);
    const bool ends_name = !rest.empty() && (is_separator(rest[0]) || static_cast<unsigned char>(rest[0]) <= ' ' ||
                                             starts_with_scheme(rest));
    if (!ends_name) {
        return std::nullopt;
    }
    rest = trim_leading_blanks(rest);
    if (!rest.empty() && is_separator(rest[0])) {
        rest = trim_leading_blanks(rest.substr(1));
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    if (!doubled) {
        return SpelledLink{line.substr(1, name.size()), rest};
    }
    return SpelledLink{unescaped.emplace_back(std::move(name)), rest};
}

// A link named by the host of its address, when it has one.
SpelledLink bare_link(std::string_view utf8_address) {
    const std::string_view address = trim_blanks(utf8_address);
    return {starts_with_scheme(address) ? host_of(address) : address, address};
}

// One line that is neither blank nor a comment, already trimmed; nothing when it holds no link.
std::optional<SpelledLink> line_link(std::string_view line, Unescaped& unescaped) {
    if (std::optional<SpelledLink> quoted = quoted_link(line, unescaped)) {
        return quoted;
    }
    const std::size_t at = find_address(line);
    if (at == 0) {
        // "地址||名称": the address first, the name after it.
        if (const std::size_t bars = line.find(address_first_separator); bars != std::string_view::npos) {
            const std::string_view address = trim_blanks(line.substr(0, bars));
            const std::string_view name = trim_blanks(line.substr(bars + address_first_separator.size()));
            return name.empty() ? bare_link(address) : SpelledLink{name, address};
        }
    }
    if (at != std::string_view::npos) {
        const std::string_view address = line.substr(at);
        std::string_view name = trim_blanks(line.substr(0, at));
        if (!name.empty() && is_separator(name.back())) {
            name = trim_blanks(name.substr(0, name.size() - 1));
        }
        return SpelledLink{name.empty() ? host_of(address) : name, address};
    }
    // No web address: a name and an address without a scheme, which plan_import refuses but counts.
    const std::size_t separator = find_any_byte(line, separators);
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view name = trim_blanks(line.substr(0, separator));
    const std::string_view address = trim_blanks(line.substr(separator + 1));
    if (name.empty() || address.empty()) {
        return std::nullopt;
    }
    return SpelledLink{name, address};
}

// Long lists are read in two halves at once, the second on a thread of its own (here, after the first,
// when no thread can be had): copying and converting tens of thousands of names and addresses costs
// milliseconds. The halves' links follow each other in the list's order.
constexpr std::size_t links_worth_a_thread = 4096;

template <typename ReadHalf> ParsedLinks read_in_halves(ReadHalf read_half) {
    BesideAnswer<ParsedLinks> later = beside([&read_half] { return read_half(1); });
    ParsedLinks parsed = read_half(0);
    ParsedLinks rest = later.get();
    parsed.links.reserve(parsed.links.size() + rest.links.size());
    std::move(rest.links.begin(), rest.links.end(), std::back_inserter(parsed.links));
    parsed.unreadable += rest.unreadable;
    return parsed;
}

// The links of the lines of a text, in the program's text.
ParsedLinks links_of_lines(std::string_view text) {
    ParsedLinks parsed;
    std::vector<SpelledLink> spelled;
    spelled.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    Unescaped unescaped;
    while (!text.empty()) {
        const std::size_t end = std::min(find_any_byte(text, "\r\n"), text.size());
        const std::string_view line = trim_blanks(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        if (const std::optional<SpelledLink> link = line_link(line, unescaped)) {
            spelled.push_back(*link);
        } else {
            ++parsed.unreadable;
        }
    }
    parsed.links = in_program_text(spelled);
    return parsed;
}

// The links of a text file's lines, in the program's text. A line ends at a CR or an LF, so the
// halves of a long text meet right after one.
ParsedLinks parse_text(std::string_view text) {
    const std::size_t line_end = find_any_byte(text.substr(text.size() / 2), "\r\n");
    constexpr std::size_t typical_line = 64;
    if (text.size() < links_worth_a_thread * typical_line || line_end == std::string_view::npos) {
        return links_of_lines(text);
    }
    const std::size_t middle = text.size() / 2 + line_end + 1;
    return read_in_halves(
        [text, middle](int half) { return links_of_lines(half == 0 ? text.substr(0, middle) : text.substr(middle)); });
}

// The string of the first of `fields` that holds one.
const json5::Value* string_field(const json5::Value& object, const std::array<std::string_view, 2>& fields) {
    for (const std::string_view field : fields) {
        const json5::Value* value = field.empty() ? nullptr : object.member(field);
        if (value != nullptr && value->kind == json5::Kind::string) {
            return value;
        }
    }
    return nullptr;
}

// The links of elements [begin, end) of the array, in the program's text.
ParsedLinks json_links_of(const json5::Value& array, const ListShape& shape, std::size_t begin, std::size_t end) {
    ParsedLinks parsed;
    std::vector<SpelledLink> spelled;
    spelled.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        const json5::Value& element = array.items[i];
        if (element.kind == json5::Kind::string && shape.bare_addresses) {
            spelled.push_back(bare_link(element.text));
            continue;
        }
        const json5::Value* name = string_field(element, shape.name_fields);
        const json5::Value* address = string_field(element, shape.address_fields);
        const json5::Value* active = shape.switched_off ? element.member(is_active_field) : nullptr;
        const bool switched_off =
            active != nullptr && ((active->kind == json5::Kind::boolean && !active->truth) || active->is_zero());
        if (name != nullptr && address != nullptr && !switched_off) {
            spelled.push_back({name->text, address->text});
        } else {
            ++parsed.unreadable;
        }
    }
    parsed.links = in_program_text(spelled);
    return parsed;
}

// The links of the array in the program's text.
ParsedLinks read_json_links(const json5::Value& array, const ListShape& shape) {
    if (array.count < links_worth_a_thread) {
        return json_links_of(array, shape, 0, array.count);
    }
    const std::size_t middle = array.count / 2;
    return read_in_halves([&array, &shape, middle](int half) {
        return half == 0 ? json_links_of(array, shape, 0, middle) : json_links_of(array, shape, middle, array.count);
    });
}

// Blanks and comments before the document's first value, as the JSON reader skips them.
std::string_view skip_leading_comments(std::string_view text) {
    for (;;) {
        text = trim_leading_blanks(text);
        if (text.starts_with("//")) {
            const std::size_t end = text.find_first_of("\r\n");
            text = end == std::string_view::npos ? std::string_view() : text.substr(end);
        } else if (text.starts_with("/*") && text.find("*/", 2) != std::string_view::npos) {
            text.remove_prefix(text.find("*/", 2) + 2);
        } else {
            return text;
        }
    }
}

// The links of a JSON list, in the program's text; nothing when the text is not JSON, and `error` then
// tells why, when it starts like JSON.
std::optional<ParsedLinks> parse_json(std::string_view utf8, std::string& error_text) {
    const std::string_view start = skip_leading_comments(utf8);
    if (!start.starts_with('[') && !start.starts_with('{')) {
        return std::nullopt;
    }
    json5::Reader reader;
    const json5::Value* document = reader.read(utf8);
    if (document == nullptr) {
        error_text = reader.error() + "(第 " + std::to_string(reader.error_offset()) + " 字节处)";
        return std::nullopt;
    }
    if (document->kind == json5::Kind::array) {
        return read_json_links(*document, array_shape);
    }
    for (const ListShape& shape : object_shapes) {
        if (const json5::Value* links = document->member(shape.field); links && links->kind == json5::Kind::array) {
            return read_json_links(*links, shape);
        }
    }
    ParsedLinks parsed;
    parsed.unreadable = 1; // an object of some other kind: the whole file is one entry we cannot read
    return parsed;
}

// Names as the file tells them apart (profile::same_name), for hashed tables of names.
struct NameHash {
    std::size_t operator()(std::string_view name) const { return profile::name_hash(name); }
};
struct SameName {
    bool operator()(std::string_view a, std::string_view b) const { return profile::same_name(a, b); }
};

// The name as the text export writes it: in quotes when the plain form would be read back as a
// comment, as a quoted name, or cut at an address inside the name.
std::string text_name(std::string_view utf8_name) {
    const bool plain =
        !utf8_name.starts_with('#') && !utf8_name.starts_with('"') && find_address(utf8_name) == std::string_view::npos;
    if (plain) {
        return std::string(utf8_name);
    }
    std::string quoted = "\"";
    for (const char c : utf8_name) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + '"';
}

// A JSON string of UTF-8 text: the quote, the backslash and the control characters escaped, the rest
// as it is.
void append_json_string(std::string& out, std::string_view utf8) {
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[7];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace

ParsedLinks parse_link_file(std::string_view bytes) {
    std::string converted;
    const std::string_view utf8 = as_utf8(bytes, converted);
    std::string json_error;
    if (std::optional<ParsedLinks> json = parse_json(utf8, json_error)) {
        return std::move(*json);
    }
    ParsedLinks parsed = parse_text(utf8);
    parsed.json_error = std::move(json_error);
    return parsed;
}

ImportPlan plan_import(ParsedLinks&& parsed, const std::vector<CombinationLink>& stored) {
    // Names and addresses are held as views of the stored links and of the plan's own, which stay
    // where they are (the plan's room is reserved first). A name or address that goes in as the
    // file gave it moves over from the parsed link; the views are taken after the move.
    const std::size_t expected = stored.size() + parsed.links.size();
    ViewTable<char, NameHash, SameName> taken_names(expected);
    ViewTable<char> taken_addresses(expected);
    for (const CombinationLink& link : stored) {
        taken_names.insert(trim_blanks(link.name));
        taken_addresses.insert(trim_blanks(link.address));
    }
    // For each name met taken, the number its next copy tries first: names are only ever taken, so
    // every number below it is still taken, and a list of one name costs no more than a list of many.
    // Its keys view copies of those names kept aside: the parsed name itself is numbered in its own
    // room (which may move it) and then moves into the plan.
    ViewTable<int, NameHash, SameName> next_number;
    std::deque<Text> numbered_names;
    ImportPlan plan;
    plan.skipped = parsed.unreadable;
    plan.added.reserve(parsed.links.size());
    Text numbered;
    Text last_name; // a copy: the parsed name it was may have moved into the plan
    std::uint64_t last_hash = taken_names.hash_of(last_name);
    const auto take = [](Text& given, std::string_view trimmed) {
        return trimmed.size() == given.size() ? std::move(given) : Text(trimmed);
    };
    for (CombinationLink& link : parsed.links) {
        const std::string_view name = trim_blanks(link.name);
        const std::string_view address = trim_blanks(link.address);
        const std::uint64_t address_hash = taken_addresses.hash_of(address);
        // Past the address test the link is added: its address is taken at once.
        if (!profile::is_valid_key(name) || !is_storable_address(address) ||
            taken_addresses.find_hashed(address, address_hash) != nullptr) {
            ++plan.skipped;
            continue;
        }
        // Both name tables hash names alike: one hash serves for both. Lists of one host's addresses
        // name every link alike: the last name's hash serves again.
        if (name != last_name) {
            last_name.assign(name);
            last_hash = taken_names.hash_of(name);
        }
        std::uint64_t hash = last_hash;
        int* next = next_number.find_hashed(name, hash);
        if (next == nullptr && taken_names.find_hashed(name, hash) != nullptr) {
            next = next_number.try_emplace_hashed(numbered_names.emplace_back(name), hash, 2).first;
        }
        if (next != nullptr) {
            int& n = *next;
            do {
                numbered.assign(name).append(" (").append(format_integer(n++)).append(")");
                hash = taken_names.hash_of(numbered);
            } while (taken_names.find_hashed(numbered, hash) != nullptr);
        }
        if (next != nullptr) {
            link.name.assign(numbered); // in the parsed name's room when it has enough
        }
        CombinationLink& added = plan.added.emplace_back(CombinationLink{
            next != nullptr ? std::move(link.name) : take(link.name, name), take(link.address, address)});
        taken_names.insert_hashed(added.name, hash);
        taken_addresses.insert_hashed(added.address, address_hash);
    }
    return plan;
}

ImportPlan plan_import(const ParsedLinks& parsed, const std::vector<CombinationLink>& stored) {
    return plan_import(ParsedLinks(parsed), stored);
}

std::string export_links_json(const std::vector<CombinationLink>& links) {
    std::string json = "[\n";
    for (std::size_t i = 0; i < links.size(); ++i) {
        json += "    {\n        \"name\": ";
        append_json_string(json, gbk_to_utf8(trim_blanks(links[i].name)));
        json += ",\n        \"url\": ";
        append_json_string(json, gbk_to_utf8(links[i].address));
        json += i + 1 < links.size() ? "\n    },\n" : "\n    }\n";
    }
    return json + "]\n";
}

std::string export_links_text(const std::vector<CombinationLink>& links) {
    std::string text;
    for (const CombinationLink& link : links) {
        text += text_name(gbk_to_utf8(trim_blanks(link.name))) + "," + gbk_to_utf8(link.address) + "\n";
    }
    return text;
}

bool is_storable_address(std::string_view address) {
    constexpr std::string_view unwritable{"\r\n\0\x1A", 4};
    return starts_with_scheme(address) && !holds_any_byte(address, unwritable) && address.size() <= longest_address &&
           !last_character_cut(address);
}

std::vector<CombinationLink> stored_links(const profile::Document& document) {
    std::vector<CombinationLink> links;
    document.for_each_entry(link_section(), [&links](const profile::Document::EntryLine& entry) {
        if (entry.before_equals.size() == entry.line.size()) {
            return; // a line that is no entry names no link
        }
        links.push_back({Text(trim_blanks(entry.before_equals)),
                         Text(trim_blanks(entry.line.substr(entry.before_equals.size() + 1)))});
    });
    return links;
}

bool add_links_to(profile::Document& document, const std::vector<CombinationLink>& links) {
    std::vector<profile::Document::Entry> entries;
    entries.reserve(links.size());
    for (const CombinationLink& link : links) {
        entries.push_back({link.name, link.address});
    }
    if (!document.set_values(link_section(), entries)) {
        return false;
    }
    // Whatever the file kept beside these names was about another link.
    forget_link_names(document, links);
    return true;
}

bool store_links(const DataFile& file, const std::vector<CombinationLink>& links) {
    if (links.empty()) {
        return true;
    }
    bool refused = false;
    const bool written = file.change([&](profile::Document& document) {
        refused = !add_links_to(document, links);
        return !refused; // nothing is written when a name is refused
    });
    return written && !refused;
}

namespace {

// The new lines of the link section, where set_values puts new keys, and the parts of the file around
// them: the bytes before and after stay where they were read. Every name is free among the stored
// ones and each other, and plan_import lets in only trimmed names is_valid_key takes and addresses
// is_storable_address takes, which a line holds as they are: each link goes in as a new line.
profile::Parts parts_adding(profile::Document& document, const std::vector<CombinationLink>& links, Text& inserted) {
    profile::Document::NewKeysPlace place = document.new_keys_place(link_section());
    std::size_t size = place.header.size();
    for (const CombinationLink& link : links) {
        size += link.name.size() + link.address.size() + 3;
    }
    inserted = std::move(place.header);
    inserted.reserve(size);
    for (const CombinationLink& link : links) {
        inserted.append(link.name).append("=").append(link.address).append("\r\n");
    }
    const std::string_view bytes = document.bytes();
    return {bytes.substr(0, place.offset), inserted, bytes.substr(place.offset)};
}

Text joined(const profile::Parts& parts) {
    Text text;
    std::size_t size = 0;
    for (const std::string_view part : parts) {
        size += part.size();
    }
    text.reserve(size);
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

// The import, with the parsed list asked for under the lock, once the data file is read.
ImportResult import_from(const DataFile& file, const std::function<ParsedLinks&()>& parsed_list,
                         const ShownLinks& shown) {
    ImportResult result;
    bool refused = false;
    Text inserted; // the new lines, written between the bytes read
    const auto edit = [&](profile::Document& document) -> std::optional<profile::Parts> {
        // The list first: it may still be read on the other thread. Then the scan takes that thread
        // while the plan is made here. The document's bytes stay as they are until the scan's answer
        // is in (its answer waits for it also when the plan fails).
        ParsedLinks& parsed = parsed_list();
        const std::string_view bytes = document.bytes();
        BesideAnswer<bool> results_kept = beside([bytes] { return may_hold_link_results(bytes); });
        const std::vector<CombinationLink> stored = stored_links(document);
        result.plan = plan_import(std::move(parsed), stored);
        if (result.plan.added.empty()) {
            return std::nullopt;
        }
        // Every added name is free among the stored ones, so each goes after the section's last entry.
        result.appended = shown && shown(stored);
        profile::Parts parts;
        if (results_kept.get()) {
            // Results kept under these names go in the same write: the text is changed in place.
            refused = !add_links_to(document, result.plan.added);
            if (refused) {
                return std::nullopt;
            }
            parts = {document.bytes()};
        } else {
            parts = parts_adding(document, result.plan.added, inserted);
        }
        if (!result.appended) {
            result.content = joined(parts);
        }
        return parts;
    };
    // Nothing else is done while the bytes go to the disk: a thread that fills memory beside a long
    // write has been seen to hold the write up for a tenth of a second and more (on a virtual machine,
    // about one import in four).
    result.written = file.change_in_parts(edit);
    result.written = result.written && !refused;
    if (!result.written) {
        result.appended = false;
        result.content.reset();
    }
    return result;
}

} // namespace

ImportResult import_links(const DataFile& file, ParsedLinks&& parsed, const ShownLinks& shown) {
    return import_from(
        file, [&parsed]() -> ParsedLinks& { return parsed; }, shown);
}

ImportResult import_link_file(const DataFile& file, std::string_view bytes, const ShownLinks& shown) {
    BesideAnswer<ParsedLinks> parsing = beside([bytes] { return parse_link_file(bytes); });
    std::optional<ParsedLinks> parsed;
    const auto parsed_list = [&]() -> ParsedLinks& {
        if (!parsed) {
            parsed = parsing.get();
        }
        return *parsed;
    };
    ImportResult result = import_from(file, parsed_list, shown);
    result.json_error = parsed_list().json_error;
    return result;
}

ImportResult import_links(const DataFile& file, const ParsedLinks& parsed, const ShownLinks& shown) {
    return import_links(file, ParsedLinks(parsed), shown);
}

} // namespace lorvane
