// The mob NPC: activation with the talkable choice, its walk-and-talk step machine, the timed
// motion watch and the claimed point's release when the actor leaves chara kind 769.
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/GroupFactor.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/api/SceneApi.h>

namespace vireo::field::ai {

namespace {
// update() keeps a claimed point while the actor's kind equals this value and releases it when the
// actor moves on to another kind.
constexpr std::int32_t kSitKind = 769;
constexpr std::uint32_t kTalkOption = 1u << 8;
// The first two searches in chooseDestination() use the near range, and the third one looks a
// little farther out.
constexpr float kNearSearch = 30.0f, kFarSearch = 35.0f;
// The size entries written in finishActivation() hold these two values as digits, so a change here
// must be made there too.
constexpr float kCinemaRadius = 3.0f, kCinemaHeight = 2.0f;
// One generator state serves all callers, so an extra draw anywhere shifts the results that
// follow. The fixed start value makes a run with the same calls repeat the same sequence.
std::uint32_t gRandom = 0x1234567u;

// Gives a value from 0 up to just below range in steps of 0.0001. A range of 5.0 draws from 50000
// integers, so the largest result is 4.9999.
float fraction(IMissionNpcWorld& world, float range) {
    return float(world.randomBelow(std::uint32_t(range * 10000.0f))) * 0.0001f;
}
}  // namespace

// Advances a linear congruential generator that relies on unsigned wrap-around. The low eight bits
// are dropped because they repeat with short periods; the lowest one merely alternates. The state
// advances even when n is 0, and that case returns 0 instead of dividing by zero.
std::uint32_t IMissionNpcWorld::randomBelow(std::uint32_t n) {
    gRandom = gRandom * 1664525u + 1013904223u;
    return n == 0 ? 0 : (gRandom >> 8) % n;
}

std::int32_t IMissionNpcWorld::actorCharaKind(std::int32_t handle) { return scene::api::GetActorCharaKind(handle); }

void IMissionNpcWorld::postMotionCommand(std::int32_t handle) {
    scene::api::PostCommand212(handle, 1, 0.0f, 0.26693362f);
}

// Rereads the bit at word 10, bit 30 only while a spec is bound; otherwise the last value read
// stays in use.
std::uint32_t MobNpc::syncAltBit() {
    if (specRecord != nullptr && (flags & kHasSpec) != 0) altBit = readPackedField(specRecord, {10, 30, 1});
    return altBit;
}


std::int32_t MobNpc::activate(IMissionNpcWorld& world) {
    const std::int32_t task = BaseNpc::activate(world, 1, index);
    // With the option set, the right-hand side is skipped and no random number is consumed.
    // Without it, one activation in thirty is chosen on average.
    const bool choose = (world.optionFlags() & kTalkOption) != 0 || world.randomBelow(30) == 0;
    talkable = choose && world.acquireCharaRecord(&charaRecord);
    // An empty record name is what tells deactivate() that there is nothing to release, so a
    // failed or skipped acquisition must leave it empty.
    if (!talkable) charaRecord = FixedName{};
    world.setFieldObjectTalkable(fieldObject, talkable);
    world.clearFieldObjectFlag20(fieldObject);
    secondPoint = FixedName{};
    return task;
}

// Gives back what activation borrowed. Each handle is cleared right after its release, so a second
// call does not release it twice.
void MobNpc::deactivate(MissionNpcManager& manager, IMissionNpcWorld& world) {
    if (!charaRecord.isEmpty()) {
        world.releaseCharaRecord(charaRecord);
        charaRecord = FixedName{};
    }
    if (cinema != nullptr) {
        // The pool named here has to match the one finishActivation() borrows from.
        manager.releaseCinema(NpcCinemaKind::Action, cinema);
        cinema = nullptr;
    }
    if (!point.isEmpty()) {
        world.releasePoint(point);
        point = FixedName{};
    }
    talkable = false;
    // Back on the pending list it starts over from idle, or it could never be shown again.
    if (motionTask >= 0) world.endScriptTask(motionTask);
    motionTask = activationTask = -1;
    flags &= ~(kTimedMotion | kStateMask);
    BaseNpc::deactivate(world);
}

void MobNpc::chooseDestination(IMissionNpcWorld& world) {
    // The state stays at 1 without a player, so update() tries again on its next call.
    if (!world.hasPlayerObject()) return;
    flags &= ~(kKind769 | kModeB);
    const std::int32_t walk = world.specWalkKind(specRecord);
    // These two walk kinds skip the point searches and go straight to the long path search below,
    // with mayWalk passed as false.
    const bool mayWalk = walk != 15 && walk != 16;
    bool shortWalk = false;
    point = FixedName{};
    if (mayWalk) {
        float around[3];
        world.playerPosition(around);
        FixedName found{};
        if (world.findDestinationPoint(around, kNearSearch, 2, &found, &matrix)) {
            shortWalk = true;  // an unreserved point: walk near it, keep nothing
        } else if (world.findDestinationPoint(around, kNearSearch, (flags & kAltSearch) ? 1 : 0, &found, &matrix)) {
            point = found;
        }
        if (point.isEmpty() && world.randomBelow(3) < 2) {
            flags |= kModeB;
            found = FixedName{};
            if (world.findDestinationPoint(around, kFarSearch, 4, &found, &matrix)) point = found;
        }
    }
    pathKey[0] = std::uint32_t(index);
    // Read only after the searches, because they receive matrix by pointer and may move the start
    // position.
    const float from[3] = {matrix[3].x, matrix[3].y, matrix[3].z};
    if (shortWalk) {
        // The short walk is 2.0 to 2.9999 long.
        const float length = 2.0f + fraction(world, 1.0f);
        world.requestPathSearch(pathKey, from, length, true, world.randomBelow(5) < 4);
        setState(2);
    } else if (!point.isEmpty()) {
        // A claimed point needs no path search, so the step that polls for a result is passed
        // over.
        setState(3);
    } else {
        // With neither kind of point the walk is 22.0 to 26.9999 long.
        const float length = 22.0f + fraction(world, 5.0f);
        world.requestPathSearch(pathKey, from, length, mayWalk, world.randomBelow(5) < 4);
        setState(2);
    }
}

void MobNpc::finishActivation(MissionNpcManager& manager, IMissionNpcWorld& world) {
    // update() calls this again in state 4 until the activation task has ended, so nothing below
    // runs early.
    if (world.isScriptTaskValid(activationTask)) return;
    if (motionTask >= 0) world.endScriptTask(motionTask);
    endStart(world);
    if (!point.isEmpty()) world.occupyPoint(point, (flags & kModeB) ? 1 : 0);
    // The null test keeps a cinema that is already held from being overwritten and lost to its
    // pool. If the pool has none left, the NPC still appears, just without one.
    if (talkable && cinema == nullptr) {
        cinema = manager.acquireCinema(NpcCinemaKind::Action);
        if (cinema != nullptr) {
            // Tenths and units of the radius and the height: sized once, when borrowed.
            cinema->size[0] = 0;
            cinema->size[1] = 3;
            cinema->size[2] = 0;
            cinema->size[3] = 2;
            // The upper half carries the tag 1 and the lower half the index, so index 5 gives
            // 65541. ObjectNpc uses the tag 2 in the same layout.
            world.attachCylinderCinema(fieldObject, cinema->instance, std::int32_t((1u << 16) | std::uint32_t(index)),
                                       kCinemaRadius, kCinemaHeight);
        }
    }
    if (world.randomBelow(10) < 9) startGroupTalk(manager, world);
    setState(0);
    flags |= kShown;
    motionTask = activationTask = -1;
}

// Gathers the other mobs as candidates and asks for one to three partners. The array cannot
// overflow, since each mob slot adds at most one entry, and null slots and this NPC add none.
void MobNpc::startGroupTalk(MissionNpcManager& manager, IMissionNpcWorld& world) {
    GroupCandidate candidates[MissionNpcManager::kMobNpcs];
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < MissionNpcManager::kMobNpcs; ++i) {
        const MobNpc* other = manager.mobAt(i);
        if (other == nullptr || other == this) continue;
        GroupCandidate& c = candidates[count++];
        c.handle = world.sceneHandleOf(other->fieldObject);
        c.slot = other->fieldObject;
        c.mayActivate = other->canActivate(manager, world);
        c.classWord = world.fieldObjectClassWord(other->fieldObject);
        c.position[0] = other->matrix[3].x;
        c.position[1] = other->matrix[3].y;
        c.position[2] = other->matrix[3].z;
    }
    const float position[3] = {matrix[3].x, matrix[3].y, matrix[3].z};
    const std::int32_t partners = std::int32_t(world.randomBelow(3)) + 1;
    GroupFactor* factor = startGroupConversation(world.sceneHandleOf(fieldObject), world.fieldObjectClassWord(fieldObject),
                                                 position, candidates, count, partners);
    if (factor != nullptr) world.addGroupFactor(*factor);
}

