#pragma once

// Our own profile (INI) file facility, standing in for the Windows profile functions.
//
// Layout it reads and keeps: GBK bytes, lines ended by CR LF (a lone CR or LF is part of a line, and
// a CR LF ends its line also right after a lead byte), a section starts at a line whose first byte
// other than bytes 1 to 32 is "[" (an indented header is a header, as it is to Windows), its name runs
// from there to the first "]" (or the end of the line) and is compared as it stands there, untrimmed,
// just as the key listing finds its header only as "[" + name + "]" at the start of a line, blanks
// aside; an entry is a line holding "=", its key the bytes before the first "=". Section and key names
// match without regard to ASCII case, as the Windows profile functions do; the second byte of a
// two-byte character is never case-folded. Keys and values are read trimmed of bytes 1 to 32 at both
// ends; quotes are kept. The first section of a name and the first key of a name in it count. A file
// that begins with a UTF-8 or UTF-16 byte order mark is read in that encoding (see file_encoding.h).
//
// Writing: a new key goes at the end of its section, a new section at the end of the file; deleting
// the last key of a section keeps its header line. No blank line is ever written, and every byte of
// every line that an operation does not change stays as it was (a file read from another encoding
// keeps its text and is written as GBK, or not at all). A change replaces the file
// atomically (temporary file, flush, rename) under an advisory lock shared by every copy of the
// program, and reports whether it reached the disk. The temporary file of a copy killed before its
// rename is never read, and the next change removes it. A file without its owner-write bit is read-only,
// as a file with the Windows read-only attribute is: writes to it fail, for root too.

#include "text/text.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorvane::profile {

// True for a section's header line (without its CR LF): its first byte other than bytes 1 to 32 is "[".
bool is_header_line(std::string_view line);

// True when the two names are the same name to the file: trimmed of bytes 1 to 32 and compared without
// regard to ASCII case, as keys and sections are found.
bool same_name(std::string_view a, std::string_view b);
// The form same_name compares: equal forms, same name. For sets of names.
std::string name_form(std::string_view name);
// A hash of the name's form, without building it: the same for names that are the same name.
std::size_t name_hash(std::string_view name);

// False for a key the file cannot hold: empty after trimming, containing "=", CR, LF, a zero byte or
// Ctrl+Z (0x1A, which ends the raw text the key listing reads), beginning with "[", or ending in a
// lead byte without its second byte (which would take the "=" as its own).
bool is_valid_key(std::string_view key);
// False for a section name the file cannot hold: empty after trimming, containing "]", CR, LF, a zero
// byte or Ctrl+Z, or ending in a lead byte without its second byte.
bool is_valid_section(std::string_view section);

// The parsed text of a profile file. Parsing never fails: any bytes are a document. The lines are
// found on first use, and a key index is built only for a section looked up more than once, so a
// document read for one change costs little more than its bytes.
class Document {
public:
    Document() = default;
    explicit Document(Text bytes);

    const Text& bytes() const { return bytes_; }
    // Gives the bytes away; the document is empty afterwards.
    Text take_bytes();

    // The trimmed value of the first matching key of the first matching section, or nothing.
    std::optional<Text> value(std::string_view section, std::string_view key) const;
    // The same value as a view into bytes(), valid until the document changes.
    std::optional<std::string_view> value_view(std::string_view section, std::string_view key) const;

    // The byte offset of the header line of the first matching section, or nothing.
    std::optional<std::size_t> section_offset(std::string_view section) const;
    // One line of a section as for_each_entry gives it: the line, the bytes before its first "="
    // (empty for a line without one), what value_view gives for the line's key: the value of the
    // first line of that key, or nothing for a line without "=" or with an empty key; and its place
    // among the lines after the header, from 0.
    struct EntryLine {
        std::string_view line;
        std::string_view before_equals;
        std::optional<std::string_view> value;
        std::size_t place = 0;
    };
    using VisitEntry = std::function<void(const EntryLine&)>;
    // Each line after the header of the first matching section up to the next header, in file order:
    // for reading a whole long section at once.
    void for_each_entry(std::string_view section, const VisitEntry& visit) const;
    // The same lines and values for a long section in two halves at once: `visit_first` gets the first
    // half's lines here while `visit_second` gets the rest's on a thread of its own (or here after the
    // first half, when no thread can be had), each half in file order. A short section goes to
    // `visit_first` alone. The document must not change meanwhile.
    void for_each_entry_in_halves(std::string_view section, const VisitEntry& visit_first,
                                  const VisitEntry& visit_second) const;

