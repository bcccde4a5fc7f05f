// Auto-door areas: horizontal circles taken from the map layout's auto-door boxes. When field
// objects enter an area its script class's enter method runs, when the last has left its leave
// method; after firing an area waits its delay before it fires again. The field root owns one
// table, builds it when the map's layout is ready, updates it every frame and releases it when
// the field ends. Field update thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

struct AutoDoorEntry {
    static constexpr std::int32_t kTracked = 8;
    static constexpr std::uint32_t kDelayMask = 0xFFFFu, kInside = 1u << 16, kEnabled = 1u << 17;

    FixedName name{};  // the box's name and the script class of its methods
    FixedName enterMethod{};
    FixedName leaveMethod{};
    std::int32_t tracked[kTracked] = {-1, -1, -1, -1, -1, -1, -1, -1};  // field object ids
    std::uint8_t trackedMask = 0;
    float radius = 0.0f;
    float x = 0.0f, z = 0.0f;
    std::uint32_t lastChange = 0;  // table clock in milliseconds, low 32 bits
    std::uint32_t flags = 0;

    // Runs the method in the entry's class; 0 and no call for an empty method name.
    std::int32_t callEnter() const { return callMethod(enterMethod); }
    std::int32_t callLeave() const { return callMethod(leaveMethod); }
    std::int32_t callMethod(const FixedName& method) const;
    std::uint32_t delay() const { return flags & kDelayMask; }
    bool inside() const { return (flags & kInside) != 0; }
    bool enabled() const { return (flags & kEnabled) != 0; }
    // Puts an object into a free place (false when all eight are used).
    bool track(std::int32_t objectId);
    void untrack(std::int32_t objectId);
};

// One auto-door box of the layout as build reads it: the instance's whole name and centre,
// and its record's two 16-byte method-name fields (a name may fill its field without a
// terminator), radius and re-arm delay in milliseconds.
struct AutoDoorLayoutBox {
    const char* instanceName = nullptr;
    float x = 0.0f, z = 0.0f;
    const char* enterField = nullptr;  // 16 bytes
    const char* leaveField = nullptr;  // 16 bytes
    float radius = 0.0f;
    std::uint32_t delay = 0;
};

class AutoDoorTable {
public:
    static constexpr std::int64_t kTicksPerSecond = 300000;

    AutoDoorTable() = default;
    ~AutoDoorTable() { release(); }
    AutoDoorTable(const AutoDoorTable&) = delete;
    AutoDoorTable& operator=(const AutoDoorTable&) = delete;

    // Builds the entries of the boxes (none below 1), enabled and outside, sorted by name. A
    // table already built is released first.
    void build(const AutoDoorLayoutBox* boxes, std::int32_t count);
    // One frame of step ticks (sign-extended): the clock in milliseconds (low 32 bits), or 0
    // with nothing changed while the field is suspended.
    std::uint32_t update(std::int32_t step);
    void release();
    // Binary search by name order (the names' sort keys); null when absent.
    AutoDoorEntry* find(const FixedName& name);
    AutoDoorEntry* setEnabled(const FixedName& name, bool enabled);
    std::int32_t count() const { return count_; }
    AutoDoorEntry* entry(std::int32_t i) { return i >= 0 && i < count_ ? &entries_[i] : nullptr; }
    std::uint64_t clock() const { return clock_; }

private:
    static void sort(AutoDoorEntry* entries, std::int32_t count);
    std::int32_t countInside(const AutoDoorEntry& entry) const;
    AutoDoorEntry* entries_ = nullptr;
    std::int32_t count_ = 0;
    std::uint64_t clock_ = 0;
};

}  // namespace vireo::field
