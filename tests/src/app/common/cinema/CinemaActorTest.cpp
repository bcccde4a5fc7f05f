// The cinema actor's scene operations and the preparation of a lent character's scene object.
// Without a scene the scene API keeps its posts in the call queue in order, so the tests read
// which command is posted, with which values and in which order; the direct operations and the
// readers act on a live scene's objects.
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/cinema/CinemaActor.h>
#include <app/common/cinema/CinemaActorPool.h>
#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaScenePrep.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "../db/DbSheetFixture.h"

namespace {

namespace api = vireo::scene::api;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using vireo::cinema::CinemaActor;
using vireo::scene::SceneApiCall;

// Handles for the tests that run without a scene: no object stands behind them, and the queued
// posts just carry them back for comparison.
constexpr std::int32_t kObject = 0x00030005;
constexpr std::int32_t kOtherObject = 0x00040006;

FixedName N(const char* text) {
    return FixedName::fromText(text);
}

// Reduces posts to their command numbers in posting order, so one comparison checks which commands
// were posted, how many and in which order.
std::vector<std::int32_t> numbers(const std::vector<SceneApiCall>& calls) {
    std::vector<std::int32_t> out;
    for (const SceneApiCall& c : calls) out.push_back(c.number);
    return out;
}

// Hands out rising ids that are never 0 and never reused. Releasing does nothing, so a released id
// still counts as known.
class SimpleTaskIds : public vireo::scene::SceneTaskIdServer {
public:
    std::uint32_t issueId() override { return next_++; }
    void releaseId(std::uint32_t) override {}
    bool isKnownId(std::uint32_t id) const override { return id != 0 && id < next_; }

private:
    std::uint32_t next_ = 0x30000001;
};

// Creates the managers a character needs but no scene. A test that wants live objects calls
// makeScene; until then posts are read with takeCommands, afterwards with listed.
class CinemaActorTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        vireo::ds::DatasheetManager::createInstance();
        vireo::db::DatabaseCharaManager::createInstance();
        // Drops posts left in the queue by earlier tests, so that the first takeCommands of a test
        // returns only its own.
        vireo::scene::testing::takeCommands();
    }
    void TearDown() override {
        // The scene goes first, while the managers still exist; without makeScene the pointer is
        // null and the delete does nothing.
        delete scene_;
        vireo::scene::setSceneTaskIdServerFactory(nullptr);
        // The source is global and one test replaces it, so it is put back for the tests that
        // follow.
        vireo::scene::testing::setActorControlKindSource(nullptr);
        vireo::db::testing::destroyCharaManager();
        vireo::ds::DatasheetManager::destroyInstance();
        vireo::scene::testing::takeCommands();
    }
    // An actor over a new character; its scene object is the handle given (-1: none).
    CinemaActor actorWith(std::int32_t object, const char* name = "hero") {
        CinemaActor actor;
        actor.chara = vireo::db::createChara(nullptr, N(name), N("c001"));
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function
        // returning an actor cannot do.
        EXPECT_FALSE(actor.chara.isEmpty());
        if (object != -1) vireo::db::attachCharaSceneObject(actor.chara, object);
        return actor;
    }
    // To be called at most once per test, since scene_ holds a single scene and TearDown deletes
    // just that one. The id server factory is set before the scene is constructed.
    void makeScene() {
        vireo::scene::setSceneTaskIdServerFactory(
            []() -> vireo::scene::SceneTaskIdServer* { return new SimpleTaskIds; });
        scene_ = new vireo::scene::Scene;
    }
    // Copies a scene command list into the form takeCommands gives, so that both can be checked
    // alike. Unlike takeCommands it removes nothing: a later call returns the earlier posts again,
    // and tests compare sizes to find the new ones.
    static std::vector<SceneApiCall> listed(vireo::scene::Scene* scene, std::int32_t list) {
        std::vector<SceneApiCall> out;
        for (const auto& record : scene->listedCommands(list)) {
            SceneApiCall call;
            call.number = record.id;
            call.object = record.arg(0);
            // Argument 0 is the object, so value k is argument k + 1. Only three values are
            // copied; the other fields of the call keep their defaults.
            for (int k = 0; k < 3; ++k) call.values[k] = record.arg(k + 1);
            out.push_back(call);
        }
        return out;
    }
    vireo::scene::Scene* scene_ = nullptr;
};

