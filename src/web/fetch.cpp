/*
 * Fetches an address: the part from its first "#" is dropped and the rest sent as UTF-8;
 * fetch_page keeps only the body.
 */
#include "web/web.h"

#include "text/gbk.h"

namespace lorvane {

std::optional<Utf8> request_address(const Text& address) {
    const Text without_fragment = address.substr(0, address.find('#'));
    // Nothing before the "#", as in "#top", means no request; fetch_response then returns a
    // failure.
    if (without_fragment.empty()) {
        return std::nullopt;
    }
    return Utf8{gbk_to_utf8(without_fragment)};
}

HttpResponse fetch_response(const Text& address, const HttpSettings& settings, const std::atomic<bool>* abandoned,
                            const FetchLimits& limits) {
    const std::optional<Utf8> sent = request_address(address);
    if (!sent) {
        return HttpResponse::failure();
    }
    return http_request(*sent, settings, abandoned, limits);
}

Bytes fetch_page(const Text& address, const HttpSettings& settings) {
    return fetch_response(address, settings).body;
}

} // namespace lorvane
