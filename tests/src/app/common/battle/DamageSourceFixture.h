// Damage sources over rows written by vireo-pack's sheet writer, a battle with hand-made
// characters and a double of the scene: obstacles are numbered objects with matrices, a
// contact is whatever the test marks as touching, effects and script events are recorded,
// and the battle clock is moved by hand. The hit reception answers the outcome the test sets.
#pragma once
#include <app/common/battle/script/BattleApi.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../db/DbSheetFixture.h"

namespace vireo::battle::test {

using db::test::name;
using db::test::Row;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

// The translation sits in row 3, which is where the scene double reads positions and shifts
// joints; the 1 in the last component marks it as a point.
inline Matrix44 at(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(x, y, z, 1.0f);
    return m;
}

// Most answers are looked up by object handle in maps and sets the test fills, and an object that
// is not listed gets a neutral answer such as 0, -1 or false. Requests are appended to vectors in
// call order for the test to compare. With realScripts on, damage source scripts go on to the base
// class after being logged.
class SceneDouble : public BattleServices {
public:
    // Objects listed have model parts 0..n-1; others have none.
    bool actorHasPart(std::int32_t object, std::int32_t part) override {
        auto it = partCounts.find(object);
        return it != partCounts.end() && part < it->second;
    }
    void fadeActorHighlight(std::int32_t object, std::int32_t kind, std::int32_t part, std::int32_t ms,
                            bool on) override {
        highlights.push_back({object, kind, part, ms, on ? 1 : 0});
    }
    std::map<std::int32_t, std::int32_t> partCounts;
    // Battle constants by name (else the fallback), the scene kind, game mode and death zone.
    std::int32_t battleConstant(const char* name, std::int32_t fallback) override {
        auto it = constants.find(name);
        return it != constants.end() ? it->second : fallback;
    }
    std::int32_t battleSceneKind() override { return sceneKind; }
    std::int32_t gameMode() override { return mode; }
    bool isDeathZoneBattle() override { return deathZone; }
    std::map<std::string, std::int32_t> constants;
    std::int32_t sceneKind = 0;
    std::int32_t mode = 0;
    bool deathZone = false;
    struct Highlight {
        std::int32_t object, kind, part, ms, on;
    };
    std::vector<Highlight> highlights;
    // Setting obstaclesLeft to 0 makes creation fail with -1, which lets a test play a scene that
    // has run out. Handles count up from 1000 and share nextObject with weapon props and bound
    // characters, so no two created objects get the same number.
    std::int32_t createObstacle() override {
        if (obstaclesLeft == 0) return -1;
        --obstaclesLeft;
        const std::int32_t h = nextObject++;
        // Gives the new obstacle a place at the origin at once, so sceneMatrix finds it even
        // before anything has positioned it.
        matrices[h] = at(0, 0, 0);
        return h;
    }
    // Drops the matrix, so later matrix queries on the handle fail as for an unknown object. The
    // shape and user id stay in their maps and can still be inspected after the deletion.
    void deleteSceneObject(std::int32_t object) override {
        deleted.push_back(object);
        matrices.erase(object);
    }
    // A second call for the same object replaces the shape and user id, so the maps hold the
    // latest values and not a history. The physics arguments are not recorded.
    void setObstacleShape(std::int32_t object, std::int32_t userId, std::int32_t shapeKind, const Vector& size,
                          bool physics, const Vector& physicsSize) override {
        shapes[object] = {shapeKind, size};
        userIds[object] = userId;
        (void)physics, (void)physicsSize;
    }
    // The output is written on a miss too: the caller gets the identity together with false. Tests
    // that want an object to vanish can erase its entry from matrices.
    bool sceneMatrix(std::int32_t object, std::int32_t node, Matrix44* out) override {
        auto it = matrices.find(object);
        if (it == matrices.end()) {
            out->setIdentity();
            return false;
        }
        *out = it->second;
        // Node 0 and negative nodes give the object's own matrix, so an object at height 0 answers
        // 0 for node -1 and 1 for node 3.
        if (node > 0) out->row[3].y += 1.0f;  // every joint sits one metre above its object
        return true;
    }
    // Also adds an entry for a handle that has none, so placing a deleted or unlisted object makes
    // sceneMatrix find it again.
    void setSceneMatrix(std::int32_t object, const Matrix44& matrix) override { matrices[object] = matrix; }
    std::int32_t sceneParent(std::int32_t object) override {
        auto it = parents.find(object);
        return it != parents.end() ? it->second : -1;
    }
    void sceneMotionVelocity(std::int32_t object, Vector* out) override {
        auto it = velocities.find(object);
        *out = it != velocities.end() ? it->second : Vector(0.0f, 0.0f, 0.0f, 0.0f);
    }
    std::map<std::int32_t, std::int32_t> parents;
    std::map<std::int32_t, Vector> velocities;
    // The second joint query puts every joint two metres above its object.
    bool sceneNodeMatrix(std::int32_t object, std::int32_t, Matrix44* out) override {
        // Asks with node -1 to keep the one metre of the first query out; the joint ends up two
        // metres up, not three, and a test can tell from the height which query was used.
        const bool found = sceneMatrix(object, -1, out);
        if (found) out->row[3].y += 2.0f;
        return found;
    }
    // A fixed sixtieth of a second, about 16.67 ms, whatever time the test passes to frame().
    // Scene time and the battle clock are therefore independent here.
    float sceneTimeStepMs(std::int32_t) override { return 1000.0f / 60.0f; }
    // Copies at most capacity entries and returns how many were copied, so a full buffer does not
    // reveal that more were listed. Reading leaves the list alone; it empties through
    // clearObstacleOverlaps. The first query for an obstacle creates its empty list.
    std::int32_t obstacleOverlaps(std::int32_t obstacle, BattleOverlapEntry* out, std::int32_t capacity) override {
        const std::vector<BattleOverlapEntry>& list = overlaps[obstacle];
        std::int32_t n = 0;
        for (const BattleOverlapEntry& e : list)
            if (n < capacity) out[n++] = e;
        return n;
    }
    void clearObstacleOverlaps(std::int32_t obstacle) override { overlaps[obstacle].clear(); }
    // Depends only on the other object being in touching; the obstacle's shape and position play
    // no part. The reported contact point is the other object's position, so a touching object
    // needs a matrix of its own.
    bool shapeContact(std::int32_t, std::int32_t other, Vector* contact) override {
        if (touching.count(other) == 0) return false;
        *contact = matrices[other].row[3];
        return true;
    }
    std::int32_t startEffect(const db::BattleDamageSourceEffectRequest& request, const Matrix44& m, std::int32_t,
                             bool) override {
        // One byte longer than the name: the 16 copied characters may fill the field without a
        // terminator, and the zeroed last byte then ends the string.
        char text[17] = {};
        for (int i = 0; i < 16; ++i) text[i] = request.effect.chars[i];
        effects.push_back({text, m.row[3]});
        // The handle is the number of effects started so far, so the effect at index 0 of effects
        // has handle 1 and stoppedEffects can be matched back to its entry.
        return std::int32_t(effects.size());
    }
    void cameraControlEvent(std::int32_t event, std::int32_t value, std::int32_t) override {
        cameraEvents.push_back({event, value});
    }
    void postFollowCommands(std::int32_t obstacle, std::int32_t effect, std::int32_t sound) override {
        follows.push_back({obstacle, effect, sound});
    }
    void setEffectEnemyMark(std::int32_t effect, bool on) override { marks.push_back({effect, on}); }
    void stopEffect(std::int32_t effect) override { stoppedEffects.push_back(effect); }
    // Handles run from 501 upward, so entry i of sounds has handle 501 + i. The object the sound
    // is attached to is not recorded.
    std::int32_t startSoundOn(const FixedName& sound, std::int32_t object, bool threeD) override {
        sounds.push_back({std::string(sound.chars, strnlen(sound.chars, 16)), threeD});
        (void)object;
        return 500 + std::int32_t(sounds.size());
    }
    void stopSound(std::int32_t sound) override { stoppedSounds.push_back(sound); }
    void callDamageSourceScript(const char* path, std::int32_t event, std::int32_t handle,
                                const std::int32_t* args) override {
        // Logged before the script runs, so events that a real script raises in turn stand after
        // the event that caused them.
        scriptEvents.push_back({std::string(path), event});
        if (realScripts) BattleServices::callDamageSourceScript(path, event, handle, args);
    }
    // Without realScripts a path exists when it is in scripts, which starts with a single entry; a
    // test using another path has to insert it first.
    bool damageSourceScriptExists(const char* path) override {
        return realScripts ? BattleServices::damageSourceScriptExists(path) : scripts.count(path) != 0;
    }
    void callSpecScriptEvent(const char*, std::int32_t, std::int32_t) override {}
    // Keeps the first, second and fourth value. The first two are read when at least two were
    // passed and the fourth when there are at least four, so a recorded 0 can also mean that the
    // value was absent. Values are not read past the count.
    std::int32_t callSpecScriptEventValues(const char*, std::int32_t event, std::int32_t handle, const std::int32_t* v,
                                           std::int32_t count) override {
        specEvents.push_back({event, handle, count > 1 ? v[0] : 0, count > 1 ? v[1] : 0, count > 3 ? v[3] : 0});
        // The answer is chosen by the event number alone, the same for every handle; an event
        // without an entry answers 0.
        auto it = specAnswers.find(event);
        return it != specAnswers.end() ? it->second : 0;
    }
    // The draws the test lines up, each taken modulo the bound; 0 once they run out.
    std::int32_t randomIndex(std::int32_t count) override {
        // A bound of zero or less answers 0 without using up a lined-up draw, so the next valid
        // call still gets it. With draws of 7 and 4, bounds of 3 and 5 give 1 and 4.
        if (draws.empty() || count <= 0) return 0;
        const std::int32_t v = draws.front();
        draws.erase(draws.begin());
        return v % count;
    }
    std::vector<std::int32_t> draws;
    std::map<std::int32_t, std::int32_t> specAnswers;
    // Bound characters and weapon props: the owners' weapon models and the model table the
    // test sets, the actions asked for, and what was made and played.
    static std::string text(const FixedName& n) { return std::string(n.chars, strnlen(n.chars, 16)); }
    // Keyed by the owner's scene object and the weapon index together. On a miss the output name
    // is left untouched, so the caller has to look at the result first.
    bool weaponModelName(std::int32_t object, std::int32_t index, FixedName* model) override {
        auto it = weaponModels.find({object, index});
        if (it == weaponModels.end()) return false;
        model->assign(it->second.c_str());
        return true;
    }
    bool modelNameOf(const FixedName& n, FixedName* model) override {
        auto it = modelTable.find(text(n));
        if (it == modelTable.end()) return false;
        model->assign(it->second.c_str());
        return true;
    }
    bool actionLoaded(const FixedName& action) override { return loadedActions.count(text(action)) != 0; }
    void requestActionOn(std::int32_t object, const FixedName& action) override {
        actionRequests.push_back({object, text(action)});
    }
    // Props draw from the same counter as obstacles and get a matrix at the origin, but
    // obstaclesLeft does not limit them.
    std::int32_t createWeaponProp(const FixedName& n) override {
        props.push_back(text(n));
        const std::int32_t h = nextObject++;
        matrices[h] = at(0, 0, 0);
        return h;
    }
    // Unlike a prop, the new object gets no matrix, so sceneMatrix fails for it until something
    // places it. The object it was asked for is not recorded.
    std::int32_t createBoundChara(const FixedName& n, const FixedName& action, std::int32_t object) override {
        boundCharas.push_back({text(n), text(action)});
        (void)object;
        return nextObject++;
    }
    void playSceneMotion(std::int32_t object, const FixedName& motion, std::int32_t priority) override {
        sceneMotions.push_back({object, text(motion), priority});
    }
    // The first handle is 71, so entry i of charaEffects has handle 71 + i; effectTimes refers to
    // effects by handle.
    std::int32_t startCharaEffect(std::int32_t object, std::int32_t kind, std::int32_t type,
                                  std::int32_t element) override {
        charaEffects.push_back({object, kind, type, element});
        return 70 + std::int32_t(charaEffects.size());
    }
    void setEffectTime(std::int32_t effect, std::int32_t ticks) override { effectTimes.push_back({effect, ticks}); }
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> weaponModels;
    std::map<std::string, std::string> modelTable;
    std::set<std::string> loadedActions;
    std::vector<std::pair<std::int32_t, std::string>> actionRequests;
    std::vector<std::string> props;
    std::vector<std::pair<std::string, std::string>> boundCharas;
    struct SceneMotion {
        std::int32_t object;
        std::string motion;
        std::int32_t priority;
    };
    std::vector<SceneMotion> sceneMotions;
    struct CharaEffect {
        std::int32_t object, kind, type, element;
    };
    std::vector<CharaEffect> charaEffects;
    std::vector<std::pair<std::int32_t, std::int32_t>> effectTimes;
    // The scene actors: reactions sent, the motions they have, launches allowed, clips played.
    void actorDamageReaction(std::int32_t object, std::int32_t reaction) override {
        actorReactions.push_back({object, reaction});
    }
    bool actorHasMotion(std::int32_t object, const char* motion) override {
        return actorMotions.count({object, std::string(motion)}) != 0;
    }
    // The request is logged before the answer, so a refused launch is still visible to the test.
    bool launchActor(std::int32_t object, float height, float time) override {
        launchRequests.push_back({object, height, time});
        return launchable;
    }
    struct LaunchRequest {
        std::int32_t object;
        float height, time;
    };
    std::vector<LaunchRequest> launchRequests;
    // Accepts the request exactly when the actor has the motion, and leaves no record of it; a
    // test that needs proof of playing looks at the other motion lists.
    bool requestActorMotion(std::int32_t object, const char* motion) override {
        return actorMotions.count({object, std::string(motion)}) != 0;
    }
    void playActorClip(std::int32_t object, const FixedName& clip, std::int32_t, std::uint32_t) override {
        clips.push_back({object, std::string(clip.chars, strnlen(clip.chars, 16))});
    }
    // Actors stand on the ground unless listed in the air; motions played with flags and the
    // temporary motion speeds asked for are recorded.
    bool actorOnGround(std::int32_t object) override { return inAir.count(object) == 0; }
    // The actor's side of hit reactions, recorded in call order.
    bool actorRepeatsGuardRecoil(std::int32_t object) override { return repeatingGuard.count(object) != 0; }
    // Keeps the object and the kind; the direction passed along is dropped, so tests cannot check
    // it here.
    void actorReactionMotion(std::int32_t object, std::int32_t kind, std::int32_t, const Vector&) override {
        reactionMotions.push_back({object, kind});
    }
    void playActorMotionId(std::int32_t object, std::int32_t motion) override { motionIds.push_back({object, motion}); }
    void actorInPlaceReaction(std::int32_t object, float value) override { inPlace.push_back({object, value}); }
    void actorKnockBack(std::int32_t object, float speed, const Vector&) override { knockBacks.push_back({object, speed}); }
    void setActorHitTimeScale(std::int32_t object, float scale) override { hitScales.push_back({object, scale}); }
    void runBattleReaction(const char* name, std::int32_t from, std::int32_t at) override {
        // Looks at the acting character's flag 151 at the moment of the call and marks the name
        // with "+151" if it is set. This catches a flag that is raised just around the call and
        // would be gone by the time the test looks. A handle without a character leaves the name
        // plain.
        const BattleChara* c = BattleMain::getBattleChara(from);
        battleReactions.push_back({std::string(name) + (c != nullptr && c->testFlag(151) != 0 ? "+151" : ""), at});
    }
    // A constant until the test changes unit, and separate from the draws list, so fractional and
    // index draws can be steered independently.
    float randomUnit() override { return unit; }
    std::set<std::int32_t> repeatingGuard;
    std::vector<std::pair<std::int32_t, std::int32_t>> reactionMotions;
    std::vector<std::pair<std::int32_t, std::int32_t>> motionIds;
    std::vector<std::pair<std::int32_t, float>> inPlace;
    std::vector<std::pair<std::int32_t, float>> knockBacks;
    std::vector<std::pair<std::int32_t, float>> hitScales;
    std::vector<std::pair<std::string, std::int32_t>> battleReactions;
    float unit = 0.0f;
    void playActorMotionFlags(std::int32_t object, const FixedName& motion, std::uint32_t flags,
                              std::int32_t value) override {
        played.push_back({object, std::string(motion.chars, strnlen(motion.chars, 16)), flags, value});
    }
    void setActorTempMotionSpeed(std::int32_t object, float rate, std::int32_t ms) override {
        slows.push_back({object, rate, ms});
    }
    struct Played {
        std::int32_t object;
        std::string motion;
        std::uint32_t flags;
        std::int32_t value;
    };
    struct Slow {
        std::int32_t object;
        float rate;
        std::int32_t ms;
    };
    // The actors' action codes (0 unless set), cancel bits, motion slots and placement values;
    // their current action and motion have ended and their action is done unless listed.
    std::int32_t actorActionCode(std::int32_t object) override {
        auto it = actionCodes.find(object);
        return it != actionCodes.end() ? it->second : 0;
    }
    bool actorCancelBit(std::int32_t object) override { return cancelBits.count(object) != 0; }
    bool actorActionEnded(std::int32_t object) override { return actionRunning.count(object) == 0; }
    bool actorMotionEnded(std::int32_t object) override { return motionRunning.count(object) == 0; }
    bool actorActionDone(std::int32_t object) override { return actionNotDone.count(object) == 0; }
    // -1 stands for an empty slot; 0 is left free to be a real slot value.
    std::int32_t actorMotionSlot(std::int32_t object, std::int32_t index) override {
        auto it = motionSlots.find({object, index});
        return it != motionSlots.end() ? it->second : -1;
    }
    float actorPlacementValue(std::int32_t object) override {
        auto it = placements.find(object);
        return it != placements.end() ? it->second : 0.0f;
    }
    std::map<std::int32_t, std::int32_t> actionCodes;
    std::set<std::int32_t> cancelBits;
    std::set<std::int32_t> actionRunning;
    std::set<std::int32_t> motionRunning;
    std::set<std::int32_t> actionNotDone;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> motionSlots;
    std::map<std::int32_t, float> placements;
    float actorRadius(std::int32_t object) override {
        auto it = radii.find(object);
        return it != radii.end() ? it->second : 0.0f;
    }
    float actorHalfHeight(std::int32_t object) override {
        auto it = halfHeights.find(object);
        return it != halfHeights.end() ? it->second : 0.0f;
    }
    std::map<std::int32_t, float> halfHeights;
    // Walking and running are separate keys, so a test that lists one speed leaves the other at 0.
    float actorMoveSpeed(std::int32_t object, bool run) override {
        auto it = moveSpeeds.find({object, run});
        return it != moveSpeeds.end() ? it->second : 0.0f;
    }
    std::map<std::pair<std::int32_t, bool>, float> moveSpeeds;
    std::int32_t actorModeField(std::int32_t object) override { return modeFields.count(object) ? modeFields[object] : 0; }
    // The output is overwritten on a miss as well, with an empty name, unlike weaponModelName,
    // which leaves it as it was.
    bool actorActionName(std::int32_t object, FixedName* out) override {
        auto it = actionNames.find(object);
        *out = it != actionNames.end() ? FixedName::fromText(it->second.c_str()) : FixedName{};
        return it != actionNames.end();
    }
    std::map<std::int32_t, std::int32_t> modeFields;
    std::map<std::int32_t, std::string> actionNames;
    // Ability actions asked of the actors, with their motion slots.
    struct AbilityAction {
        std::int32_t object;
        std::string action;
        std::int32_t slot, reactionSlot;
        bool replace;
    };
    // Records the action, both slots and the replace switch; the two unnamed arguments are
    // ignored.
    void requestActorAbilityAction(std::int32_t object, const FixedName& action, std::uint32_t, std::int32_t slot,
                                   std::int32_t reactionSlot, std::int32_t, bool replace) override {
        abilityActions.push_back({object, std::string(action.chars, strnlen(action.chars, 16)), slot, reactionSlot,
                                  replace});
    }
    std::vector<AbilityAction> abilityActions;
    bool sceneKnowsId(std::uint32_t id) override { return knownIds.count(id) != 0; }
    std::int32_t actorPlacementKind(std::int32_t object) override {
        auto it = placementKinds.find(object);
        return it != placementKinds.end() ? it->second : 0;
    }
    std::map<std::int32_t, std::int32_t> placementKinds;
    std::int32_t actorTechniqueStackDepth(std::int32_t object) override {
        auto it = techniqueDepths.find(object);
        return it != techniqueDepths.end() ? it->second : 0;
    }
    // Erasing the entry makes the next depth query answer 0. The counter rises even when there was
    // nothing to clear, so it counts requests.
    void clearActorTechniqueStack(std::int32_t object) override {
        techniqueDepths.erase(object);
        ++techniqueClears;
    }
    std::map<std::int32_t, std::int32_t> techniqueDepths;
    std::int32_t techniqueClears = 0;
    std::set<std::uint32_t> knownIds;
    std::map<std::int32_t, float> radii;
    std::set<std::int32_t> inAir;
    std::vector<Played> played;
    std::vector<Slow> slows;
    std::vector<std::pair<std::int32_t, std::int32_t>> actorReactions;
    std::set<std::pair<std::int32_t, std::string>> actorMotions;
    bool launchable = false;
    std::vector<std::pair<std::int32_t, std::string>> clips;