// A quarter turn about y at position (4, 5, 6). Rows 0, 2 and 3 differ from the identity, so a
// matrix left alone, one reset to the identity and one that kept another position can be told
// apart.
Matrix44 sampleMatrix() {
    Matrix44 m;
    m.setIdentity();
    m.row[0] = Vector{0.0f, 0.0f, -1.0f, 0.0f};
    m.row[2] = Vector{1.0f, 0.0f, 0.0f, 0.0f};
    m.row[3] = Vector{4.0f, 5.0f, 6.0f, 1.0f};
    return m;
}

// Compares exactly, without a tolerance, as the matrices in these tests are expected to come back
// with the very values that were set.
bool sameMatrix(const Matrix44& a, const Matrix44& b) {
    for (int r = 0; r < 4; ++r)
        if (a.row[r].x != b.row[r].x || a.row[r].y != b.row[r].y || a.row[r].z != b.row[r].z ||
            a.row[r].w != b.row[r].w)
            return false;
    return true;
}

// ---- Without a scene object ----

TEST_F(CinemaActorTest, WithoutASceneObjectEveryOperationDoesNothingAndAnswersNone) {
    // With a scene present, the missing scene object is the only reason left for an operation to
    // do nothing.
    makeScene();
    const CinemaActor actor = actorWith(-1);
    const Vector v{1.0f, 2.0f, 3.0f, 1.0f};
    vireo::animation::MotionPlayParam request;
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // These variables start with values that differ from the identity or from the answer expected
    // below, so a result that is wrongly written, or not written at all, shows.
    Matrix44 matrix = sampleMatrix();
    Vector vector{7.0f, 8.0f, 9.0f, 1.0f};
    std::uint32_t played = 99;
    bool clear = true;
    void* engineActor = &matrix;
    // The cases must run in this order. The request case calls playMotion only if the plain case
    // left played at 0, and otherwise puts 99 back, so the one check of played after the loop
    // covers both calls.
    const Case cases[] = {
        {"postCommand126", [&] { actor.postCommand126(); }},
        {"postCommand198", [&] { actor.postCommand198(v, v); }},
        {"getMatrix", [&] { actor.getMatrix(&matrix); }},
        {"setMatrix", [&] { actor.setMatrix(sampleMatrix()); }},
        {"setOverrideMatrix", [&] { actor.setOverrideMatrix(sampleMatrix()); }},
        {"playMotion plain", [&] { played = actor.playMotion(N("m001"), nullptr); }},
        {"playMotion request", [&] { played = played == 0 ? actor.playMotion(N("m001"), &request) : 99; }},
        {"postCommand96", [&] { actor.postCommand96(N("m001"), 1); }},
        {"setPosition", [&] { actor.setPosition(v, 0); }},
        {"setVector", [&] { actor.setVector(v); }},
        {"getVector", [&] { actor.getVector(&vector); }},
        {"isFlag5Clear", [&] { clear = actor.isFlag5Clear(); }},
        {"postCommand18ForSlots", [&] { actor.postCommand18ForSlots(0xF, 1); }},
        {"resume", [&] { actor.resume(1); }},
        {"pause", [&] { actor.pause(1); }},
        {"postCommand192", [&] { actor.postCommand192(3, 1); }},
        {"postCommand192Marked", [&] { actor.postCommand192Marked(3, 1); }},
        {"getKivaActor", [&] { engineActor = actor.getKivaActor(); }},
    };
    for (const Case& c : cases) {
        c.call();
        // Looks at the queue as well as at the scene's lists, after each case, so a stray post is
        // reported under the name of the operation that made it.
        EXPECT_TRUE(vireo::scene::testing::takeCommands().empty()) << c.name;
        EXPECT_TRUE(scene_->listedCommands(0).empty() && scene_->listedCommands(2).empty() &&
                    scene_->listedCommands(4).empty())
            << c.name;
    }
    // Without a scene object the outputs are left alone. This differs from a handle whose object
    // cannot be found, for which getMatrix writes the identity.
    EXPECT_TRUE(sameMatrix(matrix, sampleMatrix()));
    EXPECT_EQ(vector.x, 7.0f);
    EXPECT_EQ(vector.w, 1.0f);
    EXPECT_EQ(played, 0u);
    EXPECT_FALSE(clear);
    EXPECT_EQ(engineActor, nullptr);
}

// ---- The posts, as the scene's call queue keeps them ----

