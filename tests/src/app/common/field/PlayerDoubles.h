// Doubles of the player controller's neighbours (the layout cast, the data sheet's tables
// and folders, the field object manager, the spawn's owners) and of the heroine's actor, pad,
// scene and field, shared by the player tests and the player benchmark. Every answer is a
// plain field the caller sets; every request is recorded.
#pragma once
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/field/PlayerObjectController.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vireo::field::test {

inline FixedName name(const char* text) {
    return FixedName::fromText(text);
}

// A copy of one descriptor as giveDescriptorNames received it. It owns its strings, so a test can
// still read it after the controller has freed the descriptor block.
struct Descriptor {
    std::string names[6];
    std::int32_t key = -1;
    float weight = 0.0f;
    std::int32_t extra = -1;
};

// One object stands in for the field services, the segment cast and the marker, so a test installs
// a single pointer. The defaults describe a quiet frame in which the player may act but there is
// no area, folder or hit; a test changes just the fields it is about.
class Neighbours : public PlayerFieldServices {
public:
    // The frame.
    std::int32_t areaIndex = -1;
    MapAreaInfo info;
    bool marker = false, currentCamera = true, mayAct = true, eventRunning = false, idle = true;
    std::uint32_t mode = 0;
    std::int32_t navigationMap = -1, disable = 0;
    // A borrowed pointer: the caller's text has to outlive the calls that read it. Null is the
    // default answer.
    const char* zoneSlot = nullptr;
    std::set<std::int32_t> flags;
    std::vector<std::pair<std::int32_t, std::int32_t>> posted174;
    std::vector<std::int32_t> visited;
    // Filled by both name setters. setCurrentMapName puts "slot:" in front, so the list shows
    // which of the two was called and in what order.
    std::vector<std::string> mapNames;
    std::int32_t areaRefreshes = 0;
    // The info is copied out even when the index is -1, so the code under test has to go by the
    // returned index and not by the contents of the struct.
    std::int32_t mapAreaInfo(std::int32_t, MapAreaInfo* out) override {
        *out = info;
        return areaIndex;
    }
    bool cameraPlayerMarker() override { return marker; }
    bool isCurrentSceneCamera() override { return currentCamera; }
    std::uint32_t fieldModeWord() override { return mode; }
    void postCommand174(std::int32_t f, std::int32_t m) override { posted174.push_back({f, m}); }
    bool guiPlayerState() override { return false; }
    bool playerMayAct() override { return mayAct; }
    void markMapVisited(std::int32_t id) override { visited.push_back(id); }
    std::int32_t navigationMapId() override { return navigationMap; }
    // Writes the field that navigationMapId answers from, so a stored id is read back on the next
    // call as it would be in the running field.
    void setNavigationMapId(std::int32_t id) override { navigationMap = id; }
    void onMapChanged(std::int32_t, std::int32_t) override {}
    void setCurrentAreaNames(const FixedName&, const FixedName& map) override {
        mapNames.push_back(map.c_str());
    }
    void setCurrentMapName(const FixedName& map) override {
        mapNames.push_back(std::string("slot:") + map.c_str());
    }
    const char* currentZoneSlotName() override { return zoneSlot; }
    void refreshAreaDisplay() override { ++areaRefreshes; }
    bool isEventRunning() override { return eventRunning; }
    bool sceneFlag(std::int32_t f) override { return flags.count(f) != 0; }
    bool isFieldIdle() override { return idle; }
    bool hasSafeActionCinemaScripts() override { return false; }
    std::int32_t disableCounter() override { return disable; }

    // The encounter step.
    bool fldd = false, hasPosition = true, enemyAi = false, off = false, follows = true,
         failAllocation = false;
    float enemyNotMob = 100.0f, enemyAny = 100.0f;
    std::int32_t notified = 0;
    // The tables and records are borrowed; whoever sets them keeps them alive while this object is
    // in use. Null stands for a sheet that is not loaded.
    const scene::SceneNpcTables* tables = nullptr;
    const ds::Datasheet* records = nullptr;
    EncountClock clock{1, 12 * 60};
    bool hasFolder = false;
    TerritoryFolderView folder;
    std::int32_t refreshed = 0, movedOn = 0;
    std::vector<std::string> created;
    std::vector<Descriptor> given;
    std::vector<std::pair<std::int32_t, bool>> followedKeys;
    std::set<std::int32_t> active;
    std::map<std::int32_t, std::string> territoryNames;
    std::vector<std::string> notices;
    std::int32_t allocations = 0, frees = 0;
    std::map<std::string, std::int32_t> hit;
    bool hasHit = false;
    std::int32_t shown = 0, hidden = 0;
    // 1000 / 32 * 30 is 937.5, far longer than the 33.3 of ActorDouble, so a blink of a few
    // seconds runs out within a handful of updates.
    float frameMilliseconds() override { return 1000.0f / 32.0f * 30.0f; }  // one second of blink time
    bool hasLeftoverFldd() override { return fldd; }
    // The same point is returned for any object id, and it is written even when hasPosition is
    // false, so a caller that ignores the result would still get believable numbers.
    bool objectPosition(std::int32_t, float out[4]) override {
        out[0] = 10.0f, out[1] = 2.0f, out[2] = -4.0f, out[3] = 1.0f;
        return hasPosition;
    }
    // Filter 32 selects enemyNotMob and other filters enemyAny, which lets a test set the two
    // distances apart. Callers that do not need the AI answer may pass null.
    float nearestEnemyDistance(std::int32_t filter, bool* hasAi) override {
        if (hasAi) *hasAi = enemyAi;
        return filter == 32 ? enemyNotMob : enemyAny;
    }
    void notifyNearestEnemy() override { ++notified; }
    const scene::SceneNpcTables* encounterTables() override { return tables; }
    const ds::Datasheet* encounterRecords() override { return records; }
    // Derives the text from the element's own name, so an element named "ba3" gives "area of ba3"
    // and a test can tell which table entry was used.
    FixedName encountAreaName(const scene::DatasheetElementBtEncountAreaAtr& e) override {
        return name((std::string("area of ") + e.name.c_str()).c_str());
    }
    bool scriptMode6() override { return false; }
    EncountClock encounterClock() override { return clock; }
    // The folder is copied out in either case; hasFolder alone says whether it counts.
    bool findFolder(TerritoryFolderView* out) override {
        *out = folder;
        return hasFolder;
    }
    bool encountersOff() override { return off; }
    void refreshFolder(const EncounterDescriptor&) override { ++refreshed; }
    void moveFolderOn(const EncounterDescriptor&, std::int32_t) override { ++movedOn; }
    void createFolder(const EncounterDescriptor&, const FixedName& first) override {
        created.push_back(first.c_str());
    }
    bool followsPlayer() override { return follows; }
    void giveDescriptorNames(const EncounterDescriptor& d) override {
        Descriptor copy;
        // Descriptor names are numbered from 1 to 6 while the copy is indexed from 0, hence the +
        // 1.
        for (std::int32_t i = 0; i < 6; ++i) copy.names[i] = d.descriptorName(i + 1).c_str();
        copy.key = d.territoryKey;
        copy.weight = d.weight;
        copy.extra = d.extra;
        given.push_back(copy);
    }
    void setFollowedKey(std::int32_t key, bool keep) override { followedKeys.push_back({key, keep}); }
    bool isTerritoryActive(std::int32_t t) override { return active.count(t) != 0; }
    // Checks with count first because operator[] on the map would insert an empty entry for an
    // unknown territory. Unknown ids give an empty name.
    FixedName territoryName(std::int32_t t) override {
        return territoryNames.count(t) ? name(territoryNames[t].c_str()) : FixedName{};
    }
    // Joins direction, id and name into one line, for example "enter 5 terr5", so that a list of
    // notices can be compared as plain strings.
    void notifyTerritory(std::int32_t t, const FixedName& n, bool enter) override {
        notices.push_back((enter ? "enter " : "exit ") + std::to_string(t) + " " + n.c_str());
    }
    // A forced failure returns null before the count is raised, so allocations holds the requests
    // that were let through and can be set against frees to find a descriptor that was never given
    // back.
    void* allocateDescriptor(std::size_t size) override {
        if (failAllocation) return nullptr;
        ++allocations;
        return std::malloc(size);  // not the global allocator: the allocation test counts that
    }
    void freeDescriptor(void* block) override {
        ++frees;
        std::free(block);
    }
    void show(std::int32_t) override { ++shown; }
    void hide() override { ++hidden; }
    // The segment and masks are ignored; hasHit decides alone. The attributes are looked up
    // separately in hit, by name, and an absent one leaves the caller's value as it was.
    bool castSegment(const float*, const float*, std::uint32_t, std::uint32_t) override { return hasHit; }
    bool hitAttribute(const char* n, std::int32_t* value) override {
        auto it = hit.find(n);
        if (it == hit.end()) return false;
        *value = it->second;
        return true;
    }

    // Spawn and release.
    bool hasLeader = true;
    std::string leader = "p_hero";
    std::string model = "p_hy_la00";
    std::uint64_t packedModel = 0;
    bool hasReturn = false, hasMarker = false;
    float returnM[16] = {}, markerM[16] = {};
    // One ordered log for the spawn and release steps. Many of the overrides below add a short
    // text to it, so a test can check that, say, a control is removed before its object is
    // released.
    std::vector<std::string> calls;
    // These ids are fixed answers, not counters: creating two objects gives 7 both times unless
    // the test changes nextObject in between.
    std::int32_t nextObject = 7, sceneObject = 0x10003, control = 41, factor = 0x20001;
    float factorRadius = 0.0f;
    std::int32_t factorOwner = 0, factorPriority = 0;
    std::vector<std::int32_t> releasedFactors;
    std::vector<float> returnStored;
    // The name is written even when hasLeader is false, so the return value is what tells an empty
    // party from a filled one.
    bool partyLeaderSpec(FixedName* spec) override {
        *spec = name(leader.c_str());
        return hasLeader;
    }
    std::int32_t createFieldObject(const FixedName& spec) override {
        calls.push_back(std::string("create ") + spec.c_str());
        return nextObject;
    }
    FixedName modelName(std::int32_t) override { return name(model.c_str()); }
    // A record is found for any model name; tests vary what it contains through packedModel.
    bool modelRecord(const FixedName&, std::uint64_t* packed) override {
        *packed = packedModel;
        return true;
    }
    // Both matrix queries copy their matrix whatever they return. The arrays start as zeros, so a
    // test that switches hasReturn or hasMarker on should fill the matching matrix too.
    bool returnMatrix(float out[16]) override {
        std::memcpy(out, returnM, sizeof returnM);
        return hasReturn;
    }
    bool entryMarkerMatrix(float out[16]) override {
        std::memcpy(out, markerM, sizeof markerM);
        return hasMarker;
    }
    void setFieldObjectMatrix(std::int32_t, const float*) override { calls.push_back("matrix"); }
    void resetFolderSelection() override { calls.push_back("folders"); }
    void clearEncounterLock() override { calls.push_back("unlock"); }
    void createSceneObject(std::int32_t, const float*, std::int32_t mode, std::uint32_t f) override {
        calls.push_back("scene " + std::to_string(mode) + " " + std::to_string(f));
    }
    std::int32_t fetchSceneObject(std::int32_t) override { return sceneObject; }
    void activateFieldObject(std::int32_t) override { calls.push_back("activate"); }
    // Stays empty until a matrix is stored, so the size tells "never stored" (0) from "stored"
    // (16), and a second store replaces the first.
    void storeReturnMatrix(const float m[16]) override { returnStored.assign(m, m + 16); }
    void placeFieldObject(std::int32_t) override { calls.push_back("place"); }
    std::int32_t createObjectControl(const float*) override { return control; }
    void removeObjectControl(std::int32_t id) override {
        calls.push_back("remove control " + std::to_string(id));
    }
    void bindCharaHandle(std::int32_t, std::int32_t) override { calls.push_back("chara"); }
    void bindObjectControl(std::int32_t o, std::int32_t c) override {
        calls.push_back("bind " + std::to_string(o) + " " + std::to_string(c));
    }
    void setModelName(std::int32_t, const FixedName& n) override {
        calls.push_back(std::string("model ") + n.c_str());
    }
    void detachHeadControllers(std::int32_t) override { calls.push_back("detach heads"); }
    void releaseFieldObject(std::int32_t id) override { calls.push_back("release " + std::to_string(id)); }
    void mountRiderExists() override { calls.push_back("rider"); }
    void dropRide() override { calls.push_back("drop ride"); }
    // Keeps the arguments of the latest registration, while releases are collected in a list, so a
    // factor released twice shows up as two entries.
    std::int32_t registerAiFactor(const float*, float radius, std::int32_t owner,
                                  std::int32_t priority) override {
        factorRadius = radius, factorOwner = owner, factorPriority = priority;
        return factor;
    }
    void releaseAiFactor(std::int32_t id) override { releasedFactors.push_back(id); }
    bool ownMovement = true, vectorA = false, vectorB = false, inView = false;
    std::int32_t movement = 1;
    bool canMoveOnItsOwn(std::int32_t) override { return ownMovement; }
    std::int32_t movementMode(std::int32_t) override { return movement; }
    bool hasActorMoveVectorA(std::int32_t) override { return vectorA; }
    bool hasActorMoveVectorB(std::int32_t) override { return vectorB; }
    bool isActorInView(std::int32_t) override { return inView; }
    std::set<std::int32_t> stateBits;
    bool messageEntry = true, applicationAllows = false;
    std::int32_t autoSaves = 0;
    bool fieldStateBit(std::int32_t bit) override { return stateBits.count(bit) != 0; }
    // Writes the set that fieldStateBit reads, so code that sets a bit and asks for it later in
    // the frame sees its own change. Tests may also fill the set in advance.
    void setFieldStateBit(std::int32_t bit, bool on) override {
        if (on)
            stateBits.insert(bit);
        else
            stateBits.erase(bit);
    }
    bool messageHasCurrentEntry() override { return messageEntry; }
    bool applicationAllowsAutoSave() override { return applicationAllows; }
    void requestAutoSave() override { ++autoSaves; }
};

// Plays the heroine's side of the field for PlayerObjectController. Setters mostly record what was
// asked without acting on it: a move or a warp does not change position, so the test or the rig
// has to move her.
class ActorDouble : public PlayerObjectHost {
public:
    // Action machine.
    bool event = false;
    float frameMs = 1000.0f / 30.0f;
    std::set<std::int32_t> debugBits;
    std::set<std::int32_t> flags;  // the field's flag word
    std::int32_t code = 0, root = 1;
    bool carrier = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> hints;
    bool isEventRunning() override { return event; }
    float frameMilliseconds() override { return frameMs; }
    float fieldGlobalFloat(std::int32_t) override { return 0.0f; }
    // Reads sceneFlags, declared further down, and not flags, which answers fieldFlag. A bit put
    // into the wrong set has no effect.
    bool sceneFlag(std::int32_t flag) override { return sceneFlags.count(flag) != 0; }
    bool debugOptionBit(std::int32_t bit) override { return debugBits.count(bit) != 0; }
    bool fieldFlag(std::int32_t bit) override { return flags.count(bit) != 0; }
    std::int32_t gameCycle() override { return 1; }
    bool hasCarrier() override { return carrier; }
    std::int32_t actionCode() override { return code; }
    std::int32_t rootStateCode() override { return root; }
    // Derived from root instead of being a switch of its own, so the group and rootStateCode
    // cannot contradict each other. Root 2 is outside; 5 and 32769 are inside.
    bool inBusyStateGroup() override { return (root >= 4 && root <= 6) || (root >= 32768 && root <= 32770); }
    bool canPutWeaponAway() override { return false; }
    void postCommand143(std::int32_t, std::int32_t) override {}
    void postCommand251(const char*) override {}
    FieldActionParameters defaultActionParameters() override { return {}; }
    void postCommand253(const char*, const FieldActionParameters&) override {}
    void playMotion(std::int32_t) override {}
    bool gaugeLost() override { return false; }
    bool canPayFieldAction() override { return true; }
    // Hints are recorded and never expire here: once shown, a hint counts as showing until the
    // test clears the list, whatever duration was passed.
    bool isHintShowing(std::int32_t hint) override {
        for (const auto& h : hints)
            if (h.first == hint) return true;
        return false;
    }
    void showHint(std::int32_t hint, std::int32_t ms) override { hints.push_back({hint, ms}); }
    // Reports no enemy: object -1 at a distance too large for a range check to accept by accident.
    float nearestEnemySymbol(std::int32_t* o) override {
        *o = -1;
        return 100000.0f;
    }
    void addPlayLog(const char*) override {}

    // Field and scene.
    std::uint32_t mode = 0;
    std::set<std::int32_t> stateBits;
    bool mayAct = true, bit14 = false, marker = false, riding = false, mountIsIdle = true, walk = false,
         pays = true;
    std::int32_t scripts = 0, pages = 0, zoneId = 1;
    PlayerPad pad;
    // The one clock behind both time queries, in microseconds. It starts at 5 seconds rather than
    // 0, so that a stored time of 0 is not mistaken for the current moment, and it stands still
    // unless the caller advances it.
    std::uint64_t now = 5'000'000;
    std::vector<bool> idleNotices;
    std::uint32_t fieldModeWord() override { return mode; }
    bool fieldStateBit(std::int32_t bit) override { return stateBits.count(bit) != 0; }
    void setFieldStateBit(std::int32_t bit, bool on) override {
        if (on)
            stateBits.insert(bit);
        else
            stateBits.erase(bit);
    }
    void setFieldFlag(std::int32_t bit, bool on) override {
        if (on)
            flags.insert(bit);
        else
            flags.erase(bit);
    }
    bool playerMayAct() override { return mayAct; }
    bool sceneBit14() override { return bit14; }
    std::int32_t safeActionScripts() override { return scripts; }
    bool cameraPlayerMarker() override { return marker; }
    std::int32_t messagePages() override { return pages; }
    std::int32_t zone() override { return zoneId; }
    bool readPad(PlayerPad* out) override {
        *out = pad;
        return true;
    }
    void safePosition(float out[4]) override { out[0] = 1, out[1] = 2, out[2] = 3, out[3] = 1; }
    std::uint64_t microseconds() override { return now; }
    // Taken from the same clock with the remainder cut off: 5'033'333 microseconds read as 5033.
    std::uint32_t milliseconds() override { return std::uint32_t(now / 1000); }
    void guiIdle(bool idle) override { idleNotices.push_back(idle); }
    bool isRiding() override { return riding; }
    bool mountIdle() override { return mountIsIdle; }
    bool walkMode() override { return walk; }
    bool payDashDrain() override { return pays; }
    std::uint32_t putAwayMask() override { return 0; }
    bool objectsBusy() override { return false; }

    // The actor.
    float position[3] = {0, 0, 0};
    // Begins at -1, as speedScale does, so a test can tell a value that was never set from one set
    // to 0.
    std::int32_t level = -1;
    float lastMove[4] = {};
    float speedScale = -1.0f;
    std::vector<std::int32_t> motions;
    std::vector<std::int32_t> posted145;
    struct Draw {
        float speed, parameter;
        std::int32_t low;
    };
    std::vector<Draw> draws;
    std::set<std::string> playing;
    std::int32_t hold = 0, sector = 0, motionStateValue = 0;
    std::vector<std::string> warps;
    std::vector<std::string> posted212;
    // The 9s mark a stick that has not been handed over yet; a stick reported as centred would
    // read 0, 0.
    float cameraStick[2] = {9, 9};
    // Room made up front: the frame allocation test walks hundreds of frames through this host.
    std::vector<std::array<float, 4>> navigationPositions = [] {
        std::vector<std::array<float, 4>> v;
        // With the room reserved, push_back does not allocate for the first 4096 positions. A
        // longer run would make the vector grow and show up in an allocation count.
        v.reserve(4096);
        return v;
    }();
    bool special = false;
    std::vector<FieldCameraRequest> requests;
    std::vector<std::string> played;
    std::vector<std::int32_t> requested;
    float timeStep() override { return 100.0f; }
    bool grounded() override { return true; }
    float carrierM[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    void carrierMatrix(float out[16]) override { std::memcpy(out, carrierM, sizeof carrierM); }
    void matrix(float out[16]) override {
        // An unrotated matrix with the translation in elements 12 to 14, so the heroine faces the
        // same way wherever position puts her.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, position[0], position[1], position[2], 1};
        std::memcpy(out, m, sizeof m);
    }
    // Notes the translation as text, cut to whole numbers: 7.9 is recorded as 7. The position
    // field is not updated, so matrix() keeps returning the old place.
    void setMatrix(const float m[16]) override {
        matrices.push_back(std::to_string(int(m[12])) + "," + std::to_string(int(m[13])) + "," +
                           std::to_string(int(m[14])));
    }
    std::int32_t holdBits() override { return hold; }
    // The one hold bit the code under test can clear; the other bits stay as the test set them.
    void clearHoldBit12() override { hold &= ~(1 << 12); }
    std::int32_t weaponSlot() override { return 2; }
    bool isMotionPlaying(const char* n) override { return playing.count(n) != 0; }
    bool motionHold() override { return false; }
    std::int32_t stickSector(float, float) override { return sector; }
    void setDrawParameters(float s, float p, std::int32_t l) override { draws.push_back({s, p, l}); }
    void postCommand145(std::int32_t value, std::int32_t) override { posted145.push_back(value); }
    void requestMotion(std::int32_t m) override { motions.push_back(m); }
    void setMoveLevel(std::int32_t l) override { level = l; }
    std::int32_t moveState() override { return 0; }
    void move(const float v[4], float) override { std::memcpy(lastMove, v, sizeof lastMove); }
    void setSpeedScale(float s) override { speedScale = s; }
    void warpTo(const float p[4]) override {
        warps.push_back(std::to_string(int(p[0])) + "," + std::to_string(int(p[1])) + "," +
                        std::to_string(int(p[2])));
    }
    void postCommand212(std::int32_t v, float a, float b) override {
        char text[64];
        // Four decimals keep the text stable against small float differences, and snprintf cuts an
        // overlong line at the buffer's size instead of writing past it.
        std::snprintf(text, sizeof text, "%d %.4f %.4f", v, double(a), double(b));
        posted212.push_back(text);
    }
    // Puts the stick on the ground plane, x to x and y to z, with a height of 0.5 in between.
    // stickOf leaves the height out, so turning a stick into a direction and back yields the same
    // pair.
    void cameraDirection(float x, float y, float out[4]) override {
        out[0] = x, out[1] = 0.5f, out[2] = y, out[3] = 0;
    }
    void stickOf(const float d[4], float* x, float* y) override { *x = d[0], *y = d[2]; }
    // No rotation and a translation of 7, 8, 9, so a warp handed on to setMatrix appears in
    // matrices as "7,8,9".
    float warp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    std::vector<std::string> matrices;
    std::int32_t freshTransforms = 0;
    void warpMatrix(float out[16]) override { std::memcpy(out, warp, sizeof warp); }
    void markFreshTransform() override { ++freshTransforms; }
    std::int32_t stanceResets = 0;
    std::set<std::int32_t> sceneFlags;
    void resetStance() override { ++stanceResets; }
    bool sheetLive = false, sheetActing = false;
    void setSheetPlayerFlags(bool live, bool acting) override { sheetLive = live, sheetActing = acting; }
    std::vector<std::int32_t> finished;
    bool heightAnswers = false;
    float drop = 2.0f;
    void finishEffect(std::int32_t handle) override { finished.push_back(handle); }
    std::vector<std::string> turns;
    // Records target x and z, ten times the speed and the last argument, so one decimal of the
    // speed survives the cut to an integer: 1.5 becomes 15. postCommand55 writes to the same list,
    // which keeps the order of the two visible.
    void moveTo(const float t[4], float speed, std::int32_t last) override {
        turns.push_back("to " + std::to_string(int(t[0])) + "," + std::to_string(int(t[2])) + " " +
                        std::to_string(int(speed * 10)) + " " + std::to_string(last));
    }
    void postCommand55(std::int32_t index, std::int32_t value) override {
        turns.push_back("55 " + std::to_string(index) + " " + std::to_string(value));
    }
    bool altMode = false;
    std::int32_t cameraStateValue = 1, sceneMs = 0, timerEvents = 0;
    bool altModeMarker() override { return altMode; }
    std::int32_t cameraState() override { return cameraStateValue; }
    std::uint32_t frameCounter() override { return 0x2a; }
    std::int32_t sceneTimeMs() override { return sceneMs; }
    void postTimerEvent() override { ++timerEvents; }
    bool heightQueryAnswers() override { return heightAnswers; }
    float dropLimit() override { return drop; }
    void setNavigationPosition(const float p[4]) override { navigationPositions.push_back({p[0], p[1], p[2], p[3]}); }
    void setCameraStick(float x, float y) override { cameraStick[0] = x, cameraStick[1] = y; }
    bool isSpecialMode() override { return special; }
    void setSpecialMode(bool on) override { special = on; }
    void handCameraRequest(const FieldCameraRequest& r) override { requests.push_back(r); }
    bool mainBodyActive() override { return true; }
    bool motionFlag3() override { return flag3; }
    std::int32_t motionState() override { return motionStateValue; }
    void playMotionName(const char* n) override { played.push_back(n); }
    void postRequest(std::int32_t r) override { requested.push_back(r); }
    // The state of one joint controller. The first five members are filled at creation; enabled
    // and aim keep their defaults until setJointController is called.
    struct Joint {
        std::string joint;
        std::int32_t kind, blend, targetMode;
        float weight;
        bool enabled = false;
        float aim[4] = {};
    };
    std::vector<Joint> joints;
    bool hasHeadJoint = false;
    float headJoint[4] = {0, 1.5f, 0, 1};
    std::int32_t cameraModeValue = 2;
    float look[4] = {0, 1.5f, 10, 1};
    bool locator = false, partner = false, flag3 = false;
    float target[4] = {3, 1, 4, 1};
    std::int32_t createJointController(const char* j, std::int32_t kind, float weight, std::int32_t blend,
                                       std::int32_t mode) override {
        // The braces follow the order of Joint's members, with the weight last, and not the
        // parameter order. The returned handle is the index in joints, so the first controller is
        // 0, and entries must not be erased while handles are in use.
        joints.push_back({j, kind, blend, mode, weight});
        return std::int32_t(joints.size()) - 1;
    }
    // The handle indexes joints directly without a range check, so it must come from
    // createJointController.
    void setJointController(std::int32_t handle, bool enabled, const float aim[4]) override {
        joints[std::size_t(handle)].enabled = enabled;
        std::memcpy(joints[std::size_t(handle)].aim, aim, sizeof joints[0].aim);
    }
    // Gives the same point for any joint name and writes it even when hasHeadJoint is false.
    bool jointPosition(const char*, float out[4]) override {
        std::memcpy(out, headJoint, sizeof headJoint);
        return hasHeadJoint;
    }
    float actorHeight() override { return 1.6f; }
    std::int32_t cameraMode() override { return cameraModeValue; }
    void cameraLookPoint(float out[4]) override { std::memcpy(out, look, sizeof look); }
    // Shares target with talkPartnerPosition. With locator and partner both on, the two answers
    // are the same point, so a test of which one wins has to tell them apart by switching one off.
    bool lookAtLocator(float out[4]) override {
        std::memcpy(out, target, sizeof target);
        return locator;
    }
    bool talkPartnerPosition(float out[4]) override {
        std::memcpy(out, target, sizeof target);
        return partner;
    }
    bool hasMoveVectorA() override { return false; }
    bool hasMoveVectorB() override { return false; }
    float velocitySquared() override { return 0.0f; }
};

// The doubles without their records, for runs of many frames.
class QuietNeighbours : public Neighbours {
public:
    // The base versions append to lists, or count in the case of refreshFolder, and would grow
    // with each frame. The answers are inherited unchanged, so the controller takes the same path
    // as with Neighbours.
    void postCommand174(std::int32_t, std::int32_t) override {}
    void giveDescriptorNames(const EncounterDescriptor&) override {}
    void notifyTerritory(std::int32_t, const FixedName&, bool) override {}
    void setFollowedKey(std::int32_t, bool) override {}
    void refreshFolder(const EncounterDescriptor&) override {}
    void setCurrentAreaNames(const FixedName&, const FixedName&) override {}
};
// Drops the requests that ActorDouble would append to lists. Since showHint records nothing,
// isHintShowing stays false here unless the caller fills hints. Navigation positions are still
// recorded, into the room reserved for them.
class QuietActor : public ActorDouble {
public:
    void handCameraRequest(const FieldCameraRequest&) override {}
    void requestMotion(std::int32_t) override {}
    void postCommand145(std::int32_t, std::int32_t) override {}
    void guiIdle(bool) override {}
    void playMotionName(const char*) override {}
    void postRequest(std::int32_t) override {}
    void setDrawParameters(float, float, std::int32_t) override {}
    void showHint(std::int32_t, std::int32_t) override {}
    void postCommand212(std::int32_t, float, float) override {}
    void warpTo(const float*) override {}
};

// A heroine walking a circle through an encounter area (battle area 3, monster pop 12 with
// code 0x1234 and its record) inside territory 5, frame by frame: the player controller's
// update, then her control's update and late update. Needs a field root (the caller's).
struct PlayerWalkRig {
    // Both doubles are members whose addresses are handed out in setUp, so the rig must stay where
    // it is, neither moved nor destroyed, until tearDown has run.
    QuietNeighbours n;
    QuietActor a;
    std::unique_ptr<scene::SceneNpcTables> tables;
    // Owned by the rig although it is a raw pointer: created in setUp, deleted in tearDown, and
    // null outside that span, when step must not be called.
    PlayerObjectController* control = nullptr;
    // Zeroed bytes that serve as the sheet row of both the area and the monster pop.
    std::uint8_t row[32] = {};
    std::int32_t frame = 0;

    // Builds the tables, points the doubles at them and only then installs the services and
    // creates the control. The records and the record are borrowed and must outlive the walk.
    void setUp(PlayerController& player, const ds::Datasheet* records, const std::uint8_t* record) {
        tables = std::make_unique<scene::SceneNpcTables>();
        // Starts the tables from zero bytes, so that the two entries filled below are the ones
        // with content.
        std::memset(static_cast<void*>(tables.get()), 0, sizeof(scene::SceneNpcTables));
        // Index 3 here and index 12 below must agree with the BattleArea and MonsterPop values in
        // n.hit; otherwise the controller would look up an empty entry.
        auto& area = tables->areas[3];
        area.name = name("ba3");
        area.row = row;
        auto& pop = tables->btScenes[12];
        pop.row = row;
        pop.scheduleRow = record;
        pop.scheduleId = 0x1234;
        pop.name = name("pop_entry");
        n.tables = tables.get();
        n.records = records;
        n.hasHit = true;
        n.hit = {{"BattleArea", 3}, {"MonsterPop", 12}};
        n.hasFolder = true;
        n.folder = {4, 5, 0, 0, false, 1.0f};
        // Territory 5 is marked active to match the 5 in the folder above.
        n.active = {5};
        // Root state 2 lies outside the busy group, and the stick is held at full deflection, so
        // each frame counts as walking.
        a.root = 2;
        a.pad.leftY = 1.0f;
        setPlayerFieldServices(&n);
        player.setPlayer(3, 0x10003, -1, -1);
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        control = new PlayerObjectController(m, nullptr);
        // The host has to be in place before the first updateFrame, since the control was created
        // without one.
        control->setHost(&a);
    }
    void step(PlayerController& player) {
        // Each frame turns 0.01 radians on a circle of radius 20, about 0.2 units of way, and a
        // full round takes some 628 frames. The first step stands at x = 20, z = 0. The frame
        // number carries over between calls, so the path has no jumps.
        const float t = 0.01f * float(frame++);
        a.position[0] = 20.0f * std::cos(t);
        a.position[2] = 20.0f * std::sin(t);
        // One thirtieth of a second, in step with frameMs, so time measured by the clock and time
        // summed from frames agree. Position and clock move before the updates, which then see the
        // same moment.
        a.now += 33'333;
        player.update();
        control->updateFrame(nullptr);
        control->lateUpdate(nullptr);
    }
    // The control goes first, while its host and the services still exist. The tables go last,
    // because n points to them and can be reached until the services are cleared.
    void tearDown() {
        delete control;
        control = nullptr;
        setPlayerFieldServices(nullptr);
        tables.reset();
    }
};

}  // namespace vireo::field::test
