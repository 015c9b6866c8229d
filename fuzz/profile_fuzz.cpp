// The profile facility under a random document and a random run of writes and deletes.
//
// Two kinds of run, chosen by the first byte:
// - Any bytes as the starting document, read as the file reader reads them: bytes that begin with a
//   byte order mark are converted to GBK, and the conversion is called exact exactly when the text
//   saved again in the mark's encoding gives back every byte. After every change: the lines it did
//   not change keep their bytes, the lines it wrote are whole entry or header lines ended by CR LF
//   (none blank), a value written reads back as written, a removal took away whole lines of the
//   right key or section, and lookups read what the reading rules find in the changed bytes, so no
//   stale index survives.
// - The program's own layout: an empty start, then only the facility's changes. The bytes must then
//   be exactly those of a plain model of sections and entries, every entry must read back and the
//   key listing of each section must give the model's keys.
//
// All in memory. The expected lines follow the document through the run instead of being parsed
// again after each change. After a change the lookups cover the sections it can have affected;
// every name is looked up at the start and at the end, and the own layout read back at the end.
// What is checked only at the end after some change is checked for the input that stops there,
// which the fuzzer tries as well.

#include "fuzz_support.h"

#include "store/data_file.h"
#include "store/file_encoding.h"
#include "store/profile.h"
#include "store/section_keys.h"
#include "text/marked_file.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace lorvane::fuzz {
namespace {

using profile::Document;

constexpr std::size_t max_document = 4096;
// Every change is checked as it is made, so a run also checks each shorter run it begins with;
// longer runs would only grow the document, which the raw start gives at any size already, and
// each of their changes would cost more to check.
constexpr std::size_t max_operations = 16;
constexpr std::size_t max_name = 12;
constexpr std::size_t max_value = 48;
constexpr std::size_t max_removed_keys = 6;
constexpr std::uint8_t pooled_names = 200; // name bytes below this pick from a pool

// Names that collide in the ways that matter: case, a second byte that is an ASCII letter or a
// bracket, blanks around, brackets inside, and the program's own section names in GBK.
const std::vector<std::string> section_pool = {"s",
                                               "S",
                                               " s ",
                                               "t",
                                               "\x81]",
                                               "a[b",
                                               "\xBF\xC9\xD1\xA1\xD7\xE9\xBA\xCF\xC1\xB4\xBD\xD3",
                                               "=x",
                                               "\x81\x41",
                                               "\xC0\xFA\xCA\xB7\xBC\xC7\xC2\xBC"};
const std::vector<std::string> key_pool = {
    "k", "K", " k\t", "a", "\x81\x41", "\x81\x61", "\x81=", "k[1]", "[k", "k]", "\x81[", "a b", "x\xD6", "2020"};

std::string name(Input& in, const std::vector<std::string>& pool) {
    const std::uint8_t choice = in.byte();
    return choice < pooled_names ? pool[choice % pool.size()] : in.text(max_name);
}

// What the facility writes for a value, by the rules it promises.
std::string writable(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c != '\r' && c != '\n' && c != '\0' && c != '\x1A') {
            out.push_back(c);
        }
    }
    if (ref::last_cut(out)) {
        out.pop_back();
    }
    return out;
}

bool no_unwritable_byte(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0\x1A", 4)) == std::string_view::npos;
}

bool valid_key(std::string_view key) {
    const std::string k = ref::trim(key);
    return !k.empty() && k[0] != '[' && ref::find(k, "=") == std::string_view::npos && no_unwritable_byte(k) &&
           !ref::last_cut(k);
}

bool valid_section(std::string_view section) {
    const std::string s = ref::trim(section);
    return !s.empty() && ref::find(s, "]") == std::string_view::npos && no_unwritable_byte(s) && !ref::last_cut(s);
}

// The key of an entry line, trimmed and folded; nothing for a header or a line without "=".
std::optional<std::string> folded_key_of(const std::string& line) {
    const std::size_t equals = ref::find(line, "=");
    if (ref::header_line(line) || equals == std::string::npos) {
        return std::nullopt;
    }
    return ref::fold(ref::trim(line.substr(0, equals)));
}

