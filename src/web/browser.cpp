/*
 * Opens an address with the desktop's handler, its GBK text sent as UTF-8.
 */
#include "web/web.h"

#include "text/gbk.h"

namespace lorvane {

HandOff open_in_browser(const Text& address) {
    return open_with_desktop(Utf8{gbk_to_utf8(address)});
}

} // namespace lorvane
