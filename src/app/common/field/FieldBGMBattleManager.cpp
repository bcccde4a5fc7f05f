/*
 * Battle music is kept as names in numbered slots and played through the priority manager.
 * updateArea fills the slots from defaults and from the current area's schedule at the present
 * time, setBattleScene then overrides the first two, and playSlot requests one with its own fades.
 * m_battleBgmPlaying links the parts: it lets a time alarm swap the running track and tells
 * endBattleBgm what to stop. init must have read the area sheet before an area can be found or
 * suspend data restored. Suspend data holds each area's key and schedule name, from which the
 * tables are rebuilt.
 */
#include "FieldBGMBattleManager.h"

#include "FieldApiClock.h"
#include "FieldBGMPriorityManager.h"
#include "FieldDeathZoneManager.h"

#include <app/common/ds/Datasheet.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldBGMBattleManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
constexpr std::uint32_t kRolePlanner = 21;
constexpr std::uint32_t kRoleProgrammer = 23;
constexpr std::uint32_t kHighlight = 0x8000;
constexpr std::int32_t kDuraskLayer = 0;

// Field global parameters of the battle music.
enum : std::int32_t {
    kBtFieldFO = 91, kBtBattleFI = 92, kFrBattleFO = 93, kFrFanfareFI = 94, kFrFanfareFO = 95, kFrFieldFI = 96,
    kDkBattleFO = 97, kDkDrskaFI = 98, kDkDrskaFO = 99, kDkBattleFI = 100, kDominantBtFO = 101, kDominantDmFI = 102,
};

// An empty name makes playSlot do nothing for that slot.
const char* const kDefaultSlots[FieldBGMBattleManager::kSlotCount] = {"music_Tavik_b", "", "music_Fanfa_VG", "", ""};

FixedName name(const char* text) { return FixedName::fromText(text); }

const ds::Datasheet* findSheet(const char* sheetName) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    return manager != nullptr ? manager->find(name(sheetName)) : nullptr;
}

}  // namespace

bool FieldBGMBattleAreaManager::linkFlag(std::int32_t layer) const {
    // The range test also keeps the shift valid. Flags of 2 answer false for layer 0 and true for
    // layer 1.
    if (layer < 0 || layer > 1) return false;
    return (m_scheduleRecord.flags() >> layer & 1u) != 0;
}

void FieldBGMBattleAreaManager::clear() {
    leaveLayers();
    m_scheduleName = m_deathZoneScheduleName = m_areaKey = m_currentSchedule = FixedName{};
    m_tableCount = m_deathZoneTableCount = 0;
    m_attributeId = 0;
    m_scheduleRecord = BgmScheduleRow{};
}

void FieldBGMBattleAreaManager::build(const BgmScheduleRow& normal, const BgmScheduleRow& deathZone) {
    // The layers are left before the tables change and joined again only after both are rebuilt.
    leaveLayers();
    // linkFlag reads this record, so the link bits come from the normal schedule even while the
    // death-zone table is in use.
    m_scheduleRecord = normal;
    m_scheduleName = normal.name(0);
    m_tableCount = std::uint32_t(buildBgmTable(normal, m_scheduleName, 3.0f, m_table));
    m_deathZoneScheduleName = deathZone.name(0);
    m_deathZoneTableCount = std::uint32_t(buildBgmTable(deathZone, m_deathZoneScheduleName, 3.0f, m_deathZoneTable));
    joinFlaggedLayers();
}

void FieldBGMBattleAreaManager::findWindow(WorldTime time, const BgmChangePoint** current,
                                           const BgmChangePoint** next) const {
    // The death-zone table applies only when it has entries; otherwise the normal one serves
    // inside the zone too.
    const bool deathZone = m_deathZoneTableCount != 0 && FieldDeathZoneManager::isInZone();
    const BgmChangePoint* table = deathZone ? m_deathZoneTable : m_table;
    const std::uint32_t count = deathZone ? m_deathZoneTableCount : m_tableCount;
    if (count == 0) {
        *current = *next = nullptr;
        return;
    }
    std::int32_t c = 0, n = 0;
    // Both indices refer to the table chosen above. The pointers lead into the area's own data, so
    // they are to be read before the next build.
    findBgmWindow(table, std::int32_t(count), time, &c, &n);
    *current = &table[c];
    *next = &table[n];
}

FieldBGMBattleManager::FieldBGMBattleManager(FieldBGMPriorityManager& priority) : priority_(priority) {
    // Registration hands out this pointer, so the destructor must take it back. The priority
    // manager is held by reference and has to outlive this object.
    FieldSuspendSaveContainer::registerListener(this);
}

