/*
 * Shared reading, number parsing, refusal and output steps for commands that turn a text
 * description into a binary file. Readers load the whole file under one size limit and then split
 * it in memory, so later steps work on a complete text. The refuseText forms all end in the one
 * that takes a line number, which prints the message and returns the exit status a command can
 * pass straight on.
 */
#include "TextSource.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "PackWriter.h"

namespace vireo::pack {

// Appends to out without clearing it. Dropped lines still count, so number matches what an editor
// shows; a carriage return at a line's end counts as blank to >> and vanishes.
bool readTextLines(const char* path, std::vector<TextLine>* out) {
    std::vector<std::uint8_t> bytes;
    if (!readFileBytes(path, &bytes, kTextInputLimit)) return false;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (const std::size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        TextLine line{number, {}};
        for (std::string w; words >> w;) line.words.push_back(w);
        if (!line.words.empty()) out->push_back(std::move(line));
    }
    return true;
}

std::string atLine(const TextLine& line, const std::string& why) {
    return "line " + std::to_string(line.number) + ": " + why;
}

bool parseFloatWord(const std::string& text, float* out) {
    char* end = nullptr;
    // strtod sets errno on failure but does not clear it, so an old error would refuse a good
    // number.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The value is tested as a double before it is narrowed: 1e39 is a fine double but exceeds
    // FLT_MAX. "1.5x" fails because parsing stops at the x, and "nan" fails isfinite.
    if (text.empty() || errno != 0 || end == nullptr || *end != 0 || !std::isfinite(value) || std::fabs(value) > FLT_MAX)
        return false;
    *out = float(value);
    return true;
}

bool parseWholeWord(const std::string& text, long long low, long long high, long long* out, int base) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, base);
    // errno catches numbers too large even for long long. On refusal out keeps its old value.
    if (text.empty() || errno != 0 || end == nullptr || *end != 0 || value < low || value > high) return false;
    *out = value;
    return true;
}

int refuseText(const char* textPath, const std::string& why) {
    // The literal 0 is an int and so picks the line-number form, not the pointer one.
    return refuseText(textPath, 0, why);
}

int refuseText(const char* textPath, int line, const std::string& why) {
    if (line > 0)
        std::fprintf(stderr, "vireo-pack: %s: line %d: %s\n", textPath, line, why.c_str());
    else
        std::fprintf(stderr, "vireo-pack: %s: %s\n", textPath, why.c_str());
    return 1;
}

int refuseText(const char* textPath, const TextLine* line, const std::string& why) {
    return refuseText(textPath, line ? line->number : 0, why);
}

int writeOutputFile(const char* outPath, const std::vector<std::uint8_t>& bytes) {
    return writeOutputFiles({{outPath, &bytes}});
}

int writeOutputFiles(const std::vector<OutputFile>& files) {
    std::string error;
    if (writeFilesWhole(files, &error)) return 0;
    std::fprintf(stderr, "vireo-pack: %s\n", error.c_str());
    return 1;
}

bool readTextFile(const char* path, std::string* out) {
    std::vector<std::uint8_t> bytes;
    if (!readFileBytes(path, &bytes, kTextInputLimit)) return false;
    out->assign(bytes.begin(), bytes.end());
    return true;
}

bool holdsNoItems(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        // The carriage return is in the set so that blank lines of a file with CRLF line ends
        // count as blank.
        if (line.find_first_not_of(" \t\r") != std::string::npos) return false;
    }
    return true;
}

int refuseEmptyText(const char* textPath, const char* what) {
    return refuseText(textPath, std::string("holds no item: an empty description would write a default ") + what);
}

int buildFromText(const char* textPath, const char* outPath, TextBuilder build) {
    std::string text;
    if (!readTextFile(textPath, &text)) return std::fprintf(stderr, "vireo-pack: %s\n", readFailure(textPath).c_str()), 1;
    // Must come before build, which is not relied on to refuse an empty text.
    if (holdsNoItems(text)) return refuseEmptyText(textPath, "section");
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!build(text, &bytes, &error)) return refuseText(textPath, error);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack
