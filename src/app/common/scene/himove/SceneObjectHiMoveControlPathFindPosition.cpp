/*
 * Steers an actor over the ground toward, around or away from a destination, and decides what it
 * does once there: stand, turn, slide onto the point or post an activity. Parameters reach it
 * through setParam, which mostly stores bits and values for later; updateStep reads them, renews
 * the look request and the anchor distances, and then runs one behaviour. The behaviours share
 * modeFlags, modeFlags2, arriveState and the kRebegin flag: a step that wants a new route raises
 * the flag, restarts the route and returns 1. Two path searches, the anchors, run under names
 * derived from the owner and are polled until they answer or are released.
 */
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsMove.h>
#include <app/common/scene/himove/SceneFieldPathEntries.h>
#include <app/common/scene/himove/SceneFormationAI.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlPathFindOnGround.h>
#include <util/lib_gf/ProgramRandom.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace vireo::scene {
namespace {

using Varn::Kiva::Engine::Math::Vector;
using Control = SceneObjectHiMoveControlPathFindPositionOnGround;

constexpr const char* kFile = "src/app/common/scene/himove/SceneObjectHiMoveControlPathFindPosition";
constexpr std::uint32_t kRoleLookTarget = 23;
constexpr std::int32_t kEventActivity = 29;
constexpr std::int32_t kMotionName = 0x90025;
constexpr std::int32_t kMotionDoor = 0x90024;
constexpr std::int32_t kRequestArrivalCall = 46;
constexpr std::int32_t kRequestSeatHigh = 2;
// Base of a small range: performActivity adds the activity subtype 0 to 3, which gives the codes
// 57 to 60.
constexpr std::int32_t kRequestSeatFirst = 57;
constexpr std::int32_t kMoveStepArrive = 3;
constexpr std::int32_t kWalk = 1;
constexpr std::int32_t kRun = 2;
constexpr std::int32_t kTalkCategoryParam = 18;
constexpr std::int32_t kActivityFlagParam = 34;
constexpr std::int32_t kKindPlayer = 0x301;
// Smallest dot product of two unit vectors that counts as facing; 0.8 corresponds to an angle of
// about 37 degrees.
constexpr float kFaceDot = 0.8f;

// Stays null until setPositionControlFieldServices installs a function; meanwhile testActivity
// reports activities as unavailable. Being atomic, the pointer can be installed on one thread and
// read on another without a data race.
std::atomic<bool (*)(std::uint32_t, std::uint32_t, std::int32_t)> gActivityAvailable{nullptr};

// One entry of the activity table: what it posts, and whether a seat request follows.
enum class Entry : std::uint8_t { Motion, Name, Request, Door, Trigger };
// The pair high and low is the key. Motion and Request rows use value, Name and Door rows use
// name, and the Trigger row uses neither, so the unused member is 0 or null.
struct Activity {
    std::uint32_t high, low;
    Entry kind;
    std::int32_t value;  // motion id or request code
    const char* name;
    bool seat;
};

// The one-letter builders keep the table rows short and fix the unused members. Just M and N can
// ask for a seat request; R and D set that member to false.
constexpr Activity M(std::uint32_t h, std::uint32_t l, std::int32_t motion, bool seat = false) {
    return {h, l, Entry::Motion, motion, nullptr, seat};
}
constexpr Activity N(std::uint32_t h, std::uint32_t l, const char* n, bool seat = false) {
    return {h, l, Entry::Name, 0, n, seat};
}
constexpr Activity R(std::uint32_t h, std::uint32_t l, std::int32_t code) {
    return {h, l, Entry::Request, code, nullptr, false};
}
constexpr Activity D(std::uint32_t h, std::uint32_t l, const char* n) { return {h, l, Entry::Door, 0, n, false}; }

// "z_jihan" and "z_noukou" pick at random and are handled beside the table.
constexpr std::uint32_t kLowJihan = 0x8, kLowNoukou = 0x10;

// Pairs are compared whole, not bit by bit: high 0 with low 0x3 matches no row although 0x1 and
// 0x2 both have one. The first match wins, so a pair repeated further down would have no effect.
constexpr Activity kActivities[] = {
    M(0, 0x1, 0x90016, true), M(0, 0x2, 0x90018), M(0, 0x4, 0x9001a), M(0, 0x8, 0x9001a), M(0, 0x10, 0x9001a),
    M(0, 0x20, 0x9001c), M(0, 0x40, 0x9001d), {0, 0x80, Entry::Trigger, 0, nullptr, false}, R(0, 0x100, 14),
    R(0, 0x200, 6), R(0, 0x400, 9), R(0, 0x800, 10), R(0, 0x1000, 11), R(0, 0x2000, 8), R(0, 0x4000, 12),
    R(0, 0x8000, 13), R(0, 0x10000, 7), R(0, 0x20000, 45), M(0, 0x80000, 0x9001f), M(0, 0x100000, 0x9001e),
    R(0, 0x200000, 15), R(0, 0x400000, 16), M(0, 0x800000, 0x90022), M(0, 0x1000000, 0x90023),
    N(0, 0x4000000, "z_neru1"), R(0, 0x8000000, 4), D(0, 0x20000000, "z_door1"), N(0, 0x40000000, "z_suwaru3", true),
    N(0, 0x80000000, "z_suwaru2", true),
    // Low word 0, by the high word.
    N(0x1, 0, "z_phone1"), N(0x2, 0, "z_inoru1"), N(0x4, 0, "z_sowa1"), D(0x20, 0, "z_door2"), N(0x40, 0, "z_kagamu1"),
    N(0x80, 0, "z_sing1"), N(0x100, 0, "z_sewa1"), N(0x200, 0, "z_sewa2"), N(0x400, 0, "z_kabe1"),
    N(0x800, 0, "z_kantei1"), R(0x1000, 0, 18), R(0x2000, 0, 19), R(0x4000, 0, 20), R(0x8000, 0, 21),
    R(0x10000, 0, 22), R(0x20000, 0, 23), N(0x800001, 0, "z_hakushu1"), N(0x800002, 0, "z_jibeta2"),
    N(0x800004, 0, "z_souji1"), N(0x800008, 0, "z_daiku1"), N(0x800010, 0, "z_bell1"), N(0x800020, 0, "z_makiwari1"),
    N(0x800040, 0, "z_suwaru4"), N(0x800080, 0, "z_neru2"), N(0x800100, 0, "z_look1"), N(0x800200, 0, "z_kansen1"),
    N(0x800400, 0, "z_kanshou1"), N(0x800800, 0, "z_tanakuda1"), N(0x801000, 0, "z_lute1"),
    N(0x802000, 0, "z_rappa1"), N(0x804000, 0, "z_taiko1"), N(0x808000, 0, "z_sing2"), N(0x810000, 0, "z_sing2"),
    N(0x820000, 0, "z_dance1"),
    // High word 0x800000.
    N(0x800000, 0x1, "z_matatabi1"), N(0x800000, 0x2, "z_kagamu2"), N(0x800000, 0x4, "z_master1"),
    N(0x800000, 0x8, "z_cat1"), N(0x800000, 0x10, "z_taore1"), N(0x800000, 0x20, "z_hanabi1"),
    N(0x800000, 0x40, "z_tatae1"), N(0x800000, 0x80, "z_ensyu1"), N(0x800000, 0x100, "z_gakuri1"),
    N(0x800000, 0x200, "z_kippu1"), N(0x800000, 0x400, "z_tanahi1"), N(0x800000, 0x800, "z_tanalow1"),
    N(0x800000, 0x1000, "z_hanger1"), N(0x800000, 0x2000, "z_takibi1"), N(0x800000, 0x4000, "z_gomi1"),
    N(0x800000, 0x8000, "z_kadan1"), N(0x800000, 0x10000, "z_down1"), N(0x800000, 0x20000, "z_daido1"),
    N(0x800000, 0x40000, "z_nori1"), N(0x800000, 0x80000, "z_inoru2"), N(0x800000, 0x100000, "z_counter1"),
    N(0x800000, 0x200000, "z_hosu1"), N(0x800000, 0x400000, "z_cooking1", true), N(0x800000, 0x800000, "z_cut1"),
    N(0x800000, 0x1000000, "z_wash1"), N(0x800000, 0x2000000, "z_drink1", true), N(0x800000, 0x4000000, "z_camera1"),
    N(0x800000, 0x8000000, "z_tanawep1"), N(0x800000, 0x10000000, "z_table1"), R(0x800000, 0x20000000, 24),
    N(0x800000, 0x40000000, "z_tyoubo1"), N(0x800000, 0x80000000, "z_kaji1"),
    // High word 0x1000000.
    N(0x1000000, 0x1, "z_mad1"), N(0x1000000, 0x2, "z_riha1"), N(0x1000000, 0x4, "z_off1"),
    N(0x1000000, 0x8, "z_suwaru5"), N(0x1000000, 0x10, "z_noukou3"), N(0x1000000, 0x20, "z_buki1"),
    N(0x1000000, 0x40, "z_piano1"), N(0x1000000, 0x80, "z_yurei1"), N(0x1000000, 0x100, "z_kowai1"),
    N(0x1000000, 0x200, "z_mayoi1"), N(0x1000000, 0x400, "z_meitei1"), N(0x1000000, 0x800, "z_saboru1"),
    N(0x1000000, 0x1000, "z_agura1"), N(0x1000000, 0x2000, "z_osae1"), N(0x1000000, 0x4000, "z_yamai1"),
    N(0x1000000, 0x8000, "z_kocchi1"), N(0x1000000, 0x10000, "z_kaigo1"), N(0x1000000, 0x20000, "z_tanomu1"),
    N(0x1000000, 0x40000, "z_yomu1"), N(0x1000000, 0x80000, "z_ohoho1"), N(0x1000000, 0x100000, "z_nozoki1"),
    N(0x1000000, 0x200000, "z_nade1"), N(0x1000000, 0x400000, "z_darake1"), N(0x1000000, 0x800000, "z_shiji1"),
    N(0x1000000, 0x1000000, "z_suwaru6", true),
};

// Linear search; the result points into the static table and needs no release. Null means the pair
// has no row, and performActivity then posts nothing.
const Activity* findActivity(std::uint32_t high, std::uint32_t low) {
    for (const Activity& a : kActivities)
        if (a.high == high && a.low == low) return &a;
    return nullptr;
}

// The code travels in the flags member of an otherwise default record, together with an empty
// name.
void postRequest(std::int32_t owner, std::int32_t code) {
    animation::MotionPlayParam record;
    record.flags = static_cast<std::uint32_t>(code);
    api::PostCommand94(owner, FixedName{}, record);
}

// The motion id is the same for all named motions, so the name has to be in slot 0 before the
// command is posted; otherwise the command would refer to whatever name was set earlier.
void postNamedMotion(std::int32_t owner, const char* name) {
    api::SetActorMotionName(owner, 0, FixedName::fromText(name));
    api::PostCommand145(owner, kMotionName, 0);
}

// Scaled frame time in seconds, so 33 ms gives 0.033. Without a scene it is 0, and timers that
// subtract it stand still.
float frameSeconds() {
    Scene* scene = Scene::getInstance();
    return static_cast<float>(scene ? scene->frameMsScaled() : 0) / 1000.0f;
}

// Drops the height, so lengths and angles taken from the result are measured on the ground plane.
Vector horizontal(const Vector& v) { return Vector(v.x, 0.0f, v.z, 0.0f); }

Vector minus(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A zero vector stays zero instead of dividing by zero. Its dot product with anything is 0, so a
// facing test against kFaceDot then fails.
Vector normalised(const Vector& v) {
    const float n = length3(v);
    return n > 0.0f ? Vector(v.x / n, v.y / n, v.z / n, 0.0f) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

// Takes the third row of the object's matrix as the forward axis; callers normalise it where they
// need a unit vector.
Vector forwardOf(const SceneObject* owner) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    owner->getMatrix(&m);
    return m.row[2];
}

// The way to the look target: its direction (normalised), squared distance and how well the
// owner's forward direction follows it; false without the target.
bool lookTargetView(const SceneObject* owner, std::int32_t target, Vector* direction, float* d2, float* dot) {
    Scene* scene = Scene::getInstance();
    // A handle of -1 stands for no target and is filtered out before the lookup.
    const SceneObject* t = scene != nullptr && target != -1 ? scene->findObject(target) : nullptr;
    // The outputs are left untouched here, so callers must test the result before they use them.
    if (t == nullptr) return false;
    const Vector p = owner->getWorldPosition(), q = t->getWorldPosition();
    // Height counts here, unlike in the distances to the destination, which go through
    // horizontal().
    const Vector v = minus(q, p);
    *d2 = v.x * v.x + v.y * v.y + v.z * v.z;
    *direction = normalised(v);
    const Vector f = normalised(forwardOf(owner));
    *dot = f.x * direction->x + f.y * direction->y + f.z * direction->z;
    return true;
}

}  // namespace

// Replaces the function used by testActivity. Storing a null function puts the control back into
// the state where activities are unavailable.
void setPositionControlFieldServices(const PositionControlFieldServices& services) {
    gActivityAvailable.store(services.isActivityAvailable);
}

// Anchors are registered outside this object under its keys, so they are released before the keys
// are destroyed. The command for the activity is posted just when one was set, while the activity
// parameter is reset in either case.
Control::~SceneObjectHiMoveControlPathFindPositionOnGround() {
    releaseAnchors();
    if (activity != 0) api::PostCommand249(ownerHandle, 205);
    api::SetActorParam(ownerHandle, kActivityFlagParam, 0);
}

// Anchor searches that have finished are collected first, so the base class begins with current
// distances.
std::int32_t Control::begin(SceneObject* owner, std::int32_t a, std::int32_t b) {
    refreshAnchors(owner);
    return SceneObjectHiMoveControlPathFindOnGroundBase::begin(owner, a, b);
}

// Lengths measured before the block are discarded along with the pending searches, so lookLogic
// does not compare outdated paths.
void Control::onBlocked(SceneObject* owner, std::int32_t value) {
    releaseAnchors();
    SceneObjectHiMoveControlPathFindOnGroundBase::onBlocked(owner, value);
}

namespace {
// Builds the search key from the owner's name, for example "abc" and "_m" give "abc_m". Name and
// suffix must fit into 39 characters: snprintf cuts off the end, which is the part that tells the
// owner's two keys apart.
FixedName anchorKey(const SceneObject* owner, const char* suffix) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%s", owner->name().c_str(), suffix);
    FixedName key;
    copyActionName(&key, text);
    return key;
}
// The reported length of a finished anchor, none when its search found no path.
float anchorLength(const FieldPathEntryAnswer& answer) {
    return answer.found ? answer.remaining : Control::kNoAnchorDistance;
}
}  // namespace

