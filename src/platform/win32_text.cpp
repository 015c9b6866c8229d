/*
 * Converts GBK Text to UTF-16 and back by way of UTF-8; each direction first asks Windows for the
 * result's length, then fills a string of exactly that length.
 */
#include "platform/win32_text.h"

#include "text/gbk.h"

#include <windows.h>

namespace lorvane {

std::wstring to_wide(const Text& text) {
    const std::string utf8 = gbk_to_utf8(text);
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // Because the length is passed explicitly, the count returned includes no terminating null, so
    // the string holds only the converted characters.
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

Text from_wide(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr,
                                                                  nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8_to_gbk(utf8);
}

} // namespace lorvane
