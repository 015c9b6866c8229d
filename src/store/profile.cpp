// The profile facility's documents: finding sections and keys in a file's bytes and changing them
// line by line. profile_file.cpp reads and writes the files.

#include "store/profile.h"

#include "text/beside.h"
#include "text/view_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <string>
#include <unordered_map>
#include <utility>

namespace lorvane::profile {

namespace {

constexpr std::string_view line_break = "\r\n";
// For reserving the line table of a long file at once: history records run to about 150 bytes.
constexpr std::size_t typical_line_bytes = 128;
// Bytes no name may hold and no value is written with: CR and LF would end the line, and a zero
// byte or Ctrl+Z (0x1A) ends the raw text the key listing reads, so every later line would drop out
// of every list.
constexpr std::string_view unwritable_bytes{"\r\n\0\x1A", 4};

bool has_unwritable_byte(std::string_view s) {
    return holds_any_byte(s, unwritable_bytes);
}

constexpr unsigned char fold_byte(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The comparison form of a name: ASCII letters in lower case, as the Windows profile functions match
// them. A second byte is copied as it is, so 丄 (81 41) and 乤 (81 61) stay different.
std::string fold(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (is_lead_byte(c)) {
            ++i;
        } else {
            out[i] = static_cast<char>(fold_byte(c));
        }
    }
    return out;
}

// fold(a) == fold(b), without building either: folding keeps every byte of 0x80 and above, so equal
// forms have their lead bytes at the same places. Names met twice are mostly spelt alike.
bool same_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (a == b) {
        return true;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        if (is_lead_byte(x)) {
            if (b[i] != a[i] || (i + 1 < a.size() && b[i + 1] != a[i + 1])) {
                return false;
            }
            ++i;
        } else if (fold_byte(static_cast<unsigned char>(b[i])) != fold_byte(x)) {
            return false;
        }
    }
    return true;
}

// A hash of fold(name), without building it, eight bytes at a time: eight ASCII bytes that begin
// at a character (as every byte after a whole character does) have their capitals lowered at once;
// a word that holds a two-byte character is folded byte by byte, its second bytes as they are.
std::uint32_t folded_hash(std::string_view name) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t high_bits = ones * 0x80;
    constexpr std::size_t word_bytes = sizeof(std::uint64_t);
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ name.size();
    bool second_byte = false; // the next byte is the second byte of a character
    // Names alike have their lead bytes at the same places, so they take the same way through each
    // word, and each way builds its words alike.
    for (std::size_t i = 0; i < name.size(); i += word_bytes) {
        const std::size_t n = std::min(word_bytes, name.size() - i);
        std::uint64_t word = 0;
        if (n == word_bytes) {
            std::memcpy(&word, name.data() + i, word_bytes);
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                word |= std::uint64_t{static_cast<unsigned char>(name[i + k])} << (8 * k);
            }
        }
        if (!second_byte && (word & high_bits) == 0) {
            // Bytes below 0x80 cannot carry into each other here: the top bit of each says A-Z.
            const std::uint64_t from_a = word + ones * (0x80 - 'A');
            const std::uint64_t past_z = word + ones * (0x80 - 'Z' - 1);
            word |= (from_a & ~past_z & high_bits) >> 2; // 0x20 on each capital
        } else {
            word = 0;
            for (std::size_t k = 0; k < n; ++k) {
                auto c = static_cast<unsigned char>(name[i + k]);
                if (second_byte) {
                    second_byte = false;
                } else if (is_lead_byte(c)) {
                    second_byte = true;
                } else {
                    c = fold_byte(c);
                }
                word |= std::uint64_t{c} << (8 * k);
            }
        }
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    }
    return static_cast<std::uint32_t>(hash);
}

struct FoldedHash {
    std::uint64_t operator()(std::string_view name) const { return folded_hash(name); }
};
struct SameFolded {
    bool operator()(std::string_view a, std::string_view b) const { return same_folded(a, b); }
};

// The name of a header line: after its "[", up to the first "]" or the end of the line.
std::string_view header_name(std::string_view line) {
    line = trim_leading_blanks(line);
    const Position close = position_of(line, "]", 2);
    return close == -1 ? line.substr(1) : line.substr(1, static_cast<std::size_t>(close - 2));
}

// Byte offset of an entry line's "=", or npos for a line that is no entry.
std::size_t equals_of(std::string_view line) {
    return is_header_line(line) ? std::string_view::npos : find_character(line, '=');
}

std::string_view entry_key(std::string_view line, std::size_t equals) {
    return trim_blanks(line.substr(0, equals));
}

// False when the key of entry line `line` cannot be `wanted` (trimmed, not empty): the key is the
// line's bytes from its first non-blank up to the "=", trimmed, so those bytes must begin with the
// wanted name in its folded form. Spares a search for the "=" on nearly every line of a section.
// `wanted_folds` says whether the name has an ASCII letter: without one, only the same bytes match.
bool may_hold_key(std::string_view line, std::string_view wanted, bool wanted_folds) {
    std::size_t begin = 0;
    while (begin < line.size() && is_blank_byte(line[begin])) {
        ++begin;
    }
    if (line.size() - begin <= wanted.size()) {
        return false;
    }
    // After the name comes the "=" or a blank before it: one byte that turns away most lines.
    const char after = line[begin + wanted.size()];
    if (after != '=' && !is_blank_byte(after)) {
        return false;
    }
    const std::string_view name = line.substr(begin, wanted.size());
    return wanted_folds ? same_folded(name, wanted) : name == wanted;
}