// Polls the pending searches. An answered search stores its length and empties its key, and the
// empty key is what lets registerAnchors start the next one. Until then the previous length stays
// in use, so the distances do not drop out while a new search runs.
void Control::refreshAnchors(SceneObject* owner) {
    FieldPathEntryAnswer answer;
    if (!moveAnchor.isEmpty() && queryPathSearchEntry(moveAnchor, owner, true, &answer)) {
        anchorDistanceMove = anchorLength(answer);
        moveAnchor = FixedName{};
    }
    if (targetAnchor.isEmpty()) return;
    // The look target is no longer an actor, so its search is released rather than polled, and the
    // distance goes back to the value that means unknown.
    if (!api::IsActor(lookTarget)) {
        releasePathSearchEntry(targetAnchor);
        anchorDistanceTarget = kNoAnchorDistance;
        targetAnchor = FixedName{};
        return;
    }
    Scene* scene = Scene::getInstance();
    SceneObject* target = scene != nullptr ? scene->findObject(lookTarget) : nullptr;
    if (queryPathSearchEntry(targetAnchor, target, true, &answer)) {
        anchorDistanceTarget = anchorLength(answer);
        targetAnchor = FixedName{};
    }
}

// Starts searches from the target and from the owner to the same point, so that lookLogic can
// compare how far each still has to go. An empty key marks a free slot; a pending search is not
// registered a second time.
void Control::registerAnchors(SceneObject* owner, SceneActor& actor, const Vector& point) {
    // Spreads the registrations over time rather than starting a search as soon as the previous
    // one has answered.
    if (!hiMoveIsIntervalFrame(actor, 5)) return;
    if (targetAnchor.isEmpty()) {
        Scene* scene = Scene::getInstance();
        SceneObject* target = scene != nullptr ? scene->findObject(lookTarget) : nullptr;
        if (SceneActor* targetActor = target != nullptr ? target->asActor() : nullptr) {
            targetAnchor = anchorKey(owner, "_t");
            // The target's own node masks are used, since its path may be open where the owner's
            // is closed and the other way round.
            registerPathSearchEntry(targetAnchor, point, targetActor->allowedNodeMask, targetActor->forbiddenNodeMask,
                                    target);
        }
    }
    if (moveAnchor.isEmpty()) {
        moveAnchor = anchorKey(owner, "_m");
        registerPathSearchEntry(moveAnchor, point, actor.allowedNodeMask, actor.forbiddenNodeMask, owner);
    }
}

