/*
 * Streams the light sets of map blocks and blends between the current and the next one as the
 * world clock runs. updateMapSet decides which blocks have a stream, activateAll or activateStream
 * lets them start, and update then steps each one per frame. A stream follows its schedule by
 * clock alarms and owns two resource sets that load and unload through small state machines; a
 * finished load calls back to set the blend window. Data, renderer and blend targets are reached
 * only through the services object, whose base versions stand in when none is given.
 */
#include "FieldStreamManager.h"

#include "FieldStreamLightSet.h"

#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldStreamManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
constexpr std::uint32_t kRoleProgrammer = 23;

FieldWorldTimerManager& clock() { return FieldWorldTimerManager::instance(); }

// Keeps the day of the given time and replaces the rest, so the result can lie before or after it;
// callers shift it by a day where they need one side.
WorldTime todayAt(WorldTime now, std::int32_t hour, std::int32_t minute) {
    return WorldTime::fromDayHourMinuteSecond(WorldTime::getDay(now), std::uint32_t(hour), std::uint32_t(minute), 0);
}

IFieldStreamServices& absentServices() {
    static IFieldStreamServices services;
    return services;
}

IFieldStreamServices* gInstalled = nullptr;

// A services object passed in wins over the installed one, and the do-nothing base object comes
// last, so the result is never null. The choice is made when called: installing services later
// does not reach a manager that has already chosen.
IFieldStreamServices* servicesOr(IFieldStreamServices* given) {
    if (given != nullptr) return given;
    return gInstalled != nullptr ? gInstalled : &absentServices();
}

// The flag is shared by all calls, so just the first message of the program is printed, whatever
// it names.
void noteAbsent(const char* what) {
    static bool said = false;
    if (said) return;
    said = true;
    debugPrintf("Stream : %s is not built yet; streaming sees no data\n", what);
}

}  // namespace

// False makes updateMapSet see no wanted blocks, and it then releases the streams in use.
bool IFieldStreamServices::mapSetColumns(const FixedName&, std::int32_t*) {
    noteAbsent("the map-set sheet");
    return false;
}
bool IFieldStreamServices::mapBlockSchedule(const FixedName&, FixedName*) { return false; }
FixedName IFieldStreamServices::defaultScheduleName() { return FixedName{}; }
const std::uint32_t* IFieldStreamServices::scheduleRecord(const FixedName&, std::int32_t* wordCount) {
    if (wordCount != nullptr) *wordCount = 0;
    return nullptr;
}
void IFieldStreamServices::loadedLightSets(std::int32_t, std::int32_t, std::int32_t* first, std::int32_t* second) {
    *first = -1;
    *second = -1;
}
// An id of 0 means no request was made; a set left loading with it is reported and freed by its
// next step.
std::uint64_t IFieldStreamServices::requestLightSets(std::int32_t, std::int32_t, std::int32_t) { return 0; }
bool IFieldStreamServices::requestPending(std::uint64_t) { return false; }
void* IFieldStreamServices::findLightSet(const char*, const std::uint8_t** data, std::int64_t* size) {
    *data = nullptr;
    *size = 0;
    return nullptr;
}
void IFieldStreamServices::addReference(void*) {}
void IFieldStreamServices::dropReference(void*) {}
std::uint32_t IFieldStreamServices::registerHandleListener(void*, StreamResourceSet*) { return 0; }
void IFieldStreamServices::cancelHandleListener(void*, std::uint32_t) {}
void IFieldStreamServices::probeAdd(std::int32_t, void*, const std::uint8_t*, std::int64_t) {}
void IFieldStreamServices::probeRemove(void*) {}
void IFieldStreamServices::probeMoved(void*, std::ptrdiff_t) {}
void IFieldStreamServices::probeWeight(std::int32_t, float) {}
void* IFieldStreamServices::loadBlendTarget(const char*, const char*) { return nullptr; }
float IFieldStreamServices::blendTargetWeight(void*) { return 0.0f; }
void IFieldStreamServices::setBlendTargetWeight(void*, float) {}

// ---- StreamResourceSet

void StreamResourceSet::reset() {
    // Clears only the bookkeeping. The services and listener stay bound, and a node still held
    // would be forgotten without being released, so detach must run first for a set that has one.
    state = kFree;
    slot = location = block = lightSet = -1;
    wanted = false;
    requestId = 0;
    registration = 0;
    value8 = 0.0f;
    value12 = 1.0f;
    node_ = nullptr;
    referenced_ = false;
}

