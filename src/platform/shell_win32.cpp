#include "platform/shell.h"

#include "text/gbk.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace lorvane {

namespace {

// Only web addresses go to the open verb: given a path or another kind of address it would start
// whatever program the system finds for it.
bool is_web_address(std::string_view address) {
    const auto starts_with = [address](std::string_view scheme) {
        return address.size() > scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), address.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    return starts_with("http://") || starts_with("https://");
}

std::wstring wide_from_utf8(const std::string& utf8) {
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

} // namespace

// Nothing to watch on Windows: the outcome is known when the HandOff is made.
HandOff::~HandOff() = default;

HandOff::HandOff(HandOff&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), outcome_(other.outcome_) {}

HandOff& HandOff::operator=(HandOff&& other) noexcept {
    descriptor_ = std::exchange(other.descriptor_, -1);
    outcome_ = other.outcome_;
    return *this;
}

void HandOff::close_descriptor() {
    descriptor_ = -1;
}

HandOffOutcome HandOff::outcome() {
    return outcome_;
}

HandOff open_with_desktop(const Utf8& address) {
    if (!is_web_address(address.value) || address.value.find('\0') != std::string::npos) {
        return {};
    }
    const std::wstring target = wide_from_utf8(address.value);
    // The address is the verb's file, the one thing it opens; no parameters, no shell in between.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    constexpr INT_PTR highest_error = 32; // ShellExecuteW's convention: larger values mean success
    return HandOff(result > highest_error ? HandOffOutcome::opened : HandOffOutcome::failed);
}

} // namespace lorvane
