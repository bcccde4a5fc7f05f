/*
 * Walks a chain of timed records in a borrowed byte buffer and hands them out as playback time
 * reaches them. start skips the records already past; nextDue gives out one a call and reads one
 * ahead. A zero link ends the chain, while a record that does not fit ends it as damaged. The
 * buffer must outlast the stream and its records, which point into it.
 */
#include <app/common/animation/LipSyncStream.h>

namespace vireo::animation {

bool LipSyncStream::readRecord(const std::uint8_t* data, std::uint32_t size, std::uint32_t offset,
                               LipSyncRecord& out) {
    if (!data || offset > size || size - offset < 4) return false;
    const std::uint8_t* p = data + offset;
    const std::uint32_t count = p[3];
    if (size - offset - 4 < count * 2) return false;
    out.offset = offset;
    out.time = std::uint16_t(p[0] | p[1] << 8);
    out.next = p[2];
    out.count = std::uint8_t(count);
    out.events = p + 4;
    return true;
}

void LipSyncStream::clear() { *this = LipSyncStream{}; }

bool LipSyncStream::follow(const LipSyncRecord& r, LipSyncRecord& out) {
    if (r.next == 0) return false;
    // The link is a forward distance of at least 1, so the walk cannot loop.
    const std::uint32_t at = r.offset + r.next;
    if (readRecord(data_, size_, at, out)) return true;
    damaged_ = true;
    damagedAt_ = at;
    return false;
}

void LipSyncStream::start(const std::uint8_t* data, std::uint32_t size, std::int32_t elapsedMs) {
    clear();
    started_ = true;
    data_ = data;
    size_ = size;
    LipSyncRecord r;
    if (size < kHeaderSize || !readRecord(data, size, kFirstRecord, r)) {
        damaged_ = true;
        damagedAt_ = size < kHeaderSize ? 0 : kFirstRecord;
        return;
    }
    for (;;) {
        // Record times count steps of 10 ms: at 1230 ms a record of time 122 is skipped and 123 is
        // kept.
        if (std::int32_t(r.time) * 10 >= elapsedMs) {
            next_ = r;
            hasNext_ = true;
            return;
        }
        LipSyncRecord n;
        if (!follow(r, n)) return;
        r = n;
    }
}

bool LipSyncStream::nextDue(std::int32_t elapsedMs, LipSyncRecord& out) {
    if (!hasNext_ || std::int32_t(next_.time) * 10 > elapsedMs) return false;
    out = next_;
    hasNext_ = follow(out, next_);
    return true;
}

std::int32_t LipSyncStream::nextMouthShape(const LipSyncRecord& after) const {
    LipSyncRecord r = after, n;
    // Bounded by the data like the stream; a damaged record is left for the stream to meet.
    while (r.next != 0 && readRecord(data_, size_, r.offset + r.next, n)) {
        // The top bit of an event's first byte marks a mouth shape, held in the low seven bits:
        // 0x85 gives 5.
        for (std::uint32_t i = 0; i < n.count; ++i)
            if (n.events[2 * i] & 0x80) return n.events[2 * i] & 0x7F;
        r = n;
    }
    return kNoShape;
}

}  // namespace vireo::animation