FieldBGMBattleManager::~FieldBGMBattleManager() { FieldSuspendSaveContainer::unregisterListener(this); }

void FieldBGMBattleManager::resetSlots() {
    for (std::int32_t i = 0; i < kSlotCount; ++i) m_bgm[i] = name(kDefaultSlots[i]);
}

void FieldBGMBattleManager::init() {
    m_battleBgmPlaying = 0;
    m_resultBgmEnabled = 1;
    // A filled area list is kept, fades included. onNewCycle sets the count to 0, which makes the
    // next init read everything again; so does an earlier init that found no sheet.
    if (m_areaCount != 0) return;
    for (FieldBGMBattleAreaManager& area : m_areas) area.clear();
    const ds::Datasheet* sheet = findSheet("r_bgm_area");
    if (sheet == nullptr || !sheet->hasBody()) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleProgrammer, "BGMエリアのデータシートがないです");
    } else {
        const std::int32_t rows = sheet->body().getRowCount();
        for (std::int32_t i = 0; i < rows && m_areaCount < std::uint32_t(kAreaCapacity); ++i) {
            std::uint32_t size = 0;
            const std::uint8_t* record = sheet->body().getRowData(i, &size);
            // Words 0 and 2 are read below, and word 2 ends at byte 12. Skipped rows do not
            // advance m_areaCount, so the areas stay contiguous.
            if (record == nullptr || size < 12) continue;
            FieldBGMBattleAreaManager& area = m_areas[m_areaCount];
            const std::uint32_t text = ds::readRecordWord(record, 0);
            // Text offset 0 stands for no text. The empty name makes setupArea return at once, and
            // the area is still counted with its key and attribute.
            setupArea(name(text != 0 ? sheet->text(text) : ""), area);
            sheet->body().getRowName(&area.m_areaKey, i);
            // The low ten bits hold the attribute plus one: 5 is stored as 4 and 0 as -1.
            // updateArea subtracts 1 from the player's attribute in the same way, so the two
            // match.
            area.m_attributeId = std::int32_t(ds::readRecordWord(record, 2) & 0x3FFu) - 1;
            ++m_areaCount;
        }
    }
    // Each pair is the fade-in and then the fade-out parameter, indexed like the slots for 0 to 2.
    // Entry 5 belongs to endBattleBgm. Pairs of -1 leave their fades as they are.
    const std::int32_t pairs[kFadeCount][2] = {{kBtBattleFI, kBtFieldFO}, {kDominantDmFI, kDominantBtFO},
                                               {kFrFanfareFI, kFrBattleFO}, {-1, -1},
                                               {-1, -1},                    {kFrFieldFI, kFrFanfareFO}};
    for (std::int32_t i = 0; i < kFadeCount; ++i) {
        if (pairs[i][0] < 0) continue;
        m_fade[i].fadeIn = bgmGlobalFloat(pairs[i][0]);
        m_fade[i].fadeOut = bgmGlobalFloat(pairs[i][1]);
    }
}

void FieldBGMBattleManager::setupArea(const FixedName& schedule, FieldBGMBattleAreaManager& area) {
    // An empty or unknown schedule leaves the area as it was, which lets a restore keep what init
    // set up.
    if (schedule == FixedName{}) return;
    const ds::Datasheet* sheet = findBgmScheduleSheet();
    if (sheet == nullptr) return;
    const BgmScheduleRow row = findBgmScheduleRow(sheet, schedule);
    if (!row) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "<%.16s>というBGMスケジュールが存在しません！！",
                         schedule.chars);
        return;
    }
    // The requested name is remembered, not the names it leads to, because suspend data passes it
    // back through this method.
    area.m_currentSchedule = schedule;
    // Names 1 and 3 of the row lead to the normal and death-zone schedules. Where one is not
    // found, the row itself takes its place.
    BgmScheduleRow normal = findBgmScheduleRow(sheet, row.name(1));
    BgmScheduleRow deathZone = findBgmScheduleRow(sheet, row.name(3));
    area.build(normal ? normal : row, deathZone ? deathZone : row);
}

std::int32_t FieldBGMBattleManager::findAreaByAttribute(std::int32_t attribute) const {
    for (std::uint32_t i = 0; i < m_areaCount; ++i)
        if (m_areas[i].m_attributeId == attribute) return std::int32_t(i);
    // The capacity is one past the largest index and so serves as the not-found answer.
    return kAreaCapacity;
}