// The name of a header line, folded: after its "[" up to the first "]" that begins a character.
std::optional<std::string> folded_section_of(const std::string& line) {
    if (!ref::header_line(line)) {
        return std::nullopt;
    }
    const std::string_view header = ref::trim_left(line);
    const std::size_t close = ref::find(header, "]", 1);
    return ref::fold(close == std::string::npos ? header.substr(1) : header.substr(1, close - 1));
}

// Takes `part` from the front of `bytes` if they start with it.
bool take(std::string_view& bytes, std::string_view part) {
    if (!bytes.starts_with(part)) {
        return false;
    }
    bytes.remove_prefix(part.size());
    return true;
}

// A set of names from a list: bit i for the list's i-th name.
using NameSet = std::uint32_t;

// What each change must turn the document into, worked out line by line from the facility's
// promises: every line it does not change keeps its bytes, a line it writes is a whole entry or
// header line ended by CR LF, a new key goes after its section's last entry and a new section at
// the end, and an unended last line gets its CR LF (less a lead byte standing last) before
// anything is put after it. It follows the document through the whole run and also answers
// lookups by the reading rules, so that every lookup of the document can be checked against it.
class Expected {
public:
    explicit Expected(std::string_view bytes) {
        for (ref::Line& line : ref::lines(bytes)) {
            lines_.push_back(read(std::move(line)));
        }
    }

    // Whether `bytes` are these lines, each with its CR LF if it has one.
    bool spelled_by(std::string_view bytes) const {
        for (const Line& line : lines_) {
            if (!take(bytes, line.text) || (line.ended && !take(bytes, "\r\n"))) {
                return false;
            }
        }
        return bytes.empty();
    }

    // The trimmed value of the first matching key of the first matching section; `folded_section`
    // is the section name trimmed and folded, as it is looked up.
    std::optional<std::string_view> value(const std::string& folded_section, std::string_view key) const {
        const std::string_view k = ref::trim_view(key);
        const auto header = folded_section.empty() || k.empty() ? std::nullopt : header_of(folded_section);
        const auto line = header ? entry_of(*header, end_of(*header), ref::fold(k), {}) : std::nullopt;
        if (!line) {
            return std::nullopt;
        }
        const std::string& text = lines_[*line].text;
        return ref::trim_view(std::string_view(text).substr(ref::find(text, "=") + 1));
    }

    // Which of `folded_sections` head a section whose lines (from the first header of the name to
    // the next header) reach line `from` or beyond; with `from` 0, which head a section at all.
    NameSet sections_among(const std::vector<std::string>& folded_sections, std::size_t from = 0) const {
        NameSet found = 0;
        for (std::size_t i = 0; i < folded_sections.size(); ++i) {
            const auto header = header_of(folded_sections[i]);
            found |= header && end_of(*header) > from ? NameSet{1} << i : 0;
        }
        return found;
    }

    // The first line that the changes since the last call changed, put in or took away (the
    // number of lines when none), and starts afresh.
    std::size_t take_first_changed_line() {
        return std::exchange(first_changed_, std::numeric_limits<std::size_t>::max());
    }

    void set(const std::string& section, const std::string& key, const std::string& value) {
        const std::string written = writable(value);
        const auto header = header_of(ref::fold(ref::trim(section)));
        const std::size_t end = header ? end_of(*header) : lines_.size();
        if (const auto line = header ? entry_of(*header, end, ref::fold(ref::trim(key)), {}) : std::nullopt) {
            Line& l = lines_[*line];
            l.text = l.text.substr(0, ref::find(l.text, "=") + 1) + written;
            l.ended = true;
            changed(*line);
            return;
        }
        std::size_t after = lines_.size(); // none: the file is empty
        if (header) {
            after = *header;
            for (std::size_t i = *header + 1; i < end; ++i) {
                after = lines_[i].key ? i : after;
            }
        } else if (!lines_.empty()) {
            after = lines_.size() - 1;
        }
        if (after < lines_.size() && !lines_[after].ended) {
            // Ending the last line may rename the section it heads: start again on the ended file.
            end_line(after);
            set(section, key, value);
            return;
        }
        std::vector<Line> added{read({ref::trim(key) + "=" + written, true})};
        if (!header) {
            added.insert(added.begin(), read({"[" + ref::trim(section) + "]", true}));
        }
        const std::size_t at = after < lines_.size() ? after + 1 : lines_.size();
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
        changed(at);
    }

