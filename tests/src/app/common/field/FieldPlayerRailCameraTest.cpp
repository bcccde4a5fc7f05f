// Rail cameras: "cam" blobs written by the test tree's writer (big-endian and native twins,
// and a table of damaged blobs), vertex rails, and the controller's rail operations with
// their flags over blobs handed in through the camera's background lookup.
#include <app/common/field/FieldCameraServices.h>
#include <app/common/field/FieldPlayerRailCamera.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "FieldCameraFixture.h"
#include "RailCameraBlobWriter.h"

namespace vireo::field::test {
namespace {

// The field of view starts at -1, so a follow that leaves it alone is still visible afterwards.
// The vertex rail test relies on that value coming through unchanged.
struct Followed {
    Matrix44 m;
    Vector aim;
    float fov = -1.0f, n = 0.0f, f = 0.0f;
    bool railFov = false;
};

// Hands follow an output for every value and keeps its return in railFov, which says whether the
// rail itself gave the field of view.
Followed followAt(const FieldPlayerRailCamera& rail, const Vector& player) {
    Followed out;
    out.railFov = rail.follow(&out.m, &out.aim, player, &out.fov, &out.n, &out.f);
    return out;
}

class RailBlobTest : public scene::test::SceneTest {};

// The resource bytes are rewritten in the caller's buffer, so the test compares the buffers
// themselves. After the first assign, byte 4 reads 'e' and the whole blob equals the native twin.
// A second assign of the same buffer must leave it alone, since swapping the words again would
// ruin them.
TEST_F(RailBlobTest, ABigEndianBlobConvertsOnceAndFollowsLikeItsNativeTwin) {
    std::vector<std::uint8_t> big = straightRailBlob(true), native = straightRailBlob(false);
    ASSERT_EQ(big.size(), native.size());
    FieldPlayerRailCamera a, b;
    ASSERT_TRUE(a.assignFromResource(big.data(), std::uint32_t(big.size()), scene::test::name("rail")));
    ASSERT_TRUE(b.assignFromResource(native.data(), std::uint32_t(native.size()), scene::test::name("rail")));
    EXPECT_EQ(big[4], 'e');
    EXPECT_EQ(big, native);  // converted in place into the native twin
    const std::vector<std::uint8_t> converted = big;
    ASSERT_TRUE(a.assignFromResource(big.data(), std::uint32_t(big.size()), scene::test::name("rail")));
    EXPECT_EQ(big, converted);  // nothing converts twice
    for (float z : {-8.0f, 0.0f, 5.0f}) {
        const Followed fa = followAt(a, Vector(0, 0, z, 1)), fb = followAt(b, Vector(0, 0, z, 1));
        EXPECT_TRUE(fa.railFov);
        EXPECT_TRUE(near(fa.m, fb.m, 1e-5f));
        EXPECT_FLOAT_EQ(fa.fov, fb.fov);
        EXPECT_FLOAT_EQ(fa.n, 0.5f);
        EXPECT_FLOAT_EQ(fa.f, 1500.0f);
        EXPECT_NEAR(fa.aim.z, z, 0.3f) << z;  // the guide's nearest point picks the place
        EXPECT_NEAR(fa.m.row[3].x, 4.0f, 1e-3f);
    }
    // The field of view differs between the two ends, so it must be read at the player's place
    // along the rail. A single value for the whole rail would fail here.
    EXPECT_LT(followAt(a, Vector(0, 0, -9, 1)).fov, followAt(a, Vector(0, 0, 9, 1)).fov);
}

// Each case damages one thing in a good big-endian blob. A refusal must return false, leave the
// rail unassigned and the bytes as they were, and put one message with the rail's name on screen.
TEST_F(RailBlobTest, DamagedBlobsAreRefusedUntouched) {
    using Blob = std::vector<std::uint8_t>;
    // Writes the most significant byte first, because the damaged blobs are big-endian: 81 becomes
    // 00 00 00 51. A native write would damage a different value on a little-endian machine.
    auto word = [](Blob& b, std::size_t at, std::uint32_t w) {
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(w >> (24 - 8 * i));
    };
    // The damage functions are plain function pointers, so their lambdas can capture nothing. That
    // is why the word writer is passed in as a parameter.
    struct Case {
        const char* what;
        void (*damage)(Blob&, decltype(word)&);
    };
    // Some values are chosen to wrap in 32 bits: 0xFFFFFFF0 plus any length of 16 or more passes
    // zero, and 0x40000000 entries of four bytes come to exactly 2^32. A bounds check that adds or
    // multiplies in 32 bits would let them through. The word at byte 100 is damaged in three ways,
    // each for its own refusal.
    const Case cases[] = {
        {"magic", [](Blob& b, decltype(word)&) { b[1] = 'x'; }},
        {"state", [](Blob& b, decltype(word)&) { b[4] = 'q'; }},
        {"mark", [](Blob& b, decltype(word)&) { b[13] ^= 0xFF; }},
        {"total past the end", [](Blob& b, decltype(word)& w) { w(b, 8, std::uint32_t(b.size() + 4)); }},
        {"short", [](Blob& b, decltype(word)&) { b.resize(60); }},
        {"header offset", [](Blob& b, decltype(word)& w) { w(b, 16, std::uint32_t(b.size() - 8)); }},
        {"curve offset", [](Blob& b, decltype(word)& w) { w(b, 24 + 12 * 3, 0xFFFFFFF0u); }},
        {"unaligned offset", [](Blob& b, decltype(word)& w) { w(b, 20, 81); }},
        {"count past the end", [](Blob& b, decltype(word)& w) { w(b, 100, 0x40000000u); }},
        {"knots and points", [](Blob& b, decltype(word)& w) { w(b, 100, 3); }},
        {"order past 8", [](Blob& b, decltype(word)& w) { w(b, 100, 13); }},
        {"weights", [](Blob& b, decltype(word)& w) {
             // Follows the big-endian offset stored at byte 28 and damages the second word of the
             // data it points to. If the four bytes were 00 00 01 20, the write would land at
             // 0x124.
             std::uint32_t at = 0;
             for (int i = 0; i < 4; ++i) at = at << 8 | b[28 + i];
             w(b, at + 4, 0xBF800000u);  // -1.0
         }},
    };
    // Every round builds a new blob and a new rail and clears the screen, so neither damage nor
    // messages add up from case to case.
    for (const Case& k : cases) {
        Blob blob = straightRailBlob(true);
        k.damage(blob, word);
        // Copied after the damage, so the later comparison shows only what the assign changed. A
        // refusal found halfway through the in-place conversion would show up here.
        const Blob before = blob;
        ::vireo::testing::clearScreenMessages();
        FieldPlayerRailCamera rail;
        EXPECT_FALSE(rail.assignFromResource(blob.data(), std::uint32_t(blob.size()), scene::test::name("bad_rail")))
            << k.what;
        EXPECT_FALSE(rail.isAssigned());
        EXPECT_EQ(blob, before) << k.what;
        EXPECT_EQ(count(screenText(), "bad_rail"), 1u) << k.what << "\n" << screenText();
    }
}

TEST_F(RailBlobTest, AVertexRailNeedsTwoPointsAndSamplesItsGuide) {
    FieldPlayerRailCamera rail;
    // One point makes no curve, so the call returns false and the rail stays unassigned. The same
    // object then accepts three points, so a refusal does not block later use.
    const VertexRail one = VertexRail::along(1, 3, 3, 0);
    EXPECT_FALSE(rail.assignFromVertices(one.eye.data(), one.aim.data(), one.guide.data(), nullptr, nullptr, 1, 0.1f, 9.0f));
    EXPECT_FALSE(rail.isAssigned());
    const VertexRail three = VertexRail::along(3, 3, 3, 0);
    ASSERT_TRUE(rail.assignFromVertices(three.eye.data(), three.aim.data(), three.guide.data(), nullptr, nullptr, 3,
                                        0.1f, 9.0f));
    // The guide is kept twice: as its 3 points and as a table of 97 samples. The first and last
    // samples lie on the ends of the guide, z -10 and 10.
    EXPECT_EQ(rail.guideTable.size(), 97u);
    EXPECT_EQ(rail.guidePoints.size(), 3u);
    EXPECT_NEAR(rail.guideTable.front().z, -10.0f, 1e-4f);
    EXPECT_NEAR(rail.guideTable.back().z, 10.0f, 1e-4f);
    // Without lean the camera sits on its spline looking at the aim spline.
    rail.followingRate = 0.0f;
    Followed f = followAt(rail, Vector(0, 0, 2, 1));
    EXPECT_FALSE(f.railFov);
    EXPECT_FLOAT_EQ(f.fov, -1.0f);  // a vertex rail never gives the field of view
    EXPECT_NEAR(f.m.row[3].z, 2.0f, 0.05f);
    EXPECT_NEAR(f.m.row[3].x, 3.0f, 1e-3f);
    EXPECT_NEAR(f.aim.z, 2.0f, 0.05f);
    // With lean it turns towards the heroine (below the aim) by the following rate.
    rail.followingRate = 0.5f;
    // Only the following rate has changed since the last follow, so the lower view direction in
    // row 2 comes from the lean alone.
    const Followed leaned = followAt(rail, Vector(0, 0, 2, 1));
    EXPECT_LT(leaned.m.row[2].y, f.m.row[2].y);
}

// Stands in for the background's rail lookup. The lookup is a static function with no fixture
// object to reach, so its table is static too and outlives a test. TearDown therefore has to empty
// it.
class FieldRailTest : public FieldCameraTest {
protected:
    static std::map<std::string, std::vector<std::uint8_t>>& blobs() {
        static std::map<std::string, std::vector<std::uint8_t>> b;
        return b;
    }
    // A reverse rail is looked up under the key with "+rev" added, so "r1" and "r1+rev" form a
    // pair. The pointer leads into the stored vector, so an in-place conversion stays in the table
    // and the next lookup returns converted bytes. On a miss the size is not written.
    static std::uint8_t* find(const FixedName& key, bool reverse, std::uint32_t* size) {
        auto it = blobs().find(std::string(key.c_str()) + (reverse ? "+rev" : ""));
        if (it == blobs().end()) return nullptr;
        *size = std::uint32_t(it->second.size());
        return it->second.data();
    }
    void SetUp() override {
        FieldCameraTest::SetUp();
        FieldCameraServices s;
        s.findRailCamera = find;
        setFieldCameraServices(s);
    }
    // The lookup is taken out before the table is emptied, and the base fixture is torn down last,
    // in the reverse order of SetUp.
    void TearDown() override {
        setFieldCameraServices(FieldCameraServices{});
        blobs().clear();
        FieldCameraTest::TearDown();
    }
};

// "r1" has both directions and "solo" only the forward one, so a request for the reverse of "solo"
// finds nothing.
TEST_F(FieldRailTest, RailKeysAndTheirFlags) {
    blobs()["r1"] = straightRailBlob(true, 4.0f, -6.0f);
    blobs()["r1+rev"] = straightRailBlob(true, 4.0f, 6.0f);
    blobs()["solo"] = straightRailBlob(false);
    const FixedName r1 = scene::test::name("r1"), solo = scene::test::name("solo");

    // The result alone does not tell whether a rail is in use. An empty key gives -1, while an
    // unknown key gives 0 with no rail and a message on screen.
    EXPECT_EQ(camera_->setRailCamera(FixedName{}, 0), -1);
    EXPECT_EQ(camera_->setRailCamera(scene::test::name("nothing"), 0), 0);
    EXPECT_FALSE(camera_->hasRailCamera());
    EXPECT_EQ(count(screenText(), "指定したレールカメラ<nothing>が見つかりません"), 1u);

    // Flag 8 makes the call a toggle: the first call sets the rail and returns 0, and the same key
    // again clears it and returns -1.
    EXPECT_EQ(camera_->setRailCamera(r1, 8), 0);
    EXPECT_EQ(camera_->railCameraName(), r1);
    EXPECT_EQ(camera_->setRailCamera(r1, 8), -1);  // the toggle clears the rail in use
    EXPECT_FALSE(camera_->hasRailCamera());

    EXPECT_EQ(camera_->setRailCamera(solo, 4), 0);  // the reverse blob in the forward slot: none
    EXPECT_FALSE(camera_->hasRailCamera());
    // The request is remembered even though no rail was found, so the key and flags can still be
    // read back.
    FieldRailSource source;
    camera_->getRailCamera(&source);
    EXPECT_EQ(source.key, solo);
    EXPECT_EQ(source.flags, 4u);

    // Flag 1 also raises the controller's soft entry flag. Clearing the rail must lower it again,
    // or it would carry over to the next rail.
    EXPECT_EQ(camera_->setRailCamera(r1, 1), 0);
    EXPECT_TRUE(camera_->flags() & FieldCameraController::kSoftRailEntry);
    camera_->clearRailCamera();
    EXPECT_FALSE(camera_->flags() & FieldCameraController::kSoftRailEntry);
}

TEST_F(FieldRailTest, TheRailFacingLikeTheCameraWins) {
    // Forward: eye 6 behind the guide point looking ahead (+z); reverse: 6 ahead looking back.
    blobs()["r1"] = straightRailBlob(true, 0.5f, -6.0f);
    blobs()["r1+rev"] = straightRailBlob(true, 0.5f, 6.0f);
    const FixedName r1 = scene::test::name("r1");
    struct Case {
        std::uint32_t flags;
        bool cameraLooksAhead;
        bool expectAhead;
    };
    // With flags 0 the rail facing the same way as the camera is taken. Flag 2 forces the forward
    // rail and flag 4 the reverse one, and both are tried with the camera facing the other way, so
    // a choice by facing would fail them.
    const Case cases[] = {{0, true, true}, {0, false, false}, {2, false, true}, {4, true, false}};
    for (const Case& k : cases) {
        // A new controller for each case keeps the last rail and view from deciding the next one.
        // The fixture's pointer must be replaced as well, since the old controller is gone.
        FieldCameraController::destroy();
        camera_ = FieldCameraController::create();
        EXPECT_EQ(camera_->setRailCamera(r1, k.flags), 0);
        ASSERT_TRUE(camera_->hasRailCamera()) << k.flags;
        // The free camera's view before the rail takes over.
        camera_->context().camera = placed(0, 2, 0);
        // Negating the x and z rows together is a half turn about y. Negating one alone would
        // mirror the matrix.
        if (!k.cameraLooksAhead) {
            camera_->context().camera.row[0] = Vector(-1, 0, 0, 0);
            camera_->context().camera.row[2] = Vector(0, 0, -1, 0);
        }
        start();
        ASSERT_EQ(camera_->state(), STATE_RAIL);
        EXPECT_EQ(cameraMatrix().row[2].z > 0.0f, k.expectAhead) << k.flags << " " << k.cameraLooksAhead;
    }
}

TEST_F(FieldRailTest, VertexRailsTakeAtMostEightPoints) {
    const VertexRail nine = VertexRail::along(9, 3, 3, -5);
    EXPECT_EQ(camera_->setRailCameraVertices(nine.list(), FieldRailVertices{}, 0), 0);
    // This text is also the beginning of the reverse rail's message, so it is counted before the
    // reverse call is made.
    EXPECT_EQ(count(screenText(), "8頂点以上の指定したレールカメラを指定しました"), 1u);
    EXPECT_EQ(camera_->railCameraName(), scene::test::name("_sys_vecrail"));
    FieldRailVertices reverse = nine.list();
    EXPECT_EQ(camera_->setRailCameraVertices(nine.list(), reverse, 0), 0);
    EXPECT_EQ(count(screenText(), "8頂点以上の指定したレールカメラを指定しました rev"), 1u);

    // Too many points are only reported and the call still returns 0, but too few are refused with
    // -1. No rail is left afterwards, not even the nine-point one asked for just before.
    const VertexRail one = VertexRail::along(1, 3, 3, -5);
    EXPECT_EQ(camera_->setRailCameraVertices(one.list(), FieldRailVertices{}, 0), -1);
    EXPECT_FALSE(camera_->hasRailCamera());
}

TEST_F(FieldRailTest, AVertexRailFollowsTheHeroineAlongItsGuide) {
    camera_->setRailFollowing(10.0f, 0.2f);
    const VertexRail rail = VertexRail::along(3, 3.0f, 3.0f, 0.0f);
    ASSERT_EQ(camera_->setRailCameraVertices(rail.list(), FieldRailVertices{}, 0), 0);
    start();
    ASSERT_EQ(camera_->state(), STATE_RAIL);
    // The eye spline is straight at x 3 and y 3, so only z may change as the heroine moves. Four
    // updates are run after each move before the place is checked.
    for (float z : {-6.0f, 0.0f, 6.0f}) {
        moveHero(0, 0, z);
        for (int i = 0; i < 4; ++i) camera_->update(frame());
        const Matrix44 m = cameraMatrix();
        EXPECT_NEAR(m.row[3].x, 3.0f, 1e-3f);
        EXPECT_NEAR(m.row[3].y, 3.0f, 1e-3f);
        EXPECT_NEAR(m.row[3].z, z, 0.3f) << z;
        EXPECT_LT(m.row[2].x, 0.0f);  // looking from the side towards the guide
    }
}

}  // namespace
}  // namespace vireo::field::test
