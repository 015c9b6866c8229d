#pragma once

// Root reads and writes any file, whatever its mode. Without CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH in the effective set of the calling thread, the mode bits count for root as for
// anyone else; the capabilities stay permitted, so they come back when this ends. For an ordinary
// user nothing changes: the mode bits counted already.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lorvane::test {

class WithoutFileOverride {
public:
    explicit WithoutFileOverride(bool active = true) : active_(active) {
        if (active_ && get(saved_)) {
            __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
            constexpr unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
            lowered[0].effective &= ~overrides;
            active_ = set(lowered);
        }
    }
    ~WithoutFileOverride() {
        if (active_) {
            set(saved_);
        }
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    static bool get(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool set(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    bool active_;
    __user_cap_data_struct saved_[2] = {};
};

} // namespace lorvane::test
