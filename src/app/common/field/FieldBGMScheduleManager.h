// The field's own music, on layer 2 of the music layers: one area per row of "r_bgm_area",
// each following a day timetable of "r_bgm_schedule" and a second one while the player is in
// an active death zone. Only the area of the player's music attribute is active; it keeps one
// world-clock alarm ("BgmSchedule") at its next change point. While the player rides the
// mount, the mount's music holds the field layer for "BGMGalloonTime" seconds of play. The
// areas' schedules go into the suspend save (3,584 bytes: BgmSuspendFormat.txt). Main thread.
#pragma once
#include "FieldBGMScheduleRow.h"
#include "FieldLayerLink.h"
#include "FieldSuspendSave.h"
#include "FieldWorldTimerManager.h"

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class FieldBGMPriorityManager;
class FieldBGMScheduleManager;

class FieldBGMScheduleAreaManager : public IWorldAlarmCallback, public LayerLink {
public:
    const FixedName& linkName() const override { return m_areaKey; }
    std::int32_t linkKind() const override { return 3; }
    bool linkFlag(std::int32_t layer) const override;

    // The timetable of row into table; every point fades over "BGMFadeTime". Its count.
    std::uint32_t build(const BgmScheduleRow& row, BgmChangePoint table[kBgmTablePoints]);
    // Active from now: the alarms removed, the death-zone state taken; with playNow the music
    // in force at time plays.
    void activate(WorldTime time, bool playNow);
    // The alarms removed and the layers left (the active flag stays).
    void deactivate();
    void release();
    // A change of the death-zone state switches the timetable at once.
    void checkDeathZone();
    // Plays the music in force on the field layer and arms the alarm of the next change point;
    // an inactive area reports and does nothing.
    void onAlarm(WorldTime alarmTime) override;
    // The normal timetable's point in force at time; null without points.
    const BgmChangePoint* currentPoint(WorldTime time) const;
    // The debug view: the schedule in use (the death-zone one while the player is in a death
    // zone and it has points) and its timetable.
    const FixedName& debugScheduleInUse() const;
    const BgmChangePoint* debugTable(std::uint32_t* count) const;

    FixedName m_tableName{};
    BgmChangePoint m_table[kBgmTablePoints];
    std::uint32_t m_tableCount = 0;
    FixedName m_deathZoneTableName{};
    BgmChangePoint m_deathZoneTable[kBgmTablePoints];
    std::uint32_t m_deathZoneTableCount = 0;
    FixedName m_scheduleName{};
    FixedName m_oldScheduleName{};
    FixedName m_deathZoneScheduleName{};
    FixedName m_oldDeathZoneScheduleName{};
    FixedName m_areaKey{};
    BgmScheduleRow m_scheduleRecord;
    std::uint8_t m_active = 0;
    std::uint32_t m_inDeathZone = 0;
    std::int32_t m_attributeId = 0;

private:
    friend class FieldBGMScheduleManager;
    FieldBGMScheduleManager* owner_ = nullptr;
};

class FieldBGMScheduleManager : public ISuspendSaveListener {
public:
    static constexpr std::int32_t kAreaCapacity = 128;
    static constexpr std::int32_t kSuspendRecordSize = std::int32_t(2 * FixedName::kSaveSize);
    static constexpr std::int32_t kSuspendSize = kAreaCapacity * kSuspendRecordSize;  // 3,584
    static constexpr std::int32_t kFieldLayer = 2;
    static constexpr float kRideFade = 0.3f;

    // Plays through priority, which must outlive the manager. Registers as a suspend-save
    // listener; unregisters when destroyed.
    explicit FieldBGMScheduleManager(FieldBGMPriorityManager& priority);
    ~FieldBGMScheduleManager() override;
    FieldBGMScheduleManager(const FieldBGMScheduleManager&) = delete;
    FieldBGMScheduleManager& operator=(const FieldBGMScheduleManager&) = delete;

    // No attribute, no areas (all released).
    void reset();
    // The ride state; the areas from the sheets when none are read yet.
    void init();
    // Every area in use rebuilt from its own schedule row.
    void reloadAll();
    // One frame (ticks of 1/300,000 s): the attribute check, or the mount music's time.
    void update(std::uint32_t ticks);
    // Follows the player's music attribute (unless force, only while the field runs), then
    // the death-zone state of the current area.
    void updateAttribute(bool force);
    // 0 stops the field music and deactivates the area; an attribute without an area is
    // reported; otherwise its first area becomes active and plays.
    void setAttribute(std::int32_t attribute);
    bool hasArea(std::int32_t attribute) const;
    void onRideStart();
    void onRideEnd();
    // The mount's music now: the area music for database value 39 in 1,000-8,999, else by the
    // mount record's counter ("music_A_gloon", reported, for a counter outside 1-3).
    FixedName rideMusic();
    // The music in force now in the first area with the attribute (reported and the first
    // area when none); empty without areas.
    FixedName areaMusic(std::int32_t attribute);
    // The area of the key among all 128; null when none.
    FieldBGMScheduleAreaManager* findAreaByKey(const FixedName& key);
    // The area follows the schedule row of that name (the old names kept); reported when the
    // row is absent. An active area plays the new music at once.
    void changeSchedule(FieldBGMScheduleAreaManager& area, const FixedName& schedule);

    std::int32_t getSuspendDataSize() override { return kSuspendSize; }
    void readSuspendData(Gf::SaveDataSerializer& serializer) override;
    void writeSuspendData(Gf::SaveDataSerializer& serializer) override;
    void onNewGame() override {}
    void onNewCycle() override;

    // The section as bytes: key and schedule of each area slot. A damaged section (short, a
    // name without its end) is reported once and changes nothing; false then.
    bool readSuspendBytes(const std::uint8_t* bytes, std::int32_t size);
    void writeSuspendBytes(std::uint8_t out[kSuspendSize]) const;

    FieldBGMPriorityManager& priority() { return priority_; }

    // The debug view of the schedules: the schedule and the old schedule of the n-th area that
    // has one (empty past the last), and the page of area index page drawn at (x, y) with the
    // debug text: its names and layer flags, then its timetable in use, the points up to the
    // one in force in white and the rest in grey. Nothing for a page outside the areas in use.
    FixedName debugScheduleName(std::uint32_t n) const;
    FixedName debugOldScheduleName(std::uint32_t n) const;
    void drawDebugPage(std::uint32_t page, float x, float y) const;

    std::int32_t m_attribute = 0;
    std::uint32_t m_currentArea = 0;
    FieldBGMScheduleAreaManager m_areas[kAreaCapacity];
    std::uint32_t m_areaCount = 0;
    std::uint32_t m_riding = 0;
    std::uint32_t m_rideTimerActive = 0;
    std::uint32_t m_resumeRideMusic = 0;
    float m_rideTimer = -1.0f;

private:
    // The first area in use with the attribute; m_areaCount when none.
    std::uint32_t areaIndex(std::int32_t attribute) const;
    // Makes the first area of the attribute current and active (playing when playNow).
    void selectArea(std::int32_t attribute, bool playNow);
    void deactivateCurrent();

    FieldBGMPriorityManager& priority_;
};

}  // namespace vireo::field
