#pragma once

// The ten shortcut buttons of the main window and the addresses they open. Every fixed address of the
// main window is here or in the services (the announcement server).

#include "text/text.h"

#include <QStringView>

#include <array>

namespace lorvane {

struct SiteShortcut {
    QStringView name; // object name
    QStringView caption;
    Text address; // handed to the browser as it stands
};

// Row by row, as the buttons stand in the grid and in the tab order.
const std::array<SiteShortcut, 10>& site_shortcuts();

} // namespace lorvane
