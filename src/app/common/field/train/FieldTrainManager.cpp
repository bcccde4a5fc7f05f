/*
 * Runs the field's trains from the manager's side and gives them their default link to the scene.
 * Loading turns table rows into active trains and puts back the parking state read from a save;
 * the per-frame update then hands each active train the camera position and pause state. Path
 * records come and go separately from the trains, so adding one sets the active trains up again to
 * let them find it. Suspend data passes through a fixed set of records: reading a save fills them,
 * and the next load applies them by train name. Trains call back into the manager for tables,
 * paths and stations.
 */
#include "FieldTrainManager.h"

#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "TrainListener.h"
#include "TrainServices.h"

namespace vireo::field::train {
namespace {

constexpr const char* kReportFile = "FieldTrainManager";
constexpr std::uint32_t kRoleDataFault = 19;
constexpr std::uint32_t kTrainRowSize = 40;
// Indexed by path type and read together with kArrivalStation. Type 0 runs from station 0 to 3 and
// type 1 back from 3 to 0; types 2, 3 and 4 make the ring 4 to 1, 1 to 2, 2 to 4; types 5 and 6
// join stations 5 and 6 both ways. A change to one table needs the matching change in the other.
constexpr std::int32_t kDepartureStation[7] = {0, 3, 4, 1, 2, 5, 6};
constexpr std::int32_t kArrivalStation[7] = {3, 0, 1, 2, 4, 6, 5};

FieldTrainServices gFieldServices;
TrainServices* gServices = nullptr;

// Null means the resident manager is in use. The pointer is borrowed; the destructor of the
// manager it names clears it.
FieldTrainManager* gInstalled = nullptr;

FieldTrainManager& resident() {
    static FieldTrainManager manager;
    return manager;
}


// High byte first whatever the host's byte order: 0x1234 is stored as 0x12, 0x34.
void putBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}
void putBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (24 - 8 * i));
}
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

