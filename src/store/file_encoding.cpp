#include "store/file_encoding.h"

#include "text/gbk.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lorvane::profile {

namespace {

struct Mark {
    std::string_view bytes;
    FileEncoding encoding;
};
// UTF-8's mark first: it cannot be taken for either UTF-16 mark, as Windows tells them apart.
constexpr std::array<Mark, 3> marks{{
    {"\xEF\xBB\xBF", FileEncoding::utf8},
    {"\xFF\xFE", FileEncoding::utf16_le},
    {"\xFE\xFF", FileEncoding::utf16_be},
}};

std::string_view mark_of(FileEncoding encoding) {
    for (const Mark& mark : marks) {
        if (mark.encoding == encoding) {
            return mark.bytes;
        }
    }
    return {};
}

} // namespace

FileEncoding encoding_of(std::string_view bytes) {
    for (const Mark& mark : marks) {
        if (bytes.starts_with(mark.bytes)) {
            return mark.encoding;
        }
    }
    return FileEncoding::gbk;
}

GbkText text_as_gbk(std::string_view bytes, FileEncoding encoding) {
    if (encoding == FileEncoding::gbk) {
        return {Text(bytes), true};
    }
    bytes.remove_prefix(std::min(bytes.size(), mark_of(encoding).size()));
    std::string from_utf16;
    std::string_view utf8 = bytes;
    bool well_formed = true;
    if (encoding == FileEncoding::utf8) {
        well_formed = is_utf8(bytes);
    } else {
        Utf16Decoded decoded =
            utf16_to_utf8(bytes, encoding == FileEncoding::utf16_le ? ByteOrder::little_endian : ByteOrder::big_endian);
        from_utf16 = std::move(decoded.utf8);
        utf8 = from_utf16;
        well_formed = decoded.well_formed;
    }
    GbkText out{utf8_to_gbk(utf8), well_formed};
    // A character GBK lacks became "?", which reads back as "?" and not as the character.
    out.exact = out.exact && gbk_to_utf8(out.text) == utf8;
    return out;
}

} // namespace lorvane::profile
