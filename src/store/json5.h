#pragma once

// A reader of JSON as link lists are written by hand: JSON itself, and the JSON5 that such files are
// often written in: // and /* */ comments, a comma after the last element or member, strings in
// single quotes, keys without quotes, the escapes \v \0 \xHH and a backslash before a line end, and
// the numbers Infinity, NaN, hexadecimal ones and those with a leading or trailing point.
//
// The text is UTF-8. A string comes out as UTF-8 too: a view into the text when it holds no escape,
// its decoded bytes otherwise; an unpaired surrogate escape becomes U+FFFD. Values live in the
// reader's arena and stay valid as long as the reader does. An object keeps every member in the
// order written; looking a key up finds its last member, as a second member of a name replaces the
// first in JSON.

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lorvane::json5 {

enum class Kind : std::uint8_t { null, boolean, number, string, array, object };

struct Member;

struct Value {
    Kind kind = Kind::null;
    bool truth = false;              // a boolean's value
    std::string_view text;           // a string's characters, or a number as written
    const Value* items = nullptr;    // an array's elements
    const Member* members = nullptr; // an object's members
    std::size_t count = 0;           // of either

    // The value of the last member named `key`, or nothing (also for a value that is no object).
    const Value* member(std::string_view key) const;
    // A number written as zero in any of its forms (0, -0, 0.0, 0e5, 0x0).
    bool is_zero() const;
};

struct Member {
    std::string_view key;
    Value value;
};

class Reader {
public:
    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The one value `utf8` holds, blanks and comments around it aside; nothing when it holds
    // anything else, and then error() says what was wrong where.
    const Value* read(std::string_view utf8);

    // In the program's words (UTF-8), and the byte offset where reading stopped.
    const std::string& error() const { return error_; }
    std::size_t error_offset() const { return error_offset_; }

private:
    struct Failed {};

    // Passes over blanks and comments: at once when the next byte begins neither, as after most keys
    // and values.
    void skip_blanks() {
        if (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c > ' ' && c < 0x80 && c != '/') {
                return;
            }
        }
        skip_blanks_and_comments();
    }
    void skip_blanks_and_comments();
    Value value(int depth);
    Value array(int depth);
    Value object(int depth);
    std::string_view string();
    std::string_view key();
    std::string_view number();
    void literal(std::string_view word);
    void expect(char c, const char* what);
    template <typename Part, typename ReadPart>
    std::pair<const Part*, std::size_t> sequence(std::vector<std::vector<Part>>& gathered, int depth, char close,
                                                 const char* missing, ReadPart read_part);
    [[noreturn]] void fail(const char* what);

    std::string_view text_;
    std::size_t at_ = 0;
    std::pmr::monotonic_buffer_resource arena_;
    // The elements and members gathered so far at each depth, reused from one array to the next.
    std::vector<std::vector<Value>> items_;
    std::vector<std::vector<Member>> members_;
    std::string error_;
    std::size_t error_offset_ = 0;
};

} // namespace lorvane::json5
