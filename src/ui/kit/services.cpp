/*
 * Builds the real Services the windows are handed, and assembles the announcement server's address
 * from a host fixed at build time plus a fixed scheme and port. check_play sends a link check to
 * the services' own play check when one is set, and otherwise to check_reachable over the
 * services' page fetcher.
 */
#include "ui/kit/services.h"

#include "platform/clock.h"

#include <string_view>
#include <utility>

namespace lorvane {

namespace {

#ifndef LORVANE_ANNOUNCEMENT_HOST
#error "LORVANE_ANNOUNCEMENT_HOST must name the announcement server's host"
#endif
constexpr std::string_view announcement_host = LORVANE_ANNOUNCEMENT_HOST;
constexpr std::string_view server_scheme = "https://";
constexpr std::string_view server_port = ":442";
constexpr std::string_view announcement_path = "rjsm.php";

} // namespace

Text announcement_server_root() {
    // The pieces join with no separators added, so server_scheme must keep its "//" and
    // server_port its leading ":".
    return Text(server_scheme) + Text(announcement_host) + Text(server_port) + "/";
}

Text announcement_endpoint() {
    return announcement_server_root() + Text(announcement_path);
}

Services real_services(const Text& program_folder, PageFetcher fetch, PlayCheck check_play) {
    return Services{
        .data = DataFile(program_folder),
        .clock = [] { return current_time(); },
        .fetch = std::move(fetch),
        .open_browser = desktop_browser(),
        .check_play = std::move(check_play),
        .announcement_endpoint = announcement_endpoint(),
    };
}

void check_play(const Services& services, const Text& address, QObject& receiver, CheckDone done) {
    // An empty std::function means no ProbeClient's check was given, so only the reachability
    // check over fetch can run.
    if (services.check_play) {
        services.check_play(address, receiver, std::move(done));
    } else {
        check_reachable(services.fetch, address, receiver, std::move(done));
    }
}

} // namespace lorvane
