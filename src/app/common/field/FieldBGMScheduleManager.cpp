/*
 * Chooses the field's background music from the player's area attribute and the time of day, and
 * requests it on the priority manager's field layer. update passes a changed attribute to
 * setAttribute and selectArea; the selected area then finds its change point in onAlarm, requests
 * that music and sets an alarm for the next point. During a ride, mount music takes over the same
 * layer until its timer runs out or an area's onAlarm ends it. init must fill the areas from the
 * sheet before an attribute can select one. Suspend data restores each area's schedule by its key.
 */
#include "FieldBGMScheduleManager.h"

#include "FieldApi.h"
#include "FieldApiFrame.h"
#include "FieldBGMPriorityManager.h"
#include "FieldDeathZoneManager.h"
#include "FieldInterface.h"

#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/ds/Datasheet.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldBGMScheduleManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
constexpr std::uint32_t kRolePlanner = 21;
constexpr std::uint32_t kRoleProgrammer = 23;
// A bit ORed onto a role number for a report, clear of the role values above, so both can travel
// in one argument.
constexpr std::uint32_t kHighlight = 0x8000;
constexpr std::int32_t kFadeTime = 63;     // "BGMFadeTime"
constexpr std::int32_t kGalloonTime = 103;  // "BGMGalloonTime"
constexpr std::int32_t kRideLevelValue = 39;
// Zone states the mount music looks at.
constexpr std::int32_t kStateEncount = 5;
// onRideStart tests this state to choose between starting the mount music afresh and resuming it;
// kStateEncount is its counterpart in onRideEnd.
constexpr std::int32_t kStateEncountBack = 38;
constexpr const char* kAlarmName = "BgmSchedule";

FixedName name(const char* text) { return FixedName::fromText(text); }
WorldTime now() { return FieldWorldTimerManager::instance().currentTime(); }
bool inDeathZone() { return FieldDeathZoneManager::isInZone(); }

bool specialEffectActive() {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.specialEffectActive != nullptr) return hooks.specialEffectActive();
    api::sayAbsentOnce("the special effect state");
    return false;
}

// Without a hook the answer is -1, which matches neither state above, so a ride starts the
// ordinary way and its end leaves the resume flag alone.
std::int32_t zoneState() {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.zoneState != nullptr) return hooks.zoneState();
    api::sayAbsentOnce("the zone state");
    return -1;
}

// -1 without a database answer (outside the range that selects the area music).
std::int32_t rideLevel() {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.databaseValue != nullptr) return hooks.databaseValue(kRideLevelValue);
    api::sayAbsentOnce("the database value 39");
    return -1;
}

}  // namespace

// Reads one bit of the schedule record's flags. With flags 2, layer 0 gives false and layer 1
// gives true; another layer number gives false before any shift is made.
bool FieldBGMScheduleAreaManager::linkFlag(std::int32_t layer) const {
    if (layer < 0 || layer > 1) return false;
    return (m_scheduleRecord.flags() >> layer & 1u) != 0;
}

// Fills the table from the schedule row's first name with the global fade time, and returns the
// number of points, which callers keep as the table's count.
std::uint32_t FieldBGMScheduleAreaManager::build(const BgmScheduleRow& row, BgmChangePoint table[kBgmTablePoints]) {
    return std::uint32_t(buildBgmTable(row, row.name(0), bgmGlobalFloat(kFadeTime), table));
}

// Removing the old alarms first keeps one alarm per area, since onAlarm adds a new one. The zone
// flag is taken here so that checkDeathZone reacts to later changes. With playNow false no music
// is requested and no alarm is set, which lets mount music go on over a new area.
void FieldBGMScheduleAreaManager::activate(WorldTime time, bool playNow) {
    m_active = 1;
    FieldWorldTimerManager::instance().removeAlarms(this);
    m_inDeathZone = inDeathZone() ? 1u : 0u;
    if (playNow) onAlarm(time);
}

// Leaves m_active set; deactivateCurrent and release clear it themselves. An onAlarm call after
// that is reported and ignored.
void FieldBGMScheduleAreaManager::deactivate() {
    FieldWorldTimerManager::instance().removeAlarms(this);
    leaveLayers();
}

void FieldBGMScheduleAreaManager::release() {
    deactivate();
    m_active = 0;
    m_inDeathZone = 0;
}

