// Writes the scene's saved section from its text form (SceneSectionWriter.h).
#include "SceneSectionWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vireo::pack {
namespace {

// Turns a short text into a big-endian section of 256 bytes: the kind at 0, three position floats
// from 4 and 60 reserve words from 16. The parse helpers check a word's form and range, and
// buildSceneSection stores the result at its offset, refusing a repeated item. A length line can
// cut the section short, which happens after all lines are read. Items not given stay zero.
constexpr std::size_t kSectionSize = 256;
constexpr int kReserveWords = 60;

void putBe32(std::uint8_t* at, std::uint32_t v) {
    at[0] = std::uint8_t(v >> 24);
    at[1] = std::uint8_t(v >> 16);
    at[2] = std::uint8_t(v >> 8);
    at[3] = std::uint8_t(v);
}

// Both bounds are inclusive, and *out is set just on success. long long holds the signed and the
// unsigned 32-bit range, so one parser serves kind and the reserve words.
bool parseInteger(const std::string& text, long long low, long long high, long long* out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

bool parseFloat(const std::string& text, float* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // Overflow such as "1e999" comes back as infinity, so the finite test catches it together with
    // written "inf" and "nan".
    if (*end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

std::uint32_t bitsOf(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace

// On failure *error names the line and *out keeps its old contents.
bool buildSceneSection(const std::string& text, std::vector<std::uint8_t>* out, std::string* error) {
    std::vector<std::uint8_t> bytes(kSectionSize, 0);
    bool seenKind = false, seenPosition = false, seenLength = false;
    bool seenReserve[kReserveWords] = {};
    std::size_t length = kSectionSize;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Captures number by reference, so a message carries the line being read at that moment.
    auto refuse = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string& item = w[0];
        if (item == "kind") {
            long long v = 0;
            if (w.size() != 2) return refuse("kind takes one value");
            if (seenKind) return refuse("kind given twice");
            if (!parseInteger(w[1], INT32_MIN, INT32_MAX, &v)) return refuse("kind is no 32-bit integer: " + w[1]);
            // Negative kinds are stored in two's complement: -1 becomes FF FF FF FF.
            putBe32(bytes.data(), std::uint32_t(std::int32_t(v)));
            seenKind = true;
        } else if (item == "position") {
            if (w.size() != 4) return refuse("position takes three values");
            if (seenPosition) return refuse("position given twice");
            for (int i = 0; i < 3; ++i) {
                float v = 0.0f;
                if (!parseFloat(w[1 + i], &v)) return refuse("position value is no finite float: " + w[1 + i]);
                // The three floats go to offsets 4, 8 and 12.
                putBe32(bytes.data() + 4 + 4 * i, bitsOf(v));
            }
            seenPosition = true;
        } else if (item == "reserve") {
            long long index = 0, v = 0;
            if (w.size() != 3) return refuse("reserve takes an index and a value");
            if (!parseInteger(w[1], 0, kReserveWords - 1, &index)) return refuse("reserve index out of 0..59: " + w[1]);
            // Tests the parsed index, so "5" and "0x5" count as the same word.
            if (seenReserve[index]) return refuse("reserve " + w[1] + " given twice");
            if (!parseInteger(w[2], 0, UINT32_MAX, &v)) return refuse("reserve value is no 32-bit word: " + w[2]);
            // Index 59 ends the section: 16 + 4 x 59 = 252, the last four bytes.
            putBe32(bytes.data() + 16 + 4 * index, std::uint32_t(v));
            seenReserve[index] = true;
        } else if (item == "length") {
            long long v = 0;
            if (w.size() != 2) return refuse("length takes one value");
            if (seenLength) return refuse("length given twice");
            // The upper bound means the resize below can shorten the section but not extend it.
            if (!parseInteger(w[1], 0, kSectionSize, &v)) return refuse("length out of 0..256: " + w[1]);
            length = std::size_t(v);
            seenLength = true;
        } else {
            return refuse("unknown item " + item);
        }
    }
    // Cut last, so that lines after "length" still write into all 256 bytes. Length 10 keeps the
    // kind, the first float and half of the second; length 0 gives an empty section.
    bytes.resize(length);
    *out = std::move(bytes);
    return true;
}

}  // namespace vireo::pack
