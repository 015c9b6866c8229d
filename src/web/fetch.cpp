#include "web/web.h"

#include "text/gbk.h"

namespace lorvane {

HttpResponse fetch_response(const Text& address, const HttpSettings& settings, const std::atomic<bool>* abandoned) {
    // The fragment belongs to the browser and is never sent.
    const Text without_fragment = address.substr(0, address.find('#'));
    if (without_fragment.empty()) {
        HttpResponse nothing;
        nothing.outcome = HttpOutcome::failed;
        return nothing;
    }
    return http_request(Utf8{gbk_to_utf8(without_fragment)}, settings, abandoned);
}

Bytes fetch_page(const Text& address, const HttpSettings& settings) {
    return fetch_response(address, settings).body;
}

} // namespace lorvane