FieldBGMBattleAreaManager* FieldBGMBattleManager::findAreaByKey(const FixedName& key) {
    for (FieldBGMBattleAreaManager& area : m_areas)
        if (area.m_areaKey == key) return &area;
    return nullptr;
}

void FieldBGMBattleManager::updateArea() {
    // The reset comes first, so names set by an earlier battle scene do not survive into this one.
    resetSlots();
    const std::int32_t attribute = playerBgmAttribute();
    const std::int32_t found = findAreaByAttribute(attribute - 1);
    // An unknown attribute keeps the previous area, whose music is then used.
    if (found == kAreaCapacity)
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner | kHighlight,
                         "フィールドのBGMアトリビュートID(%d)がおかしいですよ。", attribute);
    else
        m_currentArea = std::uint32_t(found);
    // Calling the alarm handler directly fills slot 0 for the present time without waiting for the
    // next alarm.
    onAlarm(FieldWorldTimerManager::instance().currentTime());
}

void FieldBGMBattleManager::onAlarm(WorldTime alarmTime) {
    if (m_currentArea < m_areaCount) {
        const BgmChangePoint* current = nullptr;
        const BgmChangePoint* next = nullptr;
        m_areas[m_currentArea].findWindow(alarmTime, &current, &next);
        // With an empty table slot 0 keeps its present name.
        if (current != nullptr) m_bgm[0] = current->music;
    }
    // During a battle the changed name is requested at once; outside one it only waits in the
    // slot.
    if (m_battleBgmPlaying != 0) playSlot(0);
}

void FieldBGMBattleManager::setBattleScene(std::int32_t scene) {
    // This must precede the overrides below, since it resets the slots. A negative scene keeps the
    // area's music.
    updateArea();
    if (scene < 0) return;
    char key[16];
    // Scene 42 gives "btsc00042".
    std::snprintf(key, sizeof key, "btsc%05d", scene);
    const ds::Datasheet* sheet = findSheet("r_bt_scene");
    if (sheet == nullptr) return;
    std::uint32_t size = 0;
    const std::uint8_t* record = sheet->body().findRow(name(key), &size);
    // Bytes 66 and 67 are the last ones read, hence the minimum of 68.
    if (record == nullptr || size < 68) return;
    const char* battle = sheet->getArrayString(13, record[66]);
    const char* second = sheet->getArrayString(14, record[67]);
    // An empty string in the sheet leaves the slot's name in place.
    if (battle[0] != '\0') m_bgm[0] = name(battle);
    if (second[0] != '\0') m_bgm[1] = name(second);
}

void FieldBGMBattleManager::playSlot(std::int32_t slot) {
    // An empty slot returns before m_battleBgmPlaying is touched, so the playing state stays as it
    // was.
    if (slot < 0 || slot >= kSlotCount || m_bgm[slot] == FixedName{}) return;
    switch (slot) {
    case 0:
        // While the layer is held no request is made, yet the battle still counts as playing so
        // that endBattleBgm takes its first branch.
        if (!priority_.m_layers[kBattleLayer].m_held)
            priority_.requestPlay(m_bgm[0], m_fade[0].fadeIn, m_fade[0].fadeOut, kBattleLayer);
        m_battleBgmPlaying = 1;
        return;
    case 1:
        // Slot 1 leaves m_battleBgmPlaying alone, unlike the other slots.
        priority_.requestPlay(m_bgm[1], m_fade[1].fadeIn, m_fade[1].fadeOut, kBattleLayer);
        return;
    case 2:
        // This track has a layer of its own, which a request on the battle layer does not name, so
        // it is stopped separately.
        if (priority_.m_layers[kDuraskLayer].getState() == FieldBGMLayer::PLAYING) stopDuraskBgm(priority_);
        if (m_resultBgmEnabled != 0) {
            FixedName equipment{};
            api::GetCurrentStyleEquipmentName(&equipment);
            // The name may fill its buffer without a terminator, so the length is bounded. The
            // first five characters are dropped: "abcdeXYZ" gives "muXYZ_fanfa", and a name of
            // five or fewer gives "mu_fanfa".
            const std::size_t length = strnlen(equipment.chars, FixedName::kSize);
            // Formatted into 16 bytes: a long equipment name is cut to 15 characters.
            char fanfare[32];
            const int written = std::snprintf(fanfare, sizeof fanfare, "mu%.*s_fanfa", int(length > 5 ? length - 5 : 0),
                                              length > 5 ? equipment.chars + 5 : "");
            std::uint32_t value = 0;
            const FixedName derived = FixedName::fromText(fanfare, std::size_t(written < 15 ? written : 15));
            // The derived name is used only if such a sound exists; otherwise slot 2's own name
            // plays.
            const FixedName& music = FileIdProbe::findSound(derived, &value) ? derived : m_bgm[2];
            priority_.requestPlay(music, m_fade[2].fadeIn, m_fade[2].fadeOut, kBattleLayer);
        }
        // The state drops to 0 even when the fanfare is turned off, which steers endBattleBgm to
        // its later branches.
        m_battleBgmPlaying = 0;
        return;
    default:
        priority_.requestPlay(m_bgm[slot], m_fade[slot].fadeIn, m_fade[slot].fadeOut, kBattleLayer);
        m_battleBgmPlaying = 0;
        return;
    }
}