// Acts on a change of zone, not on each call. The pending alarm belongs to the other table's next
// point, so it is removed before onAlarm picks the table anew.
void FieldBGMScheduleAreaManager::checkDeathZone() {
    const std::uint32_t zone = inDeathZone() ? 1u : 0u;
    if (zone == m_inDeathZone) return;
    m_inDeathZone = zone;
    FieldWorldTimerManager::instance().removeAlarms(this);
    onAlarm(now());
}

// Looks in the ordinary table even inside a death zone. Null means the table is empty.
const BgmChangePoint* FieldBGMScheduleAreaManager::currentPoint(WorldTime time) const {
    if (m_tableCount == 0) return nullptr;
    std::int32_t current = 0, next = 0;
    findBgmWindow(m_table, std::int32_t(m_tableCount), time, &current, &next);
    return &m_table[current];
}

void FieldBGMScheduleAreaManager::onAlarm(WorldTime alarmTime) {
    if (m_active == 0) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleProgrammer,
                         "今、ハルシさんが立っていないエリアのBGMのスケジュールを処理しようとしています！");
        return;
    }
    // An area whose death-zone table is empty keeps its ordinary table inside the zone as well.
    const bool deathZone = m_inDeathZone != 0 && m_deathZoneTableCount != 0;
    const BgmChangePoint* table = deathZone ? m_deathZoneTable : m_table;
    const std::uint32_t count = deathZone ? m_deathZoneTableCount : m_tableCount;
    if (count == 0 || owner_ == nullptr) return;
    std::int32_t current = 0, next = 0;
    findBgmWindow(table, std::int32_t(count), alarmTime, &current, &next);
    FieldBGMPriorityManager& priority = owner_->priority();
    const BgmChangePoint& point = table[current];
    // A piece the layer already has as its active request is not asked for again, so neighbouring
    // points with the same music run on without a new request.
    if (point.music != priority.m_layers[FieldBGMScheduleManager::kFieldLayer].getActiveRequest())
        priority.requestPlay(point.music, point.fade, point.fade, FieldBGMScheduleManager::kFieldLayer);
    // Area music now owns the layer, so the mount timer is switched off; otherwise update would
    // request the mount music again on the next frame.
    owner_->m_rideTimerActive = 0;
    FieldWorldTimerManager::instance().addAlarm(this, WorldTime(std::int64_t(table[next].time)), WorldTime(0),
                                                FieldWorldTimerManager::kAlarmTimeOfDay, kAlarmName);
}

const BgmChangePoint* FieldBGMScheduleAreaManager::debugTable(std::uint32_t* count) const {
    const bool deathZone = m_inDeathZone != 0 && m_deathZoneTableCount != 0;
    *count = deathZone ? m_deathZoneTableCount : m_tableCount;
    return deathZone ? m_deathZoneTable : m_table;
}

const FixedName& FieldBGMScheduleAreaManager::debugScheduleInUse() const {
    return m_inDeathZone != 0 && m_deathZoneTableCount != 0 ? m_deathZoneScheduleName : m_scheduleName;
}

// Counts down over areas with a schedule, skipping empty ones: n = 1 passes the first named area
// and returns the second. An n past the end gives the empty name.
FixedName FieldBGMScheduleManager::debugScheduleName(std::uint32_t n) const {
    for (std::uint32_t i = 0; i < m_areaCount; ++i) {
        if (m_areas[i].m_scheduleName == FixedName{}) continue;
        if (n-- == 0) return m_areas[i].m_scheduleName;
    }
    return FixedName{};
}

// Skips by the current name, not the old one, so the same n refers to the same area as in
// debugScheduleName. The result can be empty for an area whose schedule was never changed.
FixedName FieldBGMScheduleManager::debugOldScheduleName(std::uint32_t n) const {
    for (std::uint32_t i = 0; i < m_areaCount; ++i) {
        if (m_areas[i].m_scheduleName == FixedName{}) continue;
        if (n-- == 0) return m_areas[i].m_oldScheduleName;
    }
    return FixedName{};
}

