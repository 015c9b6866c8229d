#include "text/text_query.h"

#include "text/text.h"

#include <cstring>

namespace lorvane {

namespace {

constexpr unsigned char full_width_blank = 0xA1; // A1 A1 is "　" in GBK

constexpr bool is_ascii_letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr unsigned char lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// `word` (folded) at byte offset `at` of `text`: letters that begin a character are compared in lower
// case, the second byte of a character as it is. The caller has checked that the bytes fit.
bool folded_at(std::string_view text, std::size_t at, std::string_view word) {
    bool second_byte = false;
    for (std::size_t j = 0; j < word.size(); ++j) {
        const auto t = static_cast<unsigned char>(text[at + j]);
        const auto w = static_cast<unsigned char>(word[j]);
        if (second_byte) {
            if (t != w) {
                return false;
            }
            second_byte = false;
            continue;
        }
        if (lower(t) != w) {
            return false;
        }
        second_byte = is_lead_byte(t);
    }
    return true;
}

} // namespace

TextQuery::TextQuery(std::string_view typed) {
    Text current;
    const auto end_word = [this, &current] {
        if (current.empty()) {
            return;
        }
        Word word;
        word.folded = std::move(current);
        current.clear();
        word.anchor = word.folded.size();
        for (std::size_t j = 0; j < word.folded.size(); ++j) {
            if (!is_ascii_letter(static_cast<unsigned char>(word.folded[j]))) {
                word.anchor = j;
                break;
            }
        }
        word.all_letters = word.anchor == word.folded.size();
        words_.push_back(std::move(word));
    };
    for (std::size_t i = 0; i < typed.size();) {
        const auto c = static_cast<unsigned char>(typed[i]);
        // Blanks separate words, as they are trimmed from the ends of keys and values.
        if (is_blank_byte(typed[i])) {
            end_word();
            ++i;
        } else if (c == full_width_blank && i + 1 < typed.size() &&
                   static_cast<unsigned char>(typed[i + 1]) == full_width_blank) {
            end_word();
            i += 2;
        } else if (is_lead_byte(c)) {
            current.append(typed.substr(i, 2)); // a two-byte character, never folded
            i += 2;
        } else {
            current.push_back(static_cast<char>(lower(c)));
            ++i;
        }
    }
    end_word();
}

std::size_t TextQuery::find(std::size_t index, std::string_view text, std::size_t from) const {
    constexpr std::size_t none = std::string_view::npos;
    const Word& word = words_[index];
    const std::string_view folded = word.folded;
    if (folded.size() > text.size() || from > text.size() - folded.size()) {
        return none;
    }
    const std::size_t last = text.size() - folded.size();
    if (word.all_letters) {
        // Letters only: each byte of the text is looked at, both cases of the first letter at once.
        const auto first = static_cast<unsigned char>(folded[0]);
        for (std::size_t i = from; i <= last; ++i) {
            if ((static_cast<unsigned char>(text[i]) | 0x20U) == first && folded_at(text, i, folded) &&
                begins_character(text, i)) {
                return i;
            }
        }
        return none;
    }
    // A byte that is no letter has one form only: the library's memchr finds where it could stand, and
    // only those places are compared.
    const char anchor = folded[word.anchor];
    for (std::size_t at_anchor = from + word.anchor; at_anchor <= last + word.anchor;) {
        const void* hit = std::memchr(text.data() + at_anchor, anchor, last + word.anchor + 1 - at_anchor);
        if (hit == nullptr) {
            return none;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) - word.anchor;
        if (folded_at(text, at, folded) && begins_character(text, at)) {
            return at;
        }
        at_anchor = at + word.anchor + 1;
    }
    return none;
}

bool TextQuery::matches(std::initializer_list<std::string_view> texts) const {
    for (std::size_t word = 0; word < words_.size(); ++word) {
        bool found = false;
        for (const std::string_view text : texts) {
            if (word_in(word, text)) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

} // namespace lorvane
