// decode_utf8_to_gbk over any body, character by character against a reference: the body read as
// UTF-8 up to its first zero character, each maximal ill-formed part one U+FFFD (a byte-order mark
// is a character like any other), and each character put into code page 936 by iconv on its own, a
// character the code page lacks (U+FFFD among them) as one "?". So a wrong mapping, a needless "?"
// and a "?" too many or too few all show. The text must also survive GBK -> UTF-8 -> GBK.

#include "charset_ref.h"
#include "fuzz_support.h"

#include "text/gbk.h"
#include "web/web.h"

#include <cinttypes>

namespace lorvane::fuzz {
namespace {

std::string hex(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(c));
        out += digits;
    }
    return out.empty() ? "(nothing)" : out;
}

// Names the first character whose bytes are not where they should be, shows both texts, and fails.
[[noreturn]] void report_difference(const std::vector<char32_t>& characters, std::string_view text) {
    constexpr std::size_t shown = 96;
    std::size_t at = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string& expected = ref::cp936_of(characters[i]);
        if (text.substr(at, expected.size()) != expected) {
            std::fprintf(stderr, "character %zu, U+%04" PRIX32 ", should be %sat byte %zu\n", i,
                         static_cast<std::uint32_t>(characters[i]), hex(expected).c_str(), at);
            break;
        }
        at += expected.size();
    }
    const std::string expected = ref::cp936_of(characters);
    std::fprintf(stderr, "expected %s\n     got %s\n", hex(std::string_view(expected).substr(0, shown)).c_str(),
                 hex(text.substr(0, shown)).c_str());
    fail(__FILE__, __LINE__, "decode_utf8_to_gbk(body) == reference");
}

} // namespace
} // namespace lorvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lorvane;
    const std::string body(reinterpret_cast<const char*>(data), size);
    const Text text = decode_utf8_to_gbk(Bytes{body});

    const std::vector<char32_t> characters = fuzz::ref::utf8_characters(body);
    if (text != fuzz::ref::cp936_of(characters)) {
        fuzz::report_difference(characters, text);
    }
    FUZZ_CHECK(text.find('\0') == Text::npos);
    FUZZ_CHECK(fuzz::ref::valid_cp936(text));
    FUZZ_CHECK(text.size() <= body.size());
    FUZZ_CHECK(utf8_to_gbk(gbk_to_utf8(text)) == text);
    return 0;
}