void FieldBGMScheduleManager::drawDebugPage(std::uint32_t page, float x, float y) const {
    if (page >= m_areaCount) return;
    constexpr float kLine = 12.0f, kColumn = 150.0f;
    constexpr std::uint32_t kWhite = 0xFFFFFFFFu, kGrey = 0xFF808080u;
    const FieldBGMScheduleAreaManager& area = m_areas[page];
    debug::DebugDraw::drawText(x, y, kWhite,
                               "  IdName            ScheduleName    OldScheduleName ChangeDay Change6Hour   Now FieldAttr");
    char line[160];
    std::snprintf(line, sizeof line, "  %-16.16s  %-16.16s %-16.16s  %s          %s          %d", area.m_areaKey.chars,
                  area.debugScheduleInUse().chars, area.m_oldScheduleName.chars, area.linkFlag(0) ? "○" : "×",
                  area.linkFlag(1) ? "○" : "×", int(m_attribute));
    debug::DebugDraw::drawText(x, y + kLine, kWhite, line);
    debug::DebugDraw::drawText(x, y + 2 * kLine, kWhite, "  TimeLine");
    std::uint32_t count = 0;
    const BgmChangePoint* table = area.debugTable(&count);
    if (count == 0) return;
    std::int32_t current = 0, next = 0;
    findBgmWindow(table, std::int32_t(count), now(), &current, &next);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Reduces the time to minutes within the day: a point two days and 390 minutes in gives
        // 390, drawn as 6:30.
        const std::uint64_t minutes = table[i].time % std::uint64_t(Gf::WorldTime::kTicksPerDay) /
                                      std::uint64_t(Gf::WorldTime::kTicksPerMinute);
        std::snprintf(line, sizeof line, "%2d:%02d～ %.16s; ", int(minutes / 60), int(minutes % 60), table[i].music.chars);
        // Four points to a row, starting on the fourth text line: i = 5 lands in column 1 of row
        // 4, at x + 150 and y + 48. Points up to the current one are white, later ones grey.
        debug::DebugDraw::drawText(x + kColumn * float(i % 4), y + kLine * float(3 + i / 4),
                                   std::int32_t(i) <= current ? kWhite : kGrey, line);
    }
}

// The areas need their owner before an alarm can do anything: onAlarm returns early without one.
FieldBGMScheduleManager::FieldBGMScheduleManager(FieldBGMPriorityManager& priority) : priority_(priority) {
    for (FieldBGMScheduleAreaManager& area : m_areas) area.owner_ = this;
    FieldSuspendSaveContainer::registerListener(this);
}

// Alarms are registered with the areas' addresses, so each area is released before the array goes
// away.
FieldBGMScheduleManager::~FieldBGMScheduleManager() {
    FieldSuspendSaveContainer::unregisterListener(this);
    for (FieldBGMScheduleAreaManager& area : m_areas) area.release();
}

void FieldBGMScheduleManager::reset() {
    m_attribute = 0;
    m_areaCount = 0;
    for (FieldBGMScheduleAreaManager& area : m_areas) area.release();
}

// Ride state is set back on each call, but the sheet is read only while no areas exist; loaded
// areas keep their schedules. The negative timer makes update follow the area music even though
// the timer flag is 1.
void FieldBGMScheduleManager::init() {
    m_riding = 0;
    m_rideTimerActive = 1;
    m_rideTimer = -1.0f;
    if (m_areaCount != 0) return;
    for (FieldBGMScheduleAreaManager& area : m_areas) area.release();
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager != nullptr ? manager->find(name("r_bgm_area")) : nullptr;
    if (sheet == nullptr || !sheet->hasBody()) return;
    const std::int32_t rows = sheet->body().getRowCount();
    for (std::int32_t i = 0; i < rows && m_areaCount < std::uint32_t(kAreaCapacity); ++i) {
        std::uint32_t size = 0;
        const std::uint8_t* record = sheet->body().getRowData(i, &size);
        // Words 0 and 2 are read below, so a record shorter than three 32-bit words is passed over
        // and takes no slot.
        if (record == nullptr || size < 12) continue;
        FieldBGMScheduleAreaManager& area = m_areas[m_areaCount];
        const std::uint32_t text = ds::readRecordWord(record, 0);
        changeSchedule(area, name(text != 0 ? sheet->text(text) : ""));
        // The attribute is the low ten bits, 0 to 1023; a word of 0x1405 gives 5.
        area.m_attributeId = std::int32_t(ds::readRecordWord(record, 2) & 0x3FFu);
        sheet->body().getRowName(&area.m_areaKey, i);
        ++m_areaCount;
    }
}