// Whether a name has a byte that folding may change or match against another: an ASCII letter.
bool has_ascii_letter(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

// An open-addressing table of about twice as many slots as it will hold names.
template <typename Slot> std::vector<Slot> empty_index(std::size_t names) {
    std::size_t size = 16;
    while (size < names * 2) {
        size *= 2;
    }
    return std::vector<Slot>(size);
}

// Where the search for a name of hash `hash` starts in a table of `size` slots (a power of two).
// Names that differ in a character or two differ little in FNV's low bits, so every bit is mixed
// into every other first (the finishing steps of MurmurHash3), and such names do not crowd together.
std::size_t slot_start(std::uint32_t hash, std::size_t size) {
    constexpr std::uint32_t first_multiplier = 0x85EBCA6BU;
    constexpr std::uint32_t second_multiplier = 0xC2B2AE35U;
    hash ^= hash >> 16;
    hash *= first_multiplier;
    hash ^= hash >> 13;
    hash *= second_multiplier;
    hash ^= hash >> 16;
    return hash & (size - 1);
}

// The slot of the first line whose name `is_named` accepts among those of hash `hash`, or of the
// empty slot where such a line would go.
template <typename Slot, typename IsNamed>
Slot& slot_for(std::vector<Slot>& index, std::uint32_t hash, IsNamed is_named) {
    const std::size_t mask = index.size() - 1;
    for (std::size_t i = slot_start(hash, index.size());; i = (i + 1) & mask) {
        Slot& slot = index[i];
        if (slot.line == 0 || (slot.hash == hash && is_named(slot.line - 1))) {
            return slot;
        }
    }
}

// The slot of the first line of the name, taken for `line` (0-based) when the name has none yet:
// the first of a name is the one that counts.
template <typename Slot, typename IsNamed>
Slot& slot_of_first(std::vector<Slot>& index, std::uint32_t hash, std::size_t line, IsNamed is_named) {
    Slot& slot = slot_for(index, hash, is_named);
    if (slot.line == 0) {
        slot = {hash, static_cast<std::uint32_t>(line + 1)};
    }
    return slot;
}

// "[" + name + "]" and CR LF, as a new section's header line is written.
Text header_line_of(std::string_view name) {
    Text line;
    line.reserve(name.size() + 4);
    line.append("[").append(name).append("]").append(line_break);
    return line;
}

// What a value is written as: without CR, LF, zero bytes and Ctrl+Z, and without a last lead byte:
// no cut character is written, which Windows would read as "?" and earlier versions of the program
// would pair with the CR of the line end, running the line on into the next.
void append_writable_value(Text& out, std::string_view value) {
    const std::size_t start = out.size();
    if (!has_unwritable_byte(value)) {
        out.append(value);
    } else {
        for (char c : value) {
            if (unwritable_bytes.find(c) == std::string_view::npos) {
                out.push_back(c);
            }
        }
    }
    if (last_character_cut(std::string_view(out).substr(start))) {
        out.pop_back();
    }
}

Text writable_value(std::string_view value) {
    Text out;
    out.reserve(value.size());
    append_writable_value(out, value);
    return out;
}

// Bytes 1 to 32, which keys and values are trimmed of.
constexpr bool is_blank_byte(char c) {
    return static_cast<unsigned char>(c) - 1U < 32U;
}

// A first test of a line's key against many asked names, so that a long section is walked without
// hashing every key byte by byte. Names that are the same to the file (same_folded) get the same mark:
// it is taken from the length and the first and the last eight bytes, with every ASCII capital folded,
// second bytes as well (equal names hold the same bytes there). Different names mostly get different
// marks: history keys of one month share their first bytes, of one minute their last ones.
class NameMarks {
public:
    explicit NameMarks(std::size_t names) {
        // About 64 bits per name leaves one line in some fifty to be hashed in vain.
        constexpr unsigned fewest_bits_log2 = 12;
        constexpr unsigned most_bits_log2 = 20;
        while (bits_log2_ < most_bits_log2 &&
               (bits_log2_ < fewest_bits_log2 || (std::size_t{1} << bits_log2_) < names * 64)) {
            ++bits_log2_;
        }
        words_.assign((std::size_t{1} << bits_log2_) / 64, 0);
    }

    void add(std::string_view name) {
        const std::uint64_t bit = bit_of(name);
        words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    bool may_hold(std::string_view name) const {
        const std::uint64_t bit = bit_of(name);
        return (words_[bit / 64] >> (bit % 64) & 1) != 0;
    }

private:
    static constexpr std::size_t word_bytes = sizeof(std::uint64_t);

    // Eight bytes folded at once: a byte below 0x80 gets its high bit set here when it is at least
    // "A", and when it is above "Z"; no sum carries into the next byte.
    static std::uint64_t folded(std::uint64_t bytes) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t high = ones * 0x80;
        const std::uint64_t low = bytes & ~high;
        const std::uint64_t from_a = low + ones * (0x80 - 'A');
        const std::uint64_t past_z = low + ones * (0x7F - 'Z');
        const std::uint64_t capitals = from_a & ~past_z & ~bytes & high;
        return bytes | capitals >> 2; // 0x20 in each capital's byte
    }

    // The eight bytes at `at`; a name shorter than that is read as it is, the rest zero.
    static std::uint64_t word_at(std::string_view name, std::size_t at) {
        std::uint64_t word = 0;
        if (name.size() >= word_bytes) {
            std::memcpy(&word, name.data() + at, word_bytes);
        } else {
            std::memcpy(&word, name.data(), name.size());
        }
        return word;
    }

    std::uint64_t bit_of(std::string_view name) const {
        constexpr std::uint64_t head_multiplier = 0x9E3779B97F4A7C15ULL;
        constexpr std::uint64_t tail_multiplier = 0xFF51AFD7ED558CCDULL;
        constexpr std::uint64_t length_multiplier = 0xC2B2AE3D27D4EB4FULL;
        const std::size_t last = name.size() >= word_bytes ? name.size() - word_bytes : 0;
        const std::uint64_t mark = folded(word_at(name, 0)) * head_multiplier +
                                   folded(word_at(name, last)) * tail_multiplier + name.size() * length_multiplier;
        return (mark ^ mark >> 29) >> (64 - bits_log2_);
    }

    unsigned bits_log2_ = 6;
    std::vector<std::uint64_t> words_;
};

} // namespace

