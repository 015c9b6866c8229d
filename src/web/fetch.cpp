#include "web/web.h"

#include "text/gbk.h"

namespace lorvane {

Bytes fetch_page(const Text& address, const HttpSettings& settings) {
    // The fragment belongs to the browser and is never sent.
    const Text without_fragment = address.substr(0, address.find('#'));
    if (without_fragment.empty()) {
        return {};
    }
    return http_get(Utf8{gbk_to_utf8(without_fragment)}, settings);
}

} // namespace lorvane
