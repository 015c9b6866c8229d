/*
 * Picks a page's character set and converts the page to UTF-8. page_charset scans the first 4 KiB
 * for "<", skips comments, and reads the attributes of each meta element through
 * read_meta_attributes and declared_charset; the first element that declares a charset decides,
 * GBK or GB2312 meaning GBK, GB18030 meaning GB18030, anything else UTF-8. page_to_utf8 then
 * converts and cuts at the first zero character, so every path ends as valid_utf8_until_zero does.
 */
#include "web/decode_internal.h"

#include "text/gbk.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <optional>

namespace lorvane::web_detail {
namespace {

// Browsers look for a charset declaration only near the start of a page.
constexpr std::size_t charset_scan_limit = 4096;

enum class PageCharset { utf8, gbk, gb18030 };

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = ascii_lower(c);
    }
    return out;
}

bool starts_with_nocase(std::string_view s, std::size_t at, std::string_view lower_word) {
    // The caller keeps `at` at most s.size(), so the subtraction does not wrap.
    if (s.size() - at < lower_word.size()) {
        return false;
    }
    for (std::size_t k = 0; k < lower_word.size(); ++k) {
        if (ascii_lower(s[at + k]) != lower_word[k]) {
            return false;
        }
    }
    return true;
}

std::string_view trim_space(std::string_view s) {
    while (!s.empty() && is_html_space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && is_html_space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

void skip_space(std::string_view s, std::size_t& at) {
    while (at < s.size() && is_html_space(s[at])) {
        ++at;
    }
}

// A value after "=": in quotes, up to the closing quote (or the end); else up to white space or
// `stop`. `at` is left after it.
std::string read_value(std::string_view s, std::size_t& at, char stop) {
    skip_space(s, at);
    if (at < s.size() && (s[at] == '"' || s[at] == '\'')) {
        const char quote = s[at++];
        const std::size_t end = std::min(s.find(quote, at), s.size());
        const std::string value(s.substr(at, end - at));
        at = end == s.size() ? end : end + 1;
        return value;
    }
    const std::size_t start = at;
    while (at < s.size() && !is_html_space(s[at]) && s[at] != stop) {
        ++at;
    }
    return std::string(s.substr(start, at - start));
}

struct MetaAttributes {
    std::optional<std::string> charset;
    std::optional<std::string> http_equiv;
    std::optional<std::string> content;
};

// Reads the attributes of a tag from `at` (just after its name) up to its ">"; `at` is left after it.
MetaAttributes read_meta_attributes(std::string_view s, std::size_t& at) {
    MetaAttributes attrs;
    while (at < s.size() && s[at] != '>') {
        if (is_html_space(s[at]) || s[at] == '/') {
            ++at;
            continue;
        }
        const std::size_t name_start = at;
        while (at < s.size() && !is_html_space(s[at]) && s[at] != '=' && s[at] != '>' && s[at] != '/') {
            ++at;
        }
        const std::string name = lower(s.substr(name_start, at - name_start));
        skip_space(s, at);
        std::string value;
        // An attribute without "=" gets an empty value: "<meta charset>" declares the empty
        // charset, which page_charset reads as UTF-8.
        if (at < s.size() && s[at] == '=') {
            ++at;
            value = read_value(s, at, '>');
        }
        // The first of each attribute counts; a repeated charset, http-equiv or content is
        // ignored.
        if (name == "charset" && !attrs.charset) {
            attrs.charset = value;
        } else if (name == "http-equiv" && !attrs.http_equiv) {
            attrs.http_equiv = value;
        } else if (name == "content" && !attrs.content) {
            attrs.content = value;
        }
    }
    return attrs;
}

// The charset named in a Content-Type value such as "text/html; charset=gb2312".
std::optional<std::string> charset_in_content(std::string_view content) {
    const std::string lowered = lower(content);
    // "charset" is found in the lowered copy but read from `content`; lowering keeps every byte in
    // place, so the offsets agree. "text/html; charset=gb2312" yields "gb2312", the value stopping
    // at ";" or a blank.
    std::size_t at = lowered.find("charset");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    at += std::string_view("charset").size();
    skip_space(content, at);
    // Only the first "charset" counts: if no "=" follows it, the content declares nothing.
    if (at >= content.size() || content[at] != '=') {
        return std::nullopt;
    }
    ++at;
    return read_value(content, at, ';');
}

std::optional<std::string> declared_charset(const MetaAttributes& attrs) {
    // A charset attribute wins over http-equiv and content in the same element, wherever it
    // stands.
    if (attrs.charset) {
        return attrs.charset;
    }
    if (attrs.http_equiv && attrs.content && lower(trim_space(*attrs.http_equiv)) == "content-type") {
        return charset_in_content(*attrs.content);
    }
    return std::nullopt;
}

// The first meta element in the first 4 KiB that declares a charset decides; comments are skipped.
PageCharset page_charset(std::string_view body) {
    const std::string_view head = body.substr(0, charset_scan_limit);
    std::size_t at = 0;
    while ((at = head.find('<', at)) != std::string_view::npos) {
        // A comment not closed within the scanned head ends the search, leaving UTF-8.
        if (head.substr(at).starts_with("<!--")) {
            const std::size_t end = head.find("-->", at + 4);
            if (end == std::string_view::npos) {
                break;
            }
            at = end + 3;
            continue;
        }
        // Index just past "<meta"; the name must end there, with a blank, a "/" or the end of the
        // head, so "<metadata" is passed over.
        const std::size_t after_name = at + 5;
        if (starts_with_nocase(head, at + 1, "meta") &&
            (after_name == head.size() || is_html_space(head[after_name]) || head[after_name] == '/')) {
            at = after_name;
            // An element declaring no charset does not stop the search; it resumes from where its
            // attributes ended.
            if (const auto charset = declared_charset(read_meta_attributes(head, at))) {
                const std::string name = lower(trim_space(*charset));
                if (name == "gbk" || name == "gb2312") {
                    return PageCharset::gbk;
                }
                if (name == "gb18030") {
                    return PageCharset::gb18030;
                }
                // Any other declared name, "utf-8" or not, means UTF-8.
                return PageCharset::utf8;
            }
            continue;
        }
        ++at;
    }
    return PageCharset::utf8;
}

// The converters' output is cut at its first zero character, matching what the UTF-8 path does.
std::string until_zero(std::string text) {
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) {
        text.resize(zero);
    }
    return text;
}

} // namespace

std::string page_to_utf8(std::string_view body) {
    switch (page_charset(body)) {
    case PageCharset::gbk:
        return until_zero(gbk_to_utf8(body));
    case PageCharset::gb18030:
        return until_zero(gb18030_to_utf8(body));
    case PageCharset::utf8:
        break;
    }
    return valid_utf8_until_zero(body);
}

} // namespace lorvane::web_detail