// May be called at any time and repeatedly: empty keys are skipped. The release has to come before
// the keys are cleared, since the key is the one thing that identifies the registered search.
void Control::releaseAnchors() {
    anchorDistanceMove = anchorDistanceTarget = kNoAnchorDistance;
    if (!moveAnchor.isEmpty()) releasePathSearchEntry(moveAnchor);
    if (!targetAnchor.isEmpty()) releasePathSearchEntry(targetAnchor);
    moveAnchor = targetAnchor = FixedName{};
}

// Returns true when the owner shall stand and wait for its look target; the caller then ends its
// step without moving on. d2 is a squared distance and dot is the match between forward and target
// direction, both from lookTargetView. The reach is passed in because wandering uses its own value
// instead of lookValue.
bool Control::lookLogic(SceneObject* owner, SceneActor& actor, const Vector& direction, float d2, float dot,
                        float reach, const Vector& point) {
    constexpr std::int32_t kIdleMotion = 0x90021, kLookMotion = 0x9001f, kKindIdleOnly = 0x8026;
    const bool anchors = (modeFlags & kAnchors) != 0;
    const std::int32_t kind = actor.getCharaKind();
    // Makes the next wait start from a fresh random length, so time already spent waiting is not
    // carried over to the next stop.
    const auto resetWait = [&] {
        if (lookIdleFlag == 0) return;
        waitTimer = 0.0f;
        if (kind == kKindIdleOnly) api::PostCommand145(ownerHandle, kIdleMotion, 0);
    };
    // A lookValue of 0 or less switches the waiting off. A target exactly at the reach is already
    // too far: with reach 3, d2 = 9 ends here and 8.9 goes on. In anchor mode the searches keep
    // running even so, which has the lengths ready when the target comes near.
    if (lookValue <= 0.0f || d2 >= reach * reach) {
        resetWait();
        if (anchors)
            registerAnchors(owner, actor, point);
        else
            releaseAnchors();
        return false;
    }
    // Example with lookValue 3: the owner has 10 left to the point. A target with 12 left is 2
    // behind and does not stop it; one with 14 left is 4 behind and does. If either length is
    // unknown, the owner keeps moving.
    if (anchors) {
        registerAnchors(owner, actor, point);
        // Only a target that lags behind on the way to the point is waited for.
        if (anchorDistanceMove >= kNoAnchorDistance || anchorDistanceTarget >= kNoAnchorDistance ||
            anchorDistanceTarget - anchorDistanceMove <= lookValue)
            return false;
    }
    SceneObjectMoveControl* move = hiMoveMoveControl(owner);
    if (move) move->stopMoving();
    // Kind 10 is treated as if it already faced the target, so it stands without being turned.
    if (dot > kFaceDot || kind == 10) {
        if (move) move->stopTurning();
        if (lookIdleFlag != 0) {
            // Draws a wait of 2 to just under 6 seconds when none is running. On expiry the timer
            // is set to exactly 0, so the next held frame draws a new one and the motion repeats
            // at random intervals.
            if (waitTimer <= 0.0f) waitTimer = static_cast<float>(Gf::randomIndex(4000)) * 0.001f + 2.0f;
            waitTimer -= frameSeconds();
            if (waitTimer <= 0.0f) {
                waitTimer = 0.0f;
                api::PostCommand145(ownerHandle, kind == kKindIdleOnly ? kIdleMotion : kLookMotion, 0);
            }
        }
    } else {
        // Still turning: the wait is reset so that it starts once the owner faces the target.
        if (move) move->turnToDirection(Vector(direction.x, direction.y, direction.z, 1.0f), 1.0f);
        resetWait();
    }
    return true;
}

// The look request was added to the actor under an id kept here, so it is withdrawn before the
// control is detached.
void Control::onDetach(SceneObject* owner) {
    dropLookRequest();
    api::SetActorNamePlateA(ownerHandle, 0);
    SceneObjectHiMoveControlPathFindOnGroundBase::onDetach(owner);
}

// Reads bits 8 to 13 of modeFlags2 as a signed six-bit number: 31 stays 31, 32 becomes -32 and 63
// becomes -1. performActivity treats any value other than 0 as a closed gate when kGate is set.
std::int32_t Control::gateCount() const {
    const std::int32_t raw = static_cast<std::int32_t>((modeFlags2 >> 8) & 0x3F);
    return raw >= 32 ? raw - 64 : raw;
}

// Speed factor that grows with the distance, from 0.8 when close to 1.5 at 20 or more beyond the
// size and a margin of 1. The fourth power makes it rise early: distance 12 with size 1 gives d =
// 10, f = 0.5, and 1.5 - 0.0625 * 0.7, about 1.46.
float Control::chaseMultiplier(float distance, float sizeX) {
    const float d = std::clamp(distance - sizeX - 1.0f, 0.0f, 20.0f);
    const float f = 1.0f - d / 20.0f;
    return 1.5f - f * f * f * f * 0.7f;
}

// An id of -1 means no request, so a second call does nothing. updateStep adds a new request when
// it finds -1 and a look target.
void Control::dropLookRequest() {
    if (lookRequest != -1) api::RemoveActorRequest(ownerHandle, lookRequest);
    lookRequest = -1;
}

// Raises kRebegin on the change into the replan state and not while it lasts. The steps call this
// on each frame of travel, and without the test the route would be restarted every time.
void Control::requestReplan() {
    if (arriveState != kArriveReplan) setFlag(kRebegin, true);
    arriveState = kArriveReplan;
}

