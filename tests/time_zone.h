#pragma once

// The C library's time zone for the tests whose texts depend on it.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace lorvane::test {

// TZ set to `zone`, or removed for null (an empty value on Windows), and the C library told.
inline void set_time_zone(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone != nullptr ? zone : "");
    _tzset();
#else
    if (zone != nullptr) {
        setenv("TZ", zone, 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
#endif
}

// The local time zone is UTC while this lives; the zone the process had comes back after.
class UtcZone {
public:
    UtcZone() {
        if (const char* zone = std::getenv("TZ")) {
            saved_ = zone;
        }
        set_time_zone("UTC");
    }
    ~UtcZone() { set_time_zone(saved_ ? saved_->c_str() : nullptr); }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    std::optional<std::string> saved_;
};

} // namespace lorvane::test