TEST_F(CinemaActorTest, PostingOperationsPostTheirCommandWithTheirValues) {
    // No makeScene here: the posts stay in the queue, where their numbers and values can be read
    // back.
    const CinemaActor actor = actorWith(kObject);
    const Vector a{1.0f, 2.0f, 3.0f, 1.0f}, b{4.0f, 5.0f, 6.0f, 1.0f};
    struct Case {
        const char* name;
        std::function<void()> call;
        std::vector<std::int32_t> numbers;
        std::vector<std::vector<std::int32_t>> values;  // leading values per post (empty: unchecked)
    };
    // For command 18 only the low four bits of the slot mask count, and bit n posts slot n + 1:
    // 0b0101 gives slots 1 and 3, 0xF0 none, and 0x1F8 only slot 4. The value is cut to its low
    // byte, 0x102 to 2. The marked form of 192 sets 0x10000000 in its first value, so 5 becomes
    // 0x10000005.
    const Case cases[] = {
        {"126", [&] { actor.postCommand126(); }, {126}, {}},
        {"198", [&] { actor.postCommand198(a, b); }, {198}, {}},
        {"96", [&] { actor.postCommand96(N("m010"), 7); }, {96}, {{}}},
        {"vector", [&] { actor.setVector(a); }, {100}, {}},
        {"slots 0b0101", [&] { actor.postCommand18ForSlots(0b0101, 7); }, {18, 18}, {{1, 7}, {3, 7}}},
        {"slots 0xF",
         [&] { actor.postCommand18ForSlots(0xF, 0); },
         {18, 18, 18, 18},
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"slots 0xF0", [&] { actor.postCommand18ForSlots(0xF0, 7); }, {}, {}},
        {"slots 0x1F8", [&] { actor.postCommand18ForSlots(0x1F8, 0x102); }, {18}, {{4, 2}}},
        {"resume", [&] { actor.resume(1); }, {40}, {{1}}},
        {"pause", [&] { actor.pause(0); }, {41}, {{0}}},
        {"192", [&] { actor.postCommand192(0x55, 1); }, {192}, {{0x55, 1}}},
        {"192 marked", [&] { actor.postCommand192Marked(5, 1); }, {192}, {{0x10000005, 1}}},
    };
    for (const Case& c : cases) {
        c.call();
        const auto posted = vireo::scene::testing::takeCommands();
        EXPECT_EQ(numbers(posted), c.numbers) << c.name;
        for (const SceneApiCall& p : posted) EXPECT_EQ(p.object, kObject) << c.name;
        // Also bounded by the number of posts, so an operation that posts too few fails the
        // comparison of numbers above and does not read past the end.
        for (std::size_t i = 0; i < c.values.size() && i < posted.size(); ++i)
            for (std::size_t k = 0; k < c.values[i].size(); ++k)
                EXPECT_EQ(posted[i].values[k], c.values[i][k]) << c.name << " post " << i << " value " << k;
    }
}

// playMotion posts 247 first, then 145 unless the request keeps the components, and last the
// motion itself: 93 without a request, 94 with one.
TEST_F(CinemaActorTest, PlayMotionResetsTheMotionComponentsUnlessTheRequestKeepsThem) {
    const CinemaActor actor = actorWith(kObject);
    vireo::animation::MotionPlayParam plain;
    vireo::animation::MotionPlayParam keep;
    // The extra bit makes sure that the keep flag is recognized among other flags and not by
    // comparing the whole word.
    keep.flags = CinemaActor::kMotionKeepComponents | 0x1;
    struct Case {
        const char* name;
        const vireo::animation::MotionPlayParam* request;
        std::vector<std::int32_t> numbers;
    };
    const Case cases[] = {
        {"no request", nullptr, {247, 145, 93}},
        {"request", &plain, {247, 145, 94}},
        {"request keeping the components", &keep, {247, 94}},
    };
    for (const Case& c : cases) {
        actor.playMotion(N("m020"), c.request);
        const auto posted = vireo::scene::testing::takeCommands();
        // Has to be an ASSERT, as the lines below index into the posts.
        ASSERT_EQ(numbers(posted), c.numbers) << c.name;
        for (std::int32_t k = 0; k < 4; ++k) EXPECT_EQ(posted[0].values[k], 0) << c.name;  // a zero vector
        // Three posts mean that 145 is there, in the middle; with the keep flag posted[1] would be
        // the motion itself.
        if (c.numbers.size() == 3) {
            EXPECT_EQ(posted[1].values[0], 0xB0000) << c.name;
            EXPECT_EQ(posted[1].values[1], 0) << c.name;
        }
        // The motion's name travels on the last post, whether that is 93 or 94.
        EXPECT_EQ(posted.back().name, N("m020")) << c.name;
    }
}

