#pragma once

#include <ctime>

namespace lorvane {

// The local clock as the system keeps it.
std::time_t current_time();

} // namespace lorvane
