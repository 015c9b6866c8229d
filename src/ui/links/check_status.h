#pragma once

// What the link manager's 状态 column shows for a link's check.

#include "store/link_check.h"
#include "text/text.h"

#include <optional>

namespace lorvane {

// "检测中...", while the answer is awaited.
Text check_running_status();

// "正常 123毫秒", "失败 " and the reason, or empty text for a link never checked.
Text check_status_text(const std::optional<LinkCheckResult>& result);

} // namespace lorvane
