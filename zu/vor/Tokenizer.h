// Walks a narrow text token by token without copying: a token is a run of characters between
// delimiter characters, and the caller takes it from the positions before and after a step.
//
// keepEmpty = true: every delimiter separates two tokens, so k delimiters give k + 1 tokens
// (the empty text is one empty token). A token runs from the position before nextToken() up to,
// not including, getPosition() - 1:
//     Tokenizer<NarrowString> t("10..1", ".", true);
//     while (t.hasMoreTokens()) { start = t.getPosition(); t.nextToken(); end = t.getPosition() - 1; }
// keepEmpty = false: runs of delimiters are one separator and leading ones are skipped; the
// position after nextToken() already lies behind the delimiters that followed the token.
#pragma once

#include "zu/vor/StringBase.h"

#include <cstdint>

namespace zu {
namespace vor {

template <typename String>
class Tokenizer {
public:
    // Copies both texts; each character of delimiters is one delimiter.
    Tokenizer(const String& text, const String& delimiters, bool keepEmpty)
        : text(text), delimiters(delimiters), position(0), textLength(text.size()), keepEmpty(keepEmpty) {
        skipDelimiters();
    }
    virtual ~Tokenizer() = default;

    bool hasMoreTokens() const noexcept { return keepEmpty ? position <= textLength : position < textLength; }
    // The index of the first character of the next token.
    std::uint32_t getPosition() const noexcept { return position; }
    // Steps over the current token and the delimiter behind it (past the end: textLength + 1).
    void nextToken() {
        while (position < textLength && !isDelimiter(text[position])) {
            ++position;
        }
        ++position;
        skipDelimiters();
    }

private:
    bool isDelimiter(typename String::value_type c) const noexcept {
        return delimiters.find(c) != String::npos;
    }
    void skipDelimiters() {
        if (keepEmpty) {
            return;
        }
        while (position < textLength && isDelimiter(text[position])) {
            ++position;
        }
    }

    String text;
    String delimiters;
    std::uint32_t position;
    std::uint32_t textLength;
    bool keepEmpty;
};

extern template class Tokenizer<NarrowString>;

} // namespace vor
} // namespace zu
