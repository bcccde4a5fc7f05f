/*
 * Checks a list of timed event records and writes it as a byte stream. The writer does not call
 * the check, so a caller that needs its rules kept runs it first and goes on only if the returned
 * message is empty.
 */
#include <writers/LipSyncStreamWriter.h>

namespace lipsync {

std::string CheckLipSyncRecords(const std::vector<RecordSpec>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Equal times pass; only a step backwards is refused.
        if (records[i].events.size() > kMaxEvents)
            return "record " + std::to_string(i) + " holds more than " + std::to_string(kMaxEvents) + " events";
        // The reader finds a line's start by walking forward to the first record not before it.
        if (i > 0 && records[i].time < records[i - 1].time)
            return "record " + std::to_string(i) + " comes before the record ahead of it";
    }
    return "";
}

std::vector<std::uint8_t> WriteLipSyncStream(const std::vector<RecordSpec>& records, std::uint8_t mouthFlag) {
    std::vector<std::uint8_t> out = {'S', 'R', 'D', mouthFlag, 0, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RecordSpec& r = records[i];
        const std::size_t length = 4 + 2 * r.events.size();
        out.push_back(std::uint8_t(r.time & 0xFF));
        out.push_back(std::uint8_t(r.time >> 8));
        // Distance to the next record, with 0 marking the last one. Two events give 4 + 4 = 8; the
        // value fits its byte up to 125 events.
        out.push_back(i + 1 < records.size() ? std::uint8_t(length) : 0);
        out.push_back(std::uint8_t(r.events.size()));
        for (const Event& e : r.events) out.push_back(e.first), out.push_back(e.second);
    }
    while (out.size() < 16) out.push_back(0);
    // The padding makes even an empty list 16 bytes long.
    return out;
}

}  // namespace lipsync
