// The data sheet's home and instance positions, cube-map box parameters and the weather
// (scene-attribute) switch on a manual frame loop, over doubles of the services above.
#include <app/common/scene/api/SceneApi.h>

#include <cmath>

#include "../SceneMapServicesFixture.h"

namespace vireo::scene::test {
namespace {
using Layout::VireoLayoutInstanceObject;
using Math44 = ::Varn::Kiva::Engine::Math::Matrix44;
using Vec = ::Varn::Kiva::Engine::Math::Vector;

// Row 3 carries the translation with w at 1 and the rotation stays identity, so the tests can
// compare row[3] with the exact numbers given here.
Math44 placedAt(float x, float y, float z) {
    Math44 m;
    m.setIdentity();
    m.row[3] = Vec(x, y, z, 1.0f);
    return m;
}

// ---- Home and instance positions ----

TEST_F(MapServicesTest, HomeRowsComeFromTheFirstSheetThenTheSecond) {
    // A home row holds x, y, z and a yaw in degrees. "both" has different numbers in each sheet,
    // so a lookup that met the second sheet first would show 9 instead of 1. "second" exists in
    // the second sheet only and proves the fallback.
    doubles_.homeRows[0]["both"] = {1, 2, 3, 0};
    doubles_.homeRows[1]["both"] = {9, 9, 9, 90};
    doubles_.homeRows[1]["second"] = {4, 5, 6, 30};
    struct Case {
        const char* key;
        // For the key that is not found, the expected numbers are the sevens the buffers start
        // with, so the same comparisons serve both outcomes.
        bool found;
        float x, y, z, yaw;
    } cases[] = {{"both", true, 1, 2, 3, 0}, {"second", true, 4, 5, 6, 30}, {"none", false, 7, 7, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Seven is a marker for "not written". getHomePosition leaves both buffers alone on a
        // miss, so point[3] stays 7, while a hit sets it to 1.
        float point[4] = {7, 7, 7, 7}, rotation[4] = {7, 7, 7, 7};
        EXPECT_EQ(c.found, SceneDataSheet::getHomePosition(name(c.key), point, rotation));
        EXPECT_EQ(c.x, point[0]);
        EXPECT_EQ(c.z, point[2]);
        EXPECT_EQ(c.found ? 1.0f : 7.0f, point[3]);
        EXPECT_EQ(c.yaw, rotation[1]);
        // The matrix read behaves differently on a miss: it does write its output. Starting at (5,
        // 5, 5) makes that visible, because the translation has to come back as 0 and not as 5.
        Math44 m = placedAt(5, 5, 5);
        EXPECT_EQ(c.found, SceneDataSheet::getHomePositionMatrix(name(c.key), &m));
        EXPECT_EQ(c.found ? c.x : 0.0f, m.row[3].x);
        EXPECT_EQ(c.found ? c.y : 0.0f, m.row[3].y);
    }
}

// A turn of 270 degrees and one of -90 degrees have the same sine (-1) and cosine (0), so the
// row's yaw in degrees must give the same rotation rows as -pi/2 radians. The comparison needs a
// tolerance because the cosine of a rounded pi/2 is not exactly 0 in float.
TEST_F(MapServicesTest, AYawOfTwoHundredSeventyGivesTheMatrixOfMinusNinetyDegrees) {
    const float row[4] = {1, 2, 3, 270};
    Math44 m;
    SceneDataSheet::homeRowToMatrix(row, &m);
    Math44 expected;
    expected.makeRotationY(-3.14159265358979f / 2.0f);
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(expected.row[r].x, m.row[r].x, 1e-6f) << r;
        EXPECT_NEAR(expected.row[r].z, m.row[r].z, 1e-6f) << r;
    }
    EXPECT_EQ(1.0f, m.row[3].x);
    EXPECT_EQ(3.0f, m.row[3].z);
    EXPECT_EQ(1.0f, m.row[3].w);
    // A null row is accepted and resets the matrix. Before this call row[0].x is about 0 and
    // row[3].x is 1, so reading 1 and 0 afterwards shows that the old contents were replaced.
    SceneDataSheet::homeRowToMatrix(nullptr, &m);
    EXPECT_EQ(1.0f, m.row[0].x);
    EXPECT_EQ(0.0f, m.row[3].x);
}

TEST_F(MapServicesTest, TheLinkedHomeTakesTheYawOfItsKindOrOfKindSix) {
    struct Case {
        const char* label;
        std::int32_t instanceKind, homeType, homeKind;
        // The result and the write are separate outcomes. With a home of kind 2 the call answers 1
        // yet leaves point and yaw untouched, so a caller can't take a result of 1 as proof that
        // the outputs are filled.
        std::int32_t result;
        bool written;
        float yaw;
        bool reported;
    } cases[] = {
        {"same kind", 1, 5, 1, 1, true, 11, false},       {"kind 3 to 3", 3, 5, 3, 1, true, 11, false},
        {"home kind 6", 1, 5, 6, 1, true, 66, false},     {"home of kind 2", 1, 5, 2, 1, false, 0, false},
        {"instance kind 2", 2, 5, 2, 0, false, 0, false}, {"home not type 5", 1, 4, 1, 0, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both instances share the name "npc_a", so the pair of the previous case has to go first,
        // or the lookup could meet an old home.
        sheet_->layoutInstances.clear();
        VireoLayoutInstanceObject* instance = add("npc_a", 3, c.instanceKind);
        VireoLayoutInstanceObject* home = add("npc_a", c.homeType, c.homeKind);
        // The home is found by the instance's id: put it first so the lookup meets it.
        std::swap(sheet_->layoutInstances[0], sheet_->layoutInstances[1]);
        home->worldMatrix = placedAt(4, 5, 6);
        // The two yaw fields hold different numbers, so the output tells which one was read: 11
        // for a home of the instance's own kind, 66 for a home of kind 6.
        home->homeYaw = 11;
        home->homeYawKind6 = 66;
        // Minus one marks outputs that were not written; the home's own position is (4, 5, 6) with
        // w 1, so the two can't be confused.
        float point[4] = {-1, -1, -1, -1}, yaw = -1;
        // printed() hands over the log text gathered so far and starts afresh. Calling it here and
        // dropping the result limits the count below to the message of this one lookup.
        printed();
        EXPECT_EQ(c.result, sheet_->getLinkedHomePosition(instance, point, &yaw));
        EXPECT_EQ(c.written ? 4.0f : -1.0f, point[0]);
        EXPECT_EQ(c.written ? 1.0f : -1.0f, point[3]);
        EXPECT_EQ(c.written ? c.yaw : -1.0f, yaw);
        EXPECT_EQ(c.reported ? 1u : 0u, count(printed(), "からホームポジションの取得に失敗"));
    }
}

TEST_F(MapServicesTest, AMarkerWhoseHomeIsMissingReportsOnceAndAnswersFalse) {
    // The marker is put both in the layout and in the map instances, but no home named "mk_a" is
    // added, so its position can be read while its home can't.
    VireoLayoutInstanceObject* marker = add("mk_a", 3, 1);
    marker->worldMatrix = placedAt(1, 2, 3);
    ASSERT_TRUE(sheet_->addMapInstance(3, 1, marker));
    float point[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(sheet_->getPositionMarkerPosition("mk_a", point));
    EXPECT_EQ(2.0f, point[1]);
    EXPECT_EQ(1.0f, point[3]);
    printed();
    EXPECT_FALSE(sheet_->getPositionMarkerHome("mk_a", point));
    EXPECT_EQ(1u, count(printed(), "名前<mk_a>からホームポジションの取得に失敗"));
    // For an unknown marker the two reads differ on failure: the home read writes a zero y and a w
    // of 1, while the position read leaves the caller's buffer as it was, here at 9.
    EXPECT_FALSE(sheet_->getPositionMarkerHome("absent", point));
    EXPECT_EQ(0.0f, point[1]);
    EXPECT_EQ(1.0f, point[3]);
    float unchanged[4] = {9, 9, 9, 9};
    EXPECT_FALSE(sheet_->getPositionMarkerPosition("absent", unchanged));
    EXPECT_EQ(9.0f, unchanged[0]);
}

TEST_F(MapServicesTest, InstanceReadsAnswerTheirDefaultsWhenAbsent) {
    VireoLayoutInstanceObject* lamp = add("lamp", 2);
    lamp->worldMatrix = placedAt(7, 8, 9);
    lamp->rotation[1] = 0.5f;
    // The locked read takes a category number and a name, so the lamp must be registered under
    // category 2. The layout reads further down go by the name alone.
    ASSERT_TRUE(sheet_->addMapInstance(2, 0, lamp));
    float p[4];
    sheet_->getInstancePositionLocked(2, "lamp", p);
    EXPECT_EQ(8.0f, p[1]);
    // The defaults for a missing name are not the same: this read gives a w of 0, while
    // getLayoutInstancePosition gives a w of 1. Code that uses w to detect a miss can do so only
    // with the first.
    sheet_->getInstancePositionLocked(2, "none", p);
    EXPECT_EQ(0.0f, p[3]);
    sheet_->getLayoutInstancePosition("lamp", p);
    EXPECT_EQ(9.0f, p[2]);
    sheet_->getLayoutInstancePosition("none", p);
    EXPECT_EQ(1.0f, p[3]);
    sheet_->getLayoutInstanceRotation("lamp", p);
    EXPECT_EQ(0.5f, p[1]);
    // The matrix starts with a translation of 1, so the 0 read after the miss shows that
    // getLayoutInstanceMatrix writes its output even when it answers false.
    Math44 m = placedAt(1, 1, 1);
    EXPECT_FALSE(sheet_->getLayoutInstanceMatrix("none", &m));
    EXPECT_EQ(0.0f, m.row[3].x);
    EXPECT_TRUE(sheet_->getLayoutInstanceMatrix("lamp", &m));
    EXPECT_EQ(7.0f, m.row[3].x);
    Math44 out = placedAt(3, 3, 3);
    printed();
    // Here a miss gives a null pointer and one log message, and the matrix keeps its 3, unlike the
    // matrix read above.
    EXPECT_EQ(nullptr, sheet_->getHomePositionInstance("none", &out));
    EXPECT_EQ(3.0f, out.row[3].x);
    EXPECT_EQ(1u, count(printed(), "名前<none>から"));
}

// ---- Cube-map boxes ----

// A box of size s around (cx, 0, 0) in the controller, with its instance.
class CubeMapTest : public MapServicesTest {
protected:
    VireoLayoutInstanceObject* box(const char* label, float cx, float size, float fade) {
        VireoLayoutInstanceObject* instance = add(label, 17);
        instance->cubeMapName = name(label);
        instance->cubeMapFade = fade;
        Math44 m;
        m.setIdentity();
        // The matrix takes a world point into the box's own space, scaled by 1/size and shifted so
        // that the centre lands on 0. For cx 10 and size 2, x = 10 gives 10 * 0.5 - 5 = 0 and x =
        // 11 gives 0.5.
        m.row[0].x = m.row[1].y = m.row[2].z = 1.0f / size;
        m.row[3] = Vec(-cx / size, 0, 0, 1.0f);
        // addBox returns the index under which the controller keeps the box; the instance is then
        // attached to that entry, from which the tests expect its name, fade and textures to be
        // found.
        const std::int32_t index = sheet_->cubeMapController->addBox(m, instance, 0);
        sheet_->cubeMapController->cubeInfo(index)->instance = instance;
        return instance;
    }
    // The tests call this after their last box and before the first position lookup.
    void build() { sheet_->cubeMapController->buildHierarchy(); }
    void at(SceneDataSheet::CubeMapBoxParam& param, float x) {
        const float position[4] = {x, 0, 0, 1};
        param.setBoxFromPosition(position, *sheet_->cubeMapController);
    }
    // Only the addresses of these elements matter: they stand for textures that can be told apart
    // by pointer.
    int textures_[8] = {};
};

TEST_F(CubeMapTest, BoxesWriteOnlyTheirTexturesAndOutsideWritesNothing) {
    VireoLayoutInstanceObject* a = box("cube_a", 0, 2, 2);
    a->cubeMapTextures[0] = &textures_[0];
    a->cubeMapTextures[2] = &textures_[2];
    build();
    // An address that cube_a doesn't use fills the slots, so a slot left alone can be told from
    // one that was cleared to null.
    const void* old = &textures_[7];
    for (auto& slot : doubles_.slots) slot = old;
    at(sheet_->cubeMapEnv, 50);
    // Box index 0 means "in no box". Real boxes count from 1 in the order they were added, so
    // cube_a becomes 1 below.
    EXPECT_EQ(0, sheet_->cubeMapEnv.boxIndex);
    EXPECT_TRUE(sheet_->cubeMapEnv.cubeMapName.isEmpty());
    EXPECT_EQ(0, doubles_.slotWrites);
    at(sheet_->cubeMapEnv, 0.5f);
    EXPECT_EQ(1, sheet_->cubeMapEnv.boxIndex);
    EXPECT_STREQ("cube_a", sheet_->cubeMapEnv.cubeMapName.c_str());
    // The environment parameter owns slots 0 to 3 and the character parameter slots 4 to 7. cube_a
    // sets textures 0 and 2 only, so slots 1 and 3 keep their old pointer, and the character's
    // texture 2 goes to slot 4 + 2 = 6.
    const void* expected[8] = {&textures_[0], old, &textures_[2], old, old, old, old, old};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(expected[i], doubles_.slots[i]) << i;
    at(sheet_->cubeMapChr, 0.5f);
    EXPECT_EQ(&textures_[0], doubles_.slots[4]);
    EXPECT_EQ(old, doubles_.slots[5]);
    EXPECT_EQ(&textures_[2], doubles_.slots[6]);
    // applyCubeMaps clears all eight, then both parameters write theirs again.
    sheet_->applyCubeMaps();
    const void* refreshed[8] = {&textures_[0], nullptr, &textures_[2], nullptr,
                                &textures_[0], nullptr, &textures_[2], nullptr};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(refreshed[i], doubles_.slots[i]) << i;
}

TEST_F(CubeMapTest, GoingBackAQuarterIntoAFadeTakesTheRestOfThePreviousFade) {
    // The last argument is the fade in seconds used when entering that box: 2 for cube_a, 4 for
    // cube_b and none for cube_c.
    box("cube_a", 0, 2, 2);
    box("cube_b", 10, 2, 4);
    box("cube_c", 20, 2, 0);
    build();
    SceneDataSheet::CubeMapBoxParam& env = sheet_->cubeMapEnv;
    at(env, 10);
    // update counts 300000 units to the second, so this passes ten seconds, more than the four
    // that cube_b's fade needs.
    env.update(300000 * 10);  // the first fade ends
    env.update(1);
    EXPECT_EQ(0, env.prevBoxIndex);
    at(env, 0);
    EXPECT_EQ(1, env.boxIndex);
    EXPECT_EQ(2, env.prevBoxIndex);
    EXPECT_EQ(2.0f, env.fadeTime);
    env.update(150000);  // 0.5 s of 2 s
    EXPECT_FLOAT_EQ(0.25f, env.getProgress());
    // Turning back at progress 0.25 must not make the picture jump. cube_b still has a share of
    // 0.75, so its own fade of 4 s starts at 4 * 0.75 = 3 s and has only the last second left to
    // run.
    at(env, 10);
    EXPECT_EQ(2, env.boxIndex);
    EXPECT_EQ(1, env.prevBoxIndex);
    EXPECT_FLOAT_EQ(4.0f, env.fadeTime);
    EXPECT_FLOAT_EQ(3.0f, env.fadeElapsed);
    // Leaving for a third box restarts the fade; a fade of 0 is complete at once.
    at(env, 20);
    EXPECT_EQ(0.0f, env.fadeElapsed);
    EXPECT_EQ(1.0f, env.getProgress());
    env.reset();
    EXPECT_EQ(0, env.boxIndex);
    EXPECT_TRUE(env.cubeMapName.isEmpty());
}

TEST_F(CubeMapTest, TheCharacterPositionIsTheSkNodeTheCameraInFlagsFiveAndSixOrZeroInBgNineThirty) {
    box("cube_origin", 0, 2, 1);
    box("cube_cam", 10, 2, 1);
    box("cube_sk", 20, 2, 1);
    build();
    sheet_->setMapLoaded(7, 0);
    // The camera sits in the middle of cube_cam, so the environment parameter must find box 2 in
    // each case, whatever the character's position comes from.
    const float camera[4] = {10, 0, 0, 1};
    struct Case {
        const char* label;
        bool sk;
        std::int32_t flag;
        std::int32_t bg;
        // The expected box names the source of the position: 1 is the origin, 2 the camera, 3 the
        // sk node and 0 no position at all. "flag 5" also has a node, which shows that the flag
        // wins over it.
        std::int32_t chrBox;
    } cases[] = {
        {"nothing", false, 0, 7, 0}, {"bg 930", false, 0, 930, 1}, {"sk node", true, 0, 7, 3},
        {"flag 5", true, 5, 7, 2},   {"flag 6", false, 6, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without the reset a case would begin in the box that the previous one ended in.
        sheet_->cubeMapChr.reset();
        doubles_.hasSk = c.sk;
        // The node's position is set even when hasSk is false, so the "bg 930" case also shows
        // that it is ignored then and zero is used.
        doubles_.sk[0] = 20;
        doubles_.sceneFlags.clear();
        if (c.flag != 0) doubles_.sceneFlags.insert(c.flag);
        doubles_.bgNumber = c.bg;
        sheet_->updateCubeMaps(camera);
        EXPECT_EQ(2, sheet_->cubeMapEnv.boxIndex);
        EXPECT_EQ(c.chrBox, sheet_->cubeMapChr.boxIndex);
    }
}

// ---- Weather and scene attributes ----

class WeatherTest : public MapServicesTest {
protected:
    // Frames until the switch is idle (at most limit); the number of frames run.
    int runSwitch(int limit = 20) {
        int frames = 0;
        // The state is checked before each step, so an idle switch gives 0 frames and is not
        // stepped. A switch that waits for effects or sounds ends the loop at the limit and is
        // still running, so a result equal to limit doesn't mean idle.
        while (frames < limit && sheet_->isWeatherChanging()) {
            sheet_->stepWeather();
            ++frames;
        }
        return frames;
    }
};

TEST_F(WeatherTest, TheSameAttributeTwiceDoesNothingAlsoAfterTheSwitchEnded) {
    withLayout();
    sheet_->requestedAttribute = name("attr_rain");
    sheet_->requestSceneAttribute(3, 2, 0.0f);
    EXPECT_TRUE(sheet_->isWeatherChanging());
    sheet_->stepWeather();
    EXPECT_STREQ("attr_rain", sound_.getAttribute().c_str()) << "told on the first frame";
    // One frame was stepped by hand above, so the whole sequence takes three.
    EXPECT_EQ(2, runSwitch());
    // The pair (3, 2) is already the active one, so no switch starts, and the single begin line in
    // the log confirms it. stepWeather answers true here because there is nothing to do.
    sheet_->requestSceneAttribute(3, 2, 0.0f);
    EXPECT_FALSE(sheet_->isWeatherChanging());
    EXPECT_TRUE(sheet_->stepWeather());
    EXPECT_EQ(1u, count(printed(), "[SceneDataSheet] change scene attr <begin>\n"));
}

TEST_F(WeatherTest, DurationZeroSetsBothBlendsOnTheFirstTwoFramesAndIsIdleOnTheThird) {
    withLayout();
    sheet_->requestSceneAttribute(4, 1, 0.0f);
    EXPECT_FALSE(sheet_->stepWeather());
    EXPECT_EQ(1.0f, layout_.attributeBlend);
    // The first frame resets the background blend to 0 and then, with no duration to wait for,
    // sets it to 1 at once.
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f}), doubles_.bgBlends);
    EXPECT_FALSE(sheet_->stepWeather());
    EXPECT_EQ(2, layout_.attributeBlendWrites);
    // The frame that ends the switch still answers false; true comes only from a step that finds
    // the switch idle. Code waiting for true therefore runs one frame more than code asking
    // isWeatherChanging.
    EXPECT_FALSE(sheet_->stepWeather());
    EXPECT_FALSE(sheet_->isWeatherChanging());
    EXPECT_EQ(2, layout_.attributeBlendWrites);
    EXPECT_TRUE(sheet_->stepWeather());
    EXPECT_EQ(1.0f, sheet_->getBlendProgress());
}

TEST_F(WeatherTest, WithoutALayoutTheStepsRunAndNoBlendIsSet) {
    // A duration of 5 s is requested but dropped to 0, since there is no layout to blend. The
    // sequence takes the same three frames as with one.
    sheet_->requestSceneAttribute(4, 1, 5.0f);
    EXPECT_EQ(0.0f, sheet_->attributeBlendDuration);
    EXPECT_EQ(3, runSwitch());
    EXPECT_EQ((std::vector<float>{0.0f}), doubles_.bgBlends) << "only the first frame's reset";
    EXPECT_EQ(0, layout_.attributeBlendWrites);
}

TEST_F(WeatherTest, ATwoSecondSwitchAtThirtyThreeMillisecondFramesReachesOneAtTwoSeconds) {
    withLayout();
    doubles_.frameMs = 33;
    sheet_->requestSceneAttribute(5, 1, 2.0f);
    int frames = 0;
    while (layout_.attributeBlend < 1.0f && frames < 200) {
        sheet_->stepWeather();
        ++frames;
        // The sequence and the blend end at different times: isWeatherChanging is already false
        // after three frames, while stepWeather goes on raising the blend. Stepping must continue
        // after the switch reports idle, or the blend would stay partway.
        if (frames == 3) {
            EXPECT_FALSE(sheet_->isWeatherChanging()) << "the sequence itself ends after three";
        }
    }
    // 0.032 / 30 of a second per millisecond: 57 steps of 33 ms make 2 s; the sequence's
    // third frame (leaving step 28) takes none.
    EXPECT_EQ(58, frames);
    EXPECT_EQ(1.0f, sheet_->getBlendProgress());
    const int writes = layout_.attributeBlendWrites;
    sheet_->stepWeather();
    EXPECT_EQ(writes, layout_.attributeBlendWrites) << "nothing more once complete";
}

TEST_F(WeatherTest, SuspendLeavesTheEffectsAndWaitsForThemAndTheSoundsThenResumeAddsThemBack) {
    withLayout();
    // The scene number becomes the sound key, padded to five digits: 42 gives "s00042", checked
    // below.
    sheet_->sceneNo = 42;
    sheet_->requestedAttribute = name("attr_fog");
    sheet_->suspendSceneAttribute(1);
    // The repeated call carries the value already set and is ignored, which the apply count of 1
    // confirms later.
    sheet_->suspendSceneAttribute(1);
    EXPECT_EQ(SceneDataSheet::kWeatherInitSuspend, sheet_->weatherStep);
    sheet_->stepWeather();  // 2 -> 11
    sheet_->stepWeather();  // 11 -> 12
    EXPECT_STREQ("attr_fog", effects_.getLeavingAttribute().c_str());
    EXPECT_EQ(1, sheet_->attributeEffectsSuspended);
    sheet_->stepWeather();  // 12 -> 13
    EXPECT_STREQ("s00042", sound_.getAppliedKey().c_str());
    // Three more frames show that the step really holds and doesn't just take longer; only the
    // effects' finished state lets it go on. The sounds are tested the same way further down.
    for (int i = 0; i < 3; ++i) sheet_->stepWeather();
    EXPECT_EQ(SceneDataSheet::kWeatherEffectInsDelSync, sheet_->weatherStep) << "waits for the effects";
    effects_.setFinished(true);
    sheet_->stepWeather();
    EXPECT_EQ(1, effects_.getEndCount());
    for (int i = 0; i < 3; ++i) sheet_->stepWeather();
    EXPECT_EQ(SceneDataSheet::kWeatherSoundInsDelSync, sheet_->weatherStep) << "waits for the sounds";
    sound_.setIdle(true);
    // Earlier messages are dropped here, so the end line counted below must come from the last two
    // frames.
    printed();
    EXPECT_EQ(2, runSwitch());
    EXPECT_EQ(1u, count(printed(), "[SceneDataSheet] change scene attr <end>\n"));
    EXPECT_EQ(1, sound_.getApplyCount()) << "the second suspend did nothing";
    EXPECT_EQ(0, layout_.attributeBlendWrites) << "a suspend blocks blending";
    sheet_->suspendSceneAttribute(0);
    EXPECT_EQ(4, runSwitch());  // 2 -> 25 -> 26 -> 33 -> 0
    EXPECT_EQ(0, sheet_->attributeEffectsSuspended);
    // Resuming adds the effects back but doesn't apply the sounds a second time, so the count
    // stays at 1.
    EXPECT_EQ(1, sound_.getApplyCount());
}

TEST_F(WeatherTest, ARequestWhileSuspendedReportsAndIsAcceptedButARunningSwitchRefuses) {
    withLayout();
    sheet_->suspendSceneAttribute(1);
    // The suspend switch is still running, so this request is refused: it leaves only a message,
    // and the attribute id keeps its initial -1.
    sheet_->requestSceneAttribute(6, 1, 0.0f);
    EXPECT_EQ(1u, count(printed(), "天候補間中は次の天候に切り替えできません"));
    EXPECT_EQ(-1, sheet_->requestedAttributeId);
    // Both doubles are marked as done before each frame, so neither wait can hold the suspend
    // switch.
    for (int i = 0; i < 20 && sheet_->isWeatherChanging(); ++i) {
        sound_.setIdle(true);
        effects_.setFinished(true);
        sheet_->stepWeather();
    }
    ASSERT_FALSE(sheet_->isWeatherChanging());
    printed();
    sheet_->requestSceneAttribute(6, 3, 0.0f);
    // The text is kept because printed() empties the log, and two different messages have to be
    // counted in it.
    const std::string text = printed();
    EXPECT_EQ(1u, count(text, "天候サスペンド中は次の天候に切り替えできません"));
    EXPECT_EQ(1u, count(text, "[SceneDataSheet] still change ActiveSceneAttribute"));
    EXPECT_EQ(6, sheet_->requestedAttributeId);
    EXPECT_EQ(3, sheet_->requestedValue);
    EXPECT_TRUE(sheet_->isWeatherChanging());
    // The request just accepted is running, so the resume is refused and the suspend value stays
    // at 1.
    sheet_->suspendSceneAttribute(0);
    EXPECT_EQ(1u, count(printed(), "天候補間中は天候をサスペンド切り替えできません"));
    EXPECT_EQ(1, sheet_->suspendValue);
}

TEST_F(WeatherTest, TheExitPostsItsLoaderCommandsInOrderWaitingOnEachTask) {
    withLayout();
    sheet_->requestedWeather = name("w_absent");
    sheet_->requestedAttribute = name("attr_x");
    sheet_->requestSceneAttribute(7, 2, 0.0f);
    sheet_->startWeatherExit();
    EXPECT_TRUE(sheet_->isWeatherExitRunning());
    EXPECT_FALSE(sheet_->stepWeatherExit()) << "waits for the running switch";
    EXPECT_TRUE(doubles_.loaderCalls.empty());
    runSwitch();
    int frames = 0;
    while (sheet_->isWeatherExitRunning() && frames < 100) {
        // Like stepWeather, this answers false even on the frame that finishes the exit, and true
        // from the next call on.
        EXPECT_FALSE(sheet_->stepWeatherExit());
        ++frames;
    }
    // The complete list is compared, so both the order of the commands and the waits between them
    // are fixed. Two waits stand between one group of commands and the next; only the first group
    // posts two commands together.
    const std::vector<std::string> expected = {
        "36(0,0,0,0)", "36(0,1,0,0)", "wait", "wait", "36(0,0,1,0)", "wait", "wait",
        "28(-1,0)",    "wait",        "wait", "41()", "wait",        "wait"};
    EXPECT_EQ(expected, doubles_.loaderCalls);
    EXPECT_TRUE(doubles_.streamBanks.empty()) << "no \"r_weather\" row: no bank";
    EXPECT_TRUE(sheet_->stepWeatherExit());
    // A finished exit returns the request to its resting values. Note that the value rests at 1,
    // not 0, and the id at -1.
    EXPECT_EQ(-1, sheet_->requestedAttributeId);
    EXPECT_EQ(1, sheet_->requestedValue);
    EXPECT_TRUE(sheet_->requestedWeather.isEmpty());
    EXPECT_TRUE(sheet_->requestedAttribute.isEmpty());
    EXPECT_EQ(0.0f, sheet_->attributeBlendDuration);
    // While the exit runs, requests and suspends are refused.
    sheet_->startWeatherExit();
    EXPECT_FALSE(sheet_->isWeatherExitRunning()) << "nothing requested any more";
}

TEST_F(WeatherTest, AnExitWithNothingRequestedStaysIdleAndRequestsWaitForTheExitToEnd) {
    sheet_->startWeatherExit();
    EXPECT_FALSE(sheet_->isWeatherExitRunning());
    EXPECT_TRUE(sheet_->stepWeatherExit());
    // A suspended weather name is enough to start an exit, even with no weather or attribute
    // requested.
    sheet_->suspendedWeather = name("w_susp");
    sheet_->startWeatherExit();
    ASSERT_TRUE(sheet_->isWeatherExitRunning());
    sheet_->requestSceneAttribute(8, 1, 0.0f);
    sheet_->suspendSceneAttribute(1);
    EXPECT_FALSE(sheet_->isWeatherChanging());
    EXPECT_EQ(0, sheet_->suspendValue);
    // This step gives the exit its first task, which the check below depends on.
    sheet_->stepWeatherExit();
    // A switch set running behind the exit's back is dropped once the exit has a task.
    sheet_->weatherStep = SceneDataSheet::kWeatherChrTexResAdd;
    sheet_->stepWeather();
    EXPECT_FALSE(sheet_->isWeatherChanging());
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

TEST_F(MapServicesTest, SceneApiReadsTheCategorySevenInstanceUnderTheInstanceLock) {
    float info[4] = {9, 9, 9, 9};
    api::GetLayoutInstanceInfo(info, FixedName::fromText("gate"));  // no current data sheet
    for (float f : info) EXPECT_EQ(f, 0.0f);
    VireoLayoutInstanceObject* gate = add("gate", 6);
    gate->worldMatrix = placedAt(1, 2, 3);
    // The lookup goes by the category given here, 7, and not by the 6 passed to add. The lamp is
    // registered under 2 and is therefore not found, although its name is right.
    ASSERT_TRUE(sheet_->addMapInstance(7, 0, gate));
    VireoLayoutInstanceObject* lamp = add("lamp", 2);
    lamp->worldMatrix = placedAt(4, 5, 6);
    ASSERT_TRUE(sheet_->addMapInstance(2, 0, lamp));
    setCurrentDataSheet(sheet_.get());
    api::GetLayoutInstanceInfo(info, FixedName::fromText("gate"));
    EXPECT_EQ(info[0], 1.0f);
    EXPECT_EQ(info[2], 3.0f);
    // A non-zero value is put back so that the zeros expected next must have been written by the
    // call.
    info[3] = 9.0f;
    api::GetLayoutInstanceInfo(info, FixedName::fromText("lamp"));  // another category
    for (float f : info) EXPECT_EQ(f, 0.0f);
    // The current sheet is shared state that outlives this test, while sheet_ belongs to the
    // fixture. Left set, the pointer would dangle, and a check that relies on having no current
    // sheet, like the first one here, would fail.
    setCurrentDataSheet(nullptr);
}

}  // namespace
}  // namespace vireo::scene::test