void FieldBGMBattleManager::endBattleBgm() {
    if (priority_.m_layers[kDuraskLayer].getState() == FieldBGMLayer::PLAYING) stopDuraskBgm(priority_);
    // requestStop takes the fade-out before the fade-in, the reverse of requestPlay.
    const Fade& end = m_fade[5];
    if (m_battleBgmPlaying != 0) {
        priority_.requestStop(priority_.m_layers[kBattleLayer].getActiveRequest(), end.fadeOut, end.fadeIn, kBattleLayer);
        m_battleBgmPlaying = 0;
    } else if (m_resultBgmEnabled != 0) {
        // Reached after slot 2 has cleared the playing state: whatever is active on the battle
        // layer is stopped with the same fades.
        priority_.requestStop(priority_.m_layers[kBattleLayer].getActiveRequest(), end.fadeOut, end.fadeIn, kBattleLayer);
    } else {
        // With the result music off nothing is stopped here. The setting lasts for one battle and
        // is turned back on for the next.
        m_resultBgmEnabled = 1;
    }
}

void FieldBGMBattleManager::onNewCycle() {
    // Only the count is cleared; init empties the areas themselves before reading the sheet again.
    m_areaCount = 0;
    resetSlots();
}

void FieldBGMBattleManager::writeSuspendBytes(std::uint8_t out[kSuspendSize]) const {
    BgmSuspendSection section;
    // Every entry is written, used or not, and key and schedule share an index.
    for (std::int32_t i = 0; i < kAreaCapacity; ++i) {
        section.keys[i] = m_areas[i].m_areaKey;
        section.schedules[i] = m_areas[i].m_currentSchedule;
    }
    section.encode(out);
}

bool FieldBGMBattleManager::readSuspendBytes(const std::uint8_t* bytes, std::int32_t size) {
    BgmSuspendSection section;
    if (!section.decode(bytes, size, "battle")) return false;
    for (std::int32_t i = 0; i < kAreaCapacity; ++i) {
        if (section.keys[i] == FixedName{}) continue;
        for (std::uint32_t a = 0; a < m_areaCount; ++a) {
            // Areas are matched by key, not by position, so a different row order still restores
            // correctly. A key that is no longer present is dropped, and before init has filled
            // the list nothing matches.
            if (m_areas[a].m_areaKey != section.keys[i]) continue;
            setupArea(section.schedules[i], m_areas[a]);
            break;
        }
    }
    return true;
}

void FieldBGMBattleManager::readSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    if (readBgmSuspendBytes(serializer, bytes)) {
        readSuspendBytes(bytes, kSuspendSize);
    } else {
        // A failed read goes through the same decode with null bytes and the number of bytes left
        // in the serializer.
        readSuspendBytes(nullptr, serializer.getCapacity() - serializer.getReadPos());
    }
}

void FieldBGMBattleManager::writeSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    writeSuspendBytes(bytes);
    serializer.write(bytes, kSuspendSize);
}

void playDuraskBgm(FieldBGMPriorityManager& priority) {
    // The incoming track's fade-in is paired with the battle track's fade-out; stopDuraskBgm uses
    // the mirrored pair.
    priority.requestPlay(name("music_Dhurat"), bgmGlobalFloat(kDkDrskaFI), bgmGlobalFloat(kDkBattleFO), kDuraskLayer);
}

void stopDuraskBgm(FieldBGMPriorityManager& priority) {
    priority.requestStop(priority.m_layers[kDuraskLayer].getActiveRequest(), bgmGlobalFloat(kDkDrskaFO),
                         bgmGlobalFloat(kDkBattleFI), kDuraskLayer);
}

}  // namespace vireo::field
