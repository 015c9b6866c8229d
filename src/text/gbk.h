#pragma once

// Conversion between the program's GBK text and UTF-8: Windows code page 936, in which 0x80 is the
// euro sign. On Windows the system's own code page 936 converts, as it did for the original program;
// elsewhere iconv's "CP936". Both sides follow the same rules for what does not convert.

#include "text/text.h"

#include <string>
#include <string_view>
#include <vector>

namespace lorvane {

// UTF-8 to GBK. Characters that GBK lacks become "?"; invalid UTF-8 bytes become "?" too.
Text utf8_to_gbk(std::string_view utf8);
// Each text as utf8_to_gbk converts it, in one run of the converter: for the many short names of a
// list, where starting the converter costs more than converting.
TextList utf8_to_gbk_each(const std::vector<std::string_view>& utf8_texts);

// GBK to UTF-8. Bytes that are not valid GBK become U+FFFD.
std::string gbk_to_utf8(std::string_view gbk);

// True when `s` begins with the shape of a two-byte GBK character: a lead byte 81..FE and a trail
// byte 40..FE other than 7F. Such a pair that the code page does not map is one unknown character.
bool is_gbk_pair(std::string_view s);

// GB18030 (a web page's declared charset) to UTF-8. Undecodable bytes become U+FFFD one at a time, so
// an ASCII byte after a broken lead byte survives; a lone 0x80 is the euro sign, as in code page 936;
// a sequence cut short by the end becomes one U+FFFD.
std::string gb18030_to_utf8(std::string_view bytes);

// Appends the UTF-8 form of `code_point` (a scalar value) to `out`.
void append_utf8(std::string& out, char32_t code_point);

// True when `bytes` are well-formed UTF-8 throughout: no overlong forms, surrogates, values above
// U+10FFFF or cut sequences. Empty and pure ASCII text is UTF-8.
bool is_utf8(std::string_view bytes);
// The length of the well-formed UTF-8 sequence of two to four bytes that `s` begins with, or 0 (also
// for ASCII, for a byte that begins no sequence and for a cut or malformed one). `s` is not empty.
std::size_t utf8_sequence_length(std::string_view s);

// UTF-16 as Notepad saves it ("Unicode" is little-endian, "Unicode big endian" the other order),
// without its byte order mark, to UTF-8. An unpaired surrogate and a last byte left over become
// U+FFFD each; `well_formed` tells whether there was none.
enum class ByteOrder { little_endian, big_endian };
struct Utf16Decoded {
    std::string utf8;
    bool well_formed = true;
};
Utf16Decoded utf16_to_utf8(std::string_view utf16, ByteOrder order);

// Shorthand for constant texts written in this UTF-8 source: gbk("可选组合链接").
inline Text gbk(std::string_view utf8) {
    return utf8_to_gbk(utf8);
}

} // namespace lorvane
