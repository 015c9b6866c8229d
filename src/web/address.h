#pragma once

// The address a combine opens: what the user pasted, and how a link's address takes it.

#include "text/text.h"

namespace lorvane {

// The address that pasted text stands for. Blanks and line breaks at both ends are dropped. When what
// remains does not itself begin with "http://" or "https://" but holds such an address (share text
// copied from a video app: "【腾讯视频】《山海情》第1集 https://v.qq.com/x/cover/abc.html 复制这段话打开"),
// the first one is taken, up to the first blank, line break or character that is not printable ASCII.
// Otherwise the text is used as it is.
Text address_in_pasted_text(const Text& pasted);

// The link's address with `address` in it: at each "{url}" as it stands, at each "{url_encoded}"
// percent-encoded; a link without a placeholder takes the address at its end, as links always did.
Text combine_address(const Text& link_address, const Text& address);

// The text as UTF-8 with every byte but ASCII letters, digits and "-._~" written as "%XX".
Text percent_encoded(const Text& text);

} // namespace lorvane
