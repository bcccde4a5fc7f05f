// Writes lip-sync streams as the stream reader's format note lays them out: a 16-byte header
// whose last four bytes are the first record's head, then records of a 16-bit time (10 ms
// units), the offset to the next record (0 for the last), an event count and 2-byte events.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace vireo::animation::test {

struct LipSyncRecordSpec {
    std::uint16_t time;  // units of 10 ms
    std::vector<std::pair<std::uint8_t, std::uint8_t>> events;
};

inline std::pair<std::uint8_t, std::uint8_t> mouth(std::uint8_t shape, std::uint8_t duration10ms) {
    return {std::uint8_t(0x80 | shape), duration10ms};
}
inline std::pair<std::uint8_t, std::uint8_t> gesture(std::uint8_t code, std::uint8_t parameter) {
    return {code, parameter};
}

inline std::vector<std::uint8_t> writeLipSyncStream(const std::vector<LipSyncRecordSpec>& records,
                                                    std::uint8_t mouthFlag = 0) {
    std::vector<std::uint8_t> out = {'S', 'R', 'D', mouthFlag, 0, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const LipSyncRecordSpec& r = records[i];
        const std::size_t length = 4 + 2 * r.events.size();
        out.push_back(std::uint8_t(r.time & 0xFF));
        out.push_back(std::uint8_t(r.time >> 8));
        out.push_back(i + 1 < records.size() ? std::uint8_t(length) : 0);
        out.push_back(std::uint8_t(r.events.size()));
        for (const auto& e : r.events) out.push_back(e.first), out.push_back(e.second);
    }
    while (out.size() < 16) out.push_back(0);  // a stream without records still has its header
    return out;
}

}  // namespace vireo::animation::test
