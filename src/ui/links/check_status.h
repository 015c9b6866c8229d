#pragma once

// What the link manager's 状态 column shows for a link: its check, or that its subscription dropped it.

#include "store/link_check.h"
#include "store/play_check.h"
#include "text/text.h"

#include <optional>

namespace lorvane {

// "检测中...", while the answer is awaited.
Text check_running_status();

// "订阅中已移除": the link's subscription no longer lists it. It stands in place of the link's last
// check result when the list is filled; a check started since shows its progress and its result.
Text dropped_from_subscription_status();

} // namespace lorvane
