/*
 * Turns layout boxes into a name-sorted array, then on update compares the tracked objects found
 * within each circle with the area's stored inside flag and calls a script method where the two
 * disagree. Objects come in through track and go out through untrack; update only measures them.
 * Delay, inside state and enabled state share one flags word, and find relies on the order build
 * leaves.
 */
#include <app/common/field/AutoDoorTable.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldInterface.h>

#include <cstring>
#include <utility>

namespace vireo::field {
namespace {

constexpr std::size_t kNameField = 16;

// A layout name field: read within its 16 bytes and cut at 15 characters, so a field without
// a terminator never reads on into the next one.
FixedName fieldName(const char* field) {
    if (!field) return FixedName{};
    const void* end = std::memchr(field, 0, kNameField);
    const std::size_t length = end ? std::size_t(static_cast<const char*>(end) - field) : kNameField;
    return FixedName::fromText(field, length);
}

bool before(const FixedName& a, const FixedName& b) {
    return FixedName::compare(a, b) < 0;
}

std::int64_t milliseconds(std::uint64_t ticks) {
    // Converting the whole clock rather than each step keeps part milliseconds from being lost:
    // 5000 ticks give 16, 10000 give 33.
    return std::int64_t(ticks) * 1000 / AutoDoorTable::kTicksPerSecond;
}

}  // namespace

std::int32_t AutoDoorEntry::callMethod(const FixedName& method) const {
    if (method.isEmpty()) return 0;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.callClassMethod) return hooks.callClassMethod(name, method);
    api::sayAbsentOnce("the script machine (auto-door methods)");
    return 0;
}

bool AutoDoorEntry::track(std::int32_t objectId) {
    for (std::int32_t i = 0; i < kTracked; ++i) {
        if (trackedMask & (1u << i)) continue;
        tracked[i] = objectId;
        trackedMask |= std::uint8_t(1u << i);
        return true;
    }
    return false;
}

// An id tracked twice holds two places, and this clears both.
void AutoDoorEntry::untrack(std::int32_t objectId) {
    for (std::int32_t i = 0; i < kTracked; ++i) {
        if ((trackedMask & (1u << i)) && tracked[i] == objectId) {
            tracked[i] = -1;
            trackedMask &= std::uint8_t(~(1u << i));
        }
    }
}

void AutoDoorTable::build(const AutoDoorLayoutBox* boxes, std::int32_t count) {
    release();
    if (!boxes || count < 1) return;
    auto* entries = new AutoDoorEntry[count];
    for (std::int32_t i = 0; i < count; ++i) {
        const AutoDoorLayoutBox& box = boxes[i];
        AutoDoorEntry& e = entries[i];
        e.name = FixedName::fromText(box.instanceName);
        e.enterMethod = fieldName(box.enterField);
        e.leaveMethod = fieldName(box.leaveField);
        e.radius = box.radius;
        e.x = box.x;
        e.z = box.z;
        // The delay keeps its low 16 bits, at most 65535 ms, so it can't spill into the flag bits
        // above. The inside bit starts clear, so objects already in the circle cause an enter
        // call.
        e.flags = (box.delay & AutoDoorEntry::kDelayMask) | AutoDoorEntry::kEnabled;
        // Neither build nor release resets the clock, so in a rebuilt table an area may fire on
        // the first update.
        e.lastChange = 0;
    }
    sort(entries, count);
    entries_ = entries;
    count_ = count;
}

void AutoDoorTable::sort(AutoDoorEntry* entries, std::int32_t count) {
    while (count > 1) {
        // The middle element is the pivot, kept at the front while the rest is split.
        std::swap(entries[0], entries[count / 2]);
        // Entries 1 to last sort before the pivot; the swap after the loop puts the pivot in its
        // final place between both parts.
        std::int32_t last = 0;
        for (std::int32_t i = 1; i < count; ++i)
            if (before(entries[i].name, entries[0].name)) std::swap(entries[++last], entries[i]);
        std::swap(entries[0], entries[last]);
        sort(entries, last);
        entries += last + 1;
        count -= last + 1;
    }
}

void AutoDoorTable::release() {
    delete[] entries_;
    entries_ = nullptr;
    count_ = 0;
}

AutoDoorEntry* AutoDoorTable::find(const FixedName& name) {
    std::int32_t lo = 0, hi = count_ - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const std::int32_t order = FixedName::compare(name, entries_[mid].name);
        if (order == 0) return &entries_[mid];
        if (order < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

// The inside bit is left alone. If the last object leaves while the area is disabled, the leave
// method runs in an update after it is enabled again.
AutoDoorEntry* AutoDoorTable::setEnabled(const FixedName& name, bool enabled) {
    AutoDoorEntry* e = find(name);
    if (e) e->flags = enabled ? e->flags | AutoDoorEntry::kEnabled : e->flags & ~AutoDoorEntry::kEnabled;
    return e;
}

std::int32_t AutoDoorTable::countInside(const AutoDoorEntry& entry) const {
    std::int32_t inside = 0;
    for (std::int32_t i = 0; i < AutoDoorEntry::kTracked; ++i) {
        if (!(entry.trackedMask & (1u << i))) continue;
        // An object passed over here keeps its place, so it can count again later.
        if (api::GetObjectLayoutInstance(entry.tracked[i], 0) == -1) continue;
        Varn::Kiva::Engine::Math::Vector p;
        if (!api::GetObjectPosition(entry.tracked[i], &p)) continue;
        const float dx = p.x - entry.x, dz = p.z - entry.z;
        // Height is ignored and the edge counts as inside: with radius 5, offsets 3 and 4 give 25
        // <= 25.
        if (dx * dx + dz * dz <= entry.radius * entry.radius) ++inside;
    }
    return inside;
}

std::uint32_t AutoDoorTable::update(std::int32_t step) {
    const FieldInterface* root = FieldInterface::getInstance();
    if (root && root->isSuspended()) return 0;
    if (count_ <= 0) return 0;
    const std::int64_t old = milliseconds(clock_);
    clock_ = std::uint64_t(std::int64_t(clock_) + std::int64_t(step));
    const std::int64_t now = milliseconds(clock_);
    // A negative step can turn the clock back. Without this, a change at 4900 with delay 500 would
    // block the area until 5400 even after a return to 1000; now it waits until 1500.
    if (now < old)
        for (std::int32_t i = 0; i < count_; ++i) entries_[i].lastChange = std::uint32_t(now);
    for (std::int32_t i = 0; i < count_; ++i) {
        AutoDoorEntry& e = entries_[i];
        if (!e.enabled() || now < std::int64_t(e.lastChange) + std::int64_t(e.delay())) continue;
        const std::int32_t inside = countInside(e);
        if (inside == 0 && e.inside()) {
            // State and time are stored before the call, so a method that reads the entry sees the
            // new state.
            e.flags &= ~AutoDoorEntry::kInside;
            e.lastChange = std::uint32_t(now);
            e.callLeave();
        } else if (inside > 0 && !e.inside()) {
            e.flags |= AutoDoorEntry::kInside;
            e.lastChange = std::uint32_t(now);
            e.callEnter();
        }
    }
    return std::uint32_t(now);
}

}  // namespace vireo::field