// Stores one parameter, mostly as a bit or value that the next updateStep reads. Ids without a
// case of their own are passed to the move part with kind unchanged. Some ids depend on order, as
// noted at their cases.
void Control::setParam(std::int32_t kind, std::int32_t id, const SceneValue16& value) {
    const auto setBit = [this](std::uint32_t bit, bool on) { modeFlags = on ? (modeFlags | bit) : (modeFlags & ~bit); };
    // Clears the previous mode and the slow latch before it sets the new one, so two modes are not
    // active together.
    const auto mode = [this](std::uint32_t on) { modeFlags = (modeFlags & ~(kModes | kSlowLatch)) | on; };
    switch (id) {
        // Accepted without effect; listing them here keeps them from reaching the move part
        // through the default case.
        case 40: case 41: case 42: case 63: case 106: case 107: case 108:
            return;
        case 44:
            if (movePart) movePart->setMoveType(value.asInt());
            // Kept as well because approach and bandStep switch the move part to kMoveStepArrive
            // and put this value back when the owner has to travel.
            moveMode = value.asInt();
            return;
        case 46:
            setOption1(value.asInt() != 0);
            return;
        case 48:
            // Notes that the caller has expressed a choice. 1 turns path following off and 2 turns
            // it on; any other value leaves the current state.
            setFlag(kPathFollowGiven, true);
            if (value.asInt() == 1) setFlag(kPathFollow, false);
            if (value.asInt() == 2) setFlag(kPathFollow, true);
            return;
        case 54: case 58: case 59:
            setSharedParam(id, value);
            return;
        case 57:
            setOption3(true);
            return;
        case 66:
            // Takes effect just after id 117 has set kInteract; sent earlier, it is dropped.
            if ((modeFlags & kInteract) != 0) modeFlags |= kInteractNow;
            return;
        case 100:
        case 148: {
            const Vector v = value.asVector();
            // NaN or infinity would spread into distances and directions, so such a point is
            // reported and the old destination stays.
            if (!hiMoveIsFinite(v)) {
                hiMoveReportRefused("SceneObjectHiMoveControlPathFindPositionOnGround", kind, id,
                                    "the destination is not finite");
                return;
            }
            destination = Vector(v.x, v.y, v.z, 1.0f);
            // Id 148 moves the destination of a running order. Id 100 goes on and starts a new
            // order, which resets facing, arrival state and timer.
            if (id == 148) return;
            // A negative w marks the facing as not given; updateStep tests it and leaves such
            // orders to the base class instead of approach.
            facing = Vector(0.0f, 0.0f, 0.0f, -1.0f);
            lookVector = Vector(0.0f, 0.0f, 0.0f, -1.0f);
            arriveState = kArriveNone;
            settleTimer = 8.0f;
            setEnabled(true);
            return;
        }
        case 104:
            // While distanceStep has the owner returning to its zone, the destination is the zone
            // centre, and a live update would pull it away. Otherwise the value takes the same
            // path as id 148, including the check for finite numbers.
            if ((modeFlags & kModeDistance) != 0 && zoneEntered != 0) return;
            setParam(kind, 148, value);
            return;
        case 105:
            lookVector = normalised(value.asVector());
            lookVector.w = 1.0f;
            return;
        case 109:
            mode(0);
            return;
        case 110:
            mode(kModeDistance);
            radiusValue = value.asFloat();
            zoneEntered = 0;
            moveStyle = 1;
            styleValue = 15.0f;
            return;
        case 111: {
            mode(kModeBand);
            // The two limits come in one value, the upper one in its second word. Copying the
            // bytes reinterprets the bits as a float without breaking the aliasing rules.
            bandMin = value.asFloat();
            std::memcpy(&bandMax, &value.words[1], sizeof bandMax);
            return;
        }
        case 112:
            // Wandering starts without a zone, since a radius of 0 makes wanderStep skip the zone
            // part. A zone given by id 132 or 146 therefore has to follow this id.
            modeFlags = (modeFlags & ~kModes) | kModeWander;
            zoneRadius = 0.0f;
            zoneEntered = 0;
            styleValues[0] = 1;
            moveStyle = 2;
            return;
        case 113:
            modeFlags |= 1u << 21;
            styleValues[1] = 1;
            return;
        case 114:
            // The existing request still names the old target; dropping it lets updateStep add one
            // for the new target.
            dropLookRequest();
            lookTarget = value.asInt();
            // Looking at oneself is reported as a setup error, by name if the object has one and
            // by handle otherwise.
            if (lookTarget != -1 && lookTarget == ownerHandle) {
                const FixedName n = api::GetObjectName(ownerHandle);
                if (n.isEmpty())
                    reportDebugError(nullptr, kFile, __LINE__, kRoleLookTarget,
                                     "%08xの注視する対象が自分自身になっています！", static_cast<unsigned>(ownerHandle));
                else
                    reportDebugError(nullptr, kFile, __LINE__, kRoleLookTarget, "%sの注視する対象が自分自身になっています！",
                                     n.c_str());
            }
            return;
        case 115:
            lookValue = static_cast<float>(value.asInt());
            return;
        case 116:
            mode(kModeHold);
            radiusValue = value.asFloat();
            return;
        case 117:
            // Remembers that the actor's kind was not 0 at this moment. approach waits for the
            // kind to become 0 and takes that change as the signal to stop.
            if (api::GetActorCharaKind(ownerHandle) != 0) modeFlags |= kActorPresent;
            modeFlags |= kInteract;
            return;
        case 118:
            bandMin = value.asFloat();
            return;
        case 119:
            // Word 0 is the low half and word 1 the high half: words 0 and 0x20 select the table
            // row for "z_door2". In word 2, bit 0 allows the final slide and bit 1 switches the
            // gate on; word 3 holds the subtype.
            activity = static_cast<std::uint64_t>(value.words[0]) | static_cast<std::uint64_t>(value.words[1]) << 32;
            setBit(kSlide, (value.words[2] & 1) != 0);
            modeFlags2 = (value.words[2] & 2) != 0 ? (modeFlags2 | kGate) : (modeFlags2 & ~kGate);
            modeFlags2 = (modeFlags2 & ~kBlocked) | kGateCountBits;
            activitySubtype = static_cast<std::int32_t>(value.words[3]);
            return;
        case 120:
            setBit(kTurnToLook, value.asInt() != 0);
            return;
        case 121:
            activityTargetName = value.asName();
            return;
        case 122:
            talkCategory = value.asInt();
            return;
        case 123:
            setBit(kLookTalk, value.asInt() != 0);
            return;
        case 124:
            lookIdleFlag = 1;
            return;
        case 125:
            idleFlag = 1;
            return;
        case 126: modeFlags |= 1u << 16; return;
        case 127: modeFlags |= 1u << 17; return;
        case 128: modeFlags |= 1u << 13; return;
        case 129: modeFlags |= 1u << 14; return;
        case 130: modeFlags |= kRandomCall; return;
        case 132:
        case 146: {
            const Vector v = value.asVector();
            // The w component carries the radius, so centre and radius arrive together. Id 146
            // also sets the bit that makes distanceStep respect the zone; wanderStep needs just a
            // radius above 0.
            zoneCentre = Vector(v.x, v.y, v.z, 1.0f);
            zoneRadius = v.w;
            if (id == 146) modeFlags2 |= 1u << 1;
            return;
        }
        case 133:
            if (HiMovePathSearchTarget* t = pathTarget())
                if (PathSearchStorageBuilder* builder = t->route().getBuilder()) builder->clearGroundCache();
            return;
        case 134:
            activityObjectName = value.asName();
            return;
        case 135:
            modeFlags = (modeFlags | kPlainUpdate) & ~kPlainNotPlayer;
            return;
        case 136:
            // Two bits, 0 to 3. Any value but 0 makes the steps use noticeLogic in place of
            // lookLogic, and 2 also withdraws the look request while the owner is not held.
            modeFlags = (modeFlags & ~(3u << 24)) | (static_cast<std::uint32_t>(value.asInt()) & 3u) << 24;
            return;
        case 137:
            setBit(kFaceAway, value.asInt() != 0);
            // Facing away and turning to look contradict each other, so the latter is cleared
            // whichever value comes in.
            modeFlags &= ~kTurnToLook;
            return;
        case 140: modeFlags |= 1u << 18; return;
        case 141: modeFlags |= 1u << 29; return;
        case 143:
            modeFlags |= kChase;
            setBit(1u << 31, (value.words[0] & 1) != 0);
            // The target is replaced just when the bit is set; switching it off leaves the old
            // handle in place.
            if ((modeFlags & (1u << 31)) != 0) chaseTarget = static_cast<std::int32_t>(value.words[1]);
            return;
        case 144:
            chatterFlag = 1;
            return;
        case 147:
            // Seven bits go to positions 7 to 13. The lowest lands below the gate count, the other
            // six form it: 6 (binary 110) gives a count of 3, and 126 gives -1.
            modeFlags2 = (modeFlags2 & ~(0x7Fu << 7)) | (static_cast<std::uint32_t>(value.asInt()) & 0x7Fu) << 7;
            return;
        case 150:
            playerNearFlag = 1;
            return;
        case 151:
            modeFlags2 |= kNoLookRequest;
            return;
        default:
            setMovePartParam(kind, id, value);
            return;
    }
}

// Writes the answer into out. For id 0, without a move part, or when id 149 finds no position, out
// keeps its old content, so the caller should initialise it.
void Control::getParam(std::int32_t kind, std::int32_t id, SceneValue16* out) {
    switch (id) {
        case 46:
            *out = SceneValue16::ofInt(getOption1() ? 1 : 0);
            return;
        case 100:
            *out = SceneValue16::ofVector(destination);
            return;
        case 135:
            *out = SceneValue16::ofInt(api::GetActorCharaKind(ownerHandle) == kKindPlayer ? 0 : 1);
            return;
        case 138:
            *out = SceneValue16::ofInt((modeFlags & kActivityAvailable) != 0 ? 1 : 0);
            return;
        case 139:
            *out = SceneValue16::ofInt((modeFlags & (1u << 28)) != 0 ? 1 : 0);
            return;
        case 142:
            *out = SceneValue16::ofFloat(noticeTime);
            return;
        case 145: {
            SceneObject* owner = Scene::getInstance() ? Scene::getInstance()->findObject(ownerHandle) : nullptr;
            // The direction stays zero when the owner cannot be found or already stands on the
            // destination in the ground plane.
            Vector v(0.0f, 0.0f, 0.0f, 0.0f);
            if (owner) v = normalised(horizontal(minus(destination, owner->getWorldPosition())));
            *out = SceneValue16::ofVector(v);
            return;
        }
        case 147:
            *out = SceneValue16::ofInt(gateCount());
            return;
        case 149: {
            SceneObject* owner = Scene::getInstance() ? Scene::getInstance()->findObject(ownerHandle) : nullptr;
            Vector p;
            // A held owner is not heading for its waypoint, so it reports the place where it
            // stands.
            if ((modeFlags2 & kHeld) != 0 && owner)
                *out = SceneValue16::ofVector(owner->getWorldPosition());
            else if (getWaypointPosition(&p))
                *out = SceneValue16::ofVector(p);
            return;
        }
        default:
            if (id != 0 && movePart) movePart->getParam(kind, id, out);
            return;
    }
}

