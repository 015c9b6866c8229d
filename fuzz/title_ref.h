#pragma once

// A reference page title, from the rules the program documents for it and, where those say no
// more, from the HTML standard's own algorithms: the encoding prescan for the meta declaration, the
// tokenizer's start-tag states for the title's attributes, its numeric reference table. It reads
// the body into characters first and works on those, where the program works on bytes.

#include "charset_ref.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorvane::fuzz::ref {

// Browsers look for a charset declaration only near the start of a page; the program looks at 4 KiB.
constexpr std::size_t charset_scan_limit = 4096;

enum class PageCharset { utf8, gbk, gb18030 };

inline bool html_space(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline char32_t ascii_lower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// The prescan of a byte stream for its encoding, cut down to what decides between UTF-8, GBK and
// GB18030: attributes are read as the prescan's "get an attribute" reads them (names and values in
// lower case), a meta element declares a charset by a charset attribute or by http-equiv
// "content-type" with a content naming one.
class Prescan {
public:
    explicit Prescan(std::string_view head) : s_(head) {}

    PageCharset charset() {
        while (p_ < s_.size()) {
            if (at("<!--")) {
                // A comment ends at the first "-->" whose ">" comes after the "<!", so "<!-->" is a
                // whole one. The program reads on to a "-->" after the "<!--", and its documented
                // rules do not say which.
                const std::size_t end = s_.find("-->", p_ + 2);
                unsettled_ = unsettled_ || end < p_ + 4;
                if (end == std::string_view::npos) {
                    return PageCharset::utf8;
                }
                p_ = end + 3;
            } else if (at_tag("meta")) {
                p_ += 5;
                if (const auto declared = meta_declaration()) {
                    return *declared;
                }
            } else {
                // The program reads no other markup here: a "<meta" even inside another tag counts.
                ++p_;
            }
        }
        return PageCharset::utf8;
    }

    // Whether the page holds markup the program reads otherwise than browsers do, before its
    // declaration.
    bool unsettled() const { return unsettled_; }

private:
    static bool space(char c) { return html_space(static_cast<unsigned char>(c)); }

    bool at(std::string_view word) const { return s_.substr(p_).starts_with(word); }

    // "<" and the tag name in any case, then white space or "/".
    bool at_tag(std::string_view name) const {
        if (!at("<") || s_.size() - p_ < name.size() + 2) {
            return false;
        }
        for (std::size_t k = 0; k < name.size(); ++k) {
            if (ascii_lower(static_cast<unsigned char>(s_[p_ + 1 + k])) != static_cast<unsigned char>(name[k])) {
                return false;
            }
        }
        const char next = s_[p_ + 1 + name.size()];
        return space(next) || next == '/';
    }

    // The charset a meta element declares, read from its attributes; nothing when it declares none.
    std::optional<PageCharset> meta_declaration() {
        std::vector<std::string> seen;
        bool got_pragma = false;
        std::optional<bool> need_pragma;
        std::optional<std::string> charset;
        while (const auto a = attribute()) {
            if (std::find(seen.begin(), seen.end(), a->first) != seen.end()) {
                continue;
            }
            seen.push_back(a->first);
            if (a->first == "http-equiv") {
                got_pragma = got_pragma || a->second == "content-type";
            } else if (a->first == "content" && !charset) {
                if ((charset = charset_in_content(a->second))) {
                    need_pragma = true;
                }
            } else if (a->first == "charset") {
                charset = a->second;
                need_pragma = false;
            }
        }
        if (!need_pragma || (*need_pragma && !got_pragma) || !charset) {
            return std::nullopt;
        }
        const std::string name(trimmed(*charset));
        if (name == "gbk" || name == "gb2312") {
            return PageCharset::gbk;
        }
        return name == "gb18030" ? PageCharset::gb18030 : PageCharset::utf8;
    }

    static std::string_view trimmed(std::string_view v) {
        while (!v.empty() && space(v.front())) {
            v.remove_prefix(1);
        }
        while (!v.empty() && space(v.back())) {
            v.remove_suffix(1);
        }
        return v;
    }

    // "charset", white space, "=", white space, then a quoted value or one up to white space or ";".
    static std::optional<std::string> charset_in_content(std::string_view content) {
        for (std::size_t at = content.find("charset"); at != std::string_view::npos; at = content.find("charset", at)) {
            at += 7;
            while (at < content.size() && space(content[at])) {
                ++at;
            }
            if (at >= content.size() || content[at] != '=') {
                continue;
            }
            ++at;
            while (at < content.size() && space(content[at])) {
                ++at;
            }
            if (at >= content.size()) {
                return std::nullopt;
            }
            if (content[at] == '"' || content[at] == '\'') {
                // Up to the closing quote, or the end when there is none.
                const std::size_t close = std::min(content.find(content[at], at + 1), content.size());
                return std::string(content.substr(at + 1, close - at - 1));
            }
            std::size_t end = at;
            while (end < content.size() && !space(content[end]) && content[end] != ';') {
                ++end;
            }
            return std::string(content.substr(at, end - at));
        }
        return std::nullopt;
    }

    char lower_byte() const { return static_cast<char>(ascii_lower(static_cast<unsigned char>(s_[p_]))); }

    // One attribute, name and value in lower case; nothing at the ">" or the end. The end of the
    // 4 KiB ends an attribute cut by it as if its tag closed there: what was read of it counts.
    std::optional<std::pair<std::string, std::string>> attribute() {
        while (p_ < s_.size() && (space(s_[p_]) || s_[p_] == '/')) {
            ++p_;
        }
        if (p_ >= s_.size() || s_[p_] == '>') {
            return std::nullopt;
        }
        // An "=" that begins a name is part of it here; the program takes it for the "=" before a
        // value, and its documented rules do not say which.
        unsettled_ = unsettled_ || s_[p_] == '=';
        std::string name;
        std::string value;
        for (;; ++p_) {
            if (p_ >= s_.size()) {
                return std::pair{name, value};
            }
            if (s_[p_] == '=' && !name.empty()) {
                ++p_;
                break;
            }
            if (space(s_[p_])) {
                while (p_ < s_.size() && space(s_[p_])) {
                    ++p_;
                }
                if (p_ >= s_.size() || s_[p_] != '=') {
                    return std::pair{name, value};
                }
                ++p_;
                break;
            }
            if (s_[p_] == '/' || s_[p_] == '>') {
                return std::pair{name, value};
            }
            name.push_back(lower_byte());
        }
        while (p_ < s_.size() && space(s_[p_])) {
            ++p_;
        }
        if (p_ >= s_.size()) {
            return std::pair{name, value};
        }
        if (s_[p_] == '"' || s_[p_] == '\'') {
            const char quote = s_[p_++];
            for (; p_ < s_.size(); ++p_) {
                if (s_[p_] == quote) {
                    ++p_;
                    return std::pair{name, value};
                }
                value.push_back(lower_byte());
            }
            return std::pair{name, value};
        }
        if (s_[p_] == '>') {
            return std::pair{name, value};
        }
        for (; p_ < s_.size(); ++p_) {
            if (space(s_[p_]) || s_[p_] == '>') {
                return std::pair{name, value};
            }
            value.push_back(lower_byte());
        }
        return std::pair{name, value};
    }

    std::string_view s_;
    std::size_t p_ = 0;
    bool unsettled_ = false;
};

using Characters = std::vector<char32_t>;

// The characters of the page: read in its declared charset, up to the first zero.
inline Characters page_characters(std::string_view body, bool& unsettled) {
    Prescan prescan(body.substr(0, charset_scan_limit));
    const PageCharset charset = prescan.charset();
    unsettled = unsettled || prescan.unsettled();
    if (charset == PageCharset::utf8) {
        return utf8_characters(body);
    }
    return until_zero(charset == PageCharset::gbk ? gbk_characters(body) : gb18030_characters(body));
}

// "<" or "</" and the name "title" in any case, then what ends a tag name.
inline bool title_tag_at(const Characters& page, std::size_t at, bool end_tag) {
    const std::u32string_view opening = end_tag ? U"</title" : U"<title";
    if (page[at] != '<' || page.size() - at <= opening.size()) {
        return false;
    }
    std::u32string word(page.begin() + static_cast<std::ptrdiff_t>(at),
                        page.begin() + static_cast<std::ptrdiff_t>(at + opening.size()));
    std::transform(word.begin(), word.end(), word.begin(), ascii_lower);
    const char32_t next = page[at + opening.size()];
    return word == opening && (html_space(next) || next == '/' || next == '>');
}

// Whether an "=" comes before `at` in the tag that begins at `tag`, white space between.
inline bool equals_before(const Characters& page, std::size_t tag, std::size_t at) {
    while (at > tag && html_space(page[at - 1])) {
        --at;
    }
    return at > tag && page[at - 1] == '=';
}

// Where the text of a start tag's element begins: after the ">" that ends the tag, read by the
// tokenizer's attribute states from `at`, just after the tag name of the tag at `tag`. Nothing when
// the page ends first. `unsettled` is set for a tag with a quote after an "=" where the tokenizer
// begins no quoted value (the "=" begins an attribute name or stands in an unquoted value): the
// program takes a quoted value there, browsers do not, and its documented rules do not say which.
inline std::optional<std::size_t> after_start_tag(const Characters& page, std::size_t tag, std::size_t at,
                                                  bool& unsettled) {
    enum class State { before_name, name, after_name, before_value, quoted, unquoted, after_quoted, self_closing };
    State state = State::before_name;
    char32_t quote = 0;
    for (; at < page.size(); ++at) {
        const char32_t c = page[at];
        if ((c == '"' || c == '\'') && state != State::before_value && state != State::quoted &&
            equals_before(page, tag, at)) {
            unsettled = true;
        }
        switch (state) {
        case State::before_name:
            state = html_space(c) ? state : c == '/' ? State::self_closing : State::name;
            if (c == '>') {
                return at + 1;
            }
            break;
        case State::name:
            if (html_space(c) || c == '/' || c == '>') {
                state = State::after_name;
                --at; // read again
            } else if (c == '=') {
                state = State::before_value;
            }
            break;
        case State::after_name:
            if (c == '>') {
                return at + 1;
            }
            state = html_space(c) ? state
                    : c == '/'    ? State::self_closing
                    : c == '='    ? State::before_value
                                  : State::name;
            break;
        case State::before_value:
            if (c == '>') {
                return at + 1;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                state = State::quoted;
            } else if (!html_space(c)) {
                state = State::unquoted;
            }
            break;
        case State::quoted:
            state = c == quote ? State::after_quoted : state;
            break;
        case State::unquoted:
            if (c == '>') {
                return at + 1;
            }
            state = html_space(c) ? State::before_name : state;
            break;
        case State::after_quoted:
        case State::self_closing:
            if (c == '>') {
                return at + 1;
            }
            state = state == State::after_quoted && c == '/' ? State::self_closing : State::before_name;
            if (!html_space(c) && c != '/') {
                --at; // read again as the start of an attribute name
            }
            break;
        }
    }
    return std::nullopt;
}

// The text of the first title element, up to the first "</title" that ends a tag name; nothing
// when the element is not closed.
inline std::optional<Characters> title_text(const Characters& page, bool& unsettled) {
    for (std::size_t at = 0; at < page.size(); ++at) {
        if (!title_tag_at(page, at, false)) {
            continue;
        }
        const auto begin = after_start_tag(page, at, at + 6, unsettled);
        for (std::size_t end = begin.value_or(page.size()); end < page.size(); ++end) {
            if (title_tag_at(page, end, true)) {
                return Characters(page.begin() + static_cast<std::ptrdiff_t>(*begin),
                                  page.begin() + static_cast<std::ptrdiff_t>(end));
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

struct NamedReference {
    std::u32string_view name;
    char32_t character;
};

// The named references page titles use.
inline constexpr std::array<NamedReference, 23> named_references{{
    {U"amp", U'&'},     {U"lt", U'<'},       {U"gt", U'>'},      {U"quot", U'"'},    {U"apos", U'\''},
    {U"nbsp", 0xA0},    {U"copy", 0xA9},     {U"reg", 0xAE},     {U"trade", 0x2122}, {U"middot", 0xB7},
    {U"times", 0xD7},   {U"divide", 0xF7},   {U"yen", 0xA5},     {U"laquo", 0xAB},   {U"raquo", 0xBB},
    {U"ldquo", 0x201C}, {U"rdquo", 0x201D},  {U"lsquo", 0x2018}, {U"rsquo", 0x2019}, {U"ndash", 0x2013},
    {U"mdash", 0x2014}, {U"hellip", 0x2026}, {U"bull", 0x2022},
}};

// The HTML standard's table for numeric references 0x80..0x9F: the Windows-1252 characters of
// those bytes; 0 where a reference keeps its control character.
inline constexpr std::array<char32_t, 32> numeric_80_9f{{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
}};

inline int digit_value(char32_t c, bool hex) {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    const char32_t l = ascii_lower(c);
    return hex && l >= 'a' && l <= 'f' ? static_cast<int>(l - 'a' + 10) : -1;
}

inline bool ascii_alphanumeric(char32_t c) {
    return digit_value(c, false) >= 0 || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z');
}

struct Reference {
    char32_t meant;
    std::size_t end; // just after its ";"
};

// The character reference that begins with the "&" at `text[at]`, or nothing.
inline std::optional<Reference> reference_at(const Characters& text, std::size_t at) {
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '#') {
        const bool hex = ++i < text.size() && (text[i] == 'x' || text[i] == 'X');
        i += hex ? 1 : 0;
        const std::size_t digits = i;
        std::uint64_t value = 0;
        for (; i < text.size() && digit_value(text[i], hex) >= 0; ++i) {
            value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + digit_value(text[i], hex), 0x110000);
        }
        if (i == digits || i >= text.size() || text[i] != ';') {
            return std::nullopt;
        }
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return Reference{replacement, i + 1};
        }
        const bool windows = value >= 0x80 && value <= 0x9F && numeric_80_9f[value - 0x80] != 0;
        return Reference{windows ? numeric_80_9f[value - 0x80] : static_cast<char32_t>(value), i + 1};
    }
    while (i < text.size() && ascii_alphanumeric(text[i])) {
        ++i;
    }
    if (i >= text.size() || text[i] != ';') {
        return std::nullopt;
    }
    const std::u32string_view name(text.data() + at + 1, i - at - 1);
    for (const NamedReference& r : named_references) {
        if (r.name == name) {
            return Reference{r.character, i + 1};
        }
    }
    return std::nullopt;
}

// Character references with their ";" decoded once, left to right; anything else stays.
inline Characters with_references_decoded(const Characters& text) {
    Characters out;
    for (std::size_t i = 0; i < text.size();) {
        const auto r = text[i] == '&' ? reference_at(text, i) : std::nullopt;
        out.push_back(r ? r->meant : text[i]);
        i = r ? r->end : i + 1;
    }
    return out;
}

// Runs of white space and no-break spaces as one space, none at either end.
inline Characters with_spaces_folded(const Characters& text) {
    Characters out;
    bool space_before = false;
    for (const char32_t c : text) {
        if (html_space(c) || c == 0xA0) {
            space_before = true;
            continue;
        }
        if (space_before && !out.empty()) {
            out.push_back(' ');
        }
        space_before = false;
        out.push_back(c);
    }
    return out;
}

// The title of a page body in code page 936, or empty text; nothing when the rules leave it open.
inline std::optional<std::string> page_title(std::string_view body) {
    bool unsettled = false;
    const auto text = title_text(page_characters(body, unsettled), unsettled);
    if (unsettled) {
        return std::nullopt;
    }
    return text ? cp936_of(with_spaces_folded(with_references_decoded(*text))) : std::string();
}

} // namespace lorvane::fuzz::ref
