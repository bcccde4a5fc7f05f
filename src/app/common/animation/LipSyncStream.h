// Reads a lip-sync stream (LipSyncStreamFormat.txt) field by field within the resource's byte
// count: the records due by an elapsed time and the mouth shape that follows a record. A
// record that does not fit ends the stream there and marks it damaged.
#pragma once
#include <cstdint>

namespace vireo::animation {

struct LipSyncRecord {
    std::uint32_t offset = 0;
    std::uint16_t time = 0;  // units of 10 ms
    std::uint8_t next = 0;
    std::uint8_t count = 0;
    const std::uint8_t* events = nullptr;  // count x 2 bytes, inside the data
};

class LipSyncStream {
public:
    static constexpr std::uint32_t kHeaderSize = 16;
    static constexpr std::uint32_t kFirstRecord = 12;
    static constexpr std::int32_t kNoShape = 255;

    // The record at offset when its head and events fit size.
    static bool readRecord(const std::uint8_t* data, std::uint32_t size, std::uint32_t offset, LipSyncRecord& out);

    // Starts on the data: the first record whose time is at or after elapsedMs is next.
    void start(const std::uint8_t* data, std::uint32_t size, std::int32_t elapsedMs);
    void clear();
    bool isStarted() const { return started_; }
    // Whether data is the stream being read (the same header at the same place and size).
    bool matches(const std::uint8_t* data, std::uint32_t size) const {
        return started_ && data == data_ && size == size_;
    }
    // The next record when it is due (time x 10 at or below elapsedMs), moving past it.
    bool nextDue(std::int32_t elapsedMs, LipSyncRecord& out);
    // Nothing more to read: past the last record, or damaged.
    bool finished() const { return !hasNext_; }
    // A record, an event list or the header did not fit; stays until the next start.
    bool damaged() const { return damaged_; }
    std::uint32_t damagedAt() const { return damagedAt_; }
    // The shape of the first mouth event in the records after this one; 255 when none.
    std::int32_t nextMouthShape(const LipSyncRecord& after) const;
    std::uint8_t mouthFlag() const { return data_ && size_ > 3 ? data_[3] : 0; }

private:
    // The record after r; false at the end, or when it does not fit (marked damaged).
    bool follow(const LipSyncRecord& r, LipSyncRecord& out);

    const std::uint8_t* data_ = nullptr;
    std::uint32_t size_ = 0;
    LipSyncRecord next_{};
    bool started_ = false;
    bool hasNext_ = false;
    bool damaged_ = false;
    std::uint32_t damagedAt_ = 0;
};

}  // namespace vireo::animation