void StreamResourceSet::bind(IFieldStreamServices* services, IStreamResourceListener* listener) {
    services_ = services;
    listener_ = listener;
}

void StreamResourceSet::name(char out[16]) const {
    // Block 5 with light set 12 gives "005_12". The same text must be produced on attach and
    // detach, so block and lightSet may not change in between.
    std::snprintf(out, 16, "%03d_%02d", block, lightSet);
}

// Finds the loaded data by name and hands it to the light-probe store. The lock covers look-up,
// reference and registration together, and both ways out after it release it. A set that is
// resident takes no reference and no listener of its own.
void StreamResourceSet::attach(bool resident) {
    char text[16];
    name(text);
    services_->lockResources();
    const std::uint8_t* data = nullptr;
    std::int64_t size = 0;
    void* found = services_->findLightSet(text, &data, &size);
    if (found == nullptr) {
        services_->unlockResources();
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "Stream : light set <%s> of loc%03d is not loaded", text, location);
        // Missing data leaves node_ null, so a later detach has nothing to undo. The block's
        // weight is set to 0 all the same.
        services_->probeWeight(block, 0.0f);
        return;
    }
    node_ = found;
    if (!resident) {
        services_->addReference(found);
        referenced_ = true;
        if (registration != 0)
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleProgrammer,
                             "Stream : light set <%s> already hears its node", text);
        else
            registration = services_->registerHandleListener(found, this);
    }
    // A bad header is only reported here; handOn alone decides whether the store gets the data.
    // The two floats are kept either way.
    const LightSetHeaderCheck check = checkLightSetHeader(data, size, location, block, lightSet);
    if (check.handOn) services_->probeAdd(block, found, data, size);
    services_->probeWeight(block, 0.0f);
    value8 = check.value8;
    value12 = check.value12;
    services_->unlockResources();
}

// Undoes attach in an order that matters: the listener is cancelled and the probe removed while
// the node is still referenced, and the reference is dropped last.
void StreamResourceSet::detach() {
    if (node_ == nullptr) return;
    char text[16];
    name(text);
    services_->lockResources();
    if (registration != 0) services_->cancelHandleListener(node_, registration);
    registration = 0;
    const std::uint8_t* data = nullptr;
    std::int64_t size = 0;
    // The look-up only reports a light set that is no longer found; the removal goes by the stored
    // node and happens regardless.
    if (services_->findLightSet(text, &data, &size) == nullptr)
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleProgrammer,
                         "Stream : light set <%s> vanished before its release", text);
    services_->probeRemove(node_);
    services_->probeWeight(block, 0.0f);
    // Only a reference this set took itself is given back; a node attached as resident alone has
    // none to drop.
    if (referenced_) services_->dropReference(node_);
    referenced_ = false;
    node_ = nullptr;
    services_->unlockResources();
}

void StreamResourceSet::release() {
    detach();
    // The set keeps its place number through the reset, as the slot decides which way the blend
    // runs.
    const std::int32_t keptSlot = slot;
    reset();
    slot = keptSlot;
}

// Makes at most one transition per call. An unwanted set is detached in one frame, becomes free in
// the next, and can be picked by chooseSets in the one after.
void StreamResourceSet::step() {
    switch (state) {
    case kUnloadWanted:
        detach();
        state = kUnloaded;
        break;
    case kUnloaded:
        state = kFree;
        break;
    case kLoading:
        if (requestId == 0) {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleProgrammer,
                             "Stream : light set %03d_%02d loads without a request", block, lightSet);
            state = kFree;
            lightSet = -1;
            break;
        }
        if (services_->requestPending(requestId)) break;
        // The id is cleared before attaching so that it cannot be polled again. The listener is
        // called last, when the state already reads loaded and the floats are filled in.
        requestId = 0;
        attach(false);
        state = kLoaded;
        if (listener_ != nullptr) listener_->onSetLoaded(*this);
        break;
    default:
        break;
    }
}

// Only the distance moved is passed on; the node pointer itself stays the key the probe store
// knows.
void StreamResourceSet::onHandleMoved(std::ptrdiff_t move) {
    if (node_ != nullptr) services_->probeMoved(node_, move);
}

// ---- MapBlockStream

void MapBlockStream::reset(IFieldStreamServices* services) {
    // Wipes the flags too, kInUse among them, so a caller that claims the stream must set its
    // flags afterwards. Sets that hold nodes have to be released before this.
    services_ = services;
    key = FixedName{};
    schedule = FixedName{};
    elapsed_ = 0;
    flags = 0;
    location = block = -1;
    count = 0;
    for (auto& e : entries) e = StreamScheduleEntry{};
    current = -1;
    for (std::int32_t i = 0; i < 2; ++i) {
        sets[i].reset();
        sets[i].bind(services, this);
    }
    value = 0.0f;
    window = StreamWindow{};
    curve = 0;
    blendTarget = nullptr;
}

std::int32_t MapBlockStream::currentLightSet() const {
    return current >= 0 && current < count ? entries[current].lightSet() : -1;
}
// The schedule is a ring: with three entries and current 2, the next is entry 0. With a single
// entry there is no next, and the answer is -1.
std::int32_t MapBlockStream::nextLightSet() const {
    return current >= 0 && count > 1 ? entries[(current + 1) % count].lightSet() : -1;
}

// Needs location and block filled in. It builds the key, loads the schedule and picks the current
// entry, but the sets stay without data and step does nothing until activate clears kWaiting. On
// false the stream has no usable schedule and updateMapSet releases it.
bool MapBlockStream::setup(const FixedName& defaultSchedule) {
    flags |= kWaiting | kBlending;
    for (std::int32_t i = 0; i < 2; ++i) sets[i].bind(services_, this);
    char text[32];
    // Location 2 and block 15 give "loc002_m015", the key that shutters also use to find the
    // stream.
    std::snprintf(text, sizeof text, "loc%03d_m%03d", location, block);
    key = FixedName::fromText(text);
    FixedName name{};
    if (!services_->mapBlockSchedule(key, &name)) name = defaultSchedule;
    schedule = name;
    if (name.c_str()[0] == '\0') {
        debugPrintf("Stream : %s has no schedule and is not streamed\n", key.c_str());
        return false;
    }
    std::int32_t words = 0;
    const std::uint32_t* record = services_->scheduleRecord(name, &words);
    count = record != nullptr ? unpackStreamSchedule(record, words, name.c_str(), entries) : 0;
    if (count <= 0) {
        // Without entries there is no current set, and the alarm and entry search would divide by 0.
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         record == nullptr ? "Stream : スケジュール<%s>がありません (%s)"
                                           : "Stream : スケジュール<%s>にエントリーがありません (%s)",
                         name.c_str(), key.c_str());
        count = 0;
        return false;
    }
    fixStreamScheduleWindows(entries, count, name.c_str());
    clock().removeAlarms(this);
    // Called directly to choose the current entry and arm the first alarm. It must follow the
    // window fix, and come before the next line, because onAlarm clears kSetsHeld.
    onAlarm(clock().currentTime());
    flags |= kSetsHeld;
    std::int32_t first = -1, second = -1;
    services_->loadedLightSets(location, block, &first, &second);
    // Light sets that are already loaded take precedence over the schedule's own current and next,
    // each place decided separately.
    const std::int32_t ids[2] = {first >= 0 ? first : currentLightSet(), second >= 0 ? second : nextLightSet()};
    for (std::int32_t i = 0; i < 2; ++i) {
        sets[i].lightSet = ids[i];
        // Marked loaded although nothing is attached yet; activate does the attaching. Together
        // with kSetsHeld this keeps chooseSets from requesting these sets again before the first
        // alarm.
        sets[i].state = StreamResourceSet::kLoaded;
        sets[i].slot = i;
        sets[i].location = location;
        sets[i].block = block;
    }
    return true;
}

std::int32_t MapBlockStream::findScheduleIndex(WorldTime time) const {
    return findStreamScheduleIndex(entries, count, time);
}

// The slot is that of the set being blended in. The value rises toward the incoming set, so when
// that set sits in slot 0 the blend target needs the opposite weight: 0.25 is written as 0.75.
void MapBlockStream::computeWindow(std::int32_t hour, std::int32_t slot, WorldTime from) {
    window = computeStreamWindow(entries, count, current, hour, from, (flags & kScheduledStart) != 0);
    curve = window.curve;
    flags &= ~kInvertTarget;
    if (slot == 0) flags |= kInvertTarget;
    flags |= kBlending;
}

