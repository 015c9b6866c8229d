#pragma once

// Link lists traded as files: reading an import file, deciding which of its links go in and under
// what names, writing the export formats, and storing the imported links in one write.
//
// Import files come in two forms, told apart by their content, not their name:
// - JSON, when the first byte that is no blank and stands outside a comment is "[" or "{" and the
//   whole file reads as JSON or as the JSON5 such files are often written in (comments, a comma after
//   the last element, single quotes; see json5.h). The links stand in one array, told by its field:
//     [{"name" or "title", "url"}, ...]                  the document itself
//     {"list": [{"name", "url"} or "地址", ...]}           beside other arrays, such as "platformlist"
//     {"parses": [{"name", "url", "type", ...}]}
//     {"analyze": [{"name", "api" or "url", "isActive", ...}]}   "isActive": false (or 0) is no link
//     {"data": [{"name", "url", ...}]}
//     {"parsers": [{"name", "url"} or "地址", ...]}
//   An object holding more than one of these arrays is read by the first in this order. Other fields
//   are read nowhere. A plain string "地址" is a link named by its address's host. An element that is
//   no such link is unreadable; so is a whole document of none of these forms (counted once). A file
//   that starts like JSON but does not read as JSON is read as text.
// - Text, one link per line (a line ends at CR, LF or CR LF):
//     名称,地址   名称=地址   名称|地址   名称<Tab>地址   地址   地址||名称
//   Blank lines and lines whose first byte that is no blank is "#" are skipped and not counted.
//   The address begins at the line's first "http://" or "https://" (in lower case, the only case
//   the program takes as a web address) and runs to the end of the line, so "=", "," and "|" in its
//   query string stay in it. The name is what stands before it, without blanks and one separator
//   ("," "=" "|" or Tab) at its end; an empty name (a bare address) is the address's host: between
//   "://" and the next "/", "?", "#" or ":". A line that begins with its address and holds "||" has
//   the address before the first "||" and the name after it (the host when nothing is there).
//   A line without such an address is split at its first separator: "名称,www.x.com" is a link with
//   an address plan_import refuses. A line without either, or with nothing on one side of its
//   separator, is unreadable.
//   A name may be written in double quotes, a quote in it doubled: "a,http://b",https://x. The
//   quotes count when the line begins with one and the closing quote is followed by a separator, a
//   blank or the address; the address is then the whole rest of the line. The export writes a name
//   in quotes only when the plain form would not read back: a name beginning with "#" or a quote,
//   or holding "http://" or "https://".
//
// Encoding: a file that begins with the UTF-8 byte order mark is UTF-8, and so is any other file
// that is well-formed UTF-8 throughout; anything else is GBK. Names and addresses come out as the
// program's GBK text, trimmed of blanks at both ends; a character GBK lacks becomes "?".

#include "store/profile.h"
#include "store/records.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorvane {

class DataFile;

// What an import file holds: the links it names (GBK), in file order, and how many of its entries
// could not be read as a link at all.
// A file that starts like JSON but does not parse is read as text; `json_error` then says why it
// is no JSON (UTF-8: the reader's words, then where it stopped: "(第 N 字节处)"), and is empty otherwise.
struct ParsedLinks {
    std::vector<CombinationLink> links;
    int unreadable = 0;
    std::string json_error;
};

ParsedLinks parse_link_file(std::string_view bytes);

struct ImportPlan {
    std::vector<CombinationLink> added; // in file order, names made unique
    int skipped = 0;                    // duplicates, invalid ones and the unreadable entries
};

// Applies the import rules against the links stored now, in file order:
// - invalid, skipped: a name the file cannot hold as a key (profile::is_valid_key), or an address
//   that does not begin with "http://" or "https://", holds CR, LF, a zero byte or Ctrl+Z, ends in
//   a cut two-byte character, or is longer than the 10239 bytes an entry is read back with;
// - duplicate, skipped: an address that is stored already or was added earlier by this import,
//   compared byte for byte;
// - a name that is taken, by a stored link or one added before it (profile::same_name: trimmed,
//   ASCII case ignored), gets " (2)", " (3)", ..., the first that is free.
// Names go in trimmed of blanks, as the file reads its keys.
ImportPlan plan_import(const ParsedLinks& parsed, const std::vector<CombinationLink>& stored);
// The same, moving the names and addresses that go in as they are out of `parsed`.
ImportPlan plan_import(ParsedLinks&& parsed, const std::vector<CombinationLink>& stored);

// The export formats, both UTF-8 without a byte order mark: a JSON array of {"name", "url"},
// indented; and text lines "名称,地址" each ended by "\n", a name quoted where it must be (see
// above). Names are written trimmed. Exporting links with distinct names and addresses and then
// importing them into an empty list gives the same links in the same order.
std::string export_links_json(const std::vector<CombinationLink>& links);
std::string export_links_text(const std::vector<CombinationLink>& links);

// An address plan_import takes: see there.
bool is_storable_address(std::string_view address);

// Every entry of "可选组合链接", in file order. A name stored twice is there twice with each of its
// addresses, so that an import finds every address stored.
std::vector<CombinationLink> stored_links(const profile::Document& document);

// Stores `links` at the end of "可选组合链接" in one atomic write, dropping the check results stored
// for their names (a result belongs to the address that was checked), or nothing at all when one of the
// names is refused as a key. A name the section holds already has its value replaced in place, so
// the links are meant to come from plan_import. True when the file holds the links afterwards (an
// empty list needs no write and gives true).
bool store_links(const DataFile& file, const std::vector<CombinationLink>& links);
// The same within a change of the document: false, with nothing changed, when a name is refused.
bool add_links_to(profile::Document& document, const std::vector<CombinationLink>& links);

// An import: plan_import against the links the file holds at that moment, and store_links of what it
// adds, in one read and one atomic write under the data file's lock, so that a link another copy
// stored meanwhile counts. `written`: the file holds the added links (true when none were added).
// `shown`, when given, is asked about the links the file held before the import (stored_links):
// true when they are what the caller shows. Then `appended` is true and the added links stand right
// after them in the file, in the plan's order, so the caller adds them to what it shows. Otherwise
// `content` is the file's bytes as written, when links were added and written, so that whoever
// lists them need not read the file again. When the write fails, `appended` is false and `content`
// empty: what the caller shows is to be made anew from the file.
struct ImportResult {
    ImportPlan plan;
    bool written = false;
    bool appended = false;
    std::optional<Text> content;
    std::string json_error; // import_link_file: why a file that looked like JSON was read as text
};
using ShownLinks = std::function<bool(const std::vector<CombinationLink>& stored)>;
ImportResult import_links(const DataFile& file, const ParsedLinks& parsed, const ShownLinks& shown = {});
ImportResult import_links(const DataFile& file, ParsedLinks&& parsed, const ShownLinks& shown = {});
// As import_links of parse_link_file(bytes), the bytes parsed on a thread of their own while the data
// file is read under the lock (the lock is then held until they are parsed). `json_error` is the
// parsed list's. The bytes must stay where they are until it returns.
ImportResult import_link_file(const DataFile& file, std::string_view bytes, const ShownLinks& shown = {});

} // namespace lorvane
