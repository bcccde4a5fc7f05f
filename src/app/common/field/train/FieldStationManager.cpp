/*
 * Turns rows of the station table into live stations, follows each assigned train's route through
 * the route table, and drives the departure boards and the wait-for-train jump. buildStations
 * fills free slots; onRoute then stores the train, its departure time and up to two next stops,
 * which getTimetable and waitForTrain read back. Train positions are only stored when they come
 * in, and update compares them with the station's arrival radius and writes the board digits.
 * Stations point into the sheets instead of copying rows, so the sheets must outlive them, and
 * detach must run before a slot is dropped so that the train manager keeps no listener to it.
 */
#include "FieldStationManager.h"

#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>

namespace vireo::field::train {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;

constexpr const char* kReportFile = "FieldStationManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
// While this bit is set in the clock's state word, onTrainEvent drops events instead of queuing
// them.
constexpr std::uint32_t kClockHoldsStationEvents = 1u << 3;
// The digit strip has eleven steps: 0 to 9 and the blank. Digit 0 gives offset 1.0, digit 5 about
// 0.545 and the blank about 0.091.
constexpr float kDigitStep = 0.09090909f;  // 1 / 11
constexpr std::int32_t kBlankDigit = 10;
// Sizes in bytes. 60 covers words 0 to 14 of a station row and 12 covers words 0 to 2 of a route
// row, the highest words read here, so a table that passes the check can be read without further
// tests.
constexpr std::uint32_t kStationRowSize = 60, kRouteRowSize = 12;

// Names are cut to 15 characters; a null sheet gives the empty name.
FixedName textName(const ds::Datasheet* sheet, std::uint32_t offset) {
    if (sheet == nullptr) return FixedName{};
    const char* t = sheet->text(offset);
    return FixedName::fromText(t, std::min<std::size_t>(std::strlen(t), 15));
}

// The field's own: no board models, the player controller's matrix, the field API's placement.
class FieldStationServices : public StationServices {
public:
    void* createBoardModel(const FixedName& name) override { return scene::SceneDataSheet::createVfxActor(name); }
    void setBoardParameter(void*, const FixedName&, const char*, float) override {
        api::sayAbsentOnce("the station boards' material parameters");
    }
    bool playerPosition(float out[3]) override {
        const PlayerController* player = PlayerController::getInstance();
        const std::int32_t handle = player != nullptr ? player->playerHandle() : -1;
        Matrix44 m;
        // On failure out is left untouched, so callers must set it beforehand or check the result.
        if (handle < 0 || scene::api::GetObjectMatrix(handle, &m) == 0) return false;
        out[0] = m.row[3].x, out[1] = m.row[3].y, out[2] = m.row[3].z;
        return true;
    }
    void placePlayer(const Matrix44& matrix) override { api::PlacePlayerAtMatrix(matrix, 1, -1); }
};

FieldStationServices gFieldServices;
StationServices* gServices = nullptr;

// Chosen at each call, so a change of services also applies to stations already built.
StationServices& services() { return gServices != nullptr ? *gServices : gFieldServices; }


// Null covers a missing table, an empty name, records too short for word 2 and an unknown name.
// Callers can therefore read words 1 and 2 of any row they get.
const std::uint8_t* routeRow(const ds::Datasheet* routes, const FixedName& name) {
    if (routes == nullptr || name.chars[0] == '\0' || routes->body().recordSize() < kRouteRowSize) return nullptr;
    return routes->findRecord(name);
}

}  // namespace

void setStationServices(StationServices* s) { gServices = s; }

// ---- Station ----

FixedName Station::text(std::int32_t w) const {
    return row_ != nullptr ? textName(stations_, ds::readRecordWord(row_, w)) : FixedName{};
}

FixedName Station::boardModelName() const { return text(2); }

std::int32_t Station::id() const {
    // The low five bits hold the id, 0 to 31; bits 5 and 6 of the same word are the flags
    // acceptsTrain tests.
    return row_ != nullptr ? std::int32_t(ds::readRecordWord(row_, 14) & 0x1F) : -1;
}

void Station::exitPosition(float out[3]) const {
    for (int c = 0; c < 3; ++c) out[c] = row_ != nullptr ? ds::readRecordFloat(row_, 7 + c) : 0.0f;
}