// Moves the stream to the entry for the given time and arms the alarm for the one after it, so
// each alarm sets up its successor. A stream under a shutter ignores it, and the count test guards
// the remainder below.
void MapBlockStream::onAlarm(WorldTime time) {
    if ((flags & kShutter) != 0 || count <= 0) return;
    current = findScheduleIndex(time);
    const std::int32_t next = (current + 1) % count;
    // The next entry's first value is an hour of the day: 18 becomes 18 hours' worth of ticks.
    // Widening before the multiplication keeps it from being done in a narrower type.
    clock().addAlarm(this, WorldTime(std::int64_t(entries[next].values[0]) * WorldTime::kTicksPerHour), WorldTime(0),
                     FieldWorldTimerManager::kAlarmTimeOfDay, "MapBlockStream");
    // With more than two entries a new set has to load, and onSetLoaded will compute the window.
    // With one or two, both sets can stay loaded and no such call comes, so the window is computed
    // here.
    if (count > 2) {
        flags |= kBlending;
    } else {
        computeWindow(entries[next].values[3], next, clock().currentTime());
        if (next == 0)
            flags |= kInvertRenderer;
        else
            flags &= ~kInvertRenderer;
    }
    // From now on step may exchange the sets through chooseSets.
    flags &= ~kSetsHeld;
    value = 1.0f;
}

void MapBlockStream::onSetLoaded(StreamResourceSet& set) { computeWindow(set.lightSet, set.slot, clock().currentTime()); }

// Replaces the clock's window by one that runs toward the given light set. If no window can be
// made, nothing is changed. Both inversions go together here, set for slot 0 and cleared for slot
// 1.
void MapBlockStream::applyShutterState(std::int32_t lightSet, bool instant) {
    const bool slot0 = lightSet == sets[0].lightSet;
    StreamWindow w;
    if (!shutterStreamWindow(entries, count, slot0, clock().currentTime(), &w)) return;
    if (slot0)
        flags |= kInvertTarget | kInvertRenderer;
    else
        flags &= ~(kInvertTarget | kInvertRenderer);
    window = w;
    curve = w.curve;
    // The elapsed time feeds the blend's clock in step, so 0 starts the change from its beginning
    // and the instant value puts it past.
    elapsed_ = instant ? kInstantElapsed : 0;
}

// Hands control from the schedule to the shutter: the flag makes onAlarm ignore calls and the
// pending alarms go. Open selects light set 12, other states light set 0, without a visible
// change.
void MapBlockStream::onShutterBind(std::int32_t state) {
    flags |= kShutter;
    clock().removeAlarms(this);
    applyShutterState(state == 1 ? 12 : 0, true);
}

// Runs once per setup, since it needs kWaiting and clears it. The data is attached here, after the
// window is in place.
void MapBlockStream::activate() {
    if ((flags & kInUse) == 0 || (flags & kWaiting) == 0) return;
    flags &= ~kWaiting;
    const WorldTime now = clock().currentTime();
    WorldTime t = todayAt(now, sets[0].lightSet < 0 ? 0 : sets[0].lightSet, 0);
    // The start must not lie ahead: with set 18 in slot 0 and the clock at 10:00, it becomes 18:00
    // of the day before, while at 20:00 it stays today's 18:00.
    if (t > now) t = streamMoveDays(t, -1);
    computeWindow(sets[1].lightSet, 1, t);
    sets[0].attach(false);
    sets[1].attach(false);
}

// Alarms are withdrawn first so that none can reach a cleared stream. The sets then give back
// their nodes before reset forgets them, and the stream is free for another block.
void MapBlockStream::release() {
    clock().removeAlarms(this);
    sets[0].release();
    sets[1].release();
    flags &= ~kInUse;
    reset(services_);
}

