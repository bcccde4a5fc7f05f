// The field root's load request, start matrix, countdown and request counter.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiAi.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdlib>

namespace vireo::field {
namespace {

constexpr std::int32_t kDestinationSheet = 22;
constexpr std::int32_t kRequestCounterCap = 16;
constexpr std::int32_t kScriptMarkerValue = 2;

// The zone script is optional: without either hook, or when the script does not exist, nothing
// runs and nothing is reported.
void runZoneInit(const api::FieldHostHooks& hooks) {
    if (hooks.scriptExists && hooks.callScript && hooks.scriptExists("sys_zone_init"))
        hooks.callScript("sys_zone_init");
}

// The destination's row in sheet 22, or the fallback's; -1 without the sheet.
std::int32_t resolveDestination(FixedName* destination) {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    const ds::Datasheet* sheet = hooks.residentSheet ? hooks.residentSheet(kDestinationSheet) : nullptr;
    if (!sheet) {
        api::sayAbsentOnce("the destination sheet (r_succession)");
        return -1;
    }
    std::int32_t row = sheet->body().findRowIndex(*destination);
    // The name is passed in and out: on a miss it is overwritten with the default destination, so
    // callers store the name after this call, together with the row. Without the sheet the name
    // stays as it was passed.
    if (row >= 0) return row;
    *destination = FixedName::fromText(FieldInterface::kDefaultDestination);
    row = sheet->body().findRowIndex(*destination);
    if (row < 0) {
        // The data must hold the default destination: without it no field can be entered.
        reportDebugError(nullptr, "FieldInterfaceLoad.cpp", __LINE__, 18,
                         "[Field] r_succession has no row %s", FieldInterface::kDefaultDestination);
        std::abort();
    }
    return row;
}

}  // namespace

// Copies the whole request under the lock, so the destination, row and marker a caller sees belong
// to the same request.
FieldInterface::LoadRequest FieldInterface::loadRequest() const {
    lock();
    const LoadRequest copy = load_;
    unlock();
    return copy;
}

void FieldInterface::setLoadRequest(const FixedName& destination, const FixedName& marker,
                                    std::int32_t markerIndex, bool keep, const FixedName& event) {
    runZoneInit(api::fieldHostHooks());
    // A negative index leaves the party's marker index as it is, whereas setDefaultLoadRequest
    // resets it to -1.
    if (markerIndex >= 0) party_.setMarkerIndex(markerIndex);
    LoadRequest request;
    request.destination = destination;
    request.destinationRow = resolveDestination(&request.destination);
    request.marker = marker;
    request.markerValue = kScriptMarkerValue;
    request.kind = 0;
    request.event = event;
    request.keep = keep;
    // The request is built in a local and stored in one step, so loadRequest cannot return a
    // half-filled one. The script and the sheet lookup above run without holding this lock.
    lock();
    load_ = request;
    unlock();
    setFlag(kFlagUseDefault, false);
}

// Builds the request that starts from the default destination and the saved marker. It differs
// from a scripted request by kind 1, by keep being false and by kFlagUseDefault being set instead
// of cleared.
void FieldInterface::setDefaultLoadRequest() {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.refreshFieldNpcs)
        hooks.refreshFieldNpcs();
    else
        api::sayAbsentOnce("the field NPC registration");
    runZoneInit(hooks);
    party_.setMarkerIndex(-1);
    LoadRequest request;
    request.destination = FixedName::fromText(kDefaultDestination);
    request.destinationRow = resolveDestination(&request.destination);
    lock();
    // Marker and value are read under one lock because setSavedMarker writes them as a pair.
    request.marker = savedMarker_;
    request.markerValue = savedMarkerValue_;
    unlock();
    request.kind = 1;
    request.event = FixedName::fromText("_sys_loadev");
    if (hooks.storedEventName) {
        const FixedName stored = hooks.storedEventName();
        // An empty stored name counts as none, and the request keeps _sys_loadev.
        if (!stored.isEmpty()) request.event = stored;
    }
    request.keep = false;
    lock();
    load_ = request;
    unlock();
    setFlag(kFlagUseDefault, true);
}