// Starts from a fresh Station, which also clears registered callbacks and any train without
// telling the train manager; the slot must therefore be free or detached. The caller has checked
// the record size.
void Station::build(const FixedName& key, const std::uint8_t* row, const ds::Datasheet* stations,
                    const ds::Datasheet* routes) {
    *this = Station{};
    flags_ = kInUse;
    key_ = key;
    row_ = row;
    stations_ = stations;
    routes_ = routes;
    for (int c = 0; c < 3; ++c) position_[c] = ds::readRecordFloat(row, 4 + c);
    position_[3] = 1.0f;
    // Must follow the row_ and stations_ assignments, because the model name is read through them.
    // A null result is fine: onModelCreated can supply the board later.
    board_ = services().createBoardModel(boardModelName());
}

void Station::detach() {
    // The listener goes first, since the reset below wipes the key needed to remove it.
    if (hasTrain_) FieldTrainManager::instance().removeListener(train_, this);
    *this = Station{};
}

void Station::onTrainEvent(std::int32_t event, std::int32_t, std::int32_t, std::int32_t) {
    if ((FieldWorldTimerManager::instance().stateWord() & kClockHoldsStationEvents) != 0) return;
    // Callbacks get the event number only; the other three arguments are passed on as zero.
    for (ITrainCallback* callback : callbacks_)
        if (callback != nullptr) callback->onTrainEvent(event, 0, 0, 0);
}

// Route rows form a chain: word 1 names the following row and word 2 packs times and a station
// kind. The departure time comes from the row after the named one, and the walk collects next
// stops from that row on.
void Station::onRoute(const TrainKey& train, const FixedName& routeRowName) {
    FieldTrainManager& trains = FieldTrainManager::instance();
    if (hasTrain_) trains.removeListener(train_, this);
    train_ = train;
    hasTrain_ = true;
    trains.addListener(train_, this);
    // Going back to kAssigned lets update detect the arrival of the new train, even if the
    // previous one had arrived.
    state_ = kAssigned;
    flags_ &= ~kNotified;
    nextCount_ = 0;

    const std::uint8_t* named = routeRow(routes_, routeRowName);
    FixedName nextName = named != nullptr ? textName(routes_, ds::readRecordWord(named, 1)) : FixedName{};
    const std::uint8_t* row = routeRow(routes_, nextName);
    if (row == nullptr) {
        // The walk follows rows by the names the rows give; a name without a row ends it.
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "[Station] route row <%s> names no row <%s>", FixedName::fromText(routeRowName.chars, 15).chars,
                         nextName.chars);
        return;
    }
    // Bits 0-5 hold the hour and bits 6-12 the minute: 8:30 is packed as 30 * 64 + 8 = 1928.
    departureHour_ = std::int32_t(ds::readRecordWord(row, 2) & 0x3F);
    departureMinute_ = std::int32_t(ds::readRecordWord(row, 2) >> 6 & 0x7F);
    const std::int32_t own = id();
    // Ends at this station, at a stop already listed or at a missing row, so circular routes
    // terminate. With own id 3, a chain of stations 5, 7, 5 lists 5 and 7 and stops at the second
    // 5. Each pass adds a stop or leaves, so there are at most three.
    while (row != nullptr) {
        const std::uint32_t packed = ds::readRecordWord(row, 2);
        const std::int32_t station = trains.stationIdOfKind(std::int32_t(packed >> 27 & 0x1F));
        if (station == own) return;
        for (std::int32_t i = 0; i < nextCount_; ++i)
            if (next_[i].station == station) return;
        // Tested before the write because next_ has just two places; only a third distinct station
        // gets here.
        if (nextCount_ == kMaxNextStops)
            plat::os::fatal("[Station] the route of <%s> lists a third next stop", routeRowName.chars);
        next_[nextCount_++] = {station, std::int32_t(packed >> 13 & 0x3F), std::int32_t(packed >> 19 & 0x7F)};
        const FixedName following = textName(routes_, ds::readRecordWord(row, 1));
        const std::uint8_t* after = routeRow(routes_, following);
        // The stops gathered so far are kept; the null row ends the loop.
        if (after == nullptr)
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                             "[Station] route row names no row <%s>", following.chars);
        row = after;
    }
}

