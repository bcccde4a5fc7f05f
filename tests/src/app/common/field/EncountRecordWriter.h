// Encounter attribute records written as sheet rows by vireo-pack's sheet writer from a small
// packer of the record's words (every field at its own bit).
#pragma once
#include <app/common/ds/Datasheet.h>
#include <app/common/field/EncountTables.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "SheetText.h"

namespace vireo::field::test {

// The record as the packer takes it: two default pairs, eight window pairs, day ranges and
// window times, each field at its own bit.
struct RecordSpec {
    struct Pair {
        std::string name;
        float weight = 0.0f;
    };
    struct Range {
        std::uint32_t first = 0, last = 0;
    };
    struct Time {
        std::uint32_t startHour = 0, startMinute = 0, endHour = 0, endMinute = 0;
    };
    Pair defaults[2];
    Range defaultDays[2];
    Pair pairs[4][2];
    Range days[4][2];
    Time times[4];
};

inline constexpr std::uint32_t kWords = kEncountAttributeRecordSize / 4;

inline bool isTextWord(std::uint32_t k) {
    return k >= 3 && k <= 21 && k % 2 == 1;
}

// The 29 words of a record: text words hold names, the others numbers.
inline std::vector<std::string> packRecord(const RecordSpec& r) {
    std::uint32_t w[kWords] = {};
    std::string text[kWords];
    auto pair = [&](std::uint32_t byte, const RecordSpec::Pair& p) {
        text[byte / 4] = p.name;
        w[byte / 4 + 1] = std::bit_cast<std::uint32_t>(p.weight);
    };
    pair(12, r.defaults[0]);
    pair(20, r.defaults[1]);
    for (std::uint32_t win = 0; win < 4; ++win)
        for (std::uint32_t p = 0; p < 2; ++p) pair(28 + 8 * (2 * win + p), r.pairs[win][p]);
    auto put = [&](std::uint32_t byte, std::uint32_t low, std::uint32_t value) {
        w[byte / 4] |= value << low;
    };
    put(92, 0, r.defaultDays[0].first), put(92, 4, r.defaultDays[0].last);
    put(92, 8, r.defaultDays[1].first), put(92, 12, r.defaultDays[1].last);
    put(92, 16, r.days[0][0].first), put(92, 20, r.days[0][0].last);
    put(92, 24, r.days[0][1].first), put(92, 28, r.days[0][1].last);
    put(96, 0, r.times[0].startHour), put(96, 5, r.times[0].startMinute);
    put(96, 11, r.times[0].endHour), put(96, 16, r.times[0].endMinute);
    put(96, 22, r.days[1][0].first), put(96, 26, r.days[1][0].last);
    put(100, 0, r.days[1][1].first), put(100, 4, r.days[1][1].last);
    put(100, 8, r.times[1].startHour), put(100, 13, r.times[1].startMinute);
    put(100, 19, r.times[1].endHour), put(100, 24, r.times[1].endMinute);
    put(104, 0, r.days[2][0].first), put(104, 4, r.days[2][0].last);
    put(104, 8, r.days[2][1].first), put(104, 12, r.days[2][1].last);
    put(104, 16, r.times[2].startHour), put(104, 21, r.times[2].startMinute);
    put(104, 27, r.times[2].endHour), put(108, 0, r.times[2].endMinute);
    put(108, 6, r.days[3][0].first), put(108, 10, r.days[3][0].last);
    put(108, 14, r.days[3][1].first), put(108, 18, r.days[3][1].last);
    put(108, 22, r.times[3].startHour), put(112, 0, r.times[3].startMinute);
    put(108, 27, r.times[3].endHour), put(112, 6, r.times[3].endMinute);
    std::vector<std::string> out;
    for (std::uint32_t k = 0; k < kWords; ++k)
        out.push_back(isTextWord(k) ? "\"" + text[k] + "\"" : std::to_string(w[k]));
    return out;
}

// Writes the records as rows "r0", "r1"... of the sheet "t_enc_sch" of wordCount words, added to
// the data-sheet manager (which must exist).
inline const ds::Datasheet* writeEncountRecords(const std::vector<RecordSpec>& records,
                                                std::uint32_t wordCount = kWords) {
    std::string text = "sheet t_enc_sch\nversion 1\n";
    for (std::uint32_t k = 0; k < wordCount; ++k)
        text += std::string("field ") + (isTextWord(k) ? "sW" : "uW") + std::to_string(k) + "\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::vector<std::string> words = packRecord(records[i]);
        text += "row r" + std::to_string(i);
        for (std::uint32_t k = 0; k < wordCount; ++k) text += " " + words[k];
        text += "\n";
    }
    return addTextSheet(text, "t_enc_sch", wordCount * 4);
}

}  // namespace vireo::field::test
