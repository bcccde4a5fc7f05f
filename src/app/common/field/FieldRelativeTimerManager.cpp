/*
 * Starts, fires and saves script timers held in a fixed set of slots. startTimer turns a sheet row
 * into a span and hands it either to the world clock as an alarm or to update as a countdown; both
 * end in RelativeTimer::onAlarm, which calls the script and frees the slot. The flags tell whether
 * a slot is taken, while dueOnUpdate_ marks loaded timers whose fire time the clock refused. The
 * clock is given pointers to the slots, so freeing a slot or destroying the manager also removes
 * its alarms.
 */
#include "FieldRelativeTimerManager.h"

#include "FieldApiFrame.h"
#include "FieldInterface.h"

#include <app/common/ds/Datasheet.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldRelativeTimerManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
constexpr const char* kAlarmName = "RelativeTimer";
constexpr std::int32_t kNameSize = FixedName::kSaveSize;
// Fixes the saved layout: flags at 0, id at 4, function at 18 and the 64-bit value at 32, which
// makes 40 bytes with names of 14 bytes each. Changing a name's saved size breaks the build here
// instead of shifting the fields of existing saves.
static_assert(4 + 2 * kNameSize + 8 == FieldRelativeTimerManager::kRecordSize);

std::int32_t word(const std::uint8_t* record, int i) {
    std::int32_t v;
    std::memcpy(&v, record + 4 * i, 4);
    return v;
}

// Saved numbers are written highest byte first, whatever the machine's own order: 0x01020304
// becomes 01 02 03 04. getU32 and getU64 must mirror this.
void putU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (24 - 8 * i));
}
void putU64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(v >> (56 - 8 * i));
}
std::uint32_t getU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint64_t getU64(const std::uint8_t* p) { return std::uint64_t(getU32(p)) << 32 | getU32(p + 4); }

// Either scene flag is enough to pause, and so is a missing field interface; a missing scene alone
// is not.
bool fieldPaused() {
    const scene::Scene* s = scene::Scene::getInstance();
    if (s != nullptr && (s->flags() & (1u << 5 | 1u << 6)) != 0) return true;
    const FieldInterface* root = FieldInterface::getInstance();
    return root == nullptr || root->getRunCounter() <= 0;
}

}  // namespace

void RelativeTimer::onAlarm(WorldTime) {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.callClassMethod != nullptr)
        hooks.callClassMethod(id, function);
    else
        api::sayAbsentOnce("script class call");
    // Freed only after the call, so the slot still counts as taken while the script runs and a
    // startTimer made from it passes over this slot. Without a hook the timer is used up all the
    // same.
    stop();
}

// Leaves id, function and the times in place; only the cleared flags make the slot free.
void RelativeTimer::stop() {
    FieldWorldTimerManager::instance().removeAlarms(this);
    flags = 0;
}

FieldRelativeTimerManager::FieldRelativeTimerManager() { FieldSuspendSaveContainer::registerListener(this); }

FieldRelativeTimerManager::~FieldRelativeTimerManager() {
    FieldSuspendSaveContainer::unregisterListener(this);
    for (RelativeTimer& t : timers_) FieldWorldTimerManager::instance().removeAlarms(&t);
}

// A table given through setTable wins. Otherwise the sheet is looked up on each call, so a change
// of scene is followed; running timers are unaffected because startTimer keeps no pointer to the
// row.
const ds::Datasheet* FieldRelativeTimerManager::table() const {
    if (table_ != nullptr) return table_;
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    return sheet != nullptr ? sheet->getTable(kTableIndex) : nullptr;
}

// The same id may be started more than once; each start takes a slot of its own.
std::int32_t FieldRelativeTimerManager::startTimer(const FixedName& id) {
    const ds::Datasheet* rows = table();
    const std::uint8_t* row = rows != nullptr ? rows->findRecord(id) : nullptr;
    if (row == nullptr) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "RelativeTimer: 指定されたIDが見つかりません。[%s]", id.chars);
        return -1;
    }
    std::int32_t slot = 0;
    while (slot < kCapacity && (timers_[slot].flags & RelativeTimer::kInUse) != 0) ++slot;
    if (slot == kCapacity) return -1;
    RelativeTimer& t = timers_[slot];
    t.flags = 0;
    // A mark left from a load would fire the new timer on the next update.
    dueOnUpdate_[slot] = false;
    t.id = id;
    const std::int64_t seconds = std::int64_t(word(row, 0)) * 86400 + std::int64_t(word(row, 1)) * 3600 +
                                 std::int64_t(word(row, 2)) * 60 + word(row, 3);
    // A span of one day is 86400 * kFrameTicksPerSecond / 24, the ticks of 3600 seconds.
    // Multiplying first keeps the fraction that dividing the seconds by 24 would drop.
    const std::int64_t span = seconds * WorldTime::kFrameTicksPerSecond / 24;
    t.fireTime = FieldWorldTimerManager::instance().currentTime() + WorldTime(span);
    const std::uint32_t textOffset = std::uint32_t(word(row, 4));
    const char* text = textOffset != 0 ? rows->text(textOffset) : nullptr;
    t.function = FixedName::fromText(text != nullptr ? text : "");
    if ((word(row, 5) & 1) != 0) {
        t.countdown = span;
        t.flags |= RelativeTimer::kCountdown;
    } else {
        // A full alarm pool leaves the timer in use without a clock to fire it.
        FieldWorldTimerManager::instance().addAlarm(&t, t.fireTime, WorldTime(0), 0, kAlarmName);
    }
    t.flags |= RelativeTimer::kInUse;
    return slot;
}