// The field's own: the scene data sheet's background animations and instances, the scene's
// camera and flags, the player's area; the scene actors, sound and effects are not reachable
// from the field and answer absent.
std::int32_t FieldTrainServices::absent(const char* what, std::int32_t answer) {
    // Handing the answer back lets an override report and return in one statement.
    api::sayAbsentOnce(what);
    return answer;
}
// Answers 0, which the manager reads as no request, so update() has nothing to poll.
std::int32_t FieldTrainServices::requestSoundBank(bool) { return absent("the train sound bank request", 0); }
bool FieldTrainServices::isRequestPending(std::int32_t) { return false; }
void FieldTrainServices::stopResidentSounds() { absent("the train resident sounds", 0); }
std::int32_t FieldTrainServices::playSound(const char*, const float*, void*) {
    return absent("the trains' 3-D sounds", 0);
}
void FieldTrainServices::stopSound(std::int32_t) {}
void FieldTrainServices::setSoundVolume(std::int32_t, float) {}
void* FieldTrainServices::findActor(const FixedName& instance) { return scene::SceneDataSheet::createVfxActor(instance); }
bool FieldTrainServices::hasLayoutInstance(const FixedName& instance) {
    const scene::SceneDataSheet* s = scene::getCurrentDataSheet();
    return s != nullptr && s->findInstance(5, instance.chars) != nullptr;
}
void FieldTrainServices::playBgAnim(const FixedName& instance, const char* animation) {
    if (scene::SceneDataSheet* s = scene::getCurrentDataSheet()) s->playBgAnim(instance.chars, animation, 1, 0);
}
void FieldTrainServices::setActorTransform(void* actor, const float position[3], const float rotation[3]) {
    if (actor == nullptr) return;
    auto* a = static_cast<Varn::Kiva::Engine::Fw::SceneObject::Actor*>(actor);
    // The fourth component is 1 for the position, a point, and 0 for the rotation angles.
    a->SetPosition(Varn::Kiva::Engine::Math::Vector(position[0], position[1], position[2], 1.0f));
    a->SetRotation(Varn::Kiva::Engine::Math::Vector(rotation[0], rotation[1], rotation[2], 0.0f));
}
void FieldTrainServices::resetActorHistory(void*) {}
void FieldTrainServices::setActorVisible(void*, bool) {}
std::uint64_t FieldTrainServices::actorModelStamp(void*) { return 0; }
Varn::Kiva::Engine::Math::Matrix44 FieldTrainServices::actorWorldMatrix(void*) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    return m;
}
void FieldTrainServices::cameraPosition(float out[3]) {
    // The camera matrix's translation row; the identity (the origin) without a scene.
    Varn::Kiva::Engine::Math::Matrix44 camera;
    scene::api::GetCameraMatrix(&camera);
    out[0] = camera[3].x;
    out[1] = camera[3].y;
    out[2] = camera[3].z;
}
bool FieldTrainServices::sceneFlag(std::int32_t bit) { return scene::api::TestSceneFlag(bit); }
std::int32_t FieldTrainServices::playerMainArea() {
    const PlayerController* player = PlayerController::getInstance();
    // Without a player the area is -1. Train::visibleArea() yields 0 to 7, so no car can match it.
    return player != nullptr ? player->areaAttribute(PlayerController::kAreaMain) : -1;
}
// -1 is the trains' mark for no light, so a visible train asks again on its next update.
std::int32_t FieldTrainServices::playLightEffect() { return absent("the trains' light effect", -1); }
void FieldTrainServices::setEffectMatrix(std::int32_t, const Varn::Kiva::Engine::Math::Matrix44&) {}
void FieldTrainServices::destroyEffect(std::int32_t) {}
// Looks the name up in a fixed list and asks the host for that entry, for example 56 for
// TRSeStopTime. The fallback is returned when the host hook or the name is null, when the name is
// not listed, and when the host's value is not finite.
float FieldTrainServices::fieldGlobal(const char* name, float fallback) {
    // The trains' rows of the field global parameter table, by entry number.
    static constexpr struct {
        const char* name;
        std::int32_t entry;
    } kEntries[] = {{"TRSeStopTime", 56},    {"TRSeLoopFadeSpd", 57}, {"TRSeArrVoiTime", 58},
                    {"TRSeArrAlmTime", 59},  {"TRVisibleLength", 106}, {"TRSparkLenBase", 109},
                    {"TRSparkLenRand", 110}, {"TRSparkTimeBase", 111}, {"TRSparkTimeRand", 112}};
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.fieldGlobalFloat == nullptr || name == nullptr) return fallback;
    for (const auto& e : kEntries)
        if (std::strcmp(e.name, name) == 0) {
            const float value = hooks.fieldGlobalFloat(e.entry);
            return std::isfinite(value) ? value : fallback;
        }
    return fallback;
}
float FieldTrainServices::randomFloat() { return Gf::randomFloat(); }
std::int64_t FieldTrainServices::microseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TrainServices& trainServices() { return gServices != nullptr ? *gServices : gFieldServices; }
// Null returns to the field's own services. The object is not owned here and has to outlive its
// use.
void setTrainServices(TrainServices* services) { gServices = services; }

// Copies the 16 raw bytes of the name into four words. Two names therefore match only when the
// bytes after the terminator agree as well.
TrainKey trainKeyOf(const FixedName& name) {
    TrainKey k;
    std::memcpy(k.words, name.chars, sizeof k.words);
    return k;
}

FieldTrainManager::FieldTrainManager() {
    // Each train reaches its tables, paths and stations through this pointer and runs without them
    // while it is null.
    for (Train& t : trains_) t.setManager(this);
}

FieldTrainManager::~FieldTrainManager() {
    FieldSuspendSaveContainer::unregisterListener(this);
    // From here instance() falls back to the resident manager instead of a destroyed one.
    if (gInstalled == this) gInstalled = nullptr;
}

FieldTrainManager& FieldTrainManager::instance() { return gInstalled != nullptr ? *gInstalled : resident(); }

// Compares the manager in use before and after the switch and moves the held paths across. Trains,
// stations and suspend records stay with their own manager. Installing the one already in use
// changes nothing.
void FieldTrainManager::install(FieldTrainManager* manager) {
    FieldTrainManager& from = instance();
    gInstalled = manager;
    FieldTrainManager& to = instance();
    if (&from == &to) return;
    for (TrainPath& p : from.paths_) {
        if (!p.inUse()) continue;
        // Handle and offset are read before release() gives the slot up, since addPath() needs
        // both to attach the path again.
        TrainPath::IHandle* handle = p.handle();
        const std::uint32_t offset = p.offset();
        p.release();
        to.addPath(handle, offset);
    }
}