// Matches the two sets to the current and next light set. A wanted id with no free set is simply
// left out this time; the call is repeated each frame, and the set on its way out will be free by
// then or soon after.
void MapBlockStream::chooseSets() {
    const std::int32_t wantedIds[2] = {currentLightSet(), nextLightSet()};
    sets[0].wanted = sets[1].wanted = false;
    for (std::int32_t id : wantedIds) {
        if (id < 0) continue;
        StreamResourceSet* holder = nullptr;
        for (auto& s : sets)
            // A set on its way out (or already free) keeps its old id but no longer holds it.
            if (s.lightSet == id && s.state >= StreamResourceSet::kLoadWanted) holder = &s;
        if (holder != nullptr) {
            holder->wanted = true;
            continue;
        }
        for (std::int32_t i = 0; i < 2; ++i) {
            StreamResourceSet& s = sets[i];
            if (s.state != StreamResourceSet::kFree) continue;
            s.lightSet = id;
            s.slot = i;
            s.location = location;
            s.block = block;
            s.wanted = true;
            s.state = StreamResourceSet::kLoadWanted;
            break;
        }
    }
    // Only a loaded set is sent away. One that is still loading finishes first, even if it is no
    // longer wanted, and is turned out in a later frame.
    for (auto& s : sets)
        if (s.state == StreamResourceSet::kLoaded && !s.wanted) s.state = StreamResourceSet::kUnloadWanted;
    if (sets[0].state != StreamResourceSet::kLoadWanted && sets[1].state != StreamResourceSet::kLoadWanted) return;
    // One request names both ids, also when just one set is new, and the new sets then share its
    // id while each polls it for itself.
    const std::uint64_t id = services_->requestLightSets(block, sets[0].lightSet, sets[1].lightSet);
    for (auto& s : sets) {
        if (s.state != StreamResourceSet::kLoadWanted) continue;
        s.requestId = id;
        s.state = StreamResourceSet::kLoading;
    }
}

// The order within a frame counts: sets are chosen, the weights written, then the sets stepped, so
// a set loaded in this frame influences the blend from the next one.
void MapBlockStream::step(std::int64_t frameTicks) {
    if ((flags & kWaiting) != 0) return;
    if ((flags & kSetsHeld) == 0) chooseSets();
    if ((flags & kBlending) != 0) {
        const WorldTime now = streamBlendNow(clock().currentTime(), curve, elapsed_);
        // Progress through the window is shaped by the curve into one value, from which the
        // renderer's weight and the blend target's weight are derived with separate inversion
        // flags.
        value = streamBlendValue(curve, streamWindowProgress(window, now));
        services_->probeWeight(block, streamRendererWeight(count, value, (flags & kInvertRenderer) != 0));
        if (blendTarget != nullptr) {
            // A negative current weight is reported and left as it is rather than overwritten.
            if (services_->blendTargetWeight(blendTarget) < 0.0f)
                reportDebugError(nullptr, kReportFile, __LINE__, kRoleProgrammer,
                                 "Stream : the blend weight of %s is negative", key.c_str());
            else
                services_->setBlendTargetWeight(blendTarget, (flags & kInvertTarget) != 0 ? 1.0f - value : value);
        }
    }
    sets[0].step();
    sets[1].step();
    // After a time jump the window is rebuilt from the current entry, but not before both sets are
    // loaded; until then the flag stays set and the test is repeated each frame.
    if (sets[0].state == StreamResourceSet::kLoaded && sets[1].state == StreamResourceSet::kLoaded &&
        (flags & kRederive) != 0 && current >= 0 && current < count) {
        const WorldTime now = clock().currentTime();
        const std::int8_t* v = entries[current].values;
        // Values 1 and 2 are the start's hour and minute, 3 and 4 the end's. For 22:00 to 02:00 at
        // 23:00, the end moves to tomorrow and the start stays today; at 01:00 the end stays today
        // and the start moves to yesterday.
        WorldTime end = todayAt(now, v[3], v[4]);
        if (end < now) end = streamMoveDays(end, 1);
        WorldTime start = todayAt(now, v[1], v[2]);
        if (start > end) start = streamMoveDays(start, -1);
        window.start = start;
        window.end = end;
        flags &= ~(kInvertTarget | kInvertRenderer);
        // If the current set is in slot 1, the incoming one is in slot 0, the same case in which
        // computeWindow inverts the target.
        if (currentLightSet() == sets[1].lightSet) flags |= kInvertTarget;
        for (std::int32_t id : {currentLightSet(), nextLightSet()})
            for (auto& s : sets)
                if (id >= 0 && s.lightSet == id) {
                    // Hands the data to the probe store again as resident, so no second reference
                    // or listener is taken beyond what the set already has.
                    s.attach(true);
                    break;
                }
        flags &= ~kRederive;
    }
    // Added at the end, so the first step after a shutter change still sees an elapsed time of 0.
    elapsed_ += frameTicks;
}