// Asks the installed function whether the activity can be done and stores the answer in
// kActivityAvailable, which getParam returns for id 138. updateStep clears that bit each time, so
// the answer does not outlive the frame.
bool Control::testActivity(SceneObject* owner) {
    const auto test = gActivityAvailable.load();
    bool available = false;
    if (!test) {
        detail::logAbsentOnce("the field's activity test of the position control");
    } else {
        // The function takes the low word first, while findActivity takes the high word first.
        available = test(static_cast<std::uint32_t>(activity), static_cast<std::uint32_t>(activity >> 32),
                         activitySubtype);
    }
    if (available) {
        if (SceneActor* a = owner ? owner->asActor() : nullptr) a->stateWords[0] |= 1u << 5;
        // With look requests switched off, a look target that is not ready yet overrides the
        // answer: a motion is posted and the activity counts as unavailable for now.
        if (lookTarget != -1 && (modeFlags2 & kNoLookRequest) != 0 && !api::IsObjectReady(lookTarget)) {
            api::PostCommand145(ownerHandle, 0x90021, 0);
            available = false;
        }
    }
    modeFlags = available ? (modeFlags | kActivityAvailable) : (modeFlags & ~kActivityAvailable);
    return available;
}

// Posts what the table assigns to the activity. Apart from the trigger, nothing here remembers an
// earlier call; the callers' test for kind 0 decides how often it runs.
void Control::performActivity(SceneObject* owner, bool available) {
    if (!available || (modeFlags2 & kBlocked) != 0) return;
    // With the gate on, the activity has to wait until the count set through id 147 is 0.
    if ((modeFlags2 & kGate) != 0 && gateCount() != 0) return;
    const std::uint32_t high = static_cast<std::uint32_t>(activity >> 32);
    const std::uint32_t low = static_cast<std::uint32_t>(activity);
    // The two random activities are recognised by a high word of 0x8 or 0x10 with low word 0. The
    // table has no rows for these pairs, so they must be handled before the lookup.
    if (low == 0 && high == kLowJihan) {
        const bool first = Gf::randomIndex(2) == 0;
        // The category changes with the first variant and not with the second. Callers run
        // applyTalkCategory after this method, so the new value is sent in the same update.
        if (first && talkCategory == 1000) talkCategory = 2000;
        postNamedMotion(ownerHandle, first ? "z_jihan1" : "z_jihan2");
        return;
    }
    if (low == 0 && high == kLowNoukou) {
        static const char* const kNames[] = {"z_noukou1", "z_noukou2", "z_noukou3"};
        postNamedMotion(ownerHandle, kNames[Gf::randomIndex(3)]);
        return;
    }
    const Activity* entry = findActivity(high, low);
    if (!entry) return;
    switch (entry->kind) {
        case Entry::Motion:
            api::PostCommand145(ownerHandle, entry->value, 0);
            break;
        case Entry::Name:
            postNamedMotion(ownerHandle, entry->name);
            // This motion also uses the activity object, whose name goes into slot 2; slot 0
            // already holds the motion name.
            if (std::string_view(entry->name) == "z_makiwari1" && !activityObjectName.isEmpty())
                api::SetActorMotionName(ownerHandle, 2, activityObjectName);
            break;
        case Entry::Request:
            postRequest(ownerHandle, entry->value);
            break;
        case Entry::Door:
            api::SetActorMotionName(ownerHandle, 0, FixedName::fromText(entry->name));
            api::PostCommand145(ownerHandle, kMotionDoor, 0);
            api::SetActorFlag31(ownerHandle, 1);
            if (std::string_view(entry->name) == "z_door1" && !activityObjectName.isEmpty())
                api::PostCommand263(ownerHandle, 0x802f, activityObjectName, FixedName::fromText("z_door1_0"));
            break;
        case Entry::Trigger:
            // The latch lets the event fire once, although this method may be called again on
            // later frames. The event carries the look target's name, or an empty one without a
            // target, and the name given by id 121.
            if (!activityTargetName.isEmpty() && (modeFlags & kTriggerFired) == 0 && owner) {
                const FixedName looked = lookTarget != -1 ? api::GetObjectName(lookTarget) : FixedName{};
                owner->fireTriggerEvent(kEventActivity, SceneValue16::ofName(looked),
                                        SceneValue16::ofName(activityTargetName));
                modeFlags |= kTriggerFired;
            }
            break;
    }
    // Example: with high word 0 and subtype 2 the request is 57 + 2 = 59, and a subtype outside 0
    // to 3 sends none. Seat rows with another high word, such as "z_cooking1", send code 2
    // whatever the subtype.
    if (entry->seat) {
        if (high != 0)
            postRequest(ownerHandle, kRequestSeatHigh);
        else if (activitySubtype >= 0 && activitySubtype <= 3)
            postRequest(ownerHandle, kRequestSeatFirst + activitySubtype);
    }
}

void Control::applyTalkCategory(SceneObject*) {
    if ((modeFlags & kLookTalk) != 0) detail::logAbsentOnce("the look target's talk category of the position control");
    // A negative category means none was given. Comparing with the last one sent keeps the
    // parameter from being set again each frame.
    if (talkCategory < 0 || talkCategory == appliedTalkCategory_) return;
    api::SetActorParam(ownerHandle, kTalkCategoryParam, talkCategory);
    appliedTalkCategory_ = talkCategory;
}

// Compares the headings on the ground plane, so a slope or a height difference does not matter. A
// direction without horizontal length gives 0 and fails any positive threshold.
bool Control::facesWithin(SceneObject* owner, const Vector& direction, float dot) const {
    const Vector f = normalised(horizontal(forwardOf(owner)));
    const Vector d = normalised(horizontal(direction));
    return f.x * d.x + f.z * d.z >= dot;
}

std::int32_t Control::onWait(SceneObject* owner, std::int32_t a, std::int32_t b, HiMoveTargetInfoBase* info) {
    // The three modes with a moving goal, and a failed path, do not wait at all; the base class
    // decides for the rest.
    if (isPathFailed() || (modeFlags & (kModeDistance | kModeWander | kModeBand)) != 0) return 1;
    return SceneObjectHiMoveControlPathFindOnGroundBase::onWait(owner, a, b, info);
}

// Reads the extra displacement just when bit 11 of the object flags is set. The tiny threshold
// keeps rounding residue from counting as a push.
bool Control::isPushed(SceneObject* owner) {
    if (!owner || (owner->flags() & (1u << 11)) == 0) return false;
    Vector d;
    owner->getExtraDisplacement(d);
    return length3(d) > 0.000008f;
}

// Chooses the point the move part heads for this frame and advances it. In phase 1 the point comes
// from the path information; otherwise an actor of kind 2 gets a straight line that depends on the
// mode. If no branch applies, the point is the owner's own position.
std::int32_t Control::onMove(SceneObject* owner, std::int32_t, std::int32_t, HiMoveTargetInfoBase* info) {
    if (!movePart || !owner) return 0;
    Vector point = owner->getWorldPosition();
    if (phase == 1) {
        if (!info || info->getTargetPosition(&point) == 0) return 0;
    } else if (SceneActor* a = owner->asActor(); a && a->getCharaKind() == 2) {
        const Vector p = owner->getWorldPosition();
        Vector dir(0.0f, 0.0f, 0.0f, 0.0f);
        if ((modeFlags & kModeDistance) != 0) {
            // Away from the destination: the subtraction is the other way round than in the band
            // mode below.
            dir = normalised(minus(p, destination));
        } else if ((modeFlags & kModeWander) != 0) {
            dir = normalised(forwardOf(owner));
        } else if ((modeFlags & kModeBand) != 0) {
            dir = normalised(minus(destination, p));
            // Style 3 is the retreat out of the band, so the horizontal direction is reversed
            // while the height part stays.
            if (moveStyle == 3) dir = Vector(-dir.x, dir.y, -dir.z, 0.0f);
        } else if (info) {
            info->getTargetPosition(&point);
        }
        // The goal lies 10 units ahead and moves with the owner, so it is not reached. Example for
        // the distance mode: owner at the origin and destination at z = 5 give direction z = -1
        // and a point at z = -10.
        if ((modeFlags & (kModeDistance | kModeWander | kModeBand)) != 0)
            point = Vector(p.x + dir.x * 10.0f, p.y + dir.y * 10.0f, p.z + dir.z * 10.0f, 1.0f);
    }
    point.w = 1.0f;
    movePart->moveTo(point);
    movePart->step(owner, this);
    return 0;
}

