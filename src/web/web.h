#pragma once

// Fetching pages, decoding their bodies, handing addresses to the browser, cutting out titles.

#include "text/text.h"

#include "platform/http.h"
#include "platform/shell.h"

#include <optional>

namespace lorvane {

// Blocking GET of an http or https address (also after redirects); the body of any response, up to
// 16 MiB, what arrived before a failure part-way, or the empty buffer on any other failure. The
// address is cut at its first "#"; an empty address fetches nothing.
Bytes fetch_page(const Text& address, const HttpSettings& settings = {});

// The same GET with the answer's status, within `limits`. Setting `abandoned` from another thread ends
// it within a fraction of a second, giving nothing.
HttpResponse fetch_response(const Text& address, const HttpSettings& settings = {},
                            const std::atomic<bool>* abandoned = nullptr, const FetchLimits& limits = {});

// `address` as it goes out: cut at its first "#" (the fragment belongs to the browser and is never
// sent) and in UTF-8; nothing for an address that is empty without its fragment.
std::optional<Utf8> request_address(const Text& address);

// UTF-8 body to GBK text: invalid sequences become U+FFFD (then "?"), characters GBK lacks become
// "?", and the text ends at the first zero.
Text decode_utf8_to_gbk(const Bytes& body);

// Asks the desktop to open the address in the default browser and returns at once; the hand-off
// tells later whether the desktop's opener succeeded. Dropping it is fire and forget.
HandOff open_in_browser(const Text& address);

// The text between the first `start_marker` at or after `start` and the next `end_marker` after it,
// or empty text. "#引号" in a marker stands for a double quote.
Text text_between(const Text& source, const Text& start_marker, const Text& end_marker, Position start,
                  bool ignore_case);

// The title of a page body: the text of its first title element (tag name in any case, attributes
// allowed), character references decoded, white space folded to single spaces and trimmed. The body
// is UTF-8 unless a meta element in its first 4 KiB declares GBK, GB2312 or GB18030. Empty text when
// the page has no closed title element.
Text extract_page_title(const Bytes& body);

// The title of the page at `address`, or empty text.
Text fetch_page_title(const Text& address, const HttpSettings& settings = {});

} // namespace lorvane
