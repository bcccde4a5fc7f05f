// The small text forms that vireo-pack's writers read: lines split into words ('#' starts a
// comment; blank lines are dropped), numbers checked as whole words, and the one-line
// refusals "vireo-pack: FILE: line N: why" with exit status 1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "PackWriter.h"

namespace vireo::pack {

// One text line split into words, with its number (from 1).
struct TextLine {
    int number = 0;
    std::vector<std::string> words;
};

// The non-blank lines of the file; false when it cannot be read.
bool readTextLines(const char* path, std::vector<TextLine>* out);
// "line N: why".
std::string atLine(const TextLine& line, const std::string& why);
// A finite 32-bit float spelled by the whole word.
bool parseFloatWord(const std::string& text, float* out);
// A whole number in [low, high] spelled by the whole word (base as strtoll: 0 takes 0x and 0).
bool parseWholeWord(const std::string& text, long long low, long long high, long long* out, int base = 10);
// Print the refusal of the text (line 0 or null: of the whole text); 1, the exit status.
int refuseText(const char* textPath, const std::string& why);
int refuseText(const char* textPath, int line, const std::string& why);
int refuseText(const char* textPath, const TextLine* line, const std::string& why);
// Writes the bytes beside the path and moves them into place once whole: a failed write
// leaves nothing behind and the old file as it was. 0, or 1 with one line on standard error.
int writeOutputFile(const char* outPath, const std::vector<std::uint8_t>& bytes);
// The same for the outputs of one command together: all of them, or none.
int writeOutputFiles(const std::vector<OutputFile>& files);
// The whole file as text; false for a folder, a missing file or one that cannot be read.
bool readTextFile(const char* path, std::string* out);
// Whether a text holds no item: nothing but blanks and '#' comments.
bool holdsNoItems(const std::string& text);
// The refusal of a description that holds no item where the writer would make a default
// file of it without a word: one line naming what would have been written; 1.
int refuseEmptyText(const char* textPath, const char* what);
// Whether a text holds no item: nothing but blanks and '#' comments.
bool holdsNoItems(const std::string& text);
// The refusal of a description that holds no item where the writer would make a default
// file of it without a word: one line naming what would have been written; 1.
int refuseEmptyText(const char* textPath, const char* what);
// A command of the writers that build a whole file from a whole text: reads the text, builds
// and writes the bytes. 0, or 1 with one line on standard error.
using TextBuilder = bool (*)(const std::string& text, std::vector<std::uint8_t>* out, std::string* error);
int buildFromText(const char* textPath, const char* outPath, TextBuilder build);

}  // namespace vireo::pack