bool is_header_line(std::string_view line) {
    // Windows takes a line indented by blanks for a header as well; its bytes stay as they are.
    const std::string_view rest = trim_leading_blanks(line);
    return !rest.empty() && rest[0] == '[';
}

bool same_name(std::string_view a, std::string_view b) {
    return same_folded(trim_blanks(a), trim_blanks(b));
}

std::string name_form(std::string_view name) {
    return fold(trim_blanks(name));
}

std::size_t name_hash(std::string_view name) {
    return folded_hash(trim_blanks(name));
}

bool is_valid_key(std::string_view key) {
    const std::string_view k = trim_blanks(key);
    if (k.empty() || k[0] == '[' || has_unwritable_byte(k)) {
        return false;
    }
    // In ASCII every byte is a character of its own, and none is cut.
    if (next_lead_byte(k, 0) == k.size()) {
        return std::memchr(k.data(), '=', k.size()) == nullptr;
    }
    return find_character(k, '=') == std::string_view::npos && !last_character_cut(k);
}

bool is_valid_section(std::string_view section) {
    const std::string_view s = trim_blanks(section);
    return !s.empty() && position_of(s, "]") == -1 && !has_unwritable_byte(s) && !last_character_cut(s);
}

Document::Document(Text bytes) : bytes_(std::move(bytes)) {}

Text Document::take_bytes() {
    Text bytes = std::move(bytes_);
    *this = Document();
    return bytes;
}

void Document::find_lines(std::size_t count) const {
    // The lines are found as far as they are needed, and the headers among them noted while their
    // bytes are at hand: a change near the top of a long file reads no further.
    if (lines_.empty()) {
        lines_.reserve(bytes_.size() / typical_line_bytes);
    }
    while (lines_.size() < count && lines_end_ < bytes_.size()) {
        const LineSpan line = line_from(bytes_, lines_end_);
        if (is_header_line(std::string_view(bytes_).substr(line.begin, line.length))) {
            header_lines_.push_back(lines_.size());
        }
        lines_.push_back(line);
        lines_end_ = line.stop();
    }
}

const std::vector<LineSpan>& Document::lines() const {
    find_lines(all_lines);
    return lines_;
}

std::optional<std::size_t> Document::header_at_or_after(std::size_t line) const {
    for (;;) {
        const auto found = std::lower_bound(header_lines_.begin(), header_lines_.end(), line);
        if (found != header_lines_.end()) {
            return *found;
        }
        if (lines_end_ >= bytes_.size()) {
            return std::nullopt;
        }
        find_lines(lines_.size() + 1);
    }
}

void Document::forget_lines() {
    lines_end_ = 0;
    lines_.clear();
    header_lines_.clear();
    sections_.reset();
    keys_.clear();
    searched_sections_.clear();
    section_lookups_.clear();
}

std::string_view Document::line_text(std::size_t i) const {
    find_lines(i + 1);
    const LineSpan& line = lines_[i];
    return std::string_view(bytes_).substr(line.begin, line.length);
}

std::size_t Document::line_stop(std::size_t i) const {
    find_lines(i + 1);
    return lines_[i].stop();
}

std::optional<std::size_t> Document::find_section(std::string_view section) const {
    const std::string_view wanted = trim_blanks(section);
    for (const SectionLookup& lookup : section_lookups_) {
        if (same_folded(lookup.name, wanted)) {
            return lookup.header;
        }
    }
    constexpr std::size_t names_remembered = 8;
    const std::optional<std::size_t> header = find_section_unremembered(wanted);
    if (section_lookups_.size() < names_remembered) {
        section_lookups_.push_back({std::string(wanted), header});
    }
    return header;
}