// The actor holds the character, not the scene object, so a character that changes or loses its
// object between two calls is followed without renewing the actor.
TEST_F(CinemaActorTest, EveryCallLooksTheSceneObjectUpAfresh) {
    const CinemaActor actor = actorWith(kObject);
    actor.postCommand126();
    // Taking the object also detaches it from the character, which leaves room for the other one.
    ASSERT_EQ(vireo::db::takeCharaSceneObject(actor.chara), kObject);
    vireo::db::attachCharaSceneObject(actor.chara, kOtherObject);
    actor.postCommand126();
    vireo::db::takeCharaSceneObject(actor.chara);
    actor.postCommand126();  // none now
    const auto posted = vireo::scene::testing::takeCommands();
    // Three calls but two posts: the last call finds no object and posts nothing.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].object, kObject);
    EXPECT_EQ(posted[1].object, kOtherObject);
}

// The character does have a handle here, but no scene can resolve it. The readers then differ:
// getMatrix writes the identity, getVector leaves its output alone, and the other two answer null
// and false.
TEST_F(CinemaActorTest, WithoutASceneTheReadersFindNoObjectBehindTheHandle) {
    const CinemaActor actor = actorWith(kObject);
    EXPECT_EQ(actor.getKivaActor(), nullptr);
    EXPECT_FALSE(actor.isFlag5Clear());
    Matrix44 matrix = sampleMatrix();
    actor.getMatrix(&matrix);
    Matrix44 identity;
    identity.setIdentity();
    EXPECT_TRUE(sameMatrix(matrix, identity));
    // The w of 0.5 would reveal a default vector written with w = 1.
    Vector vector{7.0f, 8.0f, 9.0f, 0.5f};
    actor.getVector(&vector);
    EXPECT_EQ(vector.x, 7.0f);
    EXPECT_EQ(vector.w, 0.5f);
    EXPECT_TRUE(vireo::scene::testing::takeCommands().empty());
}

// ---- Direct operations and readers on a live scene ----

TEST_F(CinemaActorTest, PositionSetsFlag37OnlyForFlagZero) {
    makeScene();
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectActor);
    const CinemaActor actor = actorWith(object);
    // The call with 1 comes first, while flag 37 is still clear; after the call with 0 the flag is
    // set and the first check could not be made.
    actor.setPosition(Vector{1.0f, 0.0f, 2.0f, 1.0f}, 1);
    EXPECT_FALSE(api::TestObjectFlag(object, 37));
    actor.setPosition(Vector{1.0f, 0.0f, 2.0f, 1.0f}, 0);
    EXPECT_TRUE(api::TestObjectFlag(object, 37));
}

TEST_F(CinemaActorTest, MatricesReadAsLastSetAndTheOverrideKeepsThePosition) {
    makeScene();
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectActor);
    const CinemaActor actor = actorWith(object);
    Matrix44 placed;
    placed.setIdentity();
    placed.row[3] = Vector{1.0f, 2.0f, 3.0f, 1.0f};
    actor.setMatrix(placed);
    // Starts from a different matrix, so a getMatrix that writes nothing does not pass.
    Matrix44 read = sampleMatrix();
    actor.getMatrix(&read);
    EXPECT_TRUE(sameMatrix(read, placed));
    EXPECT_FALSE(api::TestObjectFlag(object, 38));

    // The override brings its own position (4, 5, 6), but the object must stay at (1, 2, 3): only
    // rows 0 to 2 are taken over. Flag 38 tells an override from a plain setMatrix, which left it
    // clear above.
    actor.setOverrideMatrix(sampleMatrix());
    EXPECT_TRUE(api::TestObjectFlag(object, 38));
    actor.getMatrix(&read);
    Matrix44 expected = sampleMatrix();
    expected.row[3] = placed.row[3];  // the position stays the object's
    EXPECT_TRUE(sameMatrix(read, expected));
    EXPECT_FALSE(api::TestObjectFlag(object, 21));  // flag 0: no reset asked
}

// Sets a living object beside a handle that leads nowhere, so each fallback answer can be compared
// with a real one.
TEST_F(CinemaActorTest, AVanishedObjectGivesTheIdentityAndFalse) {
    makeScene();
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectActor);
    const CinemaActor actor = actorWith(object);
    const CinemaActor gone = actorWith(0x7FFE0001, "ghost");  // a handle the scene never made
    // True must be seen once on the living object, or a reader that always answers false would
    // pass the checks below.
    EXPECT_TRUE(actor.isFlag5Clear());
    api::SetObjectFlag(object, 5);
    EXPECT_FALSE(actor.isFlag5Clear());
    // False stands both for flag 5 being set and for a missing object; a caller cannot tell the
    // two apart from this answer.
    EXPECT_FALSE(gone.isFlag5Clear());

    Matrix44 matrix = sampleMatrix();
    gone.getMatrix(&matrix);
    Matrix44 identity;
    identity.setIdentity();
    EXPECT_TRUE(sameMatrix(matrix, identity));

    Vector vector{7.0f, 8.0f, 9.0f, 0.5f};
    gone.getVector(&vector);
    EXPECT_EQ(vector.x, 7.0f);
    EXPECT_EQ(vector.w, 0.5f);
    actor.getVector(&vector);  // the requested position, (0, 0, 0, 1) before any request
    EXPECT_EQ(vector.x, 0.0f);
    EXPECT_EQ(vector.w, 1.0f);
    EXPECT_EQ(gone.getKivaActor(), nullptr);
}