// Rebuilds each area's tables under the name it already has. Afterwards the area's old schedule
// name equals its current one.
void FieldBGMScheduleManager::reloadAll() {
    for (std::uint32_t i = 0; i < m_areaCount; ++i) {
        const FixedName schedule = m_areas[i].m_scheduleName;
        changeSchedule(m_areas[i], schedule);
    }
}

// An empty name returns at once and leaves the area untouched. Otherwise the names are moved on
// first, the area is released, its tables are rebuilt, and an area that was active is started
// again with the music due now.
void FieldBGMScheduleManager::changeSchedule(FieldBGMScheduleAreaManager& area, const FixedName& schedule) {
    if (schedule == FixedName{}) return;
    area.m_oldDeathZoneScheduleName = area.m_deathZoneScheduleName;
    area.m_oldScheduleName = area.m_scheduleName;
    area.m_scheduleName = schedule;
    // Releasing clears the active flag; the active area must go on playing its new music.
    const bool wasActive = area.m_active != 0;
    area.release();
    const ds::Datasheet* sheet = findBgmScheduleSheet();
    const BgmScheduleRow row = findBgmScheduleRow(sheet, schedule);
    if (!row) {
        if (sheet != nullptr)
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                             "<%.16s>というBGMスケジュールが存在しません！！", schedule.chars);
        // A bad name changes nothing else: the player's area goes on with its old tables.
        if (wasActive) area.activate(now(), true);
        return;
    }
    area.m_scheduleRecord = row;
    area.leaveLayers();
    area.m_tableName = row.name(0);
    area.m_tableCount = area.build(row, area.m_table);
    area.m_deathZoneScheduleName = row.name(2);
    const BgmScheduleRow deathZone = findBgmScheduleRow(sheet, area.m_deathZoneScheduleName);
    if (deathZone) {
        area.m_deathZoneTableName = deathZone.name(0);
        area.m_deathZoneTableCount = area.build(deathZone, area.m_deathZoneTable);
    } else {
        // The old row's death-zone table must not outlive it.
        area.m_deathZoneTableName = FixedName{};
        area.m_deathZoneTableCount = 0;
    }
    FieldWorldTimerManager::instance().removeAlarms(&area);
    if (wasActive) area.activate(now(), true);
    area.joinFlaggedLayers();
}

// Returns m_areaCount when nothing matches, which callers must test before indexing. The first
// area wins if two share an attribute.
std::uint32_t FieldBGMScheduleManager::areaIndex(std::int32_t attribute) const {
    for (std::uint32_t i = 0; i < m_areaCount; ++i)
        if (m_areas[i].m_attributeId == attribute) return i;
    return m_areaCount;
}

bool FieldBGMScheduleManager::hasArea(std::int32_t attribute) const { return areaIndex(attribute) < m_areaCount; }

// The check is against the array's capacity, not m_areaCount, because m_currentArea is 0 when no
// area is selected; slot 0 exists even then.
void FieldBGMScheduleManager::deactivateCurrent() {
    if (m_currentArea >= std::uint32_t(kAreaCapacity)) return;
    m_areas[m_currentArea].deactivate();
    m_areas[m_currentArea].m_active = 0;
}

// An unknown attribute changes nothing, neither m_attribute nor m_currentArea. The previous area
// is not stopped here, so a caller that switches areas calls deactivateCurrent first.
void FieldBGMScheduleManager::selectArea(std::int32_t attribute, bool playNow) {
    const std::uint32_t index = areaIndex(attribute);
    if (index == m_areaCount) return;
    m_attribute = attribute;
    m_currentArea = index;
    m_areas[index].activate(now(), playNow);
}

// Attribute 0 means no area: the area is stopped and its music faded out. An unknown attribute is
// reported before anything is stopped, so the old area and its music stay in force.
void FieldBGMScheduleManager::setAttribute(std::int32_t attribute) {
    if (attribute == 0) {
        deactivateCurrent();
        m_attribute = 0;
        m_currentArea = 0;
        const float fade = bgmGlobalFloat(kFadeTime);
        priority_.requestStop(priority_.m_layers[kFieldLayer].getActiveRequest(), fade, fade, kFieldLayer);
        return;
    }
    if (!hasArea(attribute)) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner | kHighlight,
                         "フィールドのBGMアトリビュートID(%d)がおかしいですよ。", attribute);
        return;
    }
    if (m_attribute != 0) deactivateCurrent();
    selectArea(attribute, true);
}

