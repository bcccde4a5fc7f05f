// The small text forms the writers read, split line by line into words: '#' starts a
// comment and lines left without words are dropped.
#pragma once
#include <string>
#include <vector>

namespace fixtures {

// One line's words, with its number in the text (from 1).
struct TextWords {
    int number = 0;
    std::vector<std::string> words;
    // "line N: ", the start of a refusal of this line.
    std::string at() const;
};

std::vector<TextWords> SplitTextWords(const std::string& text);

}  // namespace fixtures