    // Scripts run on the script machine (else only recorded).
    bool realScripts = false;
    // Enough for ordinary tests; a test that wants creation to fail lowers it, to 0 for failure at
    // once or to n for n successes first.
    std::int32_t obstaclesLeft = 100;
    std::int32_t nextObject = 1000;
    std::map<std::int32_t, Matrix44> matrices;
    std::map<std::int32_t, std::pair<std::int32_t, Vector>> shapes;
    std::map<std::int32_t, std::int32_t> userIds;
    std::set<std::int32_t> touching;
    std::map<std::int32_t, std::vector<BattleOverlapEntry>> overlaps;
    std::set<std::string> scripts{"btl/damsrc/momsrc"};
    std::vector<std::int32_t> deleted;
    std::vector<std::pair<std::string, Vector>> effects;
    std::vector<std::pair<std::string, std::int32_t>> scriptEvents;
    std::vector<std::pair<std::int32_t, bool>> marks;
    std::vector<std::int32_t> stoppedEffects;
    struct Follow {
        std::int32_t obstacle, effect, sound;
    };
    std::vector<Follow> follows;
    std::vector<std::pair<std::int32_t, std::int32_t>> cameraEvents;
    std::vector<std::pair<std::string, bool>> sounds;
    std::vector<std::int32_t> stoppedSounds;
    struct SpecEvent {
        std::int32_t event, handle, v0, v1, v3;
    };
    std::vector<SpecEvent> specEvents;
    // HUD message popups (character, kind) and revealed enemy information items.
    bool objectHasActor(std::int32_t object) override { return actors.count({object, -1}) != 0; }
    // An actor that is not listed under this object and part answers false and leaves no record,
    // so finishedBound holds just the calls that found an actor.
    bool finishActorBoundEffects(std::int32_t object, std::int32_t part, const FixedName& resource,
                                 std::int32_t leaf) override {
        if (actors.count({object, part}) == 0) return false;
        finishedBound.push_back({object, part, text(resource), leaf});
        return true;
    }
    struct FinishedBound {
        std::int32_t object, part;
        std::string resource;
        std::int32_t leaf;
    };
    // Engine actors by (object, part): -1 the object's own actor, 1..4 its parts' actors.
    std::set<std::pair<std::int32_t, std::int32_t>> actors;
    std::vector<FinishedBound> finishedBound;
    void hudMessagePopup(std::int32_t chara, std::int32_t kind) override { popups.push_back({chara, kind}); }
    // Stores a copy of the whole popup, so its values can be checked after the caller's object is
    // gone.
    void hudDamagePopup(const BattleDamagePopup& popup) override { damagePopups.push_back(popup); }
    std::vector<BattleDamagePopup> damagePopups;
    void revealEnemyInfoItem(std::int32_t, std::int32_t item) override { revealedItems.push_back(item); }
    std::vector<std::pair<std::int32_t, std::int32_t>> popups;
    std::vector<std::int32_t> revealedItems;
};

// The outcome a hit gets (per character, else the default), and each hit asked for: the
// character, the battle time and the hit index.
struct HitAsked {
    std::int32_t chara, timeMs, hitIndex;
};
// A function-local static in an inline function is one object for the whole program, which lets
// the tests and the plain function recordingHit share it from a header. It lives on between tests,
// so SetUp resets it.
inline std::int32_t& hitOutcome() {
    static std::int32_t outcome = 2;
    return outcome;
}
// An entry here takes precedence over hitOutcome() for that character, so one target can answer
// differently while the rest keep the default.
inline std::map<std::int32_t, std::int32_t>& hitOutcomes() {
    static std::map<std::int32_t, std::int32_t> outcomes;
    return outcomes;
}
// Grows by one entry per hit asked for until SetUp empties it. A test that counts allocations
// reserves room first, or the growth of this vector would be counted too.
inline std::vector<HitAsked>& hitLog() {
    static std::vector<HitAsked> log;
    return log;
}
// Installed as the hit reception, so it is a plain function and reaches its state through the
// statics above. It logs the hit whatever the outcome and stamps it with the battle clock, or with
// 0 when no battle exists.
inline std::int32_t recordingHit(std::int32_t chara, std::int32_t, std::int32_t hitIndex) {
    const BattleMain* battle = BattleMain::instance();
    hitLog().push_back({chara, battle != nullptr ? battle->battleTimeMs : 0, hitIndex});
    auto it = hitOutcomes().find(chara);
    return it != hitOutcomes().end() ? it->second : hitOutcome();
}
// Counts repeated hits separately: a character hit in three frames gives 3. The total covers the
// time since SetUp or the last clearing of the log.
inline std::size_t hitsOn(std::int32_t chara) {
    std::size_t n = 0;
    for (const HitAsked& h : hitLog()) n += h.chara == chara ? 1 : 0;
    return n;
}

// A test usually adds its rows, makes an owner and a target with chara(), creates a source between
// them, marks objects as touching, and then steps frames and reads the hit log and the scene's
// records. The scene double is new for each test, while the hit statics are shared and need the
// reset in SetUp.
class DamageSourceTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The services and the hit reception are set before the battle is created, so the battle
        // does not run without them at any point of its life.
        setBattleServices(&scene_);
        testing::setHitReception(&recordingHit);
        hitOutcome() = 2;
        hitOutcomes().clear();
        hitLog().clear();
        battle_ = createBattleMain();
    }
    void TearDown() override {
        // The battle goes first, while its services and the hit reception are still in place,
        // since its destruction may call them. After that the global pointers are cleared before
        // scene_ is destroyed along with the fixture.
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        testing::setHitReception(nullptr);
        setBattleServices(nullptr);
        DbSheetTest::TearDown();
    }
    // Has to run before create(), which finds a row by its label. The lookup follows the adding so
    // that the resident sheets include the new one.
    void rows(const std::vector<Row>& list) {
        db::test::addSheet("r_damagesrc", list);
        db::lookUpResidentDatasheets();
    }
    // A joined character of the group with a scene object at (x, 0, z).
    std::int32_t chara(std::int32_t group, float x = 0.0f, float z = 0.0f) {
        const std::int32_t h = battle_->createBattleChara();
        // The creation is not checked, so a test that fills the battle with characters must stay
        // within what it can hold.
        BattleChara* c = BattleMain::getBattleObject(h)->asBattleChara();
        c->setGroup(group);
        c->setJoined(1);
        c->setMaxHp(1000);
        c->setHp(1000);
        // Built from the low 16 bits of the handle, so a low half of 3 gives object 103. These
        // numbers stay clear of the created objects, which start at 1000, as long as the low half
        // is below 900.
        c->sceneObjectHandle = 100 + (h & 0xffff);
        scene_.matrices[c->sceneObjectHandle] = at(x, 0.0f, z);
        return h;
    }
    // For handles of living battle characters: the object is used without a null check. Use
    // source() for damage sources, which may already be gone.
    BattleChara* get(std::int32_t h) { return BattleMain::getBattleObject(h)->asBattleChara(); }
    // Fixes the arguments that the tests do not vary and returns the new source's handle, or -1
    // when none was created. The label picks the row given to rows().
    std::int32_t create(std::int32_t owner, std::int32_t target, const char* label, std::int32_t parent = -1) {
        return battle_->createDamageSource(owner, target, -1, name(label), name("ab"), 0, -1, nullptr, parent);
    }
    // Gives null once the handle no longer leads to a source, so a test can use it to check that a
    // source has ended.
    BattleDamageSource* source(std::int32_t h) {
        BattleObject* o = battle_->getDamageSource(h);
        return o != nullptr ? o->asBattleDamageSource() : nullptr;
    }
    // One battle frame of ms on the battle clock: the queued work and both control phases.
    void frame(std::int32_t ms = 17) {
        // The clock moves before the update, so sources see the new time and hits made in this
        // frame are logged with it: from 0, the third default frame logs 51 ms. The update alone
        // does not advance the clock.
        battle_->battleTimeMs += ms;
        battle_->updateDamageSources();
    }

    // Held by value, with its address handed to the battle services, so it must stay alive until
    // TearDown has cleared that pointer.
    SceneDouble scene_;
    BattleMain* battle_ = nullptr;
};

}  // namespace vireo::battle::test
