#include "platform/files.h"

#include <utility>

// What the two halves of the lock share; taking and letting go are the system's (files_posix.cpp,
// files_win32.cpp).

namespace lorvane {

FileLock::~FileLock() {
    release();
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, no_handle)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, no_handle);
    }
    return *this;
}

} // namespace lorvane