// Resolves the stored destination again, for instance when the request was made without the sheet
// and its row is -1. Marker, event, kind and keep are left alone.
void FieldInterface::lookupDestination() {
    FixedName destination = loadRequest().destination;
    const std::int32_t row = resolveDestination(&destination);
    lock();
    load_.destination = destination;
    load_.destinationRow = row;
    unlock();
}

void FieldInterface::setSavedMarker(const FixedName& marker, std::int32_t value) {
    lock();
    savedMarker_ = marker;
    savedMarkerValue_ = value;
    unlock();
}

void FieldInterface::setHubFlag(bool on) {
    lock();
    hub_ = on;
    unlock();
}

bool FieldInterface::hubFlag() const {
    lock();
    const bool on = hub_;
    unlock();
    return on;
}

void FieldInterface::setTeleportRequest(const FixedName& destination) {
    lock();
    teleport_ = destination;
    unlock();
}

FixedName FieldInterface::teleportRequest() const {
    lock();
    const FixedName destination = teleport_;
    unlock();
    return destination;
}

// The zone component goes through beginZoneComponent, startZoneComponent and then
// updateZoneComponent once or repeatedly. Beginning clears the started mark, so updates report not
// ready until the start call.
void FieldInterface::beginZoneComponent(std::int32_t zone) {
    zoneComponentZone_ = zone;
    zoneComponentWait_ = 0.0f;
    zoneComponentTask_ = 0;
    zoneComponentStarted_ = false;
    zoneComponentReady_ = false;
}

void FieldInterface::startZoneComponent(float wait, std::uint32_t mapSetTask) {
    zoneComponentWait_ = wait;
    zoneComponentTask_ = mapSetTask;
    zoneComponentStarted_ = true;
    zoneComponentReady_ = false;
}

// Ready is reached at the first update after the start if the task is 0, otherwise at the first
// update that finds the task no longer pending. It then stays true until the next begin or start,
// whatever is passed in.
bool FieldInterface::updateZoneComponent(bool mapSetTaskPending) {
    // Begun but not started: the zone has not reached its field yet.
    if (zoneComponentStarted_ && !zoneComponentReady_ && (zoneComponentTask_ == 0 || !mapSetTaskPending))
        zoneComponentReady_ = true;
    return zoneComponentReady_;
}

// Returns true only for the call that brings a positive countdown to 0. With 10 left, adding -16
// stores 0 and returns true; the next -16 finds 0 and returns false.
bool FieldInterface::addCounter(std::int32_t milliseconds) {
    lock();
    const std::int32_t before = countdown_;
    // The sum is taken in 64 bits so that it cannot overflow before it is clamped to the range 0
    // to INT32_MAX.
    const std::int64_t sum = std::int64_t(before) + milliseconds;
    countdown_ = sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : std::int32_t(sum);
    const bool reachedZero = before > 0 && countdown_ == 0;
    unlock();
    return reachedZero;
}

// Setting 0 here ends the countdown silently: updateCountdown then finds no step from positive to
// 0 and calls no script.
void FieldInterface::setCounter(std::int32_t milliseconds) {
    lock();
    countdown_ = milliseconds < 0 ? 0 : milliseconds;
    unlock();
}

std::int32_t FieldInterface::getCounter() const {
    lock();
    const std::int32_t value = countdown_;
    unlock();
    return value;
}

void FieldInterface::updateCountdown(std::int32_t frameMilliseconds) {
    // Past this line the countdown has just run out, so the script is called once per expiry.
    // addCounter has already released the lock by then.
    if (!addCounter(-frameMilliseconds)) return;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.callScript)
        hooks.callScript("_sys_7seg_tmzc");
    else
        api::sayAbsentOnce("the script machine (_sys_7seg_tmzc)");
}