void Station::onTrainPosition(const float position[4]) { std::memcpy(trainPosition_, position, sizeof trainPosition_); }

void Station::setBoardBlank(bool blank) { flags_ = blank ? flags_ | kBoardBlank : flags_ & ~kBoardBlank; }

bool Station::acceptsTrain() {
    // Either of bits 5 and 6 makes the station refuse trains; a slot without a row accepts them.
    return row_ == nullptr || (ds::readRecordWord(row_, 14) & (1u << 5 | 1u << 6)) == 0;
}

// Takes the first free place. Duplicates are not filtered: a callback registered twice is called
// twice, and one unregisterCallback removes both.
void Station::registerCallback(ITrainCallback* callback) {
    for (ITrainCallback*& place : callbacks_) {
        if (place != nullptr) continue;
        place = callback;
        return;
    }
    plat::os::fatal("[Station] <%s> holds 16 train callbacks already", key_.chars);
}

void Station::unregisterCallback(ITrainCallback* callback) {
    for (ITrainCallback*& place : callbacks_)
        if (place == callback) place = nullptr;
}

void Station::onModelCreated(const FixedName& name, void* model) {
    if (inUse() && name == boardModelName()) board_ = model;
}

void Station::onModelDestroyed(const FixedName& name) {
    // Forgetting the pointer stops update from writing to a model that is gone.
    if (inUse() && name == boardModelName()) board_ = nullptr;
}

void Station::update() {
    if (row_ == nullptr) return;
    if (state_ == kAssigned) {
        float d2 = 0.0f;
        for (int c = 0; c < 3; ++c) d2 += (position_[c] - trainPosition_[c]) * (position_[c] - trainPosition_[c]);
        const float radius = ds::readRecordFloat(row_, 0);
        // Squares are compared to avoid a root. A radius of zero or less never counts as arrival,
        // and kArrived stays until the next onRoute.
        if (radius > 0.0f && d2 < radius * radius) state_ = kArrived;
    }
    if (board_ == nullptr) return;
    // 8:05 becomes 0, 8, 0, 5. Words 10 to 13 of the row name the nodes that show these digits, in
    // that order.
    std::int32_t digits[4] = {departureHour_ / 10, departureHour_ % 10, departureMinute_ / 10, departureMinute_ % 10};
    if ((flags_ & kBoardBlank) != 0) std::fill(digits, digits + 4, kBlankDigit);
    for (int i = 0; i < 4; ++i)
        services().setBoardParameter(board_, text(10 + i), "uvofs0Y", 1.0f - float(digits[i]) * kDigitStep);
}

// ---- FieldStationManager ----

const ds::Datasheet* FieldStationManager::stationTable() const {
    // A table set through setTables wins over the scene's current one.
    return stationTable_ != nullptr ? stationTable_ : scene::getCurrentSheetTable(kStationTableIndex);
}

const ds::Datasheet* FieldStationManager::routeTable() const {
    return routeTable_ != nullptr ? routeTable_ : scene::getCurrentSheetTable(kRouteTableIndex);
}

// Slots already in use are left alone, so calling this again without detachAll adds the same rows
// a second time. Rows beyond the free slots are ignored.
void FieldStationManager::buildStations() {
    if (api::currentZoneId() != kStationZone) return;
    const ds::Datasheet* table = stationTable();
    if (table == nullptr || !table->hasBody() || table->body().recordSize() < kStationRowSize) return;
    const std::int32_t count = table->getCount(false);
    std::int32_t slot = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        while (slot < kCapacity && stations_[slot].inUse()) ++slot;
        if (slot == kCapacity) return;
        FixedName key{};
        const std::uint8_t* row = table->body().getRowData(i);
        // A skipped row uses up no slot; the next row gets it.
        if (row == nullptr || table->body().getRowName(&key, i) != 0) continue;
        stations_[slot].build(key, row, table, routeTable());
    }
}

void FieldStationManager::detachAll() {
    for (Station& s : stations_)
        if (s.inUse()) s.detach();
}

void FieldStationManager::update() {
    for (Station& s : stations_)
        if (s.inUse()) s.update();
}

