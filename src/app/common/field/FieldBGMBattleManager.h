// The music of a battle in the field, played on layer 1 of the music layers: the battle music
// of the player's music area by the time of day, replaced by the battle scene's own ("btsc%05d"
// rows of "r_bt_scene"), a second battle music, the victory fanfare and the way back to the
// field. One area per row of "r_bgm_area", each with a day timetable and a death-zone timetable
// from "r_bgm_schedule". The areas' schedules go into the suspend save (3,584 bytes:
// BgmSuspendFormat.txt). Also the Durask ability's music on layer 0. Main thread.
#pragma once
#include "FieldBGMScheduleRow.h"
#include "FieldLayerLink.h"
#include "FieldSuspendSave.h"
#include "FieldWorldTimerManager.h"

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class FieldBGMPriorityManager;

class FieldBGMBattleAreaManager : public LayerLink {
public:
    const FixedName& linkName() const override { return m_areaKey; }
    std::int32_t linkKind() const override { return 5; }
    bool linkFlag(std::int32_t layer) const override;

    // Clears names, tables and the row; leaves the layers.
    void clear();
    // Both timetables from the normal row and the death-zone row; joins the flagged layers.
    void build(const BgmScheduleRow& normal, const BgmScheduleRow& deathZone);
    // The point in force at time and the next one, in the death-zone table while the player is
    // in an active death zone (and that table holds points), else in the normal table.
    void findWindow(WorldTime time, const BgmChangePoint** current, const BgmChangePoint** next) const;

    FixedName m_scheduleName{};
    FixedName m_deathZoneScheduleName{};
    BgmChangePoint m_table[kBgmTablePoints];
    BgmChangePoint m_deathZoneTable[kBgmTablePoints];
    std::uint32_t m_tableCount = 0;
    std::uint32_t m_deathZoneTableCount = 0;
    std::int32_t m_attributeId = 0;
    FixedName m_areaKey{};
    FixedName m_currentSchedule{};
    BgmScheduleRow m_scheduleRecord;
};

class FieldBGMBattleManager : public IWorldAlarmCallback, public ISuspendSaveListener {
public:
    static constexpr std::int32_t kAreaCapacity = 128;
    static constexpr std::int32_t kSlotCount = 5;
    static constexpr std::int32_t kFadeCount = 6;  // slots 0-4 and the end of battle
    static constexpr std::int32_t kSuspendRecordSize = std::int32_t(2 * FixedName::kSaveSize);
    static constexpr std::int32_t kSuspendSize = kAreaCapacity * kSuspendRecordSize;  // 3,584
    static constexpr std::int32_t kBattleLayer = 1;
    struct Fade {
        float fadeIn = 1.0f, fadeOut = 1.0f;
    };

    // Plays through priority, which must outlive the manager. Registers as a suspend-save
    // listener; unregisters when destroyed.
    explicit FieldBGMBattleManager(FieldBGMPriorityManager& priority);
    ~FieldBGMBattleManager() override;
    FieldBGMBattleManager(const FieldBGMBattleManager&) = delete;
    FieldBGMBattleManager& operator=(const FieldBGMBattleManager&) = delete;

    // Field start: the per-battle flags; the areas from the sheets once (again after a new
    // cycle); the fades from the field global parameters.
    void init();
    // The area of the player's music attribute (an unknown one is reported and keeps the old
    // area), then its music at the clock's time into slot 0.
    void updateArea();
    // updateArea, then the scene's own music (scene below 0: none) into slots 0 and 1.
    void setBattleScene(std::int32_t scene);
    // Requests slot s (0-4) on layer 1; nothing for an empty slot or one outside 0-4.
    void playSlot(std::int32_t slot);
    void playSecondBattleBgm() { playSlot(1); }
    void endBattleBgm();
    // Slot 0 = the music now in force in the current area; requested again during battle.
    void onAlarm(WorldTime alarmTime) override;
    // Index of the first area in use with the attribute; 128 when none.
    std::int32_t findAreaByAttribute(std::int32_t attribute) const;
    // The area of the key among all 128; null when none.
    FieldBGMBattleAreaManager* findAreaByKey(const FixedName& key);
    // The area's timetables from the schedule row of that name (reported when absent).
    void setupArea(const FixedName& schedule, FieldBGMBattleAreaManager& area);
    // Scripts: 0 keeps the fanfare off and the music on at the end of the next battle.
    void setResultBgmEnabled(std::uint32_t enabled) { m_resultBgmEnabled = enabled; }

    std::int32_t getSuspendDataSize() override { return kSuspendSize; }
    void readSuspendData(Gf::SaveDataSerializer& serializer) override;
    void writeSuspendData(Gf::SaveDataSerializer& serializer) override;
    void onNewGame() override {}
    void onNewCycle() override;

    // The section as bytes: key and schedule of each area slot. A damaged section (short, a
    // name without its end) is reported once and changes nothing; false then.
    bool readSuspendBytes(const std::uint8_t* bytes, std::int32_t size);
    void writeSuspendBytes(std::uint8_t out[kSuspendSize]) const;

    FixedName m_bgm[kSlotCount];
    Fade m_fade[kFadeCount];
    FieldBGMBattleAreaManager m_areas[kAreaCapacity];
    std::uint32_t m_areaCount = 0;
    std::uint32_t m_currentArea = 0;
    std::uint8_t m_battleBgmPlaying = 0;
    std::uint32_t m_resultBgmEnabled = 1;

private:
    void resetSlots();

    FieldBGMPriorityManager& priority_;
};

// Layer 0, the Durask ability's music "music_Dhurat", with the field global fades.
void playDuraskBgm(FieldBGMPriorityManager& priority);
void stopDuraskBgm(FieldBGMPriorityManager& priority);

}  // namespace vireo::field