// Takes one step per call: 1 chooses a destination, 2 waits for the path, 3 activates, 4 waits for
// the task and returns to 0. A claimed point goes from 1 directly to 3.
void MobNpc::update(MissionNpcManager& manager, IMissionNpcWorld& world, bool frozen) {
    switch (state()) {
    case 1:
        chooseDestination(world);
        break;
    case 2: {
        bool reached = false;
        float end[3] = {};
        if (world.pathSearchResult(pathKey, &reached, end)) {
            // A search that ends without reaching its goal leaves the matrix alone, and the NPC is
            // activated at its starting position.
            if (reached) matrix[3] = {end[0], end[1], end[2], 1.0f};
            setState(3);
        }
        break;
    }
    case 3:
        activationTask = activate(world);
        setState(4);
        break;
    case 4:
        finishActivation(manager, world);
        break;
    default:
        break;  // 0 idle; 5-7 act as idle
    }
    watchTimedMotion(world, frozen);
    if ((flags & kShown) == 0) return;
    // The actor moves by itself once shown, so its matrix is copied back for code that reads the
    // position, such as startGroupTalk().
    if (fieldObject >= 0) world.fieldObjectMatrix(fieldObject, &matrix);
    if (point.isEmpty()) return;
    if (world.actorCharaKind(world.sceneHandleOf(fieldObject)) == kSitKind) {
        // The flag remembers that the kind was seen at least once. Without it the point would be
        // released before the actor had taken it up: kinds 0, 769, 769, 5 release it on the fourth
        // update, not the first.
        flags |= kKind769;
    } else if (flags & kKind769) {
        flags &= ~kKind769;
        world.releasePoint(point);
        point = FixedName{};
    }
}

// Asking also cleans up: once the actor no longer has the motion, the name is cleared, and the
// answer stays 0 until a new name is set.
std::int32_t MobNpc::stateCode(IMissionNpcWorld& world) {
    if (!secondPoint.isEmpty() && world.hasActorMotion(sceneHandle(world), secondPoint)) return 1;
    secondPoint = FixedName{};
    return 0;
}

}  // namespace vireo::field::ai