std::optional<std::size_t> Document::find_section_unremembered(std::string_view wanted) const {
    const auto named = [this](std::string_view name) {
        return [this, name](std::size_t line) { return same_folded(header_name(line_text(line)), name); };
    };
    // A name without ASCII letters is spelled by its bytes alone: when they stand nowhere in the
    // text, no header holds them, and the lines of a long file need not be found to learn so.
    if (!sections_ && !has_ascii_letter(wanted) && std::string_view(bytes_).find(wanted) == std::string_view::npos) {
        return std::nullopt;
    }
    if (!sections_) {
        // The headers from the top: the first of the name is the section. Past a few dozen of them
        // the file is odd, and an index of them all serves every later lookup.
        constexpr std::size_t headers_looked_at_one_by_one = 64;
        std::size_t line = 0;
        for (std::size_t seen = 0; seen < headers_looked_at_one_by_one; ++seen) {
            const auto header = header_at_or_after(line);
            if (!header) {
                return std::nullopt;
            }
            if (same_folded(header_name(line_text(*header)), wanted)) {
                return header;
            }
            line = *header + 1;
        }
        lines();
        sections_ = empty_index<NameSlot>(header_lines_.size());
        for (const std::size_t i : header_lines_) {
            const std::string_view name = header_name(line_text(i));
            slot_of_first(*sections_, folded_hash(name), i, named(name));
        }
    }
    const NameSlot& slot = slot_for(*sections_, folded_hash(wanted), named(wanted));
    return slot.line == 0 ? std::nullopt : std::optional<std::size_t>(slot.line - 1);
}

std::size_t Document::section_end(std::size_t header) const {
    const auto next = header_at_or_after(header + 1);
    return next ? *next : lines_.size(); // all lines are found when no header follows
}

std::optional<std::size_t> Document::find_key(std::size_t header, std::string_view key) const {
    const std::string_view wanted = trim_blanks(key);
    const auto named = [this](std::string_view name) {
        return [this, name](std::size_t line) {
            const std::string_view text = line_text(line);
            return same_folded(entry_key(text, equals_of(text)), name);
        };
    };
    auto keys = std::find_if(keys_.begin(), keys_.end(), [header](const SectionKeys& k) { return k.header == header; });
    if (keys == keys_.end() &&
        std::find(searched_sections_.begin(), searched_sections_.end(), header) == searched_sections_.end()) {
        // One lookup reads the section once; building an index would cost more than that.
        searched_sections_.push_back(header);
        // The section's lines are found as they are read, each while its bytes are at hand: a long
        // section is not read once for its end and then once more for the key.
        const bool wanted_folds = has_ascii_letter(wanted);
        for (std::size_t i = header + 1;; ++i) {
            find_lines(i + 1);
            if (i >= lines_.size()) {
                break;
            }
            const std::string_view text = line_text(i);
            if (is_header_line(text)) {
                break;
            }
            if (!may_hold_key(text, wanted, wanted_folds)) {
                continue;
            }
            const std::size_t equals = equals_of(text);
            if (equals != std::string_view::npos && same_folded(entry_key(text, equals), wanted)) {
                return i;
            }
        }
        return std::nullopt;
    }
    if (keys == keys_.end()) {
        // A second lookup in the same section: the caller is looking up many keys.
        const std::size_t end = section_end(header);
        keys = keys_.insert(keys_.end(), SectionKeys{header, empty_index<NameSlot>(end - header)});
        for (std::size_t i = header + 1; i < end; ++i) {
            const std::size_t equals = equals_of(line_text(i));
            if (equals != std::string_view::npos) {
                const std::string_view name = entry_key(line_text(i), equals);
                slot_of_first(keys->index, folded_hash(name), i, named(name));
            }
        }
    }
    const NameSlot& slot = slot_for(keys->index, folded_hash(wanted), named(wanted));
    return slot.line == 0 ? std::nullopt : std::optional<std::size_t>(slot.line - 1);
}

std::optional<std::string_view> Document::value_view(std::string_view section, std::string_view key) const {
    if (trim_blanks(section).empty() || trim_blanks(key).empty()) {
        return std::nullopt;
    }
    const auto header = find_section(section);
    const auto entry = header ? find_key(*header, key) : std::nullopt;
    if (!entry) {
        return std::nullopt;
    }
    const std::string_view line = line_text(*entry);
    return trim_blanks(line.substr(equals_of(line) + 1));
}

std::optional<std::size_t> Document::section_offset(std::string_view section) const {
    const auto header = trim_blanks(section).empty() ? std::nullopt : find_section(section);
    return header ? std::optional<std::size_t>(static_cast<std::size_t>(line_text(*header).data() - bytes_.data()))
                  : std::nullopt;
}

