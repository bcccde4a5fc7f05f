// Clip records of the game's cutscene clips for schedule fixtures: the common head (class
// index at 2, actor index at 3, start at 4, group id at 12) from ScheduleWriter's ClipRecord,
// then, for a clip that lasts over a span, its end time at 16, then the class's own fields.
#pragma once
#include <writers/ScheduleWriter.h>

#include <cstdint>

namespace cuttest {

// A clip without a span: head, then fields from offset 16.
inline Bytes GameClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                            const Bytes& fields = {}) {
    return ClipRecord(type, actor, start, clipIndex, fields);
}

// A span clip: head, end time at 16, then fields from offset 20.
inline Bytes SpanClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                            std::int16_t clipIndex, const Bytes& fields = {}) {
    Bytes extra(4, 0);
    Put32(extra, 0, static_cast<std::uint32_t>(end));
    extra.insert(extra.end(), fields.begin(), fields.end());
    return ClipRecord(type, actor, start, clipIndex, extra);
}

}  // namespace cuttest
