/*
 * Parses JSON5 text in UTF-8 into a tree of Value nodes whose root, element and member lists and
 * decoded strings live in the Reader's arena. read resets the cursor and error, then value
 * dispatches on the first byte to array, object, string, literal or number, each advancing at_.
 * sequence gathers the parts of one nesting level in a reused vector and copies them into the
 * arena at the close. Strings without escapes are views of the input, so the input text must
 * outlive the tree. Every error goes through fail, which records a message and offset and throws
 * Failed; only read catches it, and it then returns null.
 */
#include "store/json5.h"

#include "text/gbk.h"
#include "text/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>

namespace lorvane::json5 {

namespace {

// Deeper than any list of links is written; deep enough input would otherwise run out of stack.
constexpr int deepest = 256;

constexpr char32_t replacement_character = 0xFFFD;

// The white space of JSON5 beside ASCII's: no-break space, the line and paragraph separators and the
// byte order mark, as their UTF-8 bytes.
constexpr std::string_view unicode_blanks[] = {"\xC2\xA0", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xBB\xBF"};
// Besides LF and CR these end a // comment; after a backslash inside a string they stand for
// nothing.
constexpr std::string_view line_separators[] = {"\xE2\x80\xA8", "\xE2\x80\xA9"};

// Byte sets for the loops over long runs of a list's text: one look-up a byte.
constexpr std::array<bool, 256> byte_set(std::string_view bytes) {
    std::array<bool, 256> set{};
    for (const char c : bytes) {
        set[static_cast<unsigned char>(c)] = true;
    }
    return set;
}
// Built at compile time, so the hot loops need one table look-up per byte.
constexpr std::array<bool, 256> ascii_blanks = byte_set(" \t\n\r\v\f");
// What may end the plain part of a string: either quote, the backslash and the line ends.
constexpr std::array<bool, 256> string_stops = byte_set("\"'\\\n\r");

bool is_ascii_blank(char c) {
    return ascii_blanks[static_cast<unsigned char>(c)];
}

// Characters of a key written without quotes: ASCII letters, digits, "_" and "$", and anything
// beyond ASCII (the letters of other scripts).
bool is_key_character(char c) {
    // A digit is accepted here, and key() rejects it only as the first character. Bytes of 0x80
    // and above are taken without checking that they form a letter.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Empty text is never digits.
bool is_digits(std::string_view s, bool hex) {
    return !s.empty() && std::all_of(s.begin(), s.end(),
                                     [hex](char c) { return hex ? hex_digit_value(c) >= 0 : (c >= '0' && c <= '9'); });
}

} // namespace

// Searched from the last member, so of duplicate keys the later one wins, as JSON.parse does;
// anything but an object gives null.
const Value* Value::member(std::string_view key) const {
    if (kind != Kind::object) {
        return nullptr;
    }
    for (std::size_t i = count; i > 0; --i) {
        if (members[i - 1].key == key) {
            return &members[i - 1].value;
        }
    }
    return nullptr;
}

// Example: "-0", "0.00", "+0e7" and "0x000" are zero, while ".", "1e0" and "Infinity" are not.
// Once the exponent is cut, only zeros and points may remain, with at least one zero among them.
bool Value::is_zero() const {
    if (kind != Kind::number) {
        return false;
    }
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        digits.remove_prefix(1);
    }
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
    }
    digits = digits.substr(0, digits.find_first_of("eE"));
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0' || c == '.'; }) &&
           digits.find('0') != std::string_view::npos;
}

// The root slot is taken from the arena before parsing so that its address can be returned, and
// the value is written into it only once value(0) returns. Anything left after the value fails at
// its offset.
const Value* Reader::read(std::string_view utf8) {
    text_ = utf8;
    at_ = 0;
    error_.clear();
    error_offset_ = 0;
    try {
        skip_blanks();
        auto* root = static_cast<Value*>(arena_.allocate(sizeof(Value), alignof(Value)));
        *root = value(0);
        skip_blanks();
        if (at_ < text_.size()) {
            fail("值后面还有多余的内容");
        }
        return root;
    } catch (const Failed&) {
        return nullptr;
    }
}

// Never returns: every caller relies on the throw to leave the parse. The offset is clamped
// because some callers have moved at_ to the end first.
void Reader::fail(const char* what) {
    error_ = what;
    error_offset_ = std::min(at_, text_.size());
    throw Failed{};
}

// Each pass skips ASCII blanks, then at most one Unicode blank or comment, and loops until neither
// follows.
void Reader::skip_blanks_and_comments() {
    while (at_ < text_.size()) {
        // An indented list is mostly runs of ASCII blanks: passed over before anything else is asked,
        // by a local cursor (the members would be read anew at every byte).
        const char* const begin = text_.data();
        const char* const end = begin + text_.size();
        const char* next = begin + at_;
        while (next != end && is_ascii_blank(*next)) {
            ++next;
        }
        at_ = static_cast<std::size_t>(next - begin);
        // A byte below 0x80 other than "/" can start neither a Unicode blank nor a comment.
        if (next == end || (static_cast<unsigned char>(*next) < 0x80 && *next != '/')) {
            return; // the usual case: the next value or punctuation
        }
        const std::string_view rest = text_.substr(at_);
        if (const auto* blank = std::find_if(std::begin(unicode_blanks), std::end(unicode_blanks),
                                             [rest](std::string_view b) { return rest.starts_with(b); });
            blank != std::end(unicode_blanks)) {
            at_ += blank->size();
        } else if (rest.starts_with("//")) {
            // To the end of the line: LF, CR, or a line separator.
            std::size_t end = rest.find_first_of("\r\n");
            for (const std::string_view separator : line_separators) {
                end = std::min(end, rest.find(separator));
            }
            // The line end itself is left in place for the next pass to skip as a blank.
            at_ = end == std::string_view::npos ? text_.size() : at_ + end;
        } else if (rest.starts_with("/*")) {
            const std::size_t end = rest.find("*/", 2);
            if (end == std::string_view::npos) {
                // Moved to the end first so that the error points at the end of the text.
                at_ = text_.size();
                fail("注释没有结束");
            }
            at_ += end + 2;
        } else {
            return;
        }
    }
}

// The depth check comes before any nesting, so a value more than 255 levels below the root fails.
// A byte that starts nothing else is tried as a number, which also covers signs, ".", "Infinity"
// and "NaN".
Value Reader::value(int depth) {
    if (at_ >= text_.size()) {
        fail("缺少值");
    }
    if (depth >= deepest) {
        fail("嵌套太深");
    }
    Value v;
    switch (text_[at_]) {
    case '[':
        return array(depth);
    case '{':
        return object(depth);
    case '"':
    case '\'':
        v.kind = Kind::string;
        v.text = string();
        return v;
    case 't':
        literal("true");
        v.kind = Kind::boolean;
        v.truth = true;
        return v;
    case 'f':
        literal("false");
        v.kind = Kind::boolean;
        return v;
    // The Value as default-constructed is what null gives.
    case 'n':
        literal("null");
        return v;
    default:
        v.kind = Kind::number;
        v.text = number();
        return v;
    }
}

// Only the prefix is checked; bytes right after the word, as in "trues", are left to whatever the
// caller expects next.
void Reader::literal(std::string_view word) {
    if (!text_.substr(at_).starts_with(word)) {
        fail("无法识别的值");
    }
    at_ += word.size();
}

void Reader::expect(char c, const char* what) {
    skip_blanks();
    if (at_ >= text_.size() || text_[at_] != c) {
        fail(what);
    }
    ++at_;
}

// The elements of an array or the members of an object, one `read_part` each, up to `close`; a comma
// may follow the last. The parts go into the arena in one piece.
template <typename Part, typename ReadPart>
std::pair<const Part*, std::size_t> Reader::sequence(std::vector<std::vector<Part>>& gathered, int depth, char close,
                                                     const char* missing, ReadPart read_part) {
    // Each depth has its own vector, so a nested array or object fills gathered[depth + 1] while
    // this level's parts wait. The vector is indexed anew after each read_part because a deeper
    // call may resize `gathered` and move its vectors.
    ++at_; // "[" or "{"
    const auto level = static_cast<std::size_t>(depth);
    if (gathered.size() <= level) {
        gathered.resize(level + 1);
    }
    // Clearing on entry is enough: any earlier sequence at this depth has already copied its parts
    // out.
    gathered[level].clear();
    for (;;) {
        skip_blanks();
        // At the end of the text this is not taken, and read_part then fails with a missing value.
        if (at_ < text_.size() && text_[at_] == close) {
            break; // the end, also right after a comma
        }
        const Part part = read_part();
        gathered[level].push_back(part);
        skip_blanks();
        // Example: "[1,]" reads 1, takes the comma, then finds "]" and stops, so a trailing comma
        // is allowed; "[,]" fails because read_part meets the comma.
        if (at_ < text_.size() && text_[at_] == ',') {
            ++at_;
        } else if (at_ >= text_.size() || text_[at_] != close) {
            fail(missing);
        }
    }
    ++at_;
    const std::vector<Part>& parts = gathered[level];
    // An empty sequence takes no arena space and gives a null pointer with a count of zero.
    if (parts.empty()) {
        return {nullptr, 0};
    }
    auto* kept = static_cast<Part*>(arena_.allocate(parts.size() * sizeof(Part), alignof(Part)));
    std::uninitialized_copy(parts.begin(), parts.end(), kept);
    return {kept, parts.size()};
}

Value Reader::array(int depth) {
    Value v;
    v.kind = Kind::array;
    std::tie(v.items, v.count) = sequence(items_, depth, ']', "缺少“,”或“]”", [&] { return value(depth + 1); });
    return v;
}

Value Reader::object(int depth) {
    Value v;
    v.kind = Kind::object;
    // A key, a colon and a value; blanks are skipped before the value because value() does not
    // skip them itself.
    std::tie(v.members, v.count) = sequence(members_, depth, '}', "缺少“,”或“}”", [&] {
        const std::string_view name = key();
        expect(':', "缺少“:”");
        skip_blanks();
        return Member{name, value(depth + 1)};
    });
    return v;
}

std::string_view Reader::key() {
    if (at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\'')) {
        return string();
    }
    const std::size_t start = at_;
    while (at_ < text_.size() && is_key_character(text_[at_])) {
        ++at_;
    }
    // A key may not be empty or begin with a digit; at_ goes back to its start so that the error
    // points at it.
    if (at_ == start || (text_[start] >= '0' && text_[start] <= '9')) {
        at_ = start;
        fail("缺少键名");
    }
    return text_.substr(start, at_ - start);
}