template <typename Met> void Document::walk_keys(std::size_t first, std::size_t end, NameIndex& seen, Met met) const {
    const auto same_key_as = [this](std::string_view name) {
        return [this, name](std::size_t line) {
            const std::string_view other = line_text(line);
            return same_folded(entry_key(other, equals_of(other)), name);
        };
    };
    // A block of lines at a time: their keys are hashed and their slots fetched from memory first, so
    // that the table's cache misses overlap instead of coming one after the other.
    constexpr std::size_t block = 16;
    struct Pending {
        std::string_view line;
        std::size_t equals = 0;
        std::string_view name;
        std::uint32_t hash = 0;
    };
    std::array<Pending, block> pending;
    for (std::size_t at = first; at < end; at += block) {
        const std::size_t count = std::min(block, end - at);
        for (std::size_t j = 0; j < count; ++j) {
            Pending& p = pending[j];
            p.line = line_text(at + j);
            p.equals = equals_of(p.line);
            p.name = p.equals == std::string_view::npos ? std::string_view() : trim_blanks(p.line.substr(0, p.equals));
            p.hash = folded_hash(p.name);
            __builtin_prefetch(&seen[slot_start(p.hash, seen.size())]);
        }
        for (std::size_t j = 0; j < count; ++j) {
            const Pending& p = pending[j];
            const std::uint32_t owner =
                p.name.empty() ? 0 : slot_of_first(seen, p.hash, at + j, same_key_as(p.name)).line;
            met(at + j, p.line, p.equals, p.hash, owner);
        }
    }
}

Document::EntryLine Document::entry_of(std::size_t header, std::size_t line, std::string_view text, std::size_t equals,
                                       std::size_t owner) const {
    EntryLine entry;
    entry.line = text;
    entry.before_equals = text.substr(0, equals == std::string_view::npos ? 0 : equals);
    entry.place = line - header - 1;
    if (owner != 0) {
        // Nearly always the line's own value, whose "=" is known already.
        const std::string_view owner_text = owner - 1 == line ? text : line_text(owner - 1);
        const std::size_t owner_equals = owner - 1 == line ? equals : equals_of(owner_text);
        entry.value = trim_blanks(owner_text.substr(owner_equals + 1));
    }
    return entry;
}

void Document::for_each_entry(std::string_view section, const VisitEntry& visit) const {
    const auto header = trim_blanks(section).empty() ? std::nullopt : find_section(section);
    if (!header) {
        return;
    }
    const std::size_t end = section_end(*header);
    // The lines met so far by key: a later line of a key shows the first one's value.
    NameIndex seen = empty_index<NameSlot>(end - *header);
    walk_keys(*header + 1, end, seen,
              [&](std::size_t line, std::string_view text, std::size_t equals, std::uint32_t, std::uint32_t owner) {
                  visit(entry_of(*header, line, text, equals, owner));
              });
}

// One half of a section's lines, walked on a thread of its own: for each line its "=", its key's hash
// and the first line of its key + 1 (0 for no key), first among the half's own lines, then among the
// lines before the half. In the first half, a bit for each hash's low bits tells at once of nearly every
// key of the later half that this half does not hold it: the bits fit a processor's nearer cache, the
// index does not.
struct Document::HalfWalk {
    static constexpr std::size_t hash_bit_count = std::size_t{1} << 20;
    HalfWalk(std::size_t first, std::size_t end, bool looked_up)
        : first(first), end(end), equals(end - first), hashes(end - first), owners(end - first),
          seen(empty_index<NameSlot>(end - first)), hash_bits(looked_up ? hash_bit_count / 64 : 0) {}
    bool may_hold(std::uint32_t hash) const {
        const std::size_t bit = hash % hash_bit_count;
        return (hash_bits[bit / 64] >> (bit % 64) & 1) != 0;
    }
    std::size_t first;
    std::size_t end;
    std::vector<std::size_t> equals;
    std::vector<std::uint32_t> hashes;
    std::vector<std::uint32_t> owners;
    NameIndex seen;
    std::vector<std::uint64_t> hash_bits;
};

void Document::walk_half(HalfWalk& half) const {
    walk_keys(half.first, half.end, half.seen,
              [&half](std::size_t line, std::string_view, std::size_t equals, std::uint32_t hash, std::uint32_t owner) {
                  const std::size_t i = line - half.first;
                  half.equals[i] = equals;
                  half.hashes[i] = hash;
                  half.owners[i] = owner;
                  if (!half.hash_bits.empty()) {
                      const std::size_t bit = hash % HalfWalk::hash_bit_count;
                      half.hash_bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
                  }
              });
}

void Document::take_earlier_owners(HalfWalk& later, const HalfWalk& earlier) const {
    // Only a key's first line in the later half asks: the others follow it when visited. The slots
    // are fetched a block at a time, as in the walk.
    constexpr std::size_t block = 16;
    const std::size_t mask = earlier.seen.size() - 1;
    const std::size_t count = later.end - later.first;
    for (std::size_t at = 0; at < count; at += block) {
        const std::size_t n = std::min(block, count - at);
        const auto asks = [&](std::size_t i) {
            return later.owners[i] == later.first + i + 1 && earlier.may_hold(later.hashes[i]);
        };
        for (std::size_t i = at; i < at + n; ++i) {
            if (asks(i)) {
                __builtin_prefetch(&earlier.seen[slot_start(later.hashes[i], earlier.seen.size())]);
            }
        }
        for (std::size_t i = at; i < at + n; ++i) {
            if (!asks(i)) {
                continue;
            }
            const std::string_view name = entry_key(line_text(later.first + i), later.equals[i]);
            for (std::size_t k = slot_start(later.hashes[i], earlier.seen.size());; k = (k + 1) & mask) {
                const NameSlot& slot = earlier.seen[k];
                if (slot.line == 0) {
                    break;
                }
                const std::size_t other = slot.line - 1;
                if (slot.hash == later.hashes[i] &&
                    same_folded(entry_key(line_text(other), earlier.equals[other - earlier.first]), name)) {
                    later.owners[i] = slot.line;
                    break;
                }
            }
        }
    }
}