    // For each key in turn the first remaining line of it in the section goes.
    std::vector<bool> remove_keys(const std::string& section, const TextList& keys) {
        std::vector<bool> removed(keys.size(), false);
        const auto header = valid_section(section) ? header_of(ref::fold(ref::trim(section))) : std::nullopt;
        if (!header) {
            return removed;
        }
        const std::size_t end = end_of(*header);
        std::vector<bool> drop(lines_.size(), false);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (const auto line =
                    valid_key(keys[k]) ? entry_of(*header, end, ref::fold(ref::trim(keys[k])), drop) : std::nullopt) {
                drop[*line] = true;
                removed[k] = true;
            }
        }
        std::vector<Line> kept;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (!drop[i]) {
                kept.push_back(std::move(lines_[i]));
            } else {
                changed(i);
            }
        }
        lines_ = std::move(kept);
        return removed;
    }

    bool remove_section(const std::string& section) {
        const auto header = valid_section(section) ? header_of(ref::fold(ref::trim(section))) : std::nullopt;
        if (!header) {
            return false;
        }
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(end_of(*header)));
        changed(*header);
        return true;
    }

private:
    // A line with its folded header name and its folded key worked out once, as every lookup and
    // change compares them.
    struct Line {
        std::string text;
        bool ended = false;
        std::optional<std::string> section;
        std::optional<std::string> key;
    };

    static Line read(ref::Line line) {
        Line out{std::move(line.text), line.ended, std::nullopt, std::nullopt};
        out.section = folded_section_of(out.text);
        out.key = folded_key_of(out.text);
        return out;
    }

    void end_line(std::size_t i) {
        ref::Line line{std::move(lines_[i].text), true};
        if (!lines_[i].ended && ref::last_cut(line.text)) {
            line.text.pop_back();
        }
        lines_[i] = read(std::move(line));
        changed(i);
    }

    void changed(std::size_t line) { first_changed_ = std::min(first_changed_, line); }

    std::optional<std::size_t> header_of(const std::string& folded) const {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].section == folded) {
                return i;
            }
        }
        return std::nullopt;
    }

    std::size_t end_of(std::size_t header) const {
        std::size_t i = header + 1;
        while (i < lines_.size() && !lines_[i].section) {
            ++i;
        }
        return i;
    }

    std::optional<std::size_t> entry_of(std::size_t header, std::size_t end, const std::string& folded,
                                        const std::vector<bool>& skip) const {
        for (std::size_t i = header + 1; i < end; ++i) {
            if ((skip.empty() || !skip[i]) && lines_[i].key == folded) {
                return i;
            }
        }
        return std::nullopt;
    }

    std::vector<Line> lines_;
    std::size_t first_changed_ = std::numeric_limits<std::size_t>::max();
};

// The section pool as lookups see it: trimmed and folded, each name once.
const std::vector<std::string> folded_section_pool = [] {
    std::vector<std::string> out;
    for (const std::string& s : section_pool) {
        const std::string folded = ref::fold(ref::trim(s));
        if (std::find(out.begin(), out.end(), folded) == out.end()) {
            out.push_back(folded);
        }
    }
    FUZZ_CHECK(out.size() <= sizeof(NameSet) * 8);
    return out;
}();

// A lookup reads the value the reading rules find, or none.
bool same_read(const std::optional<Text>& read, const std::optional<std::string_view>& expected) {
    return read ? expected && *read == *expected : !expected;
}

// Lookups read what the reading rules find in the bytes: the first header and the first key of a
// name count, and no stale index survives a change. `swept` picks the names of the pool to look up
// besides `section`. Gives what the document read for `section` and `key`.
std::optional<Text> check_lookups(const Document& doc, const Expected& expected, const std::string& section,
                                  const std::string& key, NameSet swept) {
    std::optional<Text> read = doc.value(section, key);
    FUZZ_CHECK(same_read(read, expected.value(ref::fold(ref::trim(section)), key)));
    for (std::size_t i = 0; i < folded_section_pool.size(); ++i) {
        if ((swept >> i) & 1) {
            FUZZ_CHECK(same_read(doc.value(folded_section_pool[i], key), expected.value(folded_section_pool[i], key)));
        }
    }
    return read;
}

// The program's own layout, as a plain list of sections and entries in file order.
struct Model {
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    std::vector<Section> sections;