// A table given through setTables() wins; otherwise the current scene sheet is asked on each call,
// so the result can change with the scene.
const ds::Datasheet* FieldTrainManager::trainTable() const {
    return trainTable_ != nullptr ? trainTable_ : scene::getCurrentSheetTable(kTrainTableIndex);
}

const ds::Datasheet* FieldTrainManager::scheduleTable() const {
    return scheduleTable_ != nullptr ? scheduleTable_ : scene::getCurrentSheetTable(kScheduleTableIndex);
}

// The parameter is unsigned, so a negative number cast to it lands far above 6 and gives -1 too.
std::int32_t FieldTrainManager::departureStationOf(std::uint32_t pathType) {
    return pathType < 7 ? kDepartureStation[pathType] : -1;
}

std::int32_t FieldTrainManager::arrivalStationOf(std::uint32_t pathType) {
    return pathType < 7 ? kArrivalStation[pathType] : -1;
}

ITrainListener* FieldTrainManager::findStation(std::int32_t kind) const {
    if (stations_ == nullptr || kind < 0) return nullptr;
    return stations_->findTrainStation(kind);
}

// Inactive slots are skipped because unload() clears only kActive and leaves the old name in
// place.
Train* FieldTrainManager::findTrain(const FixedName& name) {
    const TrainKey key = trainKeyOf(name);
    for (Train& t : trains_)
        if ((t.flags() & Train::kActive) != 0 && trainKeyOf(t.name()) == key) return &t;
    return nullptr;
}

// The row comes from the schedule table, not the train table, and is null as well when the train's
// current leg has no row.
const std::uint8_t* FieldTrainManager::findTrainRow(const TrainKey& key) {
    for (Train& t : trains_)
        if ((t.flags() & Train::kActive) != 0 && trainKeyOf(t.name()) == key) return t.legRecord();
    return nullptr;
}

bool FieldTrainManager::addListener(const TrainKey& key, ITrainListener* listener) {
    FixedName name;
    std::memcpy(name.chars, key.words, sizeof key.words);
    Train* t = findTrain(name);
    // A listener that does not also implement ITrainCallback becomes null here, and addCallback()
    // refuses null, so the caller gets false.
    auto* callback = dynamic_cast<ITrainCallback*>(listener);
    return t != nullptr && t->addCallback(callback);
}

bool FieldTrainManager::removeListener(const TrainKey& key, ITrainListener* listener) {
    FixedName name;
    std::memcpy(name.chars, key.words, sizeof key.words);
    Train* t = findTrain(name);
    if (t == nullptr) return false;
    // True means that the train exists, not that the listener was registered. A failed cast passes
    // null, which only rewrites places that are empty already.
    t->removeCallback(dynamic_cast<ITrainCallback*>(listener));
    return true;
}

std::int32_t FieldTrainManager::stationIdOfKind(std::int32_t kind) {
    return kind >= 0 ? arrivalStationOf(std::uint32_t(kind)) : -1;
}

// An empty name finds nothing; otherwise it would match the blank records left by
// clearSuspendRecords().
const FieldTrainManager::SuspendRecord* FieldTrainManager::findRecord(const FixedName& name) const {
    for (const SuspendRecord& r : records_)
        if (name.chars[0] != '\0' && trainKeyOf(r.name) == trainKeyOf(name)) return &r;
    return nullptr;
}

