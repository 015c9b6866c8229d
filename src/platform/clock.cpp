/*
 * Reads the current calendar time from the C library's std::time, passing no output pointer.
 */
#include "platform/clock.h"

namespace lorvane {

std::time_t current_time() {
    return std::time(nullptr);
}

} // namespace lorvane