    // Sets a value; CR, LF, zero and Ctrl+Z bytes in it are dropped, and so is a lead byte left without
    // its second byte at the end, as no cut character is written. The line written ends with CR LF.
    // False when the key or section is refused.
    bool set_value(std::string_view section, std::string_view key, std::string_view value);
    // Whether lookups in the section go through a key index now: one is built at the second lookup
    // in a section, whichever other sections were looked up in between. For the tests of that cost.
    bool has_key_index(std::string_view section) const;

    // Sets many values of one section in one rebuild of the text, as set_value would one after the
    // other: a key stored already gets its new value in place, the others go after the section's last
    // entry in the order given (a key given twice keeps the later value). Nothing changes and false
    // is returned when the section or any key is refused.
    struct Entry {
        std::string_view key;
        std::string_view value;
    };
    bool set_values(std::string_view section, const std::vector<Entry>& entries);
    // Where set_values puts the keys a section lacks: the offset just past the section's last entry,
    // and the header line that goes first when the section is absent (the keys then end the file).
    // The file's last line gets its CR LF first, as set_values gives it. For a change that writes the
    // new lines from a buffer of its own beside the bytes read, instead of moving the bytes after them.
    // The section must be one is_valid_section accepts.
    struct NewKeysPlace {
        std::size_t offset = 0;
        Text header;
    };
    NewKeysPlace new_keys_place(std::string_view section);
    // Removes the first matching key's line. False when there was none (or the key is refused).
    bool remove_key(std::string_view section, std::string_view key);
    // Removes, for each key in turn, the first remaining matching line, rebuilding the text once.
    // removed[i] tells whether keys[i] had a line to remove.
    std::vector<bool> remove_keys(std::string_view section, const TextList& keys);
    // The lines remove_keys would remove, each with its CR LF, in file order, the document left as it
    // is; `removed` gets what remove_keys returns.
    std::vector<TextSpan> lines_of_keys(std::string_view section, const TextList& keys,
                                        std::vector<bool>& removed) const;
    // Removes the header line and every line of the first matching section. False when absent.
    bool remove_section(std::string_view section);

    // The lines after the header of the first matching section, up to the next header, without their
    // line breaks: entries, and blank or odd lines too. Nothing when the section is absent.
    std::optional<TextList> section_lines(std::string_view section) const;
    // Puts `lines` in place of those lines, each ended by CR LF: for a section rewritten in another
    // order. A line's last lead byte without its second byte goes, as no cut character is written.
    // False when the section is absent.
    bool replace_section_lines(std::string_view section, const TextList& lines);

private:
    // Names to line numbers by open addressing in one array: building it allocates once, looking a
    // name up allocates nothing. A slot holds the hash of the folded name and the line number + 1
    // (0 for an empty slot); the first line of a name is the one kept.
    struct NameSlot {
        std::uint32_t hash = 0;
        std::uint32_t line = 0;
    };
    using NameIndex = std::vector<NameSlot>;
    struct SectionKeys {
        std::size_t header = 0;
        NameIndex index;
    };

