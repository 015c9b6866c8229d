#pragma once

// A search typed into a list's search field, over GBK texts: words separated by blanks, each of which
// must occur in one of a record's texts. ASCII letters match without regard to case; every other
// character matches only itself, and only where a character begins, so a word never matches the
// second byte of a two-byte character.

#include "text/text.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace lorvane {

class TextQuery {
public:
    TextQuery() = default;
    // The typed text as GBK; ASCII blanks and the full-width blank (A1 A1) separate words.
    explicit TextQuery(std::string_view typed);

    // No words: everything matches.
    bool empty() const { return words_.empty(); }
    std::size_t word_count() const { return words_.size(); }

    // True when word `word` occurs in `text`; the second gives the offset of its first occurrence at or
    // after byte `from`, or npos. An occurrence begins a character of the whole text, wherever `from` is.
    bool word_in(std::size_t word, std::string_view text) const { return find(word, text, 0) != std::string_view::npos; }
    std::size_t find(std::size_t word, std::string_view text, std::size_t from) const;
    std::size_t word_size(std::size_t word) const { return words_[word].folded.size(); }
    // True when every word occurs in at least one of `texts`.
    bool matches(std::initializer_list<std::string_view> texts) const;

private:
    struct Word {
        Text folded;            // ASCII letters where a character begins, in lower case
        std::size_t anchor = 0; // the byte searched for first: the first one that is no ASCII letter
        bool all_letters = false;
    };
    std::vector<Word> words_;
};

} // namespace lorvane
