// A world double for the mission-NPC population: records the loader requests, placeholders
// and scene-flag posts, and answers the area, the steady state and the field objects.
#pragma once
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vireo::field::ai::test {

using scene::DatasheetElementNpcDef;

// Stands in for the game world in tests of the NPC manager and its parts. Questions are answered
// from public fields and containers that a test fills in, and requests are counted or logged so
// that the test can compare them afterwards. Nothing is simulated: starting an NPC, for example,
// only raises a counter and leaves the NPC as it was. Derived doubles override the slots for which
// they need more detail.
class MissionNpcWorld : public IMissionNpcWorld {
public:
    bool isOpenField() override { return openField; }
    std::int32_t mainArea() override { return area; }
    bool isPopulationSteady() override { return steady; }
    void playerPosition(float out[3]) override { out[0] = out[1] = out[2] = 0.0f; }
    void requestAiData(std::int32_t id) override { requested.push_back(id); }
    void releaseAiData(std::int32_t id) override { released.push_back(id); }
    bool isObjectNameUsed(const FixedName& name) override { return usedNames.count(name.c_str()) != 0; }
    // One answer for all names, so a test cannot have one object alive and another gone at the
    // same time.
    bool hasLiveSceneObject(const FixedName&) override { return liveObject; }
    // At most one id is valid at a time. With the default of -1, ids from 0 up count as ended,
    // while -1 itself compares as valid.
    bool isScriptTaskValid(std::int32_t id) override { return id == validTask; }
    bool isCutsceneRunning() override { return cutscene; }
    bool isHidden(const MissionNpc&) override { return false; }
    // The height is kept to check where the placeholder was put. Every placeholder gets the id 7,
    // so tests count them and do not tell them apart.
    std::int32_t showPlaceholder(const float p[3]) override {
        placeholderHeight = p[1];
        ++shown;
        return 7;
    }
    void releasePlaceholder(std::int32_t) override { ++releasedPlaceholders; }
    void evaluateNpcEntry(DatasheetElementNpcDef&) override { ++evaluations; }
    void updateMissionNpc(MissionNpc&, bool) override {}
    void playEntryCinema(MissionNpc&) override {}
    bool canActivate(const MissionNpc&) override { return mayActivate; }
    void startMissionNpc(MissionNpc&) override { ++starts; }
    void deactivateMissionNpc(MissionNpc&) override { ++stops; }
    // Both words are written even when hasSpec is false, so a caller must go by the return value
    // and not by the words.
    bool charaSpecWords(const MissionNpc&, std::uint32_t* ai, std::uint32_t* number) override {
        *ai = aiWord;
        *number = numberWord;
        return hasSpec;
    }
    // Packs count as loaded unless the test lists the object name in loadingTalk, so tests that
    // are not about loading need no set-up.
    bool isTalkPackLoaded(const MissionNpc& npc) override { return loadingTalk.count(npc.objectName.c_str()) == 0; }
    std::int32_t mobAreaValue() override { return mobValue; }
    const std::uint8_t* findMobList(const FixedName& name) override {
        // count comes before operator[], which would otherwise add an empty entry for each name
        // asked about. An unknown name gives null.
        return mobLists.count(name.c_str()) != 0 ? mobLists[name.c_str()] : nullptr;
    }
    void setCrowdCount(std::int32_t count) override { crowd = count; }
    void setSceneObjectFlag8(const FixedName& name, bool on) override {
        // The name and the value share one string, such as "box=1", so the order of switching on
        // and off can be compared in one go.
        flagPosts.push_back(std::string(name.c_str()) + (on ? "=1" : "=0"));
    }

    void resetMob(MobNpc&) override { ++mobResets; }
    bool canActivateMob(const MobNpc&) override { return mobMayActivate; }
    void startMob(MobNpc&) override { ++mobStarts; }
    void deactivateMob(MobNpc&) override { ++mobStops; }
    void updateMob(MobNpc&, bool frozen) override { mobUpdates.push_back(frozen); }
    // Logged as index and spec, so mob 3 with spec 12 reads "3:12". The record itself is not
    // looked at.
    void setMobSpec(MobNpc& mob, const std::uint8_t*, std::int32_t spec) override {
        mobSpecs.push_back(std::to_string(mob.index) + ":" + std::to_string(spec));
    }

    FixedName backgroundName() override { return FixedName::fromText(background.c_str()); }
    // *resident is written whether or not the set exists, so it says nothing about the return
    // value.
    const std::uint8_t* findObjectSet(const FixedName& name, bool* resident) override {
        *resident = residentObjectSet;
        return objectSets.count(name.c_str()) != 0 ? objectSets[name.c_str()] : nullptr;
    }
    void resetObject(ObjectNpc&) override { ++objectResets; }
    void updateObject(ObjectNpc& npc, bool frozen) override {
        // A star marks an update made while frozen: "box*" against "box".
        objectUpdates.push_back(std::string(npc.name.c_str()) + (frozen ? "*" : ""));
    }
    // A defined object is set up with its spec.
    bool setUpObject(ObjectNpc& npc, const FixedName& name) override {
        // A refusal leaves before kHasSpec is set, so the flag tells a caller later whether the
        // set-up succeeded.
        if (undefinedObjects.count(name.c_str()) != 0) return false;
        npc.flags |= BaseNpc::kHasSpec;
        return true;
    }
    void objectScriptHook(ObjectNpc&) override { ++objectHooks; }
    // Objects are placed where placements says (none elsewhere); a row's look is rowLooks'.
    bool placementMatrix(const ObjectNpc& npc, Varn::Kiva::Engine::Math::Matrix44* out) override {
        const auto at = placements.find(npc.name.c_str());
        if (at == placements.end()) return false;
        // The identity comes first because only the fourth row, which holds the position, is
        // written afterwards. The other rows would otherwise keep whatever the caller had in them.
        out->setIdentity();
        (*out)[3] = {at->second[0], at->second[1], at->second[2], 1.0f};
        return true;
    }
    // -1 stands for no slot, so that slot 0 remains usable.
    std::int32_t findFieldObjectSlot(const FixedName& name) override {
        const auto at = fieldSlots.find(name.c_str());
        return at != fieldSlots.end() ? at->second : -1;
    }
    std::int32_t objectRowLook(std::int32_t row) override {
        const auto at = rowLooks.find(row);
        return at != rowLooks.end() ? at->second : 0;
    }
    bool mayDropItem(const FixedName& name) override { return forbiddenDrops.count(name.c_str()) == 0; }
    bool findObjectDefinition(const FixedName& name, ObjectDefinition* out) override {
        const auto at = objectDefinitions.find(name.c_str());
        // *out is left untouched for an unknown name.
        if (at == objectDefinitions.end()) return false;
        *out = at->second;
        return true;
    }
    const std::uint8_t* findInterestRow(const FixedName& name) override {
        return interestRows.count(name.c_str()) != 0 ? interestRows[name.c_str()] : nullptr;
    }
    void addMapInterestPoint(const FixedName& name, const std::uint8_t*) override {
        interestPosts.push_back(std::string("+") + name.c_str());
    }
    void removeInterestPoint(const FixedName& name) override { interestPosts.push_back(std::string("-") + name.c_str()); }
    void addInterestPoint(const FixedName& key, const std::uint8_t* row) override {
        // A "?" marks a point added without a row, so a missing row shows up in the log instead of
        // passing unnoticed.
        interestPosts.push_back(std::string("+") + key.c_str() + (row != nullptr ? "" : "?"));
    }
    // A slot's count starts at 0 on first use. Paired calls bring it back to 0, and a release
    // without a reference shows as -1.
    void referenceInterestSlot(std::int32_t slot) override { ++slotUses[slot]; }
    void releaseInterestSlot(std::int32_t slot) override { --slotUses[slot]; }

    std::map<std::string, std::array<float, 3>> placements;
    std::map<std::int32_t, std::int32_t> rowLooks;
    std::map<std::string, std::int32_t> fieldSlots;
    std::string background;
    bool residentObjectSet = false;
    // This map and the other maps of byte pointers do not own the data, so a test must keep the
    // bytes alive as long as the world may be asked for them.
    std::map<std::string, const std::uint8_t*> objectSets;
    std::set<std::string> undefinedObjects;
    std::set<std::string> forbiddenDrops;
    std::map<std::string, ObjectDefinition> objectDefinitions;
    std::map<std::string, const std::uint8_t*> interestRows;
    std::vector<std::string> interestPosts;
    std::map<std::int32_t, std::int32_t> slotUses;
    std::int32_t objectResets = 0, objectHooks = 0;
    std::vector<std::string> objectUpdates;

    bool openField = true, steady = true, liveObject = false, cutscene = false;
    bool mobMayActivate = true;
    std::int32_t mobResets = 0, mobStarts = 0, mobStops = 0;
    std::vector<bool> mobUpdates;
    std::vector<std::string> mobSpecs;
    // validTask starts at -1, which makes every real task id count as ended until a test names
    // one.
    std::int32_t area = 1, validTask = -1, evaluations = 0, shown = 0, releasedPlaceholders = 0;
    float placeholderHeight = 0.0f;
    std::vector<std::int32_t> requested, released;
    std::set<std::string> usedNames;
    std::vector<std::string> flagPosts;
    bool mayActivate = true, hasSpec = true;
    std::uint32_t aiWord = 0, numberWord = 0;
    std::int32_t starts = 0, stops = 0;
    std::set<std::string> loadingTalk;
    // crowd starts at -1 so that a posted count of 0 can be told from no post at all.
    std::int32_t mobValue = -1, crowd = -1;
    std::map<std::string, const std::uint8_t*> mobLists;
};

}  // namespace vireo::field::ai::test
