#include "text/gbk.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>

namespace lorvane {

namespace {

constexpr const char* gbk_charset = "CP936";
constexpr const char* utf8_charset = "UTF-8";
constexpr std::string_view replacement_character = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
constexpr char unknown_gbk = '?';

constexpr bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// One conversion descriptor per thread and direction, opened on first use and closed when the
// thread ends: iconv_t keeps shift state and must not be shared between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (usable()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool usable() const { return cd_ != invalid(); }

    // Converts `in`; at a sequence iconv rejects, `on_bad` appends its stand-in to `out` and says
    // how many input bytes (at least one) to pass over. Always ends, whatever the input.
    template <typename OnBad> std::string convert(std::string_view in, OnBad on_bad) {
        std::string out;
        if (!usable()) {
            return out;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        constexpr std::size_t slack = 16;
        std::string buffer(in.size() * 2 + slack, '\0');
        char* src = const_cast<char*>(in.data()); // iconv's signature; it does not write the input
        std::size_t src_left = in.size();
        while (src_left > 0) {
            char* dst = buffer.data();
            std::size_t dst_left = buffer.size();
            const std::size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
            const int error = errno;
            out.append(buffer.data(), buffer.size() - dst_left);
            if (rc != static_cast<std::size_t>(-1)) {
                break;
            }
            if (error == E2BIG) {
                continue; // the buffer is emptied into `out`; go on from where iconv stopped
            }
            // EILSEQ (invalid or unconvertible) or EINVAL (incomplete at the end).
            std::size_t skip = on_bad(std::string_view(src, src_left), out);
            skip = std::min(std::max<std::size_t>(skip, 1), src_left);
            src += skip;
            src_left -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_;
};

} // namespace

Text utf8_to_gbk(std::string_view utf8) {
    thread_local Converter converter(gbk_charset, utf8_charset);
    const auto convert = [](std::string_view part) {
        return converter.convert(part, [](std::string_view rest, std::string& out) {
            out.push_back(unknown_gbk);
            // A character GBK lacks becomes one "?"; each malformed byte becomes its own "?".
            const std::size_t length = utf8_sequence_length(rest);
            return length == 0 ? std::size_t{1} : length;
        });
    };
    // The system's converter drops the tag characters U+E0000..U+E007F (F3 A0 80 80..F3 A0 81 BF)
    // without a word, where every other character GBK lacks becomes "?": they are cut out here and
    // written as "?" too. F3 never continues a sequence, so where it stands a character begins.
    constexpr std::string_view tag_start = "\xF3\xA0";
    constexpr std::size_t tag_length = 4;
    Text out;
    std::size_t from = 0;
    for (std::size_t at = utf8.find(tag_start); at != std::string_view::npos; at = utf8.find(tag_start, at + 1)) {
        const std::string_view tag = utf8.substr(at, tag_length);
        if (tag.size() == tag_length && (tag[2] == '\x80' || tag[2] == '\x81') &&
            is_continuation(static_cast<unsigned char>(tag[3]))) {
            out += convert(utf8.substr(from, at - from));
            out.push_back(unknown_gbk);
            from = at + tag_length;
        }
    }
    return from == 0 ? convert(utf8) : out + convert(utf8.substr(from));
}

std::string gbk_to_utf8(std::string_view gbk) {
    thread_local Converter converter(utf8_charset, gbk_charset);
    return converter.convert(gbk, [](std::string_view rest, std::string& out) {
        out.append(replacement_character);
        return is_gbk_pair(rest) ? std::size_t{2} : std::size_t{1};
    });
}

namespace {

constexpr std::size_t iconv_chunk = 4096;
constexpr unsigned char euro_byte = 0x80;
constexpr std::string_view euro_utf8 = "\xE2\x82\xAC";

} // namespace

// GB18030 through iconv. Undecodable bytes become U+FFFD one at a time, so an ASCII byte after a
// broken lead byte survives; a lone 0x80 is the euro sign, as in code page 936.
std::string gb18030_to_utf8(std::string_view bytes) {
    const iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    std::string out;
    std::array<char, iconv_chunk> buffer{};
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
        char* out_ptr = buffer.data();
        std::size_t out_left = buffer.size();
        const std::size_t rc = iconv(cd, &in, &in_left, &out_ptr, &out_left);
        const int error = errno;
        out.append(buffer.data(), static_cast<std::size_t>(out_ptr - buffer.data()));
        if (rc != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        if (error == EINVAL) {
            // A sequence cut short by the end of the body.
            out.append(replacement_character);
            break;
        }
        out.append(static_cast<unsigned char>(*in) == euro_byte ? euro_utf8 : replacement_character);
        ++in;
        --in_left;
    }
    iconv_close(cd);
    return out;
}

} // namespace lorvane
