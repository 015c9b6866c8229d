#pragma once

// The address a combine opens: what the user pasted, and how a link's address takes it.

#include "text/text.h"

#include <cstddef>
#include <string_view>

namespace lorvane {

// The address that pasted text stands for. Blanks and line breaks at both ends are dropped. When what
// remains does not itself begin with "http://" or "https://" but holds such an address (share text
// copied from a video app: "【腾讯视频】《山海情》第1集 https://v.qq.com/x/cover/abc.html 复制这段话打开"),
// the first one is taken, up to the first blank, line break or character that is not printable ASCII.
// Otherwise the text is used as it is.
Text address_in_pasted_text(const Text& pasted);

// True when the text begins with "http://" or "https://" (in small letters, as the pasted-text rules
// read them): the only addresses the program hands to the browser.
bool begins_with_web_scheme(std::string_view text);

// True when `address` begins with "http://" or "https://", something follows, and none of its bytes
// is a blank, a line break or another control character: an address as a browser's address bar
// gives it. Addresses that arrive without the user looking at them first (from another program, the
// clipboard) must be of this kind before the program acts on them.
bool is_plain_web_address(const Text& address);

// The site an address belongs to: its host name in small letters, without the user part and the
// port; empty text for an address that is no web address. Check results are kept per site, since a
// parse service may play one video site's pages and not another's.
Text address_host(const Text& address);

// Text from outside the window longer than this, in bytes, is no address to act on: an address, or
// share text holding one, is far shorter.
inline constexpr std::size_t outside_text_limit = 4096;

// The link's address with `address` in it: at each "{url}" as it stands, at each "{url_encoded}"
// percent-encoded; a link without a placeholder takes the address at its end, as links always did.
Text combine_address(const Text& link_address, const Text& address);

// The text as UTF-8 with every byte but ASCII letters, digits and "-._~" written as "%XX".
Text percent_encoded(const Text& text);

} // namespace lorvane