// Unless forced, waits until the field's run counter has reached 1.
void FieldBGMScheduleManager::updateAttribute(bool force) {
    if (!force) {
        const FieldInterface* root = FieldInterface::getInstance();
        if (root == nullptr || root->getRunCounter() < 1) return;
    }
    const std::int32_t attribute = playerBgmAttribute();
    // The attribute is set again, even unchanged, when no layer is playing, so that the area gets
    // a chance to request its music.
    if (attribute != m_attribute ||
        (m_attribute != 0 && priority_.m_playBgmLayer == FieldBGMPriorityManager::kNoLayer))
        setAttribute(attribute);
    if (m_attribute != 0 && m_currentArea < m_areaCount) m_areas[m_currentArea].checkDeathZone();
}

// Follows the area music unless a timed ride is under way. The timer counts seconds: 10000 ticks
// take off 1/30.
void FieldBGMScheduleManager::update(std::uint32_t ticks) {
    if (m_riding == 0 || m_rideTimerActive == 0 || m_rideTimer < 0.0f) {
        updateAttribute(false);
        return;
    }
    // Once per frame: the mount music lasts "BGMGalloonTime" seconds of play.
    m_rideTimer -= float(ticks) / 300000.0f;
    // In a death zone the area music takes precedence. checkDeathZone sees the entry, and its
    // onAlarm also ends the ride timer, so the mount music does not return by itself afterwards.
    if (inDeathZone()) {
        updateAttribute(false);
        return;
    }
    if (m_rideTimer < 0.0f) {
        // The time is over: the area music in force returns.
        m_rideTimerActive = 0;
        // An attribute without an area during the ride leaves m_currentArea on an area already
        // deactivated. The active test catches that and lets updateAttribute sort it out, instead
        // of calling onAlarm on it.
        if (m_attribute != 0 && m_currentArea < m_areaCount && m_areas[m_currentArea].m_active != 0) {
            FieldWorldTimerManager::instance().removeAlarms(&m_areas[m_currentArea]);
            m_areas[m_currentArea].onAlarm(now());
        } else {
            updateAttribute(false);
        }
        return;
    }
    const FixedName music = rideMusic();
    if (music != priority_.m_layers[kFieldLayer].getActiveRequest())
        priority_.requestPlay(music, kRideFade, kRideFade, kFieldLayer);
    // Outside a zone the flag is kept at 0, so the next entry counts as a change for
    // checkDeathZone.
    if (m_currentArea < std::uint32_t(kAreaCapacity)) m_areas[m_currentArea].m_inDeathZone = 0;
    const std::int32_t attribute = playerBgmAttribute();
    if (attribute != m_attribute) {
        deactivateCurrent();
        m_attribute = attribute;
        // The new area is followed; the mount music goes on.
        selectArea(attribute, false);
    }
}

// Levels 1000 to 8999 ride to the area's own music. Any other level, including the -1 of a missing
// answer, goes by the game cycle: cycle 2 gives "music_Gloon_2". A cycle outside 1 to 3 is
// reported and gets the fixed fallback.
FixedName FieldBGMScheduleManager::rideMusic() {
    const std::int32_t level = rideLevel();
    if (level >= 1000 && level <= 8999) return areaMusic(playerBgmAttribute());
    const std::int32_t cycle = api::GetGameCycle();
    if (cycle >= 1 && cycle <= 3) {
        char music[16];
        std::snprintf(music, sizeof music, "music_Gloon_%d", int(cycle));
        return name(music);
    }
    reportDebugError(nullptr, kReportFile, __LINE__, kRoleProgrammer, "乗れるはずのないガルーンに乗ろうとしています(Level：%d)。",
                     cycle);
    return name("music_A_gloon");
}

// An unknown attribute is reported and the first area's music is used; with no areas at all, or an
// empty table, the result is the empty name.
FixedName FieldBGMScheduleManager::areaMusic(std::int32_t attribute) {
    std::uint32_t index = areaIndex(attribute);
    if (index == m_areaCount) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner, "指定されたBGMアトリビュート（%d）のデータがないです。",
                         attribute);
        index = 0;
    }
    if (index >= m_areaCount) return FixedName{};
    const BgmChangePoint* point = m_areas[index].currentPoint(now());
    return point != nullptr ? point->music : FixedName{};
}

