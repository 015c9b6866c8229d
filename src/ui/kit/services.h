#pragma once

// What the windows are given at construction to reach the world: the data file of the program's
// folder, the clock, the page fetcher, the play check and the browser hand-off. The program makes the real ones
// (real_services), tests make their own, so no window reaches for a global.

#include "store/data_file.h"
#include "text/text.h"
#include "ui/kit/background_fetcher.h"
#include "ui/kit/browser_hand_off.h"
#include "ui/kit/play_checker.h"
#include "web/web.h"

#include <ctime>
#include <functional>

namespace lorvane {

struct Services {
    DataFile data;
    std::function<std::time_t()> clock;
    // Pages are fetched away from the GUI thread: nothing the user does waits on the network.
    PageFetcher fetch;
    BrowserHandOff open_browser;
    // Whether a link plays a page (the program gives a ProbeClient's); without one, only today's
    // check over `fetch` runs.
    PlayCheck check_play;
    // Where the main window fetches its announcement.
    Text announcement_endpoint;
};

// "https://<announcement host>:442/": the scheme and the port are fixed, only the host is chosen when
// the program is built (CMake cache variable LORVANE_ANNOUNCEMENT_HOST).
Text announcement_server_root();
// announcement_server_root() + "rjsm.php".
Text announcement_endpoint();

// The system clock, `fetch` (the program gives a BackgroundFetcher's), `check_play`, desktop_browser()
// and the program's own announcement server, over the data file of `program_folder`.
Services real_services(const Text& program_folder, PageFetcher fetch, PlayCheck check_play = {});

// Checks a link's page for a video through the services' play check, or today's way without one.
void check_play(const Services& services, const Text& address, QObject& receiver, CheckDone done);

} // namespace lorvane