// Does nothing outside the train zone. Row i fills slot i, and a row without data or name leaves
// its slot inactive. Saved parking is matched by name, so it survives a change in row order.
void FieldTrainManager::load() {
    if (api::currentZoneId() != kTrainZone) return;
    soundRequest_ = trainServices().requestSoundBank(true);
    // Resetting first clears trains of an earlier load whose rows may be gone now.
    for (Train& t : trains_)
        if ((t.flags() & Train::kActive) != 0) t.reset();
    const ds::Datasheet* table = trainTable();
    if (table != nullptr && table->hasBody() && table->body().recordSize() >= kTrainRowSize) {
        const std::int32_t count = table->getCount(false);
        if (count > kTrainRows)
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleDataFault,
                             "Train: r_train holds %d rows; the rows past %d are ignored", int(count), int(kTrainRows));
        for (std::int32_t i = 0; i < std::min(count, kTrainRows); ++i) {
            FixedName rowName{};
            const std::uint8_t* row = table->body().getRowData(i);
            if (row == nullptr || table->body().getRowName(&rowName, i) != 0) continue;
            const SuspendRecord* saved = findRecord(rowName);
            Train& t = trains_[i];
            t.reset();
            // reset() has just cleared the flags, so kActive is set after it. The row limit of 7
            // keeps i inside the eight slots.
            t.setFlags(t.flags() | Train::kActive);
            t.setup(rowName, row);
            // Three outcomes: no saved request leaves the train on its timetable; a request alone
            // lets it park at its next arrival; a request with kParked puts the cars back where
            // they stood.
            if (saved == nullptr || (saved->flags & Train::kParkRequested) == 0) continue;
            t.requestPark();
            if ((saved->flags & Train::kParked) == 0) continue;
            // Set after setup(), so setup itself still runs the train as unparked.
            // kStopSoundWhileParking keeps the stop sound from playing again for a train that
            // parked before the save.
            t.setFlags(t.flags() | Train::kParked | Train::kStopSoundWhileParking);
            for (std::int32_t c = 0; c < Train::kCars; ++c) {
                // A saved car is six floats: the first three are the position, and the pointer
                // plus 3 is the rotation. The transform has to be set before it is captured as the
                // parked one.
                t.car(c).setTransform(saved->cars[c], saved->cars[c] + 3);
                t.car(c).captureTransform();
            }
        }
    }
    // The visibility flags were just cleared. With no area remembered, the first update that finds
    // a player area works them out again.
    lastArea_ = -1;
}

// Suspend records are left alone, so a later load() can still apply them. Release comes before
// kActive is cleared, because the loop picks its trains by that flag.
void FieldTrainManager::unload() {
    TrainServices& sv = trainServices();
    sv.stopResidentSounds();
    soundRequest_ = sv.requestSoundBank(false);
    for (Train& t : trains_) {
        if ((t.flags() & Train::kActive) == 0) continue;
        t.release();
        t.setFlags(t.flags() & ~Train::kActive);
    }
}

// Runs setup again for active trains, which looks their path up anew. Park flags and callbacks
// survive, because setup() does not reset the train. A train whose name is no longer in the table
// is left as it was.
void FieldTrainManager::resetupTrains() {
    const ds::Datasheet* table = trainTable();
    if (table == nullptr || !table->hasBody() || table->body().recordSize() < kTrainRowSize) return;
    for (Train& t : trains_) {
        if ((t.flags() & Train::kActive) == 0) continue;
        const FixedName name = t.name();
        if (const std::uint8_t* row = table->findRecord(name)) t.setup(name, row);
    }
}

void FieldTrainManager::update(float timeStep) {
    TrainServices& sv = trainServices();
    const std::int64_t start = sv.microseconds();
    float camera[3];
    sv.cameraPosition(camera);
    const std::int32_t area = sv.playerMainArea();
    // The flag depends only on the player's area and the table row, so it is worked out only when
    // the area changes. One car listing the area is enough for the whole train.
    if (area != lastArea_) {
        for (Train& t : trains_) {
            if ((t.flags() & Train::kActive) == 0) continue;
            bool seen = false;
            for (std::int32_t c = 0; c < Train::kCars; ++c) seen = seen || std::int32_t(t.visibleArea(c)) == area;
            t.setFlags(seen ? t.flags() | Train::kPlayerAreaVisible : t.flags() & ~Train::kPlayerAreaVisible);
        }
        lastArea_ = area;
    }
    const bool paused = sv.sceneFlag(5);
    for (Train& t : trains_)
        if ((t.flags() & Train::kActive) != 0) t.update(timeStep, camera, paused);
    // The request number is kept until the services stop reporting it as pending; 0 stands for
    // none.
    if (soundRequest_ != 0 && !sv.isRequestPending(soundRequest_)) soundRequest_ = 0;
    updateMicros_ = sv.microseconds() - start;
}