std::string_view Reader::string() {
    // The opening quote is consumed and remembered as the only quote that ends this string.
    const char quote = text_[at_++];
    const std::size_t start = at_;
    // Most strings hold no escape: they are views of the text, found by a local cursor.
    const char* const text_end = text_.data() + text_.size();
    const char* next = text_.data() + at_;
    for (; next != text_end; ++next) {
        const char c = *next;
        if (string_stops[static_cast<unsigned char>(c)] && c != (quote == '"' ? '\'' : '"')) {
            break; // the string's own quote, a backslash or a line end
        }
    }
    std::size_t stop = static_cast<std::size_t>(next - text_.data());
    if (stop == text_.size()) {
        stop = std::string_view::npos;
    }
    // The fast path: the first stop is the closing quote, so the string is a view of the input.
    // Otherwise the plain part is copied and decoding goes on byte by byte.
    if (stop != std::string_view::npos && text_[stop] == quote) {
        at_ = stop + 1;
        return text_.substr(start, stop - start);
    }
    std::string decoded(text_.substr(start, stop == std::string_view::npos ? 0 : stop - start));
    at_ = stop == std::string_view::npos ? text_.size() : stop;
    char32_t high_surrogate = 0; // one waiting for its low half
    const auto flush_surrogate = [&] {
        if (high_surrogate != 0) {
            append_utf8(decoded, replacement_character);
            high_surrogate = 0;
        }
    };
    for (;;) {
        // A raw LF or CR inside a string, or the end of the text, means the string was never
        // closed.
        if (at_ >= text_.size() || text_[at_] == '\n' || text_[at_] == '\r') {
            fail("字符串没有结束");
        }
        const char c = text_[at_];
        if (c == quote) {
            ++at_;
            break;
        }
        if (c != '\\') {
            flush_surrogate();
            decoded.push_back(c);
            ++at_;
            continue;
        }
        ++at_;
        if (at_ >= text_.size()) {
            fail("字符串没有结束");
        }
        const char e = text_[at_++];
        if (e == 'u') {
            // Near the end of the text substr gives fewer than four bytes, which the size test
            // refuses.
            const std::string_view digits = text_.substr(at_, 4);
            if (!is_digits(digits, true) || digits.size() < 4) {
                fail("无效的转义");
            }
            char32_t unit = 0;
            for (const char d : digits) {
                unit = unit * 16 + static_cast<char32_t>(hex_digit_value(d));
            }
            at_ += 4;
            if (unit >= 0xDC00 && unit <= 0xDFFF && high_surrogate != 0) {
                append_utf8(decoded, 0x10000 + ((high_surrogate - 0xD800) << 10) + (unit - 0xDC00));
                high_surrogate = 0;
                continue;
            }
            // Any other unit first turns a waiting high half into U+FFFD, and a lone low half
            // becomes U+FFFD itself.
            flush_surrogate();
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                high_surrogate = unit;
            } else {
                append_utf8(decoded, unit >= 0xDC00 && unit <= 0xDFFF ? replacement_character : unit);
            }
            continue;
        }
        flush_surrogate();
        switch (e) {
        case 'b':
            decoded.push_back('\b');
            break;
        case 'f':
            decoded.push_back('\f');
            break;
        case 'n':
            decoded.push_back('\n');
            break;
        case 'r':
            decoded.push_back('\r');
            break;
        case 't':
            decoded.push_back('\t');
            break;
        case 'v':
            decoded.push_back('\v');
            break;
        case '0':
            // \0 followed by a digit would be an octal escape and is refused, as are \1 to \9
            // further down.
            if (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                fail("无效的转义");
            }
            decoded.push_back('\0');
            break;
        case 'x': {
            const std::string_view digits = text_.substr(at_, 2);
            if (digits.size() < 2 || !is_digits(digits, true)) {
                fail("无效的转义");
            }
            // The two hex digits name a code point, not a byte: \xE9 is appended as its two UTF-8
            // bytes.
            append_utf8(decoded, static_cast<char32_t>(hex_digit_value(digits[0]) * 16 + hex_digit_value(digits[1])));
            at_ += 2;
            break;
        }
        case '\r':
            // A backslash before a line end continues the string on the next line.
            if (at_ < text_.size() && text_[at_] == '\n') {
                ++at_;
            }
            break;
        case '\n':
            break;
        default:
            if (e >= '1' && e <= '9') {
                fail("无效的转义");
            }
            // Any other character stands for itself, the separators U+2028 and U+2029 for nothing;
            // a character beyond ASCII is taken whole.
            --at_;
            // at_ was stepped back to the escaped character so that a multi-byte one is read from
            // its lead byte.
            const std::string_view rest = text_.substr(at_);
            if (rest.starts_with(line_separators[0]) || rest.starts_with(line_separators[1])) {
                at_ += line_separators[0].size();
                break;
            }
            std::size_t length = 1;
            // Continuation bytes are taken only after a lead byte of 0xC0 or above, four bytes at
            // most; an ASCII or stray byte is taken alone.
            while (length < rest.size() && length < 4 && (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80 &&
                   static_cast<unsigned char>(rest[0]) >= 0xC0) {
                ++length;
            }
            decoded.append(rest.substr(0, length));
            at_ += length;
        }
    }
    flush_surrogate();
    // The decoded bytes are copied into the arena so that the returned view outlives the local
    // string.
    char* kept = static_cast<char*>(arena_.allocate(decoded.size() + 1, 1));
    std::memcpy(kept, decoded.data(), decoded.size());
    return {kept, decoded.size()};
}