// On a live scene playMotion returns a nonzero number that differs from call to call; 0 is the
// answer when there is no object.
TEST_F(CinemaActorTest, PlayMotionAnswersThePostingsResult) {
    makeScene();
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectActor);
    const CinemaActor actor = actorWith(object);
    vireo::animation::MotionPlayParam request;
    const std::uint32_t first = actor.playMotion(N("m030"), nullptr);
    const std::uint32_t second = actor.playMotion(N("m030"), &request);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    const auto posted = listed(scene_, 0);
    // Both calls are in list 0, since nothing has run the lists in between; the request changes
    // only the last number, from 93 to 94.
    ASSERT_EQ(numbers(posted), (std::vector<std::int32_t>{247, 145, 93, 247, 145, 94}));
}

TEST_F(CinemaActorTest, TheFlatFunctionsActOnTheSlotsActorThroughItsOperations) {
    // The script task ids belong to the whole process, so they are set up only if no earlier test
    // has done it.
    if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
    makeScene();
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectActor);
    // CreateActor below asks for the same name and so takes over this character with its object.
    // That is why the checks can look at object directly.
    const CinemaActor hero = actorWith(object);
    auto controller = std::make_unique<vireo::cinema::CinemaController>();
    // The flat functions reach their actors through this global pointer, so it must be set before
    // the first of them is called.
    vireo::cinema::setCinemaController(controller.get());
    const std::int32_t index = vireo::cinema::api::CreateActor(N("hero"), N("c001"), 0);
    ASSERT_GE(index, 0);

    // The vector read back is the one asked for (command 100), not a vector nothing writes.
    vireo::cinema::api::SetActorVector(index, Vector{1.0f, 2.0f, 3.0f, 1.0f});
    // SetActorVector only posts its command. The object has the new vector once the lists have
    // run, so reading before this line would give the old one.
    scene_->runMainCommandLists();
    Vector vector{9.0f, 9.0f, 9.0f, 9.0f};
    vireo::cinema::api::GetActorVector(index, &vector);
    EXPECT_EQ(vector.x, 1.0f);
    EXPECT_EQ(vector.z, 3.0f);

    EXPECT_TRUE(vireo::cinema::api::IsActorStateClear(index));
    api::SetObjectFlag(object, 5);
    EXPECT_FALSE(vireo::cinema::api::IsActorStateClear(index));
    // A negative index, 128 and a slot nobody has taken answer false, just like an actor whose
    // flag 5 is set.
    for (std::int32_t none : {-1, 128, index + 1}) EXPECT_FALSE(vireo::cinema::api::IsActorStateClear(none));

    // Goes the way of setOverrideMatrix: the rotation is taken over, the sample's position x = 4
    // is not, and flag 38 is set.
    vireo::cinema::api::SetActorRotation(index, sampleMatrix());
    Matrix44 matrix;
    matrix.setIdentity();
    vireo::cinema::api::GetActorMatrix(index, &matrix);
    EXPECT_EQ(matrix.row[0].z, -1.0f);
    EXPECT_EQ(matrix.row[3].x, 0.0f);  // the position stays
    EXPECT_TRUE(api::TestObjectFlag(object, 38));

    const std::size_t before = listed(scene_, 2).size();  // taking the character over posts too
    vireo::cinema::api::PauseActor(index, 1);
    vireo::cinema::api::PauseActor(index + 1, 1);  // a free slot: nothing
    const auto paused = listed(scene_, 2);
    // The pause of the free slot must add nothing, so the list grows by exactly one post.
    ASSERT_EQ(paused.size(), before + 1);
    EXPECT_EQ(paused.back().number, 41);
    EXPECT_EQ(paused.back().object, object);

    vireo::cinema::api::ReleaseActor(index);
    // The global pointer is cleared before the controller is destroyed, so it never points to a
    // dead object.
    vireo::cinema::setCinemaController(nullptr);
    controller.reset();
    (void)hero;
}