void FieldInterface::setStartMatrix(const Matrix44& matrix, bool markSet) {
    lock();
    startMatrix_ = matrix;
    unlock();
    // The flag is raised after the matrix is stored, so code that sees the flag finds the new
    // matrix.
    if (markSet) setFlag(kFlagStartMatrix, true);
}

FieldInterface::Matrix44 FieldInterface::startMatrix() const {
    lock();
    const Matrix44 copy = startMatrix_;
    unlock();
    return copy;
}

void FieldInterface::requestWarp(const Matrix44& matrix) {
    lock();
    warpMatrix_ = matrix;
    // The state bit is set under the same lock as the matrix, so the request and its target change
    // together.
    stateWords_[0] |= 1u << kStateWarp;
    unlock();
}

FieldInterface::Matrix44 FieldInterface::warpMatrix() const {
    lock();
    const Matrix44 copy = warpMatrix_;
    unlock();
    return copy;
}

void FieldInterface::placeAtMatrix(const Matrix44& matrix, std::int32_t markerIndex) {
    // All three places start out as the given matrix, which remains in use when the index is
    // negative, the hook is missing or the hook returns false.
    Matrix44 matrices[3] = {matrix, matrix, matrix};
    if (markerIndex >= 0) {
        const api::FieldHostHooks hooks = api::fieldHostHooks();
        // The hook fills a separate array, so a failed call cannot leave the fallback matrices
        // partly overwritten.
        Matrix44 marker[3];
        if (hooks.markerMatrices && hooks.markerMatrices(markerIndex, marker))
            for (std::int32_t i = 0; i < 3; ++i) matrices[i] = marker[i];
    }
    setStartMatrix(matrices[0], true);
    const PlayerController* player = PlayerController::getInstance();
    // Without a player controller the members are placed with -1 as the player's object id.
    party_.placeMembers(player ? player->playerObjectId() : -1, matrices, 3, markerIndex);
}

std::int32_t FieldInterface::changeRequestCounter(std::int32_t delta) {
    lock();
    requestCounter_ += delta;
    // Returns the count after the cap: at 15, a delta of 3 gives 16.
    if (requestCounter_ > kRequestCounterCap) requestCounter_ = kRequestCounterCap;
    const std::int32_t value = requestCounter_;
    unlock();
    return value;
}

std::int32_t FieldInterface::requestCounter() const {
    lock();
    const std::int32_t value = requestCounter_;
    unlock();
    return value;
}

std::int32_t FieldInterface::changeGuiCounter(std::int32_t delta) {
    lock();
    // Summed in 64 bits and then held between 0 and kGuiCounterCap, so at 2 a delta of -5 gives 0.
    const std::int64_t value = std::int64_t(guiCounter_) + delta;
    guiCounter_ = value < 0 ? 0 : value > kGuiCounterCap ? kGuiCounterCap : std::int32_t(value);
    const std::int32_t result = guiCounter_;
    unlock();
    return result;
}

std::int32_t FieldInterface::guiCounter() const {
    lock();
    const std::int32_t value = guiCounter_;
    unlock();
    return value;
}

// The field handle is a player AI factor; releaseFieldHandle hands the same number back to be
// released.
std::int32_t FieldInterface::takeFieldHandle() {
    return static_cast<std::int32_t>(api::CreatePlayerAiFactor());
}

void FieldInterface::releaseFieldHandle(std::int32_t handle) {
    api::ReleasePlayerAiFactor(static_cast<std::uint32_t>(handle));
}

// Callable without a field root, in which case nobody is riding.
bool FieldInterface::isRiding() {
    const FieldInterface* root = getInstance();
    if (!root) return false;
    root->lock();
    const bool on = root->riding_;
    root->unlock();
    return on;
}

void FieldInterface::setRiding(bool on) {
    lock();
    riding_ = on;
    unlock();
}

}  // namespace vireo::field