// ---- FieldStreamManager

void FieldStreamManager::setInstalledServices(IFieldStreamServices* services) { gInstalled = services; }
IFieldStreamServices* FieldStreamManager::installedServices() { return gInstalled; }

FieldStreamManager::FieldStreamManager(IFieldStreamServices* services) : services_(servicesOr(services)) {
    for (auto& s : streams_) s.reset(services_);
}

// Streams in use are released through the old services, which hold their nodes and references,
// before the new ones are put in place.
void FieldStreamManager::setServices(IFieldStreamServices* services) {
    for (auto& s : streams_)
        if ((s.flags & MapBlockStream::kInUse) != 0) s.release();
    services_ = servicesOr(services);
    for (auto& s : streams_) s.reset(services_);
}

// The clock is shared by the program and knows this manager and its streams by address, so both
// kinds of registration must be withdrawn before they go.
FieldStreamManager::~FieldStreamManager() {
    if (listening_) clock().removeTimeListener(this);
    for (auto& s : streams_) clock().removeAlarms(&s);
}

void FieldStreamManager::refreshDefaultSchedule() { defaultSchedule_ = services_->defaultScheduleName(); }

// Marks each stream in use as stale, clears the mark for blocks the map set still names, opens
// streams for new blocks and releases what stays stale. A block in both the old and the new set
// thus keeps its stream, its schedule and, unless releaseNow is set, its loaded data.
void FieldStreamManager::updateMapSet(StreamBlockList* list, std::int32_t location, const FixedName& mapSet,
                                      bool releaseNow) {
    refreshDefaultSchedule();
    for (auto& s : streams_) {
        if ((s.flags & MapBlockStream::kInUse) == 0) continue;
        s.flags |= MapBlockStream::kStale;
        if (releaseNow) {
            s.sets[0].release();
            s.sets[1].release();
            s.blendTarget = nullptr;
        }
    }
    std::int32_t columns[IFieldStreamServices::kMapSetColumns] = {};
    if (services_->mapSetColumns(mapSet, columns)) {
        bool fullSaid = false;
        for (std::int32_t column : columns) {
            bool listed = false;
            const std::int32_t block = mapSetColumnBlock(column, &listed);
            // Block 0 stands for a column that names no block.
            if (block == 0) continue;
            MapBlockStream* stream = findStream(location, block);
            if (stream != nullptr) {
                stream->flags &= ~MapBlockStream::kStale;
            } else {
                // Stale streams still count as in use here, because they are released only after
                // the loop; a new block needs a place that is free already.
                for (auto& s : streams_)
                    if ((s.flags & (MapBlockStream::kInUse | MapBlockStream::kWaiting)) == 0) {
                        stream = &s;
                        break;
                    }
                if (stream == nullptr) {
                    if (!fullSaid)
                        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                                         "Stream : %d blocks are streamed; block %03d of <%s> is not", kStreams, block,
                                         mapSet.c_str());
                    fullSaid = true;
                    continue;
                }
                stream->reset(services_);
                stream->flags = MapBlockStream::kInUse;
                stream->location = location;
                stream->block = block;
                // A stream that fails setup is marked stale and goes in the release pass below, so
                // it never reaches the list.
                if (!stream->setup(defaultSchedule_)) stream->flags |= MapBlockStream::kStale;
            }
            if (listed)
                stream->flags |= MapBlockStream::kListed;
            else
                stream->flags &= ~MapBlockStream::kListed;
        }
    }
    for (auto& s : streams_)
        if ((s.flags & MapBlockStream::kInUse) != 0 && (s.flags & MapBlockStream::kStale) != 0) s.release();
    if (list == nullptr) return;
    // Packs the streams in use to the front, so an entry's index is not the stream's index. A
    // light set of -1 becomes 255 in the unsigned byte.
    std::int32_t n = 0;
    for (auto& s : streams_) {
        if ((s.flags & MapBlockStream::kInUse) == 0) continue;
        StreamBlockListEntry& e = list->entries[n++];
        e.location = std::int16_t(s.location);
        e.block = std::int16_t(s.block);
        e.marker = -1;
        e.currentLightSet = std::uint8_t(s.currentLightSet());
        e.nextLightSet = s.count > 1 ? std::uint8_t(s.nextLightSet()) : 255;
    }
    list->count = n;
}