void FieldTrainManager::startAllTrains() {
    for (Train& t : trains_)
        if ((t.flags() & Train::kActive) != 0) t.setRunning(true);
}

// Uses the first free slot. If attach() refuses the record, false is returned at once, as another
// slot would be offered the same data.
bool FieldTrainManager::addPath(TrainPath::IHandle* handle, std::uint32_t offset) {
    for (TrainPath& p : paths_) {
        if (p.inUse()) continue;
        if (!p.attach(handle, offset)) return false;
        // Trains may have been set up before this path existed and then hold a null path; setting
        // them up again lets them find it.
        resetupTrains();
        return true;
    }
    return false;
}

// One handle can own several slots, so the search goes through all of them. A train may still
// point at a released slot, which is why Train::update() checks inUse() first.
void FieldTrainManager::releasePathsOf(TrainPath::IHandle* handle) {
    for (TrainPath& p : paths_)
        if (p.inUse() && p.handle() == handle) p.release();
}

const TrainPath* FieldTrainManager::findPath(const FixedName& name) const {
    for (const TrainPath& p : paths_)
        if (p.inUse() && trainKeyOf(p.record().name()) == trainKeyOf(name)) return &p;
    return nullptr;
}

// Word 1 of a leg row is the text offset of the next leg's name. Null is returned when the leg is
// unknown, names no successor, or the rows are shorter than the three words in use.
const std::uint8_t* FieldTrainManager::findNextLeg(const FixedName& legName) const {
    const ds::Datasheet* s = scheduleTable();
    if (s == nullptr || !s->hasBody() || s->body().recordSize() < 12 || legName.chars[0] == '\0') return nullptr;
    const std::uint8_t* l = s->findRecord(legName);
    if (l == nullptr) return nullptr;
    const char* next = s->text(ds::readRecordWord(l, 1));
    if (next == nullptr || next[0] == '\0') return nullptr;
    // A name holds 15 characters and a terminator; longer text is cut to fit.
    return s->findRecord(FixedName::fromText(next, std::min<std::size_t>(std::strlen(next), 15)));
}

// Cars are matched by the instance name from the train row, and each car with that name gets the
// actor.
void FieldTrainManager::attachActor(const FixedName& instance, void* actor) {
    for (Train& t : trains_) {
        if ((t.flags() & Train::kActive) == 0) continue;
        for (std::int32_t c = 0; c < Train::kCars; ++c)
            if (t.car(c).instance() == instance) t.car(c).attachActor(actor);
    }
}

void FieldTrainManager::detachActor(const FixedName& instance) {
    for (Train& t : trains_) {
        if ((t.flags() & Train::kActive) == 0) continue;
        for (std::int32_t c = 0; c < Train::kCars; ++c)
            if (t.car(c).instance() == instance) t.car(c).detachActor();
    }
}

void FieldTrainManager::clearSuspendRecords() {
    for (SuspendRecord& r : records_) r = SuspendRecord{};
}

// Inactive slots are written too, with an empty name and no flags, so both blocks are filled to
// their full size whatever trains exist.
void FieldTrainManager::writeSuspendBytes(std::uint8_t names[kNameBlockSize],
                                          std::uint8_t positions[kPositionBlockSize]) const {
    for (std::int32_t i = 0; i < kTrains; ++i) {
        const Train& t = trains_[i];
        const bool active = (t.flags() & Train::kActive) != 0;
        FixedName::encodeForSave(active ? t.name() : FixedName{}, names + 16 * i);
        // The flags take bytes 14 and 15 of the 16-byte record, for train 2 bytes 46 and 47 of the
        // block. They go in after the name so that encoding it cannot overwrite them.
        putBe16(names + 16 * i + 14, active ? std::uint16_t(t.flags() & (Train::kParkRequested | Train::kParked)) : 0);
        for (std::int32_t c = 0; c < Train::kCars; ++c) {
            const TrainBox& car = t.car(c);
            // A car takes 24 bytes, six floats of four. Cars of one train lie together, and trains
            // follow in slot order.
            std::uint8_t* p = positions + 24 * (i * Train::kCars + c);
            // A parked car's captured rotation is saved in place of its running one, to go with
            // the position it is shown at.
            const float v[6] = {car.shownPosition()[0], car.shownPosition()[1], car.shownPosition()[2],
                                (car.captured() ? car.capturedRotation() : car.rotation())[0],
                                (car.captured() ? car.capturedRotation() : car.rotation())[1],
                                (car.captured() ? car.capturedRotation() : car.rotation())[2]};
            for (int k = 0; k < 6; ++k) {
                std::uint32_t bits;
                // Copies the float's bit pattern, so the value comes back exactly and no pointer
                // of another type reads it.
                std::memcpy(&bits, &v[k], 4);
                putBe32(p + 4 * k, bits);
            }
        }
    }
}

