// A live field root over a fresh scene and scene data sheet, with data sheets written by the
// pack tool's sheet writer and the field's neighbours as recording doubles.
#pragma once
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../scene/SceneFixture.h"
#include "KvqWriter.h"

namespace vireo::field::test {

using scene::test::name;

// What the neighbours saw and answer; one per test.
struct HostDoubles {
    std::vector<std::string> calls;  // in order: "pause 1 256", "deny+", "script sys_zone_init", ...
    std::map<std::int32_t, const ds::Datasheet*> sheets;
    std::map<std::string, std::int32_t> members;  // membership by character name
    std::vector<std::string> scripts = {"sys_zone_init"};
    FixedName partyRecord{};
    FixedName partyLeader{};  // the leading member's chara spec
    FixedName storedEvent{};
    std::vector<std::pair<std::uint64_t, std::uint32_t>> party;
    bool mainThread = true;
    std::int32_t mainState = 0;
    std::int32_t zoneState = 0;
    bool handOver = false;
    std::int32_t dbStyle = 0, battleStyle = -1;
    bool scriptMode7 = false, debugFlag = false;
    std::int32_t loadArgument = 0;
    std::int32_t navFlags[64] = {};
    std::int32_t navContext = 0, navContextSet = -1;
    std::int64_t storedDuration = 0;
    std::int32_t dayRecord = -1;
    std::vector<std::uint64_t> shownList, previousList;
    std::int32_t shownMs = 0, windows = 0;
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, std::string>> classCalls;
    bool markerKnown = false;
    Varn::Kiva::Engine::Math::Matrix44 marker[3];
    std::map<std::int32_t, std::int32_t> globalInts;
    std::map<std::int32_t, float> globalFloats;
    FixedName equipmentName{};
    struct Actor {
        std::int32_t numbers[3];
        const char* record;
    };
    std::map<std::int32_t, Actor> actors;  // by scene handle
    const ds::Datasheet* talkTable = nullptr;
    bool clockRecord = false;
    std::uint32_t clockState = 0, storedState = 0;
    std::uint64_t clockSecond = 0, clockTime = 0, storedBase = 0;
    // The leader's field gauge: none while leaderCapacity is negative; writes are kept.
    float leaderValue = 0.0f, leaderCapacity = -1.0f;
    std::vector<float> leaderWrites;
    std::function<bool()> transitionPending = [] { return false; };
    std::function<void()> waitStep = [] {};
};

HostDoubles*& currentDoubles();
api::FieldHostHooks doubleHostHooks();

// A sheet with one text field and three words, rows {name, text, a, b, c}.
struct SheetRow {
    std::string name, text;
    std::int32_t a = 0, b = 0, c = 0;
};
ds::Datasheet* makeSheet(const char* sheetName, const char* parent, const std::vector<SheetRow>& rows);
// A sheet of seven-word rows {name, word 0, word 1}, as a sub-sheet of parent when named.
struct WordRow {
    std::string name;
    std::uint32_t word0 = 0, word1 = 0;
};
ds::Datasheet* makeWordSheet(const char* sheetName, const char* parent, const std::vector<WordRow>& rows);

class FieldApiTest : public scene::test::SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::int32_t make(const char* objectName, std::int32_t handle = -1) {
        const std::int32_t id = objects_->createObject(name(objectName), FixedName{}, 0);
        objects_->getObject(id)->sceneHandle = handle;
        return id;
    }
    static Varn::Kiva::Engine::Math::Matrix44 translation(float x, float y, float z) {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        m.row[3] = {x, y, z, 1.0f};
        return m;
    }
    // A matrix at (x, y, z) facing along the horizontal direction (fx, fz).
    static Varn::Kiva::Engine::Math::Matrix44 facing(float x, float y, float z, float fx, float fz) {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        m.row[0] = {fz, 0.0f, -fx, 0.0f};
        m.row[2] = {fx, 0.0f, fz, 0.0f};
        m.row[3] = {x, y, z, 1.0f};
        return m;
    }
    // The field camera started as the field starts it, framing the heroine: a plain scene object
    // at base that the player controller holds.
    std::int32_t startCamera(const Varn::Kiva::Engine::Math::Matrix44& base) {
        const std::int32_t hero = scene_->createObject(scene::kSceneObjectNull);
        scene_->findObject(hero)->setMatrix(base, 0, 1);
        player_->setPlayer(player_->playerObjectId(), hero, -1, -1);
        camera_->start(base, 1.0f);
        return hero;
    }
    // One still frame of the heroine's camera request.
    FieldCameraRequest cameraFrame(std::int32_t hero) {
        FieldCameraRequest r;
        Varn::Kiva::Engine::Math::Vector p;
        scene::api::GetObjectPosition(hero, &p);
        r.playerPosition = p;
        return r;
    }
    // Runs frames until a running blend ends in the free camera; false if it never does.
    bool finishesBlend(std::int32_t hero) {
        for (int i = 0; i < 300; ++i) {
            if (camera_->state() == STATE_FREE) return true;
            camera_->update(cameraFrame(hero));
        }
        return false;
    }
    HostDoubles host_;
    FieldInterface* root_ = nullptr;
    FieldObjectManager* objects_ = nullptr;
    PlayerController* player_ = nullptr;
    FieldCameraController* camera_ = nullptr;
    std::unique_ptr<scene::SceneDataSheet> sheet_;
};

}  // namespace vireo::field::test