// Carries out the arrival state chosen by the steps: stop, or stop walking and turn toward facing.
// In the replan state nothing is done, since the owner is about to travel. Kind 10 is not turned.
std::int32_t Control::runArrivalBehaviour(SceneObject* owner) {
    SceneObjectMoveControl* move = hiMoveMoveControl(owner);
    if (!move) return 0;
    if (arriveState == kArriveNone) {
        hiMoveStopOwner(owner);
    } else if (arriveState == kArriveTurning) {
        move->stopMoving();
        SceneActor* a = owner->asActor();
        if (a && a->getCharaKind() == 10)
            move->stopTurning();
        else
            move->turnToDirection(Vector(facing.x, facing.y, facing.z, 1.0f), 1.0f);
    }
    return 0;
}

// Entry point of each update. First come the shared duties, namely look request, flag reset and
// anchors; then the first matching mode takes over. Without an actor the result is 0.
std::int32_t Control::updateStep(SceneObject* owner, std::int32_t a, std::int32_t b) {
    // A path failure counts for one update, so the mark of the previous one is removed before the
    // steps run.
    setPathFailed(false);
    SceneActor* actor = owner ? owner->asActor() : nullptr;
    if (!actor) return 0;
    if ((modeFlags & (3u << 24)) == (2u << 24) && (modeFlags2 & kHeld) == 0) {
        dropLookRequest();
    } else if (lookRequest == -1 && lookTarget != -1 && (modeFlags2 & kNoLookRequest) == 0) {
        // The id written to lookRequest blocks this branch on later frames, so a single request is
        // held per target.
        api::ActorLookRequest r;
        r.joint = FixedName::fromText("k_kubi");
        r.kind = 0xbe01;
        r.priority = 2;
        r.weight = 1.0f;
        r.option = FixedName::fromText("generate_in_front_of_eyes");
        r.target = lookTarget;
        api::AddActorRequest(&lookRequest, ownerHandle, r);
    }
    if ((modeFlags & (1u << 29)) != 0) detail::logAbsentOnce("the reaction icon of the position control");
    // Both bits describe the current frame and are set again by the code that runs below, if it
    // still applies.
    modeFlags &= ~(kActivityAvailable | (1u << 28));
    refreshAnchors(owner);
    // The plain update comes first and bypasses the modes, the look logic and the activity; the
    // talk category is still applied.
    if ((modeFlags & kPlainUpdate) != 0) {
        arriveState = kArriveNone;
        const std::int32_t r = SceneObjectTargetMove::updateStep(owner, a, b);
        if (actor->getCharaKind() != kKindPlayer) modeFlags |= kPlainNotPlayer;
        applyTalkCategory(owner);
        return r;
    }
    if ((modeFlags & kModeHold) != 0) return 0;
    if ((modeFlags & kModeDistance) != 0) return distanceStep(owner, *actor, a, b);
    if ((modeFlags & kModeBand) != 0) return bandStep(owner, *actor, a, b);
    if ((modeFlags & kModeWander) != 0) return wanderStep(owner, *actor, a, b);
    moveStyle = 0;
    // No facing was given, so there is nothing to turn to at the end and the base class handles
    // the way.
    if (facing.w < 0.0f) return SceneObjectHiMoveControlPathFindOnGroundBase::updateStep(owner, a, b);
    return approach(owner, *actor, a, b);
}

// The last few centimetres straight onto the destination, 5 cm a frame at most; closer than
// 3 cm counts as there.
void Control::slideOnto(SceneObject* owner, float d2) {
    const float d = std::sqrt(d2);
    if (d < 0.03f) return;
    const float step = std::min(d, 0.05f);
    const Vector p = owner->getWorldPosition();
    // d2 must be the squared horizontal distance from the current position, as dividing by its
    // root is what makes this a unit direction. Height is kept. Example: from 0.12 the steps lead
    // to 0.07 and 0.02, and then the slide ends.
    const Vector toGoal = horizontal(minus(destination, p));
    const Vector next(p.x + toGoal.x / d * step, p.y, p.z + toGoal.z / d * step, 1.0f);
    owner->setPosition(next, false);
}

// Brings the owner to the destination and into its facing. Farther out than the radii below it
// travels and replans; inside them it stands, turns or performs the activity. It returns 1 after
// restarting the route, and 0 when it is held or stopped early.
std::int32_t Control::approach(SceneObject* owner, SceneActor& actor, std::int32_t a, std::int32_t b) {
    const Vector p = owner->getWorldPosition();
    const Vector toGoal = horizontal(minus(destination, p));
    const float d2 = toGoal.x * toGoal.x + toGoal.z * toGoal.z;
    const float s = actor.objectSize.x;
    // Two circles that grow with the actor's size. With facing.w = 1 and size 1, rFace is 1.25 and
    // rStop is 0.75: between them the owner may stand for a while, and within rStop it has
    // arrived.
    const float rFace = facing.w + 0.25f * s;
    const float rStop = 0.25f * s + 0.5f;
    const bool pushed = isPushed(owner);
    const std::int32_t kind = actor.getCharaKind();

    std::int32_t type = kWalk;
    // Running needs at least 4 units left (16 squared) and a followed path, and is ruled out
    // inside bandMin, where the owner stops anyway.
    if (isFollowingPath() && d2 >= 16.0f && !(bandMin > 0.0f && d2 < bandMin * bandMin)) type = kRun;
    // With the anchors the owner runs only to catch up: when it lies 3 farther along than its
    // look target.
    if ((modeFlags & kAnchors) != 0 && lookTarget != -1 && (modeFlags2 & kNoLookRequest) == 0 &&
        !(anchorDistanceMove < kNoAnchorDistance && anchorDistanceTarget < kNoAnchorDistance &&
          anchorDistanceMove > anchorDistanceTarget + 3.0f))
        type = kWalk;
    actorMoveType = type;
    hiMoveSetActorMoveType(actor, type);
    if (movePart) movePart->setMoveType(kMoveStepArrive);

    // Ends the order on the spot, either through id 66 or when a kind recorded as non-zero has
    // become 0. Both triggers are cleared, so this happens once per signal. d2 was measured
    // earlier, so the moved destination shows in the distance from the next update on.
    if ((modeFlags & kInteract) != 0 &&
        ((modeFlags & kInteractNow) != 0 || ((modeFlags & kActorPresent) != 0 && kind == 0))) {
        modeFlags &= ~(kInteractNow | kActorPresent);
        destination = Vector(p.x, p.y, p.z, 1.0f);
        if (lookTarget == -1) {
            // Without a look target the present heading becomes the look vector, so the owner is
            // not turned when it stops.
            const Vector f = forwardOf(owner);
            lookVector = Vector(f.x, f.y, f.z, 1.0f);
        }
    }
    if ((modeFlags2 & kNoLookRequest) == 0 && lookTarget != -1) {
        Vector dir;
        float td2 = 0.0f, dot = 0.0f;
        if ((modeFlags & (3u << 24)) != 0) {
            if (noticeLogic(owner, actor)) {
                // kHeld keeps the look request alive in updateStep and makes id 149 return the
                // owner's own position. It is cleared again below once nothing holds the owner.
                modeFlags2 |= kHeld;
                return 0;
            }
        } else if (lookTargetView(owner, lookTarget, &dir, &td2, &dot) &&
                   lookLogic(owner, actor, dir, td2, dot, lookValue, destination)) {
            modeFlags2 |= kHeld;
            return 0;
        }
    }
    modeFlags2 &= ~kHeld;

    // A bandMin above 0 stops the owner short of the destination, and the activity then needs no
    // facing.
    if (bandMin > 0.0f && d2 < bandMin * bandMin) {
        hiMoveStopOwner(owner);
        const bool available = activity != 0 && testActivity(owner);
        if (kind == 0 && activity != 0) performActivity(owner, available);
        if (kind == 0) applyTalkCategory(owner);
        return 0;
    }
    const float dt = frameSeconds();
    if (d2 <= rFace * rFace) {
        if ((modeFlags & kTurnToLook) != 0 && arriveState == kArriveNone && kind != 10 && kind != 11 &&
            kind != 0x8032)
            if (SceneObjectMoveControl* move = hiMoveMoveControl(owner)) move->turnToDirection(lookVector, 0.3f);
        // Inside the outer circle the timer runs from 8 seconds down to 0. Between the circles the
        // owner stands until it is used up and then replans to close the gap. A push restarts the
        // timer, so the owner is not sent back while it is still being moved.
        if (arriveState == kArriveNone) {
            if (pushed) {
                settleTimer = 8.0f;
                return SceneObjectTargetMove::updateStep(owner, a, b);
            }
            settleTimer = std::max(0.0f, settleTimer - dt);
            if (d2 <= rStop * rStop) {
                // A turn is allowed after 4 of the 8 seconds, or at once when there is a look
                // target in use.
                const bool mayTurn = settleTimer <= 4.0f || (lookTarget != -1 && (modeFlags2 & kNoLookRequest) == 0);
                const bool faces = facesWithin(owner, facing, kFaceDot);
                if (faces) {
                    const bool available = activity != 0 && testActivity(owner);
                    if (kind == 0 && activity != 0) performActivity(owner, available);
                    if ((modeFlags & kRandomCall) != 0) {
                        // Cleared before the draw, so each setting of the flag gives a single
                        // chance of one in five.
                        modeFlags &= ~kRandomCall;
                        if (Gf::randomIndex(5) == 0) postRequest(ownerHandle, kRequestArrivalCall);
                    }
                    if (chatterFlag != 0) detail::logAbsentOnce("the chatter of the position control");
                    applyTalkCategory(owner);
                    const bool gateOpen = (modeFlags2 & kGate) == 0 || gateCount() == 0;
                    // The slide waits for an open gate and for a kind other than 0, and needs d2
                    // above 0 because slideOnto divides by the distance.
                    if ((modeFlags & kSlide) != 0 && gateOpen && d2 > 0.0f && kind != 0) slideOnto(owner, d2);
                }
                // A needed turn goes on below.
                if (!(mayTurn && !faces)) return SceneObjectTargetMove::updateStep(owner, a, b);
            } else if (settleTimer > 0.0f) {
                return SceneObjectTargetMove::updateStep(owner, a, b);
            }
        }
    }
    // Arrived, but a turn is due or the arrival state has not settled yet. A pushed owner is not
    // turned, since its heading may still change.
    if (d2 <= rStop * rStop) {
        setFlag(kPathFollow, false);
        arriveState = pushed ? kArriveNone : (facesWithin(owner, facing, kFaceDot) ? kArriveNone : kArriveTurning);
        return SceneObjectTargetMove::updateStep(owner, a, b);
    }
    // Outside the circles or out of patience: the full settling time is restored for the next
    // arrival, and the travel move type replaces the arrival one.
    settleTimer = 8.0f;
    if (movePart) movePart->setMoveType(moveMode);
    requestReplan();
    const std::int32_t r = SceneObjectTargetMove::updateStep(owner, a, b);
    // The flag is consumed here so that one request leads to one restart; the return value 1 tells
    // the caller that the route is new.
    if ((flags & kRebegin) != 0) {
        setFlag(kRebegin, false);
        restartRoute();
        return 1;
    }
    return r;
}

