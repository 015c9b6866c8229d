/*
 * Finds and shapes the addresses the program opens, working on GBK text as bytes. Pasted text is
 * trimmed and, for share text, cut down to its first web address; address_host reduces an address
 * to its lower-case host for per-site results; combine_address puts an address into a link's
 * address, percent-encoding it through percent_encoded for "{url_encoded}".
 */
#include "web/address.h"

#include "text/gbk.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lorvane {

namespace {

constexpr std::string_view url_placeholder = "{url}";
constexpr std::string_view encoded_placeholder = "{url_encoded}";
constexpr std::array<std::string_view, 2> web_schemes{"http://", "https://"};

bool is_pasted_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Printable ASCII without the blank: what an address found in share text is made of.
bool is_address_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F;
}

// 0-based offset of the first "http://" or "https://" that begins a character, or npos.
std::size_t first_web_address(std::string_view text) {
    std::size_t found = std::string_view::npos;
    for (const std::string_view scheme : web_schemes) {
        const Position at = position_of(text, scheme);
        if (at != -1) {
            // position_of gives -1 for no match and otherwise a 1-based position, hence the minus
            // one; the smaller offset of the two schemes wins.
            found = std::min(found, static_cast<std::size_t>(at - 1));
        }
    }
    return found;
}

} // namespace

bool begins_with_web_scheme(std::string_view text) {
    for (const std::string_view scheme : web_schemes) {
        if (text.starts_with(scheme)) {
            return true;
        }
    }
    return false;
}

Text address_host(const Text& address) {
    std::string_view rest = address;
    bool web = false;
    for (const std::string_view scheme : web_schemes) {
        if (rest.starts_with(scheme)) {
            rest.remove_prefix(scheme.size());
            web = true;
            break;
        }
    }
    if (!web) {
        return {};
    }
    rest = rest.substr(0, rest.find_first_of("/?#\\"));
    if (const std::size_t user = rest.rfind('@'); user != std::string_view::npos) {
        rest.remove_prefix(user + 1);
    }
    // A bracketed IPv6 host keeps its colons; otherwise a colon starts the port.
    const std::size_t port = rest.starts_with('[') ? rest.find("]:") + 1 : rest.rfind(':');
    // For "[::1]" with no port, find gives npos and npos + 1 wraps to 0, which this check treats
    // as no port; "Example.COM:8080" has its colon at 11 and is cut to "Example.COM".
    if (port != std::string_view::npos && port != 0) {
        rest = rest.substr(0, port);
    }
    Text host(rest);
    // Only ASCII capitals are lowered, so "Example.COM" becomes "example.com" and bytes above 0x7F
    // stay as they are.
    std::transform(host.begin(), host.end(), host.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return host;
}

bool is_plain_web_address(const Text& address) {
    constexpr auto del = static_cast<unsigned char>(0x7F);
    const auto is_blank_or_control = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == del;
    };
    for (const std::string_view scheme : web_schemes) {
        if (address.starts_with(scheme)) {
            return address.size() > scheme.size() && std::none_of(address.begin(), address.end(), is_blank_or_control);
        }
    }
    return false;
}

Text address_in_pasted_text(const Text& pasted) {
    std::string_view text = pasted;
    while (!text.empty() && is_pasted_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_pasted_blank(text.back())) {
        text.remove_suffix(1);
    }
    if (begins_with_web_scheme(text)) {
        return Text(text);
    }
    const std::size_t start = first_web_address(text);
    if (start == std::string_view::npos) {
        return Text(text);
    }
    std::size_t end = start;
    // The address ends at the first byte outside printable ASCII, so a blank or a GBK character
    // right after it ends it.
    while (end < text.size() && is_address_byte(text[end])) {
        ++end;
    }
    return Text(text.substr(start, end - start));
}

Text combine_address(const Text& link_address, const Text& address) {
    const bool plain = position_of(link_address, url_placeholder) != -1;
    const bool encoded = position_of(link_address, encoded_placeholder) != -1;
    if (!plain && !encoded) {
        return link_address + address;
    }
    Text combined = link_address;
    // The encoded pass runs first: its output holds no braces, so the "{url}" pass cannot change
    // it, while an address holding "{url_encoded}" put in by the "{url}" pass stays as written.
    if (encoded) {
        combined = replace_all(combined, encoded_placeholder, percent_encoded(address));
    }
    if (plain) {
        combined = replace_all(combined, url_placeholder, address);
    }
    return combined;
}

Text percent_encoded(const Text& text) {
    constexpr std::string_view hex_digits = "0123456789ABCDEF";
    const std::string utf8 = gbk_to_utf8(text);
    Text out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex_digits[byte >> 4]);
            out.push_back(hex_digits[byte & 0x0F]);
        }
    }
    return out;
}

} // namespace lorvane