// ---- Preparation of a lent character's scene object ----

std::vector<std::int32_t> concat(std::initializer_list<std::vector<std::int32_t>> parts) {
    // Joins the expected runs of commands in the order given, so that each case below can be
    // written as the steps it consists of.
    std::vector<std::int32_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(CinemaActorTest, PreparationPostsItsStepsInOrderForEachFlagWord) {
    using namespace vireo::cinema;
    // Always first: blends, high-level move mode 5, turn stop, blend reset, two part resets.
    const std::vector<std::int32_t> common = {49, 54, 82, 46, 212, 212};
    // Expected only when the character is handed over without either of the two flags that keep
    // the motion.
    const std::vector<std::int32_t> motionReset = {143, 141, 140};
    // Parameter 10, switch 132, 111, 112, switch 132 again, the motion components.
    const std::vector<std::int32_t> ready = {188, 132, 111, 112, 132, 145};
    // The high-level move's end (54, 57), switch 132, 186, parameter 10, the components, 237, 251.
    const std::vector<std::int32_t> back = {54, 57, 132, 186, 188, 145, 237, 251};
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::vector<std::int32_t> numbers;
        std::vector<std::int32_t> kinds;  // the values of the trailing 133 posts
    };
    // Handing over selects the ready run, its absence the back run; 121 then follows in every
    // case. A closing 133 comes with handing over or activation: with value 5, or with the
    // object's own control kind if kPrepControlKind is set. For flags 0 that makes 6 + 8 + 1 = 15
    // posts, for a plain hand-over 6 + 3 + 6 + 2 = 17.
    const Case cases[] = {
        {"taken back", 0, concat({common, back, {121}}), {}},
        {"taken back, activated", kPrepActivate, concat({common, back, {121, 133}}), {5}},
        {"handed over", kPrepHandOver, concat({common, motionReset, ready, {121, 133}}), {5}},
        {"handed over keeping the motion",
         kPrepHandOver | kPrepKeepMotion,
         concat({common, ready, {121, 133}}),
         {5}},
        {"handed over keeping the motion (0x800)",
         kPrepHandOver | kPrepKeepMotionAlt,
         concat({common, ready, {121, 133}}),
         {5}},
        // Without a scene there is no actor: its control kind reads 1.
        {"own control kind",
         kPrepHandOver | kPrepControlKind,
         concat({common, motionReset, ready, {121, 133}}),
         {1}},
    };
    for (const Case& c : cases) {
        prepareSceneObjectForCinema(kObject, c.flags);
        const auto posted = vireo::scene::testing::takeCommands();
        EXPECT_EQ(numbers(posted), c.numbers) << c.name;
        for (const SceneApiCall& p : posted) EXPECT_EQ(p.object, kObject) << c.name;
        std::vector<std::int32_t> kinds;
        for (const SceneApiCall& p : posted)
            if (p.number == 133) kinds.push_back(p.values[0]);
        // Also checks that 133 is missing where no kind is listed, as in the case that is taken
        // back without activation.
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
}

TEST_F(CinemaActorTest, PreparationPassesEachCommandsValues) {
    using namespace vireo::cinema;
    prepareSceneObjectForCinema(kObject, kPrepHandOver | kPrepActorParam);
    const auto over = vireo::scene::testing::takeCommands();
    // The fixed indices below depend on this count: 0 to 5 are the common steps, 6 to 8 the motion
    // reset, 9 to 14 the ready run, 15 is 121 and 16 is 133.
    ASSERT_EQ(over.size(), 17u);
    EXPECT_EQ(over[0].values[0], 2);           // 49
    EXPECT_EQ(over[1].values[0], 5);           // 54: mode 5
    EXPECT_EQ(over[3].values[0], 1);           // 46
    EXPECT_EQ(over[4].values[2], 1);           // 212 on part 1 ...
    // The values are integers, so a float travels as its bit pattern; 0x3F800000 is 1.0f.
    EXPECT_EQ(over[4].values[0], 0x3F800000);  // ... with 1.0 ...
    EXPECT_EQ(over[4].values[1], 0);           // ... and 0.0
    EXPECT_EQ(over[5].values[2], 3);           // then part 3
    EXPECT_EQ(over[6].values[0], 0);           // 143 (0)
    EXPECT_EQ(over[7].values[0], 2);           // 141 (2)
    EXPECT_EQ(over[9].values[0], 10);          // parameter 10 ...
    EXPECT_EQ(over[9].values[1], 1);           // ... on under 0x40
    EXPECT_EQ(over[10].values[0], 0);          // 132 (0)
    EXPECT_EQ(over[14].values[0], 0x90000);    // 145
    EXPECT_EQ(over[16].values[0], 5);          // 133 (5)
    prepareSceneObjectForCinema(kObject, 0);
    const auto back = vireo::scene::testing::takeCommands();
    // Here 0 to 5 are the common steps again, 6 to 13 the back run and 14 is 121. Command 54
    // therefore occurs twice, at 1 with mode 5 and at 6 with 127.
    ASSERT_EQ(back.size(), 15u);
    EXPECT_EQ(back[6].values[0], 127);       // the high-level move ends
    EXPECT_EQ(back[8].values[0], 1);         // 132 (1)
    EXPECT_EQ(back[10].values[1], 0);        // parameter 10 off
    // Taking back sends 0xB0000 with 145, where handing over sends 0x90000.
    EXPECT_EQ(back[11].values[0], 0xB0000);  // 145
    EXPECT_EQ(back[12].values[0], 0);        // 237 (false)
    EXPECT_EQ(back[13].name, FixedName{});   // 251 with the empty name
}

// Answers a number that preparation does not use elsewhere in these tests, so a 133 post carrying
// 101 must have got it from this source.
std::int32_t ownCameraKind(std::int32_t) {
    return 101;
}

TEST_F(CinemaActorTest, PreparationOfNoObjectPostsNothing) {
    using namespace vireo::cinema;
    makeScene();
    const std::int32_t actor = api::CreateObject(vireo::scene::kSceneObjectActor);
    // A named actor is present so that a post made for -1 would have something to act on.
    api::SetActorNodeName(actor, N("node"));
    // Creating and naming the actor may have posted already, so list 0 is compared with its size
    // at this point and not with empty.
    const std::size_t before = scene_->listedCommands(0).size();
    // One flag word for each way through: taking back, handing over with the own control kind, and
    // activation.
    for (std::uint32_t flags : {0u, kPrepHandOver | kPrepControlKind, kPrepActivate})
        prepareSceneObjectForCinema(-1, flags);
    EXPECT_EQ(scene_->listedCommands(0).size(), before);  // no empty node name for every actor
    EXPECT_TRUE(scene_->listedCommands(2).empty());
    EXPECT_TRUE(scene_->listedCommands(4).empty());
    EXPECT_TRUE(vireo::scene::testing::takeCommands().empty());
}

TEST_F(CinemaActorTest, PreparationShowsOrHidesTheObjectAndRestoresItsControlKind) {
    using namespace vireo::cinema;
    makeScene();
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectActor);
    // Replaces the global source; TearDown removes it again.
    vireo::scene::testing::setActorControlKindSource(&ownCameraKind);

    prepareSceneObjectForCinema(object, kPrepHandOver | kPrepControlKind);
    EXPECT_FALSE(api::TestObjectFlag(object, 15));  // shown
    EXPECT_TRUE(api::TestObjectFlag(object, 7));    // active
    auto late = listed(scene_, 4);
    std::vector<std::int32_t> kinds;
    for (const SceneApiCall& p : late)
        if (p.number == 133) kinds.push_back(p.values[0]);
    // On a live scene two kinds are posted, and the object's own comes last.
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{3, 101}));

    // The same object is now taken back, so both flags must turn from the state the hand-over left
    // them in.
    prepareSceneObjectForCinema(object, 0);
    EXPECT_TRUE(api::TestObjectFlag(object, 15));           // hidden
    EXPECT_FALSE(api::TestObjectFlag(object, 7));           // inactive
    // The list still holds the posts of the hand-over, so the difference in size is what this call
    // added.
    EXPECT_EQ(listed(scene_, 4).size() - late.size(), 1u);  // 186 alone: no 133

    // The object was left inactive by the call before, so an active flag here can only come from
    // kPrepActivate.
    prepareSceneObjectForCinema(object, kPrepActivate);
    EXPECT_TRUE(api::TestObjectFlag(object, 7));  // taken back, then activated
}