    Section* find(const std::string& section) {
        const std::string folded = ref::fold(ref::trim(section));
        for (Section& s : sections) {
            if (ref::fold(s.name) == folded) {
                return &s;
            }
        }
        return nullptr;
    }

    static std::vector<Entry>::iterator find(Section& s, const std::string& key) {
        const std::string folded = ref::fold(ref::trim(key));
        return std::find_if(s.entries.begin(), s.entries.end(),
                            [&](const Entry& e) { return ref::fold(e.key) == folded; });
    }

    void set(const std::string& section, const std::string& key, const std::string& value) {
        Section* s = find(section);
        if (s == nullptr) {
            sections.push_back({ref::trim(section), {}});
            s = &sections.back();
        }
        const auto e = find(*s, key);
        if (e == s->entries.end()) {
            s->entries.push_back({ref::trim(key), writable(value)});
        } else {
            e->value = writable(value); // the key keeps its first spelling
        }
    }

    bool remove(const std::string& section, const std::string& key) {
        Section* s = valid_section(section) ? find(section) : nullptr;
        if (s == nullptr || !valid_key(key)) {
            return false;
        }
        const auto e = find(*s, key);
        if (e == s->entries.end()) {
            return false;
        }
        s->entries.erase(e);
        return true;
    }

    bool remove_section(const std::string& section) {
        Section* s = valid_section(section) ? find(section) : nullptr;
        if (s == nullptr) {
            return false;
        }
        sections.erase(sections.begin() + (s - sections.data()));
        return true;
    }

    // Whether `bytes` are a header line for each section and an entry line for each of its entries.
    bool spelled_by(std::string_view bytes) const {
        for (const Section& s : sections) {
            if (!(take(bytes, "[") && take(bytes, s.name) && take(bytes, "]\r\n"))) {
                return false;
            }
            for (const Entry& e : s.entries) {
                if (!(take(bytes, e.key) && take(bytes, "=") && take(bytes, e.value) && take(bytes, "\r\n"))) {
                    return false;
                }
            }
        }
        return bytes.empty();
    }
};

// A section of the program's own layout as the reading side finds it: every entry reads back, the
// key listing gives the section's keys, and nothing in the file ends the raw text early.
void check_read_back(const Document& doc, const Model::Section& s) {
    FUZZ_CHECK(data_text_length(doc.bytes()) == doc.bytes().size());
    TextList keys;
    for (const Model::Entry& e : s.entries) {
        keys.push_back(e.key);
        FUZZ_CHECK(doc.value(s.name, e.key) == ref::trim(e.value));
    }
    FUZZ_CHECK(list_section_keys_in(doc.bytes(), "[" + s.name + "]") == keys);
}

// LORVANE_FUZZ_TRACE=1 prints every change and the document after it, to follow a failing input.
void trace(const char* what, const std::string& section, const std::string& key, const Document& doc,
           std::string_view value = {}) {
    static const bool on = std::getenv("LORVANE_FUZZ_TRACE") != nullptr;
    if (on) {
        std::fprintf(stderr, "%s%s [%s] %s\n  -> %s\n", what, escaped(value).c_str(), escaped(section).c_str(),
                     escaped(key).c_str(), escaped(doc.bytes()).c_str());
    }
}

// What one change did: its section and (first) key, whether it reported a change, and the value a
// write must read back as.
struct Change {
    std::string section;
    std::string key = "k";
    bool changed = false;
    std::optional<std::string> written;
};