void Document::visit_half(const HalfWalk& half, std::size_t header, const VisitEntry& visit) const {
    for (std::size_t i = 0; i < half.end - half.first; ++i) {
        std::size_t owner = half.owners[i];
        if (owner > half.first) {
            owner = half.owners[owner - 1 - half.first]; // the first line of the key in this half, or its earlier one
        }
        const std::size_t line = half.first + i;
        visit(entry_of(header, line, line_text(line), half.equals[i], owner));
    }
}

void Document::for_each_entry_in_halves(std::string_view section, const VisitEntry& visit_first,
                                        const VisitEntry& visit_second) const {
    const auto header = trim_blanks(section).empty() ? std::nullopt : find_section(section);
    if (!header) {
        return;
    }
    // Every line of the section is found here: the halves then only read the lines' table.
    const std::size_t end = section_end(*header);
    constexpr std::size_t lines_worth_a_thread = 8192;
    if (end - *header - 1 < lines_worth_a_thread) {
        for_each_entry(section, visit_first);
        return;
    }
    // The second half also looks its keys up among the first half's: it gets a few lines less, so
    // that both end about together.
    const std::size_t middle = *header + 1 + (end - *header - 1) * 5 / 9;
    // The second half reads the first half's keys while the first half's lines are visited: their
    // walk lies apart from this thread's stack, which the visits write at every line.
    OwnLines<HalfWalk> first{HalfWalk(*header + 1, middle, true)};
    std::promise<void> first_walked;
    std::future<void> first_ready = first_walked.get_future();
    BesideAnswer<void> second = beside([&, header_line = *header] {
        // Its own copy of the visitor, read at every line, on this thread's stack for the same reason.
        const VisitEntry visit = visit_second;
        HalfWalk later(middle, end, false);
        walk_half(later);
        first_ready.wait();
        take_earlier_owners(later, first.value);
        visit_half(later, header_line, visit);
    });
    try {
        walk_half(first.value);
    } catch (...) {
        first_walked.set_value(); // the second half must not wait for ever: `second` waits for it
        throw;
    }
    first_walked.set_value();
    visit_half(first.value, *header, visit_first);
    second.get();
}

std::optional<Text> Document::value(std::string_view section, std::string_view key) const {
    const auto found = value_view(section, key);
    return found ? std::optional<Text>(*found) : std::nullopt;
}

void Document::splice(std::size_t offset, std::size_t erase, std::string_view insert) {
    bytes_.replace(offset, erase, insert);
    forget_lines();
}

void Document::end_last_line() {
    // A lead byte standing last goes, as it goes from a value written: no cut character is written.
    const std::size_t last = lines().size() - 1;
    const std::size_t cut = last_character_cut(line_text(last)) ? 1 : 0;
    splice(line_stop(last) - cut, cut, line_break);
}

bool Document::set_value(std::string_view section, std::string_view key, std::string_view value) {
    if (!is_valid_section(section) || !is_valid_key(key)) {
        return false;
    }
    const std::string_view name = trim_blanks(section);
    const Text written = writable_value(value);
    const Text entry_line = Text(trim_blanks(key)) + "=" + written + Text(line_break);
    const auto header = find_section(name);
    if (header) {
        if (const auto entry = find_key(*header, key)) {
            // The bytes up to the "=" stay, so that the key keeps its spelling in the file.
            line_text(*entry);
            const LineSpan line = lines_[*entry];
            const std::size_t value_begin = line.begin + equals_of(line_text(*entry)) + 1;
            const std::size_t value_end = line.begin + line.length;
            // A line the facility writes ends with CR LF, also when it was the file's unended last line.
            splice(value_begin, value_end - value_begin, line.ended ? written : written + Text(line_break));
            return true;
        }
    }
    if (bytes_.empty()) {
        splice(0, 0, header_line_of(name) + entry_line);
        return true;
    }
    // A new key goes after the section's last entry, so that blank or odd lines at its end stay after
    // it; a new section goes at the end of the file.
    const std::size_t after = header ? last_entry_line(*header) : lines().size() - 1;
    line_text(after);
    if (!lines_[after].ended) {
        // The file's last line gets its CR LF first. Losing a lead byte that stood last can change
        // what that line names ("[s" + lead byte becomes the header of "s"), so the place of the new
        // line is then found again.
        end_last_line();
        return set_value(section, key, value);
    }
    splice(line_stop(after), 0, header ? entry_line : header_line_of(name) + entry_line);
    return true;
}