// A route belongs to the style it was planned for, so a change of style forces a restart. A new
// value with the same style is just stored.
void Control::setStyle(std::int32_t style, float value) {
    if (moveStyle != style) {
        setFlag(kRebegin, true);
        arriveState = kArriveReplan;
    }
    moveStyle = style;
    styleValue = value;
}

void Control::setMoveKind(SceneActor& actor, std::int32_t type) {
    actorMoveType = type;
    hiMoveSetActorMoveType(actor, type);
}

// Occasional idle break for an owner that stands. It returns true on the frame that starts a
// break, and the caller then ends its step; while the timer runs it returns false and the caller
// goes on as usual.
bool Control::idleWait(SceneObject* owner, const SceneActor& actor) {
    constexpr std::uint32_t kMotionA = 1u << 16, kMotionB = 1u << 17, kPlain = 1u << 18;
    const std::uint32_t bits = modeFlags & (kMotionA | kMotionB | kPlain);
    if (bits == 0) return false;
    const std::int32_t kind = actor.getCharaKind();
    // A timer of exactly 0 means no break is running. At its end the closing motion is posted just
    // if the actor's kind still fits one of the requested breaks, so a motion started meanwhile by
    // something else is not cut off.
    if (followWaitTimer != 0.0f) {
        followWaitTimer -= frameSeconds();
        if (followWaitTimer > 0.0f) return false;
        followWaitTimer = 0.0f;
        const bool plainKind = kind == 0x801c || kind == 0x801d;
        const bool motionKind = kind == 0x8029 || kind == 0x802a || kind == 0x802c || kind == 0x802d;
        if (((bits & kPlain) != 0 && plainKind) || ((bits & (kMotionA | kMotionB)) != 0 && motionKind))
            api::PostCommand145(ownerHandle, 0x90021, 0);
        return false;
    }
    // One chance in 100 per call, and just from kind 0. The break then lasts 4 to just under 10
    // seconds.
    if (kind != 0 || Gf::randomIndex(100) != 0) return false;
    followWaitTimer = static_cast<float>(Gf::randomIndex(6000)) * 0.001f + 4.0f;
    std::int32_t motion = 0x9001d;
    // With both motion bits set a coin toss decides, with one the matching motion is used, and
    // with kPlain alone the default above stays.
    if ((bits & kMotionA) != 0 && (bits & kMotionB) != 0)
        motion = Gf::randomIndex(2) == 0 ? 0x90022 : 0x90023;
    else if ((bits & kMotionA) != 0)
        motion = 0x90022;
    else if ((bits & kMotionB) != 0)
        motion = 0x90023;
    api::PostCommand145(ownerHandle, motion, 0);
    hiMoveStopOwner(owner);
    return true;
}

// Keeps the owner at least radiusValue, less its size, away from the destination: closer in it
// retreats, otherwise it stands and turns toward the destination. With a zone set by id 146, it is
// also brought back when it strays too far out.
std::int32_t Control::distanceStep(SceneObject* owner, SceneActor& actor, std::int32_t a, std::int32_t b) {
    const Vector p = owner->getWorldPosition();
    const float s = actor.objectSize.x;
    bool stand = false;
    if ((modeFlags2 & (1u << 1)) != 0) {
        const Vector fromCentre = horizontal(minus(p, zoneCentre));
        const float out = length3(fromCentre);
        // The return starts 2 units outside the zone and ends at its edge, so the owner does not
        // flip between the states on the border. With radius 5 it starts above 7 and ends at 5 or
        // less.
        if (out > zoneRadius + 2.0f) {
            if (zoneEntered == 0) setFlag(kRebegin, true);
            zoneEntered = 1;
        } else if (out <= zoneRadius) {
            zoneEntered = 0;
        }
        if (zoneEntered != 0) destination = Vector(zoneCentre.x, zoneCentre.y, zoneCentre.z, 1.0f);
        if (out > zoneRadius && zoneEntered == 0) {
            const Vector toGoal = normalised(horizontal(minus(destination, p)));
            const Vector outward = normalised(fromCentre);
            // Just outside the zone, a retreat is allowed if the destination lies outward, as
            // moving away then leads back in. Below 0.6, an angle of more than about 53 degrees,
            // the owner stands instead of retreating farther out.
            stand = toGoal.x * outward.x + toGoal.z * outward.z < 0.6f;
        }
    }
    const float d = length3(horizontal(minus(destination, p)));
    const float r = radiusValue;
    // With radiusValue 5 and size 1 the owner moves at distances up to 4. If it is already
    // walking, the last 0.4 (3.6 to 4) uses style 3 at a walk; closer in it uses style 1 and may
    // run.
    if (!stand && d <= r - s) {
        if (zoneEntered != 0) {
            setStyle(0, styleValue);
            setMoveKind(actor, kWalk);
        } else if (hiMoveActorMoveType(actor) == kWalk && d > r - s - 0.4f) {
            setStyle(3, 10.0f);
            setMoveKind(actor, kWalk);
        } else {
            setStyle(1, 15.0f);
            setMoveKind(actor, isFollowingPath() ? kRun : kWalk);
        }
        requestReplan();
        if (movePart) movePart->setMoveType(moveMode);
        if ((flags & kRebegin) != 0) {
            setFlag(kRebegin, false);
            restartRoute();
            return 1;
        }
        return SceneObjectTargetMove::updateStep(owner, a, b);
    }
    // The distance is sufficient here, so this is the place where idle breaks can start.
    if (idleWait(owner, actor)) return 0;
    if (actor.getCharaKind() == 0) setMoveKind(actor, kWalk);
    const Vector toGoal = normalised(horizontal(minus(destination, p)));
    facing = Vector(toGoal.x, toGoal.y, toGoal.z, 1.0f);
    arriveState = facesWithin(owner, facing, kFaceDot) ? kArriveNone : kArriveTurning;
    SceneObjectTargetMove::updateStep(owner, a, b);
    return 0;
}