// One change read from the input, made to the document, the expected lines and the model; its
// result must be the one they give.
Change change(Input& in, Document& doc, Expected& expected, Model& model, bool own_layout) {
    const std::uint8_t kind = in.byte() % 4;
    Change c;
    c.section = name(in, section_pool);
    if (kind == 0) {
        c.key = name(in, key_pool);
        const std::string value = in.text(max_value);
        c.changed = doc.set_value(c.section, c.key, value);
        trace("set ", c.section, c.key, doc, value);
        FUZZ_CHECK(c.changed == (valid_section(c.section) && valid_key(c.key)));
        if (c.changed) {
            expected.set(c.section, c.key, value);
            if (own_layout) {
                model.set(c.section, c.key, value);
            }
            // A value written reads back as written: trimmed, without the bytes it may not hold.
            c.written = ref::trim(writable(value));
        }
    } else if (kind == 1 || kind == 2) {
        TextList keys(kind == 1 ? 1 : in.number(max_removed_keys));
        for (std::string& k : keys) {
            k = name(in, key_pool);
        }
        c.key = keys.empty() ? c.key : keys.front();
        const std::vector<bool> removed =
            kind == 1 ? std::vector<bool>{doc.remove_key(c.section, c.key)} : doc.remove_keys(c.section, keys);
        trace(kind == 1 ? "remove key" : "remove keys, the first", c.section, c.key, doc);
        FUZZ_CHECK(removed == expected.remove_keys(c.section, keys));
        c.changed = std::find(removed.begin(), removed.end(), true) != removed.end();
        for (std::size_t i = 0; own_layout && i < keys.size(); ++i) {
            FUZZ_CHECK(removed[i] == model.remove(c.section, keys[i]));
            FUZZ_CHECK(!doc.value(c.section, keys[i])); // no key is written twice, so none is left
        }
    } else {
        c.changed = doc.remove_section(c.section);
        trace("remove section", c.section, "", doc);
        FUZZ_CHECK(c.changed == expected.remove_section(c.section));
        FUZZ_CHECK(!own_layout || c.changed == model.remove_section(c.section));
    }
    return c;
}

// The starting bytes as the file reader gives them to the document.
std::string as_read(const std::string& bytes) {
    using profile::FileEncoding;
    const FileEncoding encoding = profile::encoding_of(bytes);
    const auto starts = [&bytes](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
    FUZZ_CHECK(encoding == (starts("\xEF\xBB\xBF") ? FileEncoding::utf8
                            : starts("\xFF\xFE")   ? FileEncoding::utf16_le
                            : starts("\xFE\xFF")   ? FileEncoding::utf16_be
                                                   : FileEncoding::gbk));
    if (encoding == FileEncoding::gbk) {
        return bytes;
    }
    const profile::GbkText text = profile::text_as_gbk(bytes, encoding);
    const test::SavedAs saved = encoding == FileEncoding::utf8       ? test::SavedAs::utf8
                                : encoding == FileEncoding::utf16_le ? test::SavedAs::utf16_le
                                                                     : test::SavedAs::utf16_be;
    FUZZ_CHECK(text.exact == (test::saved_as(text.text, saved) == bytes));
    return text.text;
}

void run(Input& in, bool own_layout) {
    Document doc(own_layout ? std::string() : as_read(in.text(max_document)));
    trace("start", "", "", doc);
    Model model;
    Expected expected(doc.bytes());
    // Every name of the pool at the start and at the end, whether it heads a section or not: the
    // reading rules, not only the index, decide what a lookup finds.
    const NameSet whole_pool = ~NameSet{0};
    check_lookups(doc, expected, section_pool.front(), key_pool.front(), whole_pool);
    NameSet present = expected.sections_among(folded_section_pool);
    std::string last_key = key_pool.front();
    for (std::size_t op = 0; op < max_operations && !in.empty(); ++op) {
        const Change c = change(in, doc, expected, model, own_layout);
        FUZZ_CHECK(expected.spelled_by(doc.bytes()));
        // The sections that came or went, and those whose lines the change changed or moved: an
        // index from before the change can answer wrongly only for those.
        const NameSet before = present;
        present = expected.sections_among(folded_section_pool);
        const NameSet moved = expected.sections_among(folded_section_pool, expected.take_first_changed_line());
        const std::optional<Text> read = check_lookups(doc, expected, c.section, c.key, (before ^ present) | moved);
        FUZZ_CHECK(!c.written || read == c.written);
        if (own_layout) {
            FUZZ_CHECK(model.spelled_by(doc.bytes()));
        }
        last_key = c.key;
    }
    check_lookups(doc, expected, section_pool.front(), last_key, whole_pool);
    // The own layout is read back at the end only: its bytes are checked after every change, and
    // what is read from them after some change is read here for the input that stops after it.
    for (std::size_t i = 0; own_layout && i < model.sections.size(); ++i) {
        check_read_back(doc, model.sections[i]);
    }
}

} // namespace
} // namespace lorvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lorvane::fuzz::Input in(data, size);
    const bool own_layout = (in.byte() & 1) != 0;
    lorvane::fuzz::run(in, own_layout);
    return 0;
}
