/*
 * Splits text into the words of each line, dropping everything from a # onwards and any line left
 * without words, and labels a line for messages.
 */
#include <writers/TextWords.h>

#include <sstream>

namespace fixtures {

std::string TextWords::at() const {
    return "line " + std::to_string(number) + ": ";
}

std::vector<TextWords> SplitTextWords(const std::string& text) {
    std::vector<TextWords> out;
    std::istringstream lines(text);
    std::string line;
    // Dropped lines are counted too, so number matches the line in the text, from 1.
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        TextWords entry{number, {}};
        for (std::string word; words >> word;) entry.words.push_back(word);
        if (!entry.words.empty()) out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace fixtures
