// The mission NPCs' walks to their goals: one walk a pooled NPC, a goal handle naming it.
#include <app/common/GameMain/field/GameMissionNpcWorld.h>

#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PathNodeSearch.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/GoalWalk.h>
#include <app/common/scene/core/Scene.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo {
namespace {

using field::ai::GoalWalk;
using field::ai::MissionNpc;
constexpr std::int32_t kNpcs = field::ai::MissionNpcManager::kMissionNpcs;

// The walk of one pooled NPC. A goal without a position sets still and leaves the walk unstarted,
// so stepWalk passes it by.
struct NpcWalk {
    GoalWalk walk;
    std::uint32_t handle = 0;  // 0: no goal
    bool still = false;        // a goal without a position
    bool told = false;         // the stuck walk was said
};
// Indexed by ownIndex; walkOf answers null for an NPC outside the pool.
NpcWalk gWalks[kNpcs];
std::uint32_t gGeneration = 0;

NpcWalk* walkOf(const MissionNpc& npc) {
    return npc.ownIndex >= 0 && npc.ownIndex < kNpcs ? &gWalks[npc.ownIndex] : nullptr;
}

// Index + 1 in the low 16 bits, a generation above: a goal of a walk restarted since is stale.
std::uint32_t nextHandle(std::int32_t index) {
    // One counter serves all NPCs and runs from 1 to 0x7FFF before it wraps to 1. Skipping 0 and
    // keeping to 15 bits leaves the handle positive when read as signed.
    gGeneration = (gGeneration + 1) & 0x7FFFu;
    if (gGeneration == 0) gGeneration = 1;
    // Index 4 in generation 3 gives 0x30005. The + 1 keeps the low half from being 0.
    return gGeneration << 16 | std::uint32_t(index + 1);
}

// Looked up by name at every step, because the NPC's object can be renamed or rebuilt during a
// walk; -1 when it has none.
std::int32_t walkerHandle(const MissionNpc& npc) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const std::int32_t id = objects != nullptr && !npc.objectName.isEmpty() ? objects->findObjectId(npc.objectName) : -1;
    const field::FieldObject* object = objects != nullptr ? objects->getObject(id) : nullptr;
    return object != nullptr ? object->sceneHandle : -1;
}

// Clearing the handle is what makes queryAiGoal answer false for a goal given earlier.
void drop(NpcWalk& w) {
    w.walk.stop();
    w.handle = 0;
    w.still = w.told = false;
}

}  // namespace

// Returns 0 for a goal this world does not walk, and leaves the current walk alone in that case.
// An accepted goal replaces the old one, whose handle is stale from then on.
std::uint32_t GameMissionNpcWorld::addAiGoal(const MissionNpc& npc, const field::ai::AiGoalRequest& goal) {
    NpcWalk* w = walkOf(npc);
    if (w == nullptr || (goal.kind != 0 && goal.kind != 1)) return 0;
    drop(*w);
    w->handle = nextHandle(npc.ownIndex);
    w->still = !goal.hasPosition;
    if (goal.hasPosition) {
        char key[17];
        // Three characters of prefix and at most 13 of the name make 16, plus the terminator: a
        // longer object name is cut.
        std::snprintf(key, sizeof key, "go_%.13s", npc.objectName.c_str());
        w->walk.start(FixedName::fromText(key), goal.position, goal.range1);
    }
    return w->handle;
}

// True means the goal is still being pursued. A goal without a position stays so until it is
// replaced or dropped, and a stuck walk also keeps answering true, since arrival alone ends it.
bool GameMissionNpcWorld::queryAiGoal(const MissionNpc& npc, std::uint32_t handle) {
    const NpcWalk* w = walkOf(npc);
    if (w == nullptr || handle == 0 || w->handle != handle) return false;
    return w->still || w->walk.state() != GoalWalk::State::kArrived;
}

void GameMissionNpcWorld::deactivateMissionNpc(MissionNpc& npc) {
    // Dropped before the NPC is deactivated, so no goal of it can step or be queried afterwards.
    if (NpcWalk* w = walkOf(npc)) drop(*w);
    npc.deactivate(*this);
}

void GameMissionNpcWorld::stepWalk(const MissionNpc& npc) {
    NpcWalk* w = walkOf(npc);
    if (w == nullptr || w->handle == 0 || w->still || (npc.flags & MissionNpc::kShownBit) == 0) return;
    const GoalWalk::State before = w->walk.state();
    // Both states are final for a goal; a new addAiGoal is needed to move the NPC again.
    if (before == GoalWalk::State::kArrived || before == GoalWalk::State::kStuck) return;
    const scene::Scene* s = scene::Scene::getInstance();
    // Scene frame time in milliseconds turned into seconds: 33 gives 0.033. Without a scene the
    // walk is stepped by no time.
    const float seconds = s != nullptr ? float(s->frameMsScaled()) / 1000.0f : 0.0f;
    const GoalWalk::State after = w->walk.step(walkerHandle(npc), seconds);
    const char* name = npc.objectName.c_str();
    if (after == GoalWalk::State::kWalking && before == GoalWalk::State::kSearching) {
        // The way it takes, point by point (the goal last).
        char line[1024];
        // snprintf returns the length it wanted, so the loop tests the position before it forms
        // the next pointer and size. It stops with 32 characters left, and a long route is logged
        // in part.
        int at = std::snprintf(line, sizeof line, "[Route] %.16s walks", name);
        for (std::int32_t i = 0; i < w->walk.pointCount() && at > 0 && at < int(sizeof line) - 32; ++i)
            at += std::snprintf(line + at, sizeof line - std::size_t(at), " (%.2f, %.2f)", double(w->walk.point(i)[0]),
                                double(w->walk.point(i)[2]));
        debugPrintf("%s\n", line);
    } else if (after == GoalWalk::State::kArrived) {
        const std::int32_t last = w->walk.pointCount() - 1;
        debugPrintf("[Route] %.16s arrives at (%.2f, %.2f)\n", name, double(w->walk.point(last)[0]),
                    double(w->walk.point(last)[2]));
    } else if (after == GoalWalk::State::kStuck && !w->told) {
        w->told = true;
        debugPrintf("[Route] %.16s finds no path to its goal: it stays where it stands\n", name);
    }
}

namespace {
// The search keys are names, but the caller hands them over as four words.
FixedName keyOf(const std::uint32_t words[4]) {
    FixedName key{};
    std::memcpy(key.chars, words, sizeof key.chars);
    return key;
}
}  // namespace

void GameMissionNpcWorld::requestPathSearch(const std::uint32_t key[4], const float from[3], float length, bool,
                                            bool) {
    const float at[4] = {from[0], from[1], from[2], 1.0f};
    const float anyWay[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    field::PathNodeSearch::start(keyOf(key), at, length, anyWay);
}

// False means still searching, with both outputs untouched. True with reached false means the
// search ended without a way, and end is then not written.
bool GameMissionNpcWorld::pathSearchResult(const std::uint32_t key[4], bool* reached, float end[3]) {
    float point[4];
    const field::PathNodeSearch::Status s = field::PathNodeSearch::queryPathSearch(keyOf(key), point);
    if (s == field::PathNodeSearch::kRunning) return false;
    *reached = s == field::PathNodeSearch::kFound;
    if (*reached) end[0] = point[0], end[1] = point[1], end[2] = point[2];
    return true;
}

// The generation counter keeps running, so a handle kept from before does not match the first
// goals given afterwards.
void GameMissionNpcWorld::forgetWalks() {
    for (NpcWalk& w : gWalks) drop(w);
}

}  // namespace vireo