bool Document::has_key_index(std::string_view section) const {
    const auto header = trim_blanks(section).empty() ? std::nullopt : find_section(section);
    return header && std::any_of(keys_.begin(), keys_.end(), [&](const SectionKeys& k) { return k.header == *header; });
}

std::size_t Document::last_entry_line(std::size_t header) const {
    for (std::size_t i = section_end(header); i-- > header + 1;) {
        if (equals_of(line_text(i)) != std::string_view::npos) {
            return i;
        }
    }
    return header;
}

bool Document::set_values(std::string_view section, const std::vector<Entry>& entries) {
    if (!is_valid_section(section) ||
        !std::all_of(entries.begin(), entries.end(), [](const Entry& e) { return is_valid_key(e.key); })) {
        return false;
    }
    if (entries.empty()) {
        return true;
    }
    // A CR LF at the very end always ends the last line (a lead byte before it stands alone).
    if (!bytes_.empty() && !std::string_view(bytes_).ends_with(line_break)) {
        // As set_value does: the last line gets its CR LF first, and only then are places found.
        end_last_line();
    }
    const std::string_view name = trim_blanks(section);
    const auto header = find_section(name);
    // The changes as (offset, bytes erased, bytes inserted), applied in one pass over the text.
    struct Edit {
        std::size_t offset = 0;
        std::size_t erase = 0;
        Text insert;
    };
    std::vector<Edit> edits;
    std::unordered_map<std::size_t, std::size_t> edit_of_line;
    // The keys the section lacks, each with the last value given for it, in the order first given.
    struct NewKey {
        std::string_view key;
        std::string_view value;
    };
    ViewTable<std::size_t, FoldedHash, SameFolded> new_key_of_name(entries.size());
    std::vector<NewKey> new_keys;
    new_keys.reserve(entries.size());
    std::size_t new_bytes = 0;
    for (const Entry& entry : entries) {
        const auto line = header ? find_key(*header, entry.key) : std::nullopt;
        if (line) {
            // The bytes up to the "=" stay, so that the key keeps its spelling in the file.
            const std::string_view text = line_text(*line);
            const std::size_t value_begin = lines_[*line].begin + equals_of(text) + 1;
            const std::size_t value_end = lines_[*line].begin + lines_[*line].length;
            const auto [place, added] = edit_of_line.try_emplace(*line, edits.size());
            if (added) {
                edits.push_back({value_begin, value_end - value_begin, writable_value(entry.value)});
            } else {
                edits[place->second].insert = writable_value(entry.value);
            }
            continue;
        }
        // The first spelling of the key stays, as set_value keeps the spelling of the stored line.
        const std::string_view key = trim_blanks(entry.key);
        const auto [place, added] = new_key_of_name.try_emplace(key, new_keys.size());
        if (added) {
            new_keys.push_back({key, entry.value});
        } else {
            new_keys[*place].value = entry.value;
        }
        new_bytes += key.size() + entry.value.size() + 3;
    }
    if (!new_keys.empty()) {
        Edit append;
        append.offset = new_keys_offset(header);
        if (!header) {
            append.insert = header_line_of(name);
        }
        append.insert.reserve(append.insert.size() + new_bytes);
        for (const NewKey& k : new_keys) {
            append.insert.append(k.key).append("=");
            append_writable_value(append.insert, k.value);
            append.insert.append(line_break);
        }
        edits.push_back(std::move(append));
    }
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.offset < b.offset; });
    std::size_t size = bytes_.size();
    for (const Edit& edit : edits) {
        size = size - edit.erase + edit.insert.size();
    }
    Text rebuilt;
    rebuilt.reserve(size + (bytes_.capacity() - bytes_.size()));
    std::size_t copied = 0;
    for (const Edit& edit : edits) {
        rebuilt.append(bytes_, copied, edit.offset - copied).append(edit.insert);
        copied = edit.offset + edit.erase;
    }
    rebuilt.append(bytes_, copied, Text::npos);
    bytes_ = std::move(rebuilt);
    forget_lines();
    return true;
}

std::size_t Document::new_keys_offset(std::optional<std::size_t> header) const {
    return bytes_.empty() ? 0 : line_stop(header ? last_entry_line(*header) : lines().size() - 1);
}

Document::NewKeysPlace Document::new_keys_place(std::string_view section) {
    if (!bytes_.empty() && !std::string_view(bytes_).ends_with(line_break)) {
        end_last_line();
    }
    const std::string_view name = trim_blanks(section);
    const auto header = find_section(name);
    return {new_keys_offset(header), header ? Text() : header_line_of(name)};
}

bool Document::remove_key(std::string_view section, std::string_view key) {
    return remove_keys(section, TextList{Text(key)}).front();
}

std::vector<bool> Document::remove_keys(std::string_view section, const TextList& keys) {
    std::vector<bool> removed;
    const std::vector<TextSpan> dropped = lines_of_keys(section, keys, removed);
    if (!dropped.empty()) {
        // The kept lines move up over the dropped ones in place, a run of neighbours at a time: no
        // second buffer of the file's size. What comes before the first dropped line stays put.
        std::size_t kept = 0;
        for (const std::string_view part : parts_outside(bytes_, dropped)) {
            if (part.data() != bytes_.data() + kept) {
                std::memmove(bytes_.data() + kept, part.data(), part.size());
            }
            kept += part.size();
        }
        bytes_.resize(kept);
        forget_lines();
    }
    return removed;
}