// ---- The pool over a live scene ----

// The spec "c001" names a model, "nomodel" none.
class CinemaPoolSceneTest : public CinemaActorTest {
protected:
    void SetUp() override {
        // The base must run first: the sheet needs the datasheet manager it creates. The pool
        // comes last, once characters, sheet and scene are in place.
        CinemaActorTest::SetUp();
        vireo::db::test::addSheet("r_charaspec", {{"c001", {{"s12ModelResourceName", "c001"}}}, {"nomodel", {}}});
        makeScene();
        pool_.emplace();
    }
    void TearDown() override {
        // The pool is destroyed before the base takes down the scene and the managers its
        // characters live in.
        pool_.reset();
        CinemaActorTest::TearDown();
    }
    // Optional so that SetUp and TearDown decide its lifetime; a plain member would be built
    // before SetUp and outlive TearDown.
    std::optional<vireo::cinema::CinemaActorPool> pool_;
};

// The pool counts the users of a slot. Two creates with the same name share slot 0, the first
// release changes nothing, and the second frees the slot and ends the character.
TEST_F(CinemaPoolSceneTest, ANameNoCharacterHoldsGetsItsOwnCharacterInTheSceneUntilTheLastRelease) {
    using vireo::cinema::kPrepHandOver;
    const std::int32_t slot = pool_->create(N("traveller"), N("c001"), kPrepHandOver, 0);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(pool_->count(), 1);
    const std::int32_t object = pool_->getSceneObject(slot);
    ASSERT_NE(object, -1);
    EXPECT_TRUE(api::IsActor(object));
    EXPECT_EQ(api::GetObjectName(object), N("traveller"));
    EXPECT_FALSE(api::TestObjectFlag(object, 15));  // shown for the cinema
    EXPECT_TRUE(api::TestObjectFlag(object, 7));    // and active
    // A character the pool made itself has owner 3; one that it only borrowed keeps the owner it
    // had, as the next test checks.
    EXPECT_EQ(vireo::db::getCharaOwner(vireo::db::DatabaseCharaHandle(N("traveller"))), 3);
    // A second cinema asking for the name takes the same character.
    EXPECT_EQ(pool_->create(N("traveller"), N("c001"), kPrepHandOver, 0), slot);
    pool_->release(slot);
    EXPECT_EQ(pool_->count(), 1);
    EXPECT_TRUE(api::IsActor(object));
    pool_->release(slot);
    EXPECT_EQ(pool_->count(), 0);
    // The slot forgets its object at once, while the scene is examined only after its command
    // lists have run.
    EXPECT_EQ(pool_->getSceneObject(slot), -1);
    scene_->runMainCommandLists();
    EXPECT_FALSE(api::IsActor(object));  // nothing of it left in the scene
    EXPECT_TRUE(vireo::db::DatabaseCharaHandle(N("traveller")).isEmpty());
}