void FieldStreamManager::activateAll() {
    for (auto& s : streams_)
        if ((s.flags & MapBlockStream::kInUse) != 0) s.activate();
}

// An unknown block is ignored, and a stream that has already started is left alone by activate.
void FieldStreamManager::activateStream(std::int32_t location, std::int32_t block) {
    if (MapBlockStream* s = findStream(location, block)) s->activate();
}

void FieldStreamManager::reloadBlendTargets() {
    for (auto& s : streams_)
        if ((s.flags & MapBlockStream::kInUse) != 0) reloadBlendTarget(s.location, s.block);
}

// Location 2 and block 15 ask for resource "b_loc002_m015" and object "block015". A null answer is
// stored as well, and step then leaves the blend target out.
void FieldStreamManager::reloadBlendTarget(std::int32_t location, std::int32_t block) {
    MapBlockStream* s = findStream(location, block);
    if (s == nullptr) return;
    char resource[32], object[32];
    std::snprintf(resource, sizeof resource, "b_loc%03d_m%03d", location, block);
    std::snprintf(object, sizeof object, "block%03d", block);
    s->blendTarget = services_->loadBlendTarget(resource, object);
}

void FieldStreamManager::update(std::int64_t frameTicks) {
    for (auto& s : streams_)
        if ((s.flags & MapBlockStream::kInUse) != 0) s.step(frameTicks);
}

void FieldStreamManager::registerTimeListener() {
    // The answer is kept, so a refused registration is tried again on the next call and an
    // accepted one is not repeated.
    if (!listening_) listening_ = clock().addTimeListener(this);
    refreshDefaultSchedule();
}

void FieldStreamManager::releaseAll() {
    for (auto& s : streams_)
        if ((s.flags & MapBlockStream::kInUse) != 0) s.release();
    defaultSchedule_ = FixedName{};
    if (listening_) clock().removeTimeListener(this);
    listening_ = false;
}

// Only streams in use are compared, as location and block are -1 in a free one.
MapBlockStream* FieldStreamManager::findStream(std::int32_t location, std::int32_t block) {
    for (auto& s : streams_)
        if ((s.flags & MapBlockStream::kInUse) != 0 && s.location == location && s.block == block) return &s;
    return nullptr;
}

MapBlockStream* FieldStreamManager::findStreamByKey(const FixedName& key) {
    for (auto& s : streams_)
        if ((s.flags & MapBlockStream::kInUse) != 0 && s.key == key) return &s;
    return nullptr;
}

std::int32_t FieldStreamManager::findBlockInList(const StreamBlockList* list, std::int32_t location,
                                                 std::int32_t block) {
    if (list == nullptr) return -1;
    // The stored count is clamped to the table before use, so a negative one reads as empty and
    // one that is too large cannot lead past the entries.
    const std::int32_t n = list->count < 0 ? 0 : list->count > kStreams ? kStreams : list->count;
    for (std::int32_t i = 0; i < n; ++i)
        if (list->entries[i].location == location && list->entries[i].block == block) return i;
    return -1;
}

// True while a set is between free and loaded in either direction, so unloading counts too. Sets
// without a location are passed over.
bool FieldStreamManager::isStreaming() const {
    for (const auto& s : streams_) {
        if ((s.flags & MapBlockStream::kInUse) == 0) continue;
        for (const auto& set : s.sets)
            if (set.location >= 0 && set.state != StreamResourceSet::kLoaded && set.state != StreamResourceSet::kFree)
                return true;
    }
    return false;
}

// Touches only streams in use at the time of the call; a stream opened later starts without the
// flag. It takes effect when a window is next computed.
void FieldStreamManager::setScheduledStart(bool on) {
    for (auto& s : streams_) {
        if ((s.flags & MapBlockStream::kInUse) == 0) continue;
        if (on)
            s.flags |= MapBlockStream::kScheduledStart;
        else
            s.flags &= ~MapBlockStream::kScheduledStart;
    }
}

// Only leaves a mark; the window is rebuilt by a later step, once both sets of the stream are
// loaded.
void FieldStreamManager::onTimeJump() {
    for (auto& s : streams_)
        if ((s.flags & MapBlockStream::kInUse) != 0) s.flags |= MapBlockStream::kRederive;
}

}  // namespace vireo::field
