#pragma once

// The small dialog with one address field that "从网址导入..." and "添加订阅" open.

#include "text/text.h"

#include <QString>

#include <optional>

class QWidget;

namespace lorvane {

// Asks for an address over `owner`; nothing when the dialog is cancelled. The dialog's object name is
// `name`, for the tests that answer it.
std::optional<Text> ask_for_address(QWidget& owner, const QString& name, const QString& title, const QString& label);

} // namespace lorvane