// A second call during the same ride does nothing.
void FieldBGMScheduleManager::onRideStart() {
    if (m_riding != 0) return;
    m_riding = 1;
    const bool special = specialEffectActive();
    if (m_attribute == 0 && !special) selectArea(playerBgmAttribute(), true);
    const std::int32_t state = zoneState();
    if (state != kStateEncountBack) {
        if (!inDeathZone() && !special) priority_.requestPlay(rideMusic(), kRideFade, kRideFade, kFieldLayer);
        // Must follow the selectArea call above, whose onAlarm clears m_rideTimerActive. A
        // negative global value leaves the timer off, so the mount music then has no time limit of
        // its own.
        m_rideTimer = bgmGlobalFloat(kGalloonTime);
        m_rideTimerActive = m_rideTimer >= 0.0f ? 1u : 0u;
    } else if (m_resumeRideMusic != 0) {
        const float fade = bgmGlobalFloat(kFadeTime);
        if (!inDeathZone()) priority_.requestPlay(rideMusic(), fade, fade, kFieldLayer);
    } else {
        updateAttribute(false);
    }
}

void FieldBGMScheduleManager::onRideEnd() {
    if (m_riding == 0) return;
    m_riding = 0;
    // Compared before selectArea below, which can replace the layer's request with area music.
    // onRideStart reads the flag when the zone state is kStateEncountBack.
    if (zoneState() == kStateEncount)
        m_resumeRideMusic = priority_.m_layers[kFieldLayer].getActiveRequest() == rideMusic() ? 1u : 0u;
    if (!specialEffectActive()) selectArea(m_attribute, true);
}

// Searches the whole array, not just the first m_areaCount slots. The pointer refers into the
// manager and must not outlive it.
FieldBGMScheduleAreaManager* FieldBGMScheduleManager::findAreaByKey(const FixedName& key) {
    for (FieldBGMScheduleAreaManager& area : m_areas)
        if (area.m_areaKey == key) return &area;
    return nullptr;
}

// The zero count is what makes the next init read the sheet again; init releases the areas before
// it refills them.
void FieldBGMScheduleManager::onNewCycle() {
    m_areaCount = 0;
    m_attribute = 0;
    m_currentArea = 0;
}

// Writes every slot, used or not, so the section keeps one fixed size.
void FieldBGMScheduleManager::writeSuspendBytes(std::uint8_t out[kSuspendSize]) const {
    BgmSuspendSection section;
    for (std::int32_t i = 0; i < kAreaCapacity; ++i) {
        section.keys[i] = m_areas[i].m_areaKey;
        section.schedules[i] = m_areas[i].m_scheduleName;
    }
    section.encode(out);
}

// Refused data changes nothing. Saved entries are matched by key rather than by slot, so a
// different row order in the sheet does no harm; a key with no area is dropped. Areas are loaded
// first if there are none, since there would be nothing to match.
bool FieldBGMScheduleManager::readSuspendBytes(const std::uint8_t* bytes, std::int32_t size) {
    BgmSuspendSection section;
    if (!section.decode(bytes, size, "schedule")) return false;
    if (m_areaCount == 0) init();
    for (std::int32_t i = 0; i < kAreaCapacity; ++i) {
        if (section.keys[i] == FixedName{}) continue;
        for (std::uint32_t a = 0; a < m_areaCount; ++a) {
            if (m_areas[a].m_areaKey != section.keys[i]) continue;
            changeSchedule(m_areas[a], section.schedules[i]);
            break;
        }
    }
    return true;
}

void FieldBGMScheduleManager::readSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    if (readBgmSuspendBytes(serializer, bytes)) {
        readSuspendBytes(bytes, kSuspendSize);
    } else {
        // A failed read is passed on as null with the space left in the serializer, so decode
        // judges both cases.
        readSuspendBytes(nullptr, serializer.getCapacity() - serializer.getReadPos());
    }
}

void FieldBGMScheduleManager::writeSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    writeSuspendBytes(bytes);
    serializer.write(bytes, kSuspendSize);
}

}  // namespace vireo::field
