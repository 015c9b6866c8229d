#include "web/web.h"

#include "platform/shell.h"
#include "text/gbk.h"

namespace lorvane {

void open_in_browser(const Text& address) {
    open_with_desktop(Utf8{gbk_to_utf8(address)});
}

} // namespace lorvane