// Accepts an optional sign, then Infinity, NaN, hex with at least one digit, or decimal digits
// with an optional point and exponent. Example: ".5" and "5." are valid, while "." and "1e" are
// not.
std::string_view Reader::number() {
    const std::size_t start = at_;
    std::string_view rest = text_.substr(at_);
    std::size_t length = 0;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        length = 1;
    }
    const std::string_view body = rest.substr(length);
    bool valid = false;
    if (body.starts_with("Infinity")) {
        length += 8;
        valid = true;
    } else if (body.starts_with("NaN")) {
        length += 3;
        valid = true;
    } else if (body.starts_with("0x") || body.starts_with("0X")) {
        std::size_t digits = 2;
        while (digits < body.size() && hex_digit_value(body[digits]) >= 0) {
            ++digits;
        }
        valid = digits > 2;
        length += digits;
    } else {
        // Digits with a point anywhere among them (".5", "5." and "5.5"), then an exponent.
        std::size_t i = 0;
        std::size_t digits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
            ++i;
            ++digits;
        }
        if (i < body.size() && body[i] == '.') {
            ++i;
            while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
                ++i;
                ++digits;
            }
        }
        valid = digits > 0;
        if (valid && i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
            std::size_t j = i + 1;
            if (j < body.size() && (body[j] == '+' || body[j] == '-')) {
                ++j;
            }
            const std::size_t exponent_start = j;
            while (j < body.size() && body[j] >= '0' && body[j] <= '9') {
                ++j;
            }
            valid = j > exponent_start;
            i = j;
        }
        length += i;
    }
    at_ = start + length;
    // A number that runs straight into a key character, as in "12ab" or "0x1g", fails too. The
    // first message is used when not even a sign was read.
    if (!valid || (at_ < text_.size() && is_key_character(text_[at_]))) {
        at_ = start;
        fail(length == 0 ? "无法识别的值" : "无效的数字");
    }
    return text_.substr(start, length);
}

} // namespace lorvane::json5