bool FieldTrainManager::readSuspendBytes(const std::uint8_t* names, std::int32_t nameSize,
                                         const std::uint8_t* positions, std::int32_t positionSize) {
    // Clearing comes first, so refused blocks leave no records of an earlier save for load() to
    // apply.
    clearSuspendRecords();
    if (names == nullptr || positions == nullptr || nameSize < kNameBlockSize || positionSize < kPositionBlockSize) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleDataFault,
                         "Train: suspend blocks of %d and %d bytes, %d and %d expected", int(nameSize),
                         int(positionSize), int(kNameBlockSize), int(kPositionBlockSize));
        return false;
    }
    for (std::int32_t i = 0; i < kTrains; ++i) {
        SuspendRecord& r = records_[i];
        r.name = FixedName::decodeForSave(names + 16 * i);
        // Only the two park flags are taken over. Other bits in the save are dropped, so they
        // cannot switch on unrelated train state.
        r.flags = std::uint16_t(names[16 * i + 14] << 8 | names[16 * i + 15]) & (Train::kParkRequested | Train::kParked);
        bool finite = true;
        for (std::int32_t c = 0; c < Train::kCars; ++c)
            for (int k = 0; k < 6; ++k) {
                const std::uint32_t bits = be32(positions + 24 * (i * Train::kCars + c) + 4 * k);
                std::memcpy(&r.cars[c][k], &bits, 4);
                finite = finite && std::isfinite(r.cars[c][k]);
            }
        // A damaged coordinate drops the saved transform; the park request still applies.
        if (!finite) {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleDataFault,
                             "Train: [%s] saved car transform is not finite; dropped", r.name.chars);
            // With kParked gone, load() only requests the park, and the train parks again at its
            // next arrival. The zeroed coordinates are then not used.
            r.flags &= ~std::uint16_t(Train::kParked);
            for (auto& car : r.cars)
                for (float& v : car) v = 0.0f;
        }
    }
    return true;
}

void FieldTrainManager::writeSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t names[kNameBlockSize], positions[kPositionBlockSize];
    writeSuspendBytes(names, positions);
    // Name block first, then positions. readSuspendData() depends on this order, and the sum of
    // both sizes is what getSuspendDataSize() reserves.
    serializer.write(names, kNameBlockSize);
    serializer.write(positions, kPositionBlockSize);
}

// Reads no more than the section still holds. With 100 bytes left, the name block gets 100 of its
// 128 and the positions 0, and readSuspendBytes() then refuses both.
void FieldTrainManager::readSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t names[kNameBlockSize], positions[kPositionBlockSize];
    std::int32_t left = serializer.getCapacity() - serializer.getReadPos();
    const std::int32_t nameSize = std::min<std::int32_t>(std::max(left, 0), kNameBlockSize);
    if (nameSize > 0) serializer.read(names, nameSize);
    left -= nameSize;
    const std::int32_t positionSize = std::min<std::int32_t>(std::max(left, 0), kPositionBlockSize);
    if (positionSize > 0 && nameSize == kNameBlockSize) serializer.read(positions, positionSize);
    // The buffers are uninitialised where nothing was read. Passing the sizes actually read makes
    // the callee return before it looks at their contents.
    readSuspendBytes(names, nameSize, positions, nameSize == kNameBlockSize ? positionSize : 0);
}

}  // namespace vireo::field::train
