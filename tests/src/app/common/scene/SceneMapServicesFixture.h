// The data sheet's map services over the demo sheets, with doubles of what they ask above the
// scene: the zone's two home-position sheets, the world's cube-map table, the player's node,
// the scene flags, the BG number, the frame time, the loader's commands with their task ids
// and the stream banks. Every double restores its state in SetUp and TearDown.
#pragma once
#include <app/common/effect/FieldAttributeEffects.h>
#include <app/common/scene/core/SceneCollisionControler.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <app/common/sound/SoundLayoutController.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DemoSheets.h"
#include "SceneFixture.h"

namespace vireo::scene::test {

// State behind the hooks that doubleHooks builds. A test sets the inputs (rows, flags, hits, task
// length) and the hooks read them at call time, so a change made in mid-test counts from the next
// call. The logs (bgBlends, loaderCalls, streamBanks, castLog) just grow; each test starts with
// empty ones because gtest builds a new fixture object per test.
struct MapServiceDoubles {
    // Indexed by the hook's sheet number, which must be 0 or 1.
    std::map<std::string, std::array<float, 4>> homeRows[2];
    const void* slots[8] = {};
    // Counts writes, so a second write of the same texture to the same slot still shows.
    std::int32_t slotWrites = 0;
    bool hasSk = false;
    float sk[4] = {0, 0, 0, 1};
    std::set<std::int32_t> sceneFlags;
    std::int32_t bgNumber = -1;
    std::int32_t frameMs = 33;
    std::vector<float> bgBlends;
    std::vector<std::string> loaderCalls;
    // Each issued task stays valid for this many polls.
    std::int32_t taskPolls = 2;
    // Task id to the polls it has left; an id that is absent here is no longer valid.
    std::map<std::uint32_t, std::int32_t> liveTasks;
    std::uint32_t nextTask = 100;
    std::vector<std::string> streamBanks;
    // Ground and physics casts.
    bool layoutHit = false;
    // Template for the result of a segment cast. Its face and attribute are overwritten by the
    // hook, so setting them in a test has no effect.
    LayoutCollisionHit hit;
    std::map<std::string, std::int32_t> faceAttributes;
    bool bodyBelow = false;
    PhysicsRayHit below;
    std::vector<std::string> castLog;
};
// The hook lambdas capture nothing and reach their state through this pointer without a null test,
// so hooks may run only between SetUp and TearDown.
inline MapServiceDoubles* gDoubles = nullptr;

// All three loader commands come through here, so they share one log and one rising id sequence
// from 100: the first command gets 100, the next 101, whatever its kind.
inline std::uint32_t issueTask(const std::string& call) {
    gDoubles->loaderCalls.push_back(call);
    const std::uint32_t id = gDoubles->nextTask++;
    gDoubles->liveTasks[id] = gDoubles->taskPolls;
    return id;
}

inline MapServiceHooks doubleHooks() {
    MapServiceHooks h;
    h.homePositionRow = [](std::int32_t sheet, const FixedName& key) -> const float* {
        auto& rows = gDoubles->homeRows[sheet];
        auto it = rows.find(key.c_str());
        // A missing row answers null. A found one points into the map's own node, which stays put
        // while other rows are added.
        return it != rows.end() ? it->second.data() : nullptr;
    };
    h.setCubeMapTexture = [](std::int32_t slot, const void* texture) {
        gDoubles->slots[slot] = texture;
        ++gDoubles->slotWrites;
    };
    h.playerSkNode = [](float out[4]) {
        // On false the caller's array is left unwritten.
        if (!gDoubles->hasSk) return false;
        for (int i = 0; i < 4; ++i) out[i] = gDoubles->sk[i];
        return true;
    };
    h.testSceneFlag = [](std::int32_t flag) { return gDoubles->sceneFlags.count(flag) != 0; };
    h.currentBgNumber = [] { return gDoubles->bgNumber; };
    h.frameTimeMs = [] { return gDoubles->frameMs; };
    h.setBgAttributeBlend = [](float value) { gDoubles->bgBlends.push_back(value); };
    h.loaderCommand36 = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return issueTask("36(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
                         std::to_string(d) + ")");
    };
    h.loaderCommand28 = [](std::int32_t a, std::int32_t b) {
        return issueTask("28(" + std::to_string(a) + "," + std::to_string(b) + ")");
    };
    h.loaderCommand41 = [](const FixedName& name) {
        return issueTask("41(" + std::string(name.c_str()) + ")");
    };
    // With taskPolls at 2 the first poll leaves 1 and answers true, the second reaches 0, erases
    // the task and still answers true, and the third answers false. The log then holds two "wait"
    // entries, as a poll of a dead id adds none.
    h.isValidTaskId = [](std::uint32_t id) {
        auto it = gDoubles->liveTasks.find(id);
        if (it == gDoubles->liveTasks.end()) return false;
        gDoubles->loaderCalls.push_back("wait");
        if (--it->second <= 0) gDoubles->liveTasks.erase(it);
        return true;
    };
    h.streamBankOperation4 = [](const char* name) { gDoubles->streamBanks.push_back(name); };
    h.castLayoutSegment = [](const float from[4], const float to[4], std::uint32_t options,
                             LayoutCollisionHit* out) {
        // Logged before the hit is decided, so misses show too. Only the y components are written,
        // and std::to_string gives six decimals: 1.0f reads "1.000000".
        gDoubles->castLog.push_back("segment " + std::to_string(from[1]) + " " + std::to_string(to[1]) + " " +
                                    std::to_string(options));
        if (!gDoubles->layoutHit) return false;
        *out = gDoubles->hit;
        // The face is the doubles object itself, which lets the captureless attribute callback
        // find faceAttributes.
        out->face = gDoubles;
        out->attribute = [](const void* face, const char* name, std::int32_t* value) {
            auto& attributes = static_cast<const MapServiceDoubles*>(face)->faceAttributes;
            auto it = attributes.find(name);
            if (it == attributes.end()) return false;
            *value = it->second;
            return true;
        };
        return true;
    };
    h.castPhysicsRay = [](const float origin[4], const float direction[4], float length, std::uint32_t mask,
                          PhysicsRayHit* out) {
        gDoubles->castLog.push_back("ray " + std::to_string(origin[1]) + " " + std::to_string(direction[1]) +
                                    " " + std::to_string(length) + " " + std::to_string(mask));
        // A body exactly at the ray's length still hits; one farther away is a miss and leaves out
        // unwritten.
        if (!gDoubles->bodyBelow || gDoubles->below.distance > length) return false;
        *out = gDoubles->below;
        return true;
    };
    return h;
}

class MapServicesTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ds::DatasheetManager::createInstance();
        addDemoTables();
        setMapLoadHooks({});
        // Set before the hooks are installed, so that no hook can run with a null pointer.
        gDoubles = &doubles_;
        setMapServiceHooks(doubleHooks());
        sound::setSoundLayoutController(&sound_);
        effect::setFieldAttributeEffects(&effects_);
        sheet_ = std::make_unique<SceneDataSheet>();
        printed();
    }
    void TearDown() override {
        // The sheet goes first, while the hooks, the doubles and the datasheet manager that it may
        // use are still there.
        sheet_.reset();
        setMapServiceHooks({});
        gDoubles = nullptr;
        sound::setSoundLayoutController(nullptr);
        effect::setFieldAttributeEffects(nullptr);
        // SetUp installs no queue source; this removes one that a test may have set.
        setMainQueueSource(nullptr);
        ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    // The sheet owns the new instance; the returned pointer is for the test's use and dies with
    // the sheet at the latest. T needs a constructor taking name, type and kind.
    template <class T = Layout::VireoLayoutInstanceObject>
    T* add(const char* name, std::int32_t type, std::int32_t kind = 0) {
        auto owned = std::make_unique<T>(name, type, kind);
        T* raw = owned.get();
        sheet_->layoutInstances.push_back(std::move(owned));
        return raw;
    }
    // A layout manager present, as when a map with a layout is loaded.
    void withLayout() { sheet_->vireoLayout = &layout_; }

    MapServiceDoubles doubles_;
    sound::SoundLayoutController sound_;
    effect::FieldAttributeEffects effects_;
    // Declared before sheet_ and so destroyed after it, since withLayout gives the sheet this
    // object's address.
    Layout::VireoLayoutManager layout_;
    std::unique_ptr<SceneDataSheet> sheet_;
};

}  // namespace vireo::scene::test