std::vector<TextSpan> Document::lines_of_keys(std::string_view section, const TextList& keys,
                                              std::vector<bool>& removed) const {
    removed.assign(keys.size(), false);
    std::vector<TextSpan> dropped; // whole lines, CR LF included, in file order
    const auto header = is_valid_section(section) ? find_section(section) : std::nullopt;
    if (!header) {
        return dropped;
    }
    // The keys asked for, by name: the first of each name stands in the index, the others follow it
    // in a chain in the order they were asked for, and `waiting` points at the one whose line comes next.
    constexpr std::size_t none = std::string_view::npos;
    std::vector<NameSlot> asked = empty_index<NameSlot>(keys.size());
    std::vector<std::size_t> next_of_name(keys.size(), none);
    std::vector<std::size_t> last_of_name(keys.size(), none);
    std::vector<std::size_t> waiting(keys.size(), none);
    NameMarks marks(keys.size());
    const auto asked_as = [&keys](std::string_view name) {
        return [&keys, name](std::size_t k) { return same_folded(trim_blanks(keys[k]), name); };
    };
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (!is_valid_key(keys[k])) {
            continue;
        }
        const std::string_view name = trim_blanks(keys[k]);
        marks.add(name);
        const std::size_t first = slot_of_first(asked, folded_hash(name), k, asked_as(name)).line - 1;
        if (first == k) {
            last_of_name[k] = waiting[k] = k;
        } else {
            next_of_name[last_of_name[first]] = k;
            last_of_name[first] = k;
        }
    }
    // The section's lines in file order, walked once over the bytes without a table of them (a long
    // history holds a hundred thousand): each line of an asked name goes for the next request of it.
    // The section ends at the next header line, as the line finder tells headers.
    const std::string_view text = bytes_;
    for (std::size_t begin = line_stop(*header); begin < text.size();) {
        const LineSpan line = line_from(text, begin);
        const std::string_view entry = text.substr(line.begin, line.length);
        if (is_header_line(entry)) {
            break;
        }
        begin = line.stop();
        const std::size_t equals = find_character(entry, '=');
        if (equals == std::string_view::npos) {
            continue;
        }
        // A key with no blank at either end, as the program writes them, needs no trimming.
        const std::string_view before_equals = entry.substr(0, equals);
        const bool untrimmed =
            !before_equals.empty() && !is_blank_byte(before_equals.front()) && !is_blank_byte(before_equals.back());
        const std::string_view name = untrimmed ? before_equals : trim_blanks(before_equals);
        if (!marks.may_hold(name)) {
            continue;
        }
        const NameSlot& slot = slot_for(asked, folded_hash(name), asked_as(name));
        if (slot.line != 0 && waiting[slot.line - 1] != none) {
            std::size_t& request = waiting[slot.line - 1];
            removed[request] = true;
            request = next_of_name[request];
            dropped.push_back({line.begin, line.stop() - line.begin});
        }
    }
    return dropped;
}

std::vector<std::string_view> parts_outside(std::string_view bytes, const std::vector<TextSpan>& dropped) {
    std::vector<std::string_view> parts;
    parts.reserve(dropped.size() + 1);
    std::size_t from = 0;
    for (const TextSpan& span : dropped) {
        parts.push_back(bytes.substr(from, span.begin - from));
        from = span.begin + span.length;
    }
    parts.push_back(bytes.substr(std::min(from, bytes.size())));
    return parts;
}

bool Document::remove_section(std::string_view section) {
    const auto header = is_valid_section(section) ? find_section(section) : std::nullopt;
    if (!header) {
        return false;
    }
    const auto first = static_cast<std::size_t>(line_text(*header).data() - bytes_.data());
    splice(first, line_stop(section_end(*header) - 1) - first, {});
    return true;
}

std::optional<TextList> Document::section_lines(std::string_view section) const {
    const auto header = is_valid_section(section) ? find_section(section) : std::nullopt;
    if (!header) {
        return std::nullopt;
    }
    TextList lines;
    const std::size_t end = section_end(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        lines.emplace_back(line_text(i));
    }
    return lines;
}

bool Document::replace_section_lines(std::string_view section, const TextList& lines) {
    const auto header = is_valid_section(section) ? find_section(section) : std::nullopt;
    if (!header) {
        return false;
    }
    line_text(*header);
    if (!lines.empty() && !lines_[*header].ended) {
        // A header that ends the file gets its CR LF first; losing a lead byte there can change what
        // the header names, so the section is found again.
        end_last_line();
        return replace_section_lines(section, lines);
    }
    Text body;
    for (const Text& line : lines) {
        body += line;
        if (last_character_cut(line)) {
            body.pop_back();
        }
        body += line_break;
    }
    const std::size_t end = section_end(*header);
    const std::size_t first = line_stop(*header);
    const std::size_t stop = end > *header + 1 ? line_stop(end - 1) : first;
    splice(first, stop - first, body);
    return true;
}

} // namespace lorvane::profile