Station* FieldStationManager::findStationById(std::int32_t id) {
    for (Station& s : stations_)
        if (s.inUse() && s.id() == id) return &s;
    return nullptr;
}

Station* FieldStationManager::findStationByKey(const TrainKey& train) {
    for (Station& s : stations_)
        if (s.inUse() && s.state() != Station::kNone && s.train() == train) return &s;
    return nullptr;
}

Station* FieldStationManager::findStationNear(const float p[3]) {
    for (Station& s : stations_) {
        if (!s.inUse()) continue;
        float d2 = 0.0f;
        for (int c = 0; c < 3; ++c) d2 += (s.position()[c] - p[c]) * (s.position()[c] - p[c]);
        // The first slot within range wins, not the closest station; exactly 50 still counts.
        if (d2 <= kNearRadius * kNearRadius) return &s;
    }
    return nullptr;
}

// The layout is two ids, two hours, two minutes, then the train's own hour and minute. A single
// stop at station 7 for 8:30 with no train row gives 7, -1, 8, -1, 30, -1, -1, -1.
void FieldStationManager::getTimetable(std::int32_t stationId, std::int32_t out[8]) {
    std::fill(out, out + 8, -1);
    Station* s = findStationById(stationId);
    if (s == nullptr) return;
    for (std::int32_t i = 0; i < s->nextStopCount(); ++i) {
        out[i] = s->nextStop(i).station;
        out[2 + i] = s->nextStop(i).hour;
        out[4 + i] = s->nextStop(i).minute;
    }
    const std::uint8_t* trainRow = s->state() != Station::kNone ? FieldTrainManager::instance().findTrainRow(s->train())
                                                                 : nullptr;
    if (trainRow == nullptr) return;
    out[6] = std::int32_t(ds::readRecordWord(trainRow, 2) & 0x3F);
    out[7] = std::int32_t(ds::readRecordWord(trainRow, 2) >> 6 & 0x7F);
}

void FieldStationManager::waitForTrain(std::int32_t destinationId) {
    Station* destination = findStationById(destinationId);
    if (destination == nullptr) return;
    float stood[3] = {0, 0, 0};
    // Read before placePlayer, because the departure station is the one near where the player
    // stood, not the destination. The player is moved even if a later step finds no departure.
    const bool hasPlayer = services().playerPosition(stood);
    Matrix44 at;
    at.setIdentity();
    float exit[3];
    destination->exitPosition(exit);
    at.row[3] = {exit[0], exit[1], exit[2], 1.0f};
    services().placePlayer(at);
    if (!hasPlayer) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "プレイヤーが見つかりませんでした。");
        return;
    }
    Station* near = findStationNear(stood);
    if (near == nullptr) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "プレイヤーの近くに駅が見つかりませんでした。");
        return;
    }
    std::int32_t table[8];
    getTimetable(near->id(), table);
    FieldWorldTimerManager& clock = FieldWorldTimerManager::instance();
    for (int i = 0; i < Station::kMaxNextStops; ++i) {
        // Absent stops hold -1, so the second test keeps a negative destination from matching
        // them.
        if (table[i] != destinationId || table[i] < 0) continue;
        const WorldTime now = clock.currentTime();
        WorldTime t = WorldTime::fromDayHourMinuteSecond(WorldTime::getDay(now), std::uint32_t(table[2 + i]),
                                                         std::uint32_t(table[4 + i]), 0);
        // A time already past today means tomorrow: at 23:50 a 0:10 departure lies 20 minutes
        // ahead. Without this the clock would run backwards; an equal time leaves it unchanged.
        if (t < now) t += WorldTime(WorldTime::kTicksPerDay);
        clock.setTime(t);
        return;
    }
    reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "目的地の駅が見つかりませんでした。");
}

void FieldStationManager::onModelCreated(const FixedName& name, void* model) {
    // Passed to all slots, since several stations may share a model name; free slots ignore it.
    for (Station& s : stations_) s.onModelCreated(name, model);
}

void FieldStationManager::onModelDestroyed(const FixedName& name) {
    for (Station& s : stations_) s.onModelDestroyed(name);
}

}  // namespace vireo::field::train
