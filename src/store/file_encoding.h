#pragma once

// Data files saved by other editors. The program writes GBK; Windows reads a profile file that
// begins with a byte order mark in the encoding the mark names (Notepad's "UTF-8" on older Windows,
// "Unicode" and "Unicode big endian"), and so does the program: the text is converted to GBK as it
// is read, and every reader sees the same GBK text.
//
// A change writes the file as GBK, the format of every file the program and its Windows original
// write, and only when the conversion lost nothing: a file holding a character GBK lacks (or bytes
// that are no text of its encoding) is read with "?" in its place and not written at all, so that
// no change of the program's costs the user a character.

#include "text/text.h"

#include <string_view>

namespace lorvane::profile {

enum class FileEncoding { gbk, utf8, utf16_le, utf16_be };

// The encoding the first bytes of a file name by their byte order mark; gbk when they hold none.
FileEncoding encoding_of(std::string_view bytes);

struct GbkText {
    Text text;
    // Every character came through: the text written as GBK reads as the same characters.
    bool exact = true;
};
// The text of a file in `encoding` (the mark included in `bytes`) as GBK. Characters GBK lacks and
// bytes that are no text of the encoding become "?". A gbk file is its own text.
GbkText text_as_gbk(std::string_view bytes, FileEncoding encoding);

} // namespace lorvane::profile