TEST_F(CinemaPoolSceneTest, ATakenCharacterStaysInTheSceneWithItsOwnerAfterTheCinema) {
    vireo::db::DatabaseCharaHandle hero = vireo::db::createChara(nullptr, N("hero"), N("c001"));
    const std::int32_t object = hero.createSceneObject(0, 0);
    ASSERT_NE(object, -1);
    // Marks the character as belonging to somebody else, which lets the last checks see that the
    // cinema gave it back unchanged.
    vireo::db::setCharaOwner(hero, 1);
    const std::int32_t slot = pool_->create(N("hero"), N("c001"), vireo::cinema::kPrepHandOver, 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(pool_->getSceneObject(slot), object);
    pool_->release(slot);
    // Running the lists gives any removal still waiting the chance to happen, so an object found
    // afterwards has really been kept.
    scene_->runMainCommandLists();
    EXPECT_EQ(pool_->count(), 0);
    EXPECT_TRUE(api::IsActor(object));
    EXPECT_EQ(vireo::db::getCharaSceneObject(hero), object);
    EXPECT_EQ(vireo::db::getCharaOwner(hero), 1);
    // The test created this character itself and the pool leaves it alone, so it is released here.
    vireo::db::releaseChara(hero);
}

TEST_F(CinemaPoolSceneTest, ANewCharacterItsSpecCannotMakeLendsNothingAndLeavesNothing) {
    const struct {
        const char* name;
        // Among the specs, c999 has no row in the sheet and nomodel has a row without a model
        // name. Each must make create answer -1.
        const char* spec;
    } cases[] = {{"nospec", ""}, {"unknown", "c999"}, {"modelless", "nomodel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pool_->create(N(c.name), N(c.spec), vireo::cinema::kPrepHandOver, 0), -1);
        // A failed create must undo everything: no slot counted, no character left under the name
        // and no actor object in the scene.
        EXPECT_EQ(pool_->count(), 0);
        EXPECT_TRUE(vireo::db::DatabaseCharaHandle(N(c.name)).isEmpty());
        EXPECT_EQ(api::GetObjectHandleByPoolIndex(vireo::scene::kSceneObjectActor, 0), -1);
    }
    // The slot it would have taken is free for the next.
    EXPECT_EQ(pool_->create(N("traveller"), N("c001"), 0, 0), 0);
}

}  // namespace
