/*
 * Turns a text list of points and pins into a fixed block of 101-byte big-endian records, and
 * checks such a block. buildDestPointBlock reads each line into the form its number selects and
 * writes the forms only when the whole text has passed, so an error leaves the output untouched.
 * Slots the text leaves out are still written, from a default form. writeDestPoint sets the record
 * layout, and the offsets in checkDestPointBlock must follow it.
 */
#include <writers/DestPointWriter.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vireo::writers {
namespace {

void putBe32(std::vector<std::uint8_t>* out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out->push_back(std::uint8_t(v >> s));
}

// Base 0 takes decimal, 0x hex and octal, so 010 reads as 8. Trailing characters or a value
// outside lo..hi fail and leave *out unchanged. The limits must lie within 32 bits for the cast to
// keep the value.
bool parseLong(const std::string& word, long long lo, long long hi, std::int32_t* out) {
    // strtoll would turn an empty word into 0 and stop at its end, which the test below would
    // accept.
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    if (errno != 0 || *end != 0 || v < lo || v > hi) return false;
    *out = std::int32_t(v);
    return true;
}

bool parseFloat(const std::string& word, float* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    *out = std::strtof(word.c_str(), &end);
    return *end == 0;
}

// The rest of the line after n words, without its leading blanks.
std::string restAfter(const std::string& line, std::size_t n) {
    // Works on the raw line instead of rejoining split words, so the name keeps its inner spacing.
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos) return {};
    }
    at = line.find_first_not_of(" \t", at);
    return at == std::string::npos ? std::string() : line.substr(at);
}
}  // namespace

void writeDestPoint(const DestPointForm& point, std::vector<std::uint8_t>* out) {
    // A kind other than -1 marks the record as used even when the form's flag is not set.
    putBe32(out, point.used || point.kind != -1 ? 1u : 0u);
    out->push_back(std::uint8_t(point.kind));
    std::uint8_t id[FixedName::kSaveSize] = {};
    FixedName::encodeForSave(FixedName::fromText(point.id.c_str()), id);
    out->insert(out->end(), id, id + FixedName::kSaveSize);
    for (float f : point.position) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        putBe32(out, bits);
    }
    out->push_back(std::uint8_t(std::uint16_t(point.order) >> 8));
    out->push_back(std::uint8_t(point.order));
    std::uint8_t name[64] = {};
    // At most 63 bytes are copied, so the last byte stays zero and ends the name.
    std::memcpy(name, point.name.data(), std::min<std::size_t>(point.name.size(), 63));
    out->insert(out->end(), name, name + 64);
}

bool buildDestPointBlock(const std::string& text, std::vector<std::uint8_t>* out, std::string* error) {
    std::vector<DestPointForm> forms(kDestPointCount + kDestPinCount);
    std::vector<bool> given(forms.size(), false);
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // A # ends the line even inside a name. Lines left blank are skipped but still counted for
        // the error text.
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        const bool isPoint = w[0] == "point", isPin = w[0] == "pin";
        // Counts the words before the name; a pin has no id column. restAfter skips this many, so
        // it must match what the steps below consume.
        const std::size_t columns = isPoint ? 9 : 8;
        if ((!isPoint && !isPin) || w.size() < columns) {
            *error = where + "an unknown item or too few columns: " + line;
            return false;
        }
        std::int32_t at = 0;
        if (!parseLong(w[1], isPoint ? 1 : 0, isPoint ? 32 : 319, &at)) {
            *error = where + "a number outside " + (isPoint ? "1..32" : "0..319");
            return false;
        }
        // Points count from 1 and pins from 0, with pins behind the points: point 1 takes slot 0
        // and pin 0 takes slot kDestPointCount.
        const std::size_t slot = isPoint ? std::size_t(at - 1) : kDestPointCount + std::size_t(at);
        if (given[slot]) {
            *error = where + w[0] + " " + w[1] + " given twice";
            return false;
        }
        given[slot] = true;
        DestPointForm& f = forms[slot];
        f.used = true;
        std::size_t c = 2;
        if (!parseLong(w[c++], -128, 127, &f.kind)) {
            *error = where + "a kind outside -128..127";
            return false;
        }
        if (isPoint) {
            // The condition has already moved c on, so w[c - 1] is the word just tested; "-"
            // stands for no id.
            f.id = w[c++] == "-" ? std::string() : w[c - 1];
            if (f.id.size() > 15) {
                *error = where + "an id over 15 characters";
                return false;
            }
        }
        for (float& v : f.position)
            if (!parseFloat(w[c++], &v)) {
                *error = where + "a position value that is not a number";
                return false;
            }
        if (!parseLong(w[c++], -32768, 32767, &f.order)) {
            *error = where + "an order outside 16 bits";
            return false;
        }
        f.name = restAfter(line, columns);
        // With CRLF text the carriage return is still on the line and would become part of the
        // name.
        while (!f.name.empty() && (f.name.back() == ' ' || f.name.back() == '\t' || f.name.back() == '\r'))
            f.name.pop_back();
        if (f.name.size() > 63) {
            *error = where + "a name over 63 characters";
            return false;
        }
    }
    out->clear();
    for (const DestPointForm& f : forms) writeDestPoint(f, out);
    return true;
}

const char* checkDestPointBlock(const std::uint8_t* bytes, std::size_t size) {
    if (size != kDestPointBlockSize) return "the block is not 352 points of 101 bytes";
    for (std::size_t i = 0; i < kDestPointCount + kDestPinCount; ++i) {
        const std::uint8_t* p = bytes + i * kDestPointSize;
        if (p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] > 1) return "a point's use word is neither 0 nor 1";
        // The name is the record's last 64 bytes, so it starts at 101 - 64 = 37.
        if (std::memchr(p + 37, 0, 64) == nullptr) return "a point's name does not end within its 64 bytes";
        if (i >= kDestPointCount && !FixedName::decodeForSave(p + 5).isEmpty()) return "a pin names a destination row";
    }
    return nullptr;
}

}  // namespace vireo::writers