void FieldRelativeTimerManager::update(std::int64_t frameTicks) {
    const WorldTime now = FieldWorldTimerManager::instance().currentTime();
    // Runs ahead of the pause test, so loaded timers that are already due fire even while the
    // field is paused. The mark is cleared before the call so that each fires once.
    for (std::int32_t i = 0; i < kCapacity; ++i) {
        if (!dueOnUpdate_[i]) continue;
        dueOnUpdate_[i] = false;
        if ((timers_[i].flags & RelativeTimer::kInUse) != 0) timers_[i].onAlarm(now);
    }
    if (fieldPaused()) return;
    for (RelativeTimer& t : timers_) {
        if ((t.flags & (RelativeTimer::kInUse | RelativeTimer::kCountdown)) !=
            (RelativeTimer::kInUse | RelativeTimer::kCountdown))
            continue;
        t.countdown -= frameTicks;
        // Zero does not fire yet: a countdown of 10 with 5 ticks a frame goes 5, 0, -5 and fires
        // on the third update.
        if (t.countdown < 0) t.onAlarm(now);
    }
}

void FieldRelativeTimerManager::stopAll() {
    for (std::int32_t i = 0; i < kCapacity; ++i) {
        dueOnUpdate_[i] = false;
        if ((timers_[i].flags & RelativeTimer::kInUse) != 0) timers_[i].stop();
    }
}

void FieldRelativeTimerManager::onNewGame() {
    for (std::int32_t i = 0; i < kCapacity; ++i) {
        timers_[i].stop();
        timers_[i].id = FixedName{};
        timers_[i].function = FixedName{};
        timers_[i].fireTime = WorldTime(0);
        timers_[i].countdown = 0;
        dueOnUpdate_[i] = false;
    }
}

void FieldRelativeTimerManager::writeSuspendBytes(std::uint8_t out[kSuspendSize]) const {
    // Free slots stay as zeroed records, so a slot keeps its index across a save.
    std::memset(out, 0, kSuspendSize);
    for (std::int32_t i = 0; i < kCapacity; ++i) {
        const RelativeTimer& t = timers_[i];
        if ((t.flags & RelativeTimer::kInUse) == 0) continue;
        std::uint8_t* r = out + i * kRecordSize;
        putU32(r, t.flags);
        FixedName::encodeForSave(t.id, r + 4);
        FixedName::encodeForSave(t.function, r + 4 + kNameSize);
        const bool down = (t.flags & RelativeTimer::kCountdown) != 0;
        // One field serves both kinds, and the countdown flag tells the reader which it holds. A
        // loaded timer still waiting in dueOnUpdate_ is saved with its old fire time.
        putU64(r + 4 + 2 * kNameSize, down ? std::uint64_t(t.countdown) : std::uint64_t(t.fireTime.ticks));
    }
}

bool FieldRelativeTimerManager::readSuspendBytes(const std::uint8_t* bytes, std::int32_t size) {
    onNewGame();
    if (bytes == nullptr || size < kSuspendSize) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "RelativeTimer: suspend data of %d bytes, %d expected", size, kSuspendSize);
        return false;
    }
    // Records are decoded here first, so a bad name in the last one is found before any slot is
    // filled or any alarm added.
    RelativeTimer read[kCapacity];
    for (std::int32_t i = 0; i < kCapacity; ++i) {
        const std::uint8_t* r = bytes + i * kRecordSize;
        read[i].id = FixedName::decodeForSave(r + 4);
        read[i].function = FixedName::decodeForSave(r + 4 + kNameSize);
        if (read[i].id.chars[15] != 0 || read[i].function.chars[15] != 0) {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                             "RelativeTimer: suspend record %d holds a name without its end", i);
            return false;
        }
        const std::uint64_t value = getU64(r + 4 + 2 * kNameSize);
        // Only the countdown bit is taken from the saved flags; kInUse is set again below for
        // records with an id.
        if ((getU32(r) & RelativeTimer::kCountdown) != 0) {
            read[i].flags = RelativeTimer::kCountdown;
            read[i].countdown = std::int64_t(value);
        } else {
            read[i].fireTime = WorldTime(std::int64_t(value));
        }
    }
    // addAlarm can also fail because the pool is full. The pending count tells the cases apart:
    // with room left, the refusal was about the time and the timer is marked due; with a full pool
    // it is not fired early.
    for (std::int32_t i = 0; i < kCapacity; ++i) {
        RelativeTimer& t = timers_[i];
        t.flags = read[i].flags;
        t.id = read[i].id;
        t.function = read[i].function;
        t.fireTime = read[i].fireTime;
        t.countdown = read[i].countdown;
        if (t.id == FixedName{}) continue;
        t.flags |= RelativeTimer::kInUse;
        if ((t.flags & RelativeTimer::kCountdown) != 0) continue;
        // The clock refuses a fire time already behind it; fire it as the clock would have.
        if (!FieldWorldTimerManager::instance().addAlarm(&t, t.fireTime, WorldTime(0), 0, kAlarmName))
            dueOnUpdate_[i] = FieldWorldTimerManager::instance().pendingAlarmCount() <
                              FieldWorldTimerManager::kAlarmCapacity;
    }
    return true;
}

void FieldRelativeTimerManager::readSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    const std::int32_t left = serializer.getCapacity() - serializer.getReadPos();
    if (left < kSuspendSize) {
        // The null pointer takes the refusal path, which empties the slots and reports the size,
        // without reading from the serializer.
        readSuspendBytes(nullptr, left);
        return;
    }
    serializer.read(bytes, kSuspendSize);
    readSuspendBytes(bytes, kSuspendSize);
}

void FieldRelativeTimerManager::writeSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    writeSuspendBytes(bytes);
    serializer.write(bytes, kSuspendSize);
}

}  // namespace vireo::field