// Lets the owner roam with style 2 and, if a zone is set, sends it back to the centre with style 0
// when it has gone too far.
std::int32_t Control::wanderStep(SceneObject* owner, SceneActor& actor, std::int32_t a, std::int32_t b) {
    moveStyle = 2;
    if (idleFlag != 0) detail::logAbsentOnce("the idle breaks of the position control's wander");
    if ((modeFlags2 & kNoLookRequest) == 0 && lookTarget != -1) {
        Vector dir;
        float td2 = 0.0f, dot = 0.0f;
        if (lookTargetView(owner, lookTarget, &dir, &td2, &dot)) {
            // The w component is kept, as it tells whether a look vector was given.
            lookVector = Vector(dir.x, dir.y, dir.z, lookVector.w);
            if (lookLogic(owner, actor, dir, td2, dot, 0.25f * actor.objectSize.x + 10.0f, destination)) {
                modeFlags2 |= kHeld;
                return 0;
            }
        }
        modeFlags2 &= ~kHeld;
    }
    if (zoneRadius > 0.0f) {
        if (moveAnchor.isEmpty() && hiMoveIsIntervalFrame(actor, 10)) {
            moveAnchor = anchorKey(owner, "_m");
            registerPathSearchEntry(moveAnchor, zoneCentre, actor.allowedNodeMask, actor.forbiddenNodeMask, owner);
        }
        // The search result dates from its last answer, while the straight line is exact for this
        // frame; below 10 units the straight line takes over.
        if (anchorDistanceMove < 10.0f) anchorDistanceMove = length3(minus(zoneCentre, owner->getWorldPosition()));
        // Outside above the radius, inside again below 70 percent of it, and unchanged in between.
        // With radius 20 the return starts above 20 and ends below 14, which avoids constant
        // restarts at the edge.
        const std::int32_t entered =
            anchorDistanceMove > zoneRadius ? 1 : (anchorDistanceMove < 0.7f * zoneRadius ? 0 : zoneEntered);
        if (entered != zoneEntered) {
            zoneEntered = entered;
            setFlag(kRebegin, true);
            arriveState = kArriveReplan;
        }
        if (zoneEntered == 1) {
            destination = Vector(zoneCentre.x, zoneCentre.y, zoneCentre.z, 1.0f);
            moveStyle = 0;
        }
    }
    const bool run = isFollowingPath();
    styleValue = run ? 15.0f : 10.0f;
    setMoveKind(actor, run ? kRun : kWalk);
    requestReplan();
    if (movePart) movePart->setMoveType(moveMode);
    if ((flags & kRebegin) == 0) return SceneObjectTargetMove::updateStep(owner, a, b);
    setFlag(kRebegin, false);
    restartRoute();
    return 1;
}

std::int32_t Control::bandStep(SceneObject* owner, SceneActor& actor, std::int32_t a, std::int32_t b) {
    constexpr std::uint32_t kBandEntered = 1u << 12, kStayWhenNear = 1u << 13;
    if (movePart) movePart->setMoveType(kMoveStepArrive);
    if ((modeFlags & kChase) != 0) detail::logAbsentOnce("the actor's speed multipliers of the position control");
    const Vector p = owner->getWorldPosition();
    const Vector toGoal = horizontal(minus(destination, p));
    // The gap is measured from the owner's extent rather than its centre, and an overlap counts as
    // 0.
    const float gap = std::max(0.0f, length3(toGoal) - actor.objectSize.x);
    // Evaluated once while the entry bit is unset: an owner that starts close to the band keeps to
    // a walk instead of breaking into a run for a short way.
    if ((modeFlags & kBandEntered) == 0) {
        if (gap < bandMax + 1.0f) modeFlags |= kSlowLatch;
        modeFlags |= kBandEntered;
    }
    const bool notice = (modeFlags & (3u << 24)) != 0;
    if (notice && (modeFlags2 & kNoLookRequest) == 0 && lookTarget != -1) {
        Scene* scene = Scene::getInstance();
        if (const SceneObject* target = scene != nullptr ? scene->findObject(lookTarget) : nullptr) {
            const Vector dir = normalised(minus(target->getWorldPosition(), p));
            // Kept current for noticeLogic, which runs next; w is preserved as in wanderStep.
            lookVector = Vector(dir.x, dir.y, dir.z, lookVector.w);
        }
        if (noticeLogic(owner, actor)) {
            modeFlags2 |= kHeld;
            return 0;
        }
        modeFlags2 &= ~kHeld;
    }
    if (playerNearFlag != 0) detail::logAbsentOnce("the field player's position for the position control's band");
    std::int32_t type = kWalk;
    if (gap < bandMin) {
        // Id 128 sets this bit: the owner then lets the destination come close instead of backing
        // off.
        if ((modeFlags & kStayWhenNear) != 0) {
            arriveState = kArriveNone;
            return SceneObjectTargetMove::updateStep(owner, a, b);
        }
        setStyle(3, 10.0f);
    } else if (gap <= bandMax) {
        const std::int32_t kind = actor.getCharaKind();
        if (kind == 0) {
            setMoveKind(actor, kWalk);
            // Having stood in the band, the owner follows at a walk until the gap reaches bandMax
            // + 1, so small movements of the destination do not make it run.
            modeFlags |= kSlowLatch;
        }
        const Vector dir = normalised(toGoal);
        // With kTurnToLook the facing set elsewhere is left alone; otherwise the owner turns
        // toward the destination, or away from it with kFaceAway.
        if ((modeFlags & kTurnToLook) == 0) {
            facing = Vector(dir.x, dir.y, dir.z, 1.0f);
            if ((modeFlags & kFaceAway) != 0) facing = Vector(-facing.x, -facing.y, -facing.z, -facing.w);
        }
        const bool faces = facesWithin(owner, dir, kFaceDot);
        arriveState = faces ? kArriveNone : kArriveTurning;
        if (faces && activity != 0) {
            const bool available = testActivity(owner);
            if (kind == 0) performActivity(owner, available);
        }
        applyTalkCategory(owner);
        return SceneObjectTargetMove::updateStep(owner, a, b);
    } else {
        setStyle(0, styleValue);
        if ((modeFlags & kSlowLatch) != 0 && gap >= bandMax + 1.0f) modeFlags &= ~kSlowLatch;
        // With bit 31 set the type stays at walk. Running needs an open latch, a followed path and
        // a gap of at least 3.5, which matters for bands narrower than 2.5.
        if ((modeFlags & (1u << 31)) == 0)
            type = (modeFlags & kSlowLatch) == 0 && isFollowingPath() && gap >= 3.5f ? kRun : kWalk;
        // Waiting for the look target applies just on the way toward the band, and just when
        // noticeLogic has not already dealt with the target above.
        if (!notice && (modeFlags2 & kNoLookRequest) == 0 && lookTarget != -1) {
            Vector dir;
            float td2 = 0.0f, dot = 0.0f;
            if (lookTargetView(owner, lookTarget, &dir, &td2, &dot) &&
                lookLogic(owner, actor, dir, td2, dot, lookValue, destination))
                return 0;
        }
    }
    setMoveKind(actor, type);
    requestReplan();
    if (movePart) movePart->setMoveType(moveMode);
    // Reached when backing off or closing in. As in the other steps, a pending restart replaces
    // this frame's update, and the flag is cleared first so it does not repeat.
    if ((flags & kRebegin) == 0) return SceneObjectTargetMove::updateStep(owner, a, b);
    setFlag(kRebegin, false);
    restartRoute();
    return 1;
}

}  // namespace vireo::scene
