#include "FieldStreamSchedule.h"

#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldStreamSchedule";
constexpr std::uint32_t kRoleFieldPlanner = 18;
constexpr int kWidths[6] = {5, 5, 6, 5, 6, 4};

}  // namespace

std::int32_t unpackStreamSchedule(const std::uint32_t* words, std::int32_t wordCount, const char* scheduleName,
                                  StreamScheduleEntry out[kStreamScheduleMaxEntries]) {
    for (std::int32_t i = 0; i < kStreamScheduleMaxEntries; ++i) out[i] = StreamScheduleEntry{};
    if (words == nullptr || wordCount <= 0) return 0;
    std::int32_t count = std::int32_t(words[0] >> 1 & 0xFu);
    if (count > kStreamScheduleMaxEntries) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "Stream : schedule <%s> holds %d entries; the first %d are used",
                         scheduleName ? scheduleName : "", count, kStreamScheduleMaxEntries);
        count = kStreamScheduleMaxEntries;
    }
    // Entry n ends in word n + 1.
    if (count > wordCount - 1) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "Stream : schedule <%s> of %d entries ends after %d words",
                         scheduleName ? scheduleName : "", count, wordCount);
        count = wordCount - 1;
    }
    for (std::int32_t n = 0; n < count; ++n) {
        const std::uint32_t low = n == 0 ? words[0] >> 5 : words[n] >> 4 & 0x07FFFFFFu;
        std::uint32_t bits = (low & 0x07FFFFFFu) | (words[n + 1] & 0xFu) << 27;
        for (int v = 0; v < 6; ++v) {
            out[n].values[v] = std::int8_t(bits & ((1u << kWidths[v]) - 1));
            bits >>= kWidths[v];
        }
    }
    return count;
}

std::int32_t findStreamScheduleIndex(const StreamScheduleEntry* entries, std::int32_t count, WorldTime time) {
    if (entries == nullptr || count <= 0) return -1;
    const std::int64_t now = WorldTime::timeOfDay(time);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t nextStart = std::int64_t(entries[(i + 1) % count].values[0]) * WorldTime::kTicksPerHour;
        if (now < nextStart) return i;
    }
    return count - 1;
}

void fixStreamScheduleWindows(StreamScheduleEntry* entries, std::int32_t count, const char* scheduleName) {
    if (entries == nullptr || count <= 1) return;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int8_t* v = entries[i].values;
        if (v[1] != v[3] || v[2] != v[4]) continue;
        v[4] = std::int8_t(v[4] + 1);
        debugPrintf("Stream : スケジュール<%s>の補完時間が不正　\n", scheduleName ? scheduleName : "");
    }
}

WorldTime streamMoveDays(WorldTime time, std::int32_t days) {
    const std::int64_t day = std::int64_t(WorldTime::getDay(time)) + days;
    return WorldTime::fromDayHourMinuteSecond(std::uint32_t(day < 0 ? 0 : day), WorldTime::getHour(time),
                                              WorldTime::getMinute(time), std::int32_t(WorldTime::getSecond(time)));
}

namespace {
WorldTime onDayOf(WorldTime day, std::int32_t hour, std::int32_t minute) {
    return WorldTime::fromDayHourMinuteSecond(WorldTime::getDay(day), std::uint32_t(hour), std::uint32_t(minute), 0);
}
}  // namespace

StreamWindow computeStreamWindow(const StreamScheduleEntry* entries, std::int32_t count, std::int32_t current,
                                 std::int32_t hour, WorldTime from, bool scheduledStart) {
    StreamWindow w;
    w.start = from;
    WorldTime target = onDayOf(from, hour, 0);
    if (target.ticks < from.ticks) target = streamMoveDays(target, 1);
    w.end = target;
    if (entries == nullptr || current < 0 || current >= count) return w;
    const std::int8_t* v = entries[current].values;
    WorldTime s = onDayOf(target, v[1], v[2]);
    if (s.ticks > target.ticks) s = streamMoveDays(s, -1);
    if (w.start.ticks < s.ticks || scheduledStart) w.start = s;
    WorldTime e = onDayOf(target, v[3], v[4]);
    if (w.end.ticks > e.ticks) {
        w.end = e;
    } else if (w.end.ticks < e.ticks) {
        e = streamMoveDays(e, -1);
        if (w.end.ticks > e.ticks) w.end = e;
    }
    if (w.end.ticks < w.start.ticks) w.end = streamMoveDays(w.end, 1);
    w.curve = v[5];
    return w;
}

bool shutterStreamWindow(const StreamScheduleEntry* entries, std::int32_t count, bool slot0, WorldTime now,
                         StreamWindow* out) {
    if (entries == nullptr || count != 2 || out == nullptr) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "Stream : a shutter drives a schedule of %d entries; only two can follow it", count);
        return false;
    }
    const std::int8_t* v = entries[slot0 ? 0 : 1].values;
    out->start = now;
    out->end = WorldTime(now.ticks + (std::int64_t(v[1]) * 60 + v[2]) * WorldTime::kTicksPerSecond);
    out->curve = v[5];
    return true;
}

float streamWindowProgress(const StreamWindow& window, WorldTime now) {
    if (window.end.ticks <= window.start.ticks) return 1.0f;
    const double v = double(now.ticks - window.start.ticks) / double(window.end.ticks - window.start.ticks);
    return v < 0.0 ? 0.0f : v > 1.0 ? 1.0f : float(v);
}

float streamBlendValue(std::int32_t curve, float v) {
    if (v < 0.0f) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    if (curve == 1 || curve == 5) return 3.0f * v * v - 2.0f * v * v * v;
    if (curve == 2) return v > 0.01f ? 1.0f : 0.0f;
    return v;
}

std::int32_t mapSetColumnBlock(std::int32_t column, bool* listed) {
    std::int32_t n = column;
    if (n >= 1000)
        n -= 1000;
    else if (n < -999)
        n += 1000;
    if (listed != nullptr) *listed = n >= 0;
    return n < 0 ? -n : n;
}

}  // namespace vireo::field