    static constexpr std::size_t all_lines = static_cast<std::size_t>(-1);
    // Lines [first, end) of a section, each with its "=" (npos for none), the hash of its key and the
    // line of its key's first line among them + 1 (0 for a line without key), noted in `seen`.
    template <typename Met> void walk_keys(std::size_t first, std::size_t end, NameIndex& seen, Met met) const;
    // The entry of line `line` of the section of header line `header`, whose key's first line is
    // owner - 1 (0: no key).
    EntryLine entry_of(std::size_t header, std::size_t line, std::string_view text, std::size_t equals,
                       std::size_t owner) const;
    struct HalfWalk;
    void walk_half(HalfWalk& half) const;
    void take_earlier_owners(HalfWalk& later, const HalfWalk& earlier) const;
    void visit_half(const HalfWalk& half, std::size_t header, const VisitEntry& visit) const;
    void find_lines(std::size_t count) const;   // the first `count` lines, or all there are
    const std::vector<LineSpan>& lines() const; // all of them
    std::optional<std::size_t> header_at_or_after(std::size_t line) const;
    std::optional<std::size_t> find_section(std::string_view section) const; // header line
    std::optional<std::size_t> find_section_unremembered(std::string_view trimmed_name) const;
    std::size_t section_end(std::size_t header) const;                                   // one past its last line
    std::optional<std::size_t> find_key(std::size_t header, std::string_view key) const; // entry line
    std::string_view line_text(std::size_t i) const;
    // The line after which a new key of the section goes: its last entry, or the header.
    std::size_t last_entry_line(std::size_t header) const;
    std::size_t line_stop(std::size_t i) const; // offset just past the line's CR LF
    // Where set_values puts the keys a section lacks, the section's header line or nothing.
    std::size_t new_keys_offset(std::optional<std::size_t> header) const;
    void end_last_line(); // adds the CR LF the file's last line lacks
    void splice(std::size_t offset, std::size_t erase, std::string_view insert);
    void forget_lines(); // after the bytes changed

    Text bytes_;
    // The lines found so far, from the top, and the headers among them (ascending); found anew
    // after every change.
    mutable std::vector<LineSpan> lines_;
    mutable std::vector<std::size_t> header_lines_;
    mutable std::size_t lines_end_ = 0; // offset just past the last line found
    mutable std::optional<NameIndex> sections_;
    mutable std::vector<SectionKeys> keys_;
    // The sections where a key was looked up without an index: a second lookup in one builds its
    // index, also when lookups take turns between sections.
    mutable std::vector<std::size_t> searched_sections_;
    // The sections looked up so far by name, found (their header line) or not: a list that reads two
    // sections row by row asks for the same two names again and again.
    struct SectionLookup {
        std::string name;
        std::optional<std::size_t> header;
    };
    mutable std::vector<SectionLookup> section_lookups_;
};

// Reads the whole file as GBK (converted from the encoding its byte order mark names, if it has one);
// nothing when it cannot be read. An absent file reads as nothing too.
std::optional<Text> read_file(const Text& path);

// Reads `path`, lets `change` edit the document, and writes it back if `change` returns true: all
// under the lock, the write atomic. True when the new content reached the disk, or when `change`
// returned false (nothing needed writing). A missing file starts as an empty document. A file read
// from another encoding is written as GBK, and not at all when its text GBK cannot hold whole.
bool update(const Text& path, const std::function<bool(Document&)>& change);

// As update, but `change` gives the new content as parts written one after the other (views into the
// document's bytes or into text that outlives the call) instead of changing the document: lines
// inserted into a long file go to the disk without the bytes after them being moved first. Nothing is
// written when it gives nothing.
using Parts = std::vector<std::string_view>;
bool update_parts(const Text& path, const std::function<std::optional<Parts>(Document&)>& change);

// As update with Document::remove_keys, but the kept lines go to the disk from where they stand in
// the bytes read, without being moved together first: for a long section that loses lines all
// through it. `removed` as remove_keys gives it, also when the write fails.
bool delete_keys(const Text& path, std::string_view section, const TextList& keys, std::vector<bool>& removed);

// The parts of `bytes` outside `dropped` (ascending, apart, within the bytes), in order.
std::vector<std::string_view> parts_outside(std::string_view bytes, const std::vector<TextSpan>& dropped);

// One-entry operations over a file. The write operations return false when the file was not changed
// as asked: a refused key, a lock or write failure, a read-only file, or one in another encoding
// that GBK cannot hold.
Text read_value(const Text& path, std::string_view section, std::string_view key);
bool write_value(const Text& path, std::string_view section, std::string_view key, std::string_view value);
bool delete_key(const Text& path, std::string_view section, std::string_view key);
bool delete_section(const Text& path, std::string_view section);

} // namespace lorvane::profile
