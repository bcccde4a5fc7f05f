// The scene API's motion, action and parameter posts: which list each goes to with which
// slots, the named-motion flags and names, the play parameter's copy into the slots, the stop
// sequence and the pointer-carrying records.
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/api/SceneApi.h>

#include <cstring>
#include <functional>
#include <string>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using animation::MotionPlayParam;
using Varn::Kiva::Engine::Math::Vector;

// Each test starts with one fresh actor and empty lists. The checks work on growth: only()
// compares the five lists with the counts in seen_, so it has to follow each single post. A test
// that reads listedCommands directly leaves seen_ behind, and a later only() would then count
// those records as well.
class SceneApiMotionsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // seen_ is still all zero here, so creating the actor must leave the five lists empty, or
        // the first only() would count its records too.
        actor_ = api::CreateObject(kSceneObjectActor);
    }
    // The one record added to the list since the last call, after checking that no other
    // list grew. The records are not run: some carry pointers that are not real.
    SceneCommand only(std::int32_t list) {
        // A blank record goes back when the count is not exactly one. The failed check does not
        // stop the test, so the caller's own checks then run on zeros and not on some older
        // record.
        SceneCommand record{};
        for (std::int32_t l = 0; l < 5; ++l) {
            const std::vector<SceneCommand> records = scene_->listedCommands(l);
            // The subtraction is unsigned: if a list had become shorter, say from 2 records to 1,
            // the result wraps to a huge number and the check below fails.
            const std::size_t added = records.size() - seen_[l];
            EXPECT_EQ(added, l == list ? 1u : 0u) << "list " << l;
            if (l == list && added == 1) record = records.back();
            // The count is taken over for each list even after a failed check, so one wrong post
            // does not make the following calls fail as well.
            seen_[l] = records.size();
        }
        return record;
    }
    // One count for each of lists 0 to 4; the size must match the loop bound in only().
    std::size_t seen_[5] = {};
    std::int32_t actor_ = -1;
};

// Walks a table of calls and checks command id, list and slots for each. Rows are independent of
// one another, because only() looks just at what the latest call added.
TEST_F(SceneApiMotionsTest, EachOperationPostsItsCommandOnItsList) {
    const std::int32_t a = actor_;
    // s1 to s3 are the values expected in slots 1 to 3. Some rows pass more than a byte on
    // purpose, to show that only the low byte is kept: 0x101 and 0x301 arrive as 1, and 0x100
    // arrives as 0. In the rows for 148 and 149 the argument 1 comes back as 0x801, since the call
    // adds 0x800.
    struct Case {
        const char* call;
        std::function<void()> post;
        std::int32_t list, id, s1, s2, s3;
    } cases[] = {
        {"PlayActorMotion", [a] { api::PlayActorMotion(a, 7, 8, 9); }, 0, 140, 7, 8, 9},
        {"PlayActorMotionSimple", [a] { EXPECT_EQ(api::PlayActorMotionSimple(a, 7, 8), 0); }, 0, 140, 7, 8, 0},
        {"PlayActorMotionPriority", [a] { api::PlayActorMotionPriority(a, 7, 8); }, 1, 140, 7, 8, 0},
        {"PostCommand141", [a] { api::PostCommand141(a, 5); }, 0, 141, 5, 0, 0},
        {"PostCommand141Direct", [a] { api::PostCommand141Direct(a, 5); }, 0, 141, 5, 0, 0},
        {"SetActorMode", [a] { api::SetActorMode(a, 2, 3); }, 0, 142, 2, 3, 0},
        {"SetActorModePriority", [a] { api::SetActorModePriority(a, 2, 3); }, 1, 142, 2, 3, 0},
        {"PostCommand143", [a] { api::PostCommand143(a, 4, 1); }, 0, 143, 4, 1, 0},
        {"PostCommand143Direct", [a] { api::PostCommand143Direct(a, 4); }, 0, 143, 4, 0, 0},
        {"PostCommand145", [a] { api::PostCommand145(a, 0x90020, 2); }, 0, 145, 0x90020, 2, 0},
        {"PostCommand146", [a] { api::PostCommand146(a, 1, 2); }, 0, 146, 1, 2, 0},
        {"PostCommand148", [a] { api::PostCommand148(a, name("m"), 1); }, 1, 148, -1, 0x801, 0},
        {"PostCommand149", [a] { api::PostCommand149(a, name("m"), 1); }, 1, 149, -1, 0x801, 0},
        {"ReapplyActorMotion", [a] { api::ReapplyActorMotion(a); }, 1, 150, 0, 0, 0},
        {"PostCommand151", [a] { api::PostCommand151(a, 6); }, 1, 151, 6, 0, 0},
        {"PostCommand152", [a] { api::PostCommand152(a, 6); }, 1, 152, 6, 0, 0},
        {"SetActorExpression", [a] { api::SetActorExpression(a, 6, 0x101); }, 1, 203, 6, 1, 0},
        {"PostCommand96", [a] { api::PostCommand96(a, name("m"), 3); }, 0, 96, -1, 3, 0},
        {"PostCommand96NoName", [a] { api::PostCommand96NoName(a); }, 0, 96, 0, 0, 0},
        {"SetActorPartMotion", [a] { api::SetActorPartMotion(a, 4, name("m")); }, 0, 97, 4, -1, 0},
        {"PostCommand133", [a] { api::PostCommand133(a, 3); }, 4, 133, 3, 0, 0},
        {"SetActorPartsFlags", [a] { api::SetActorPartsFlags(a, 0xF0, 1); }, 0, 134, 0xF0, 1, 0},
        {"AttachActorPartToPoint", [a] { api::AttachActorPartToPoint(a, 2, name("n")); }, 3, 166, 2, -1, 0},
        {"SetActorUpdateStopBit", [a] { api::SetActorUpdateStopBit(a, 5, 0x301); }, 4, 169, 5, 1, 0},
        {"SetActorDisableBit", [a] { api::SetActorDisableBit(a, 5, 1); }, 4, 170, 5, 1, 0},
        {"SetActorStopAndDisableBit", [a] { api::SetActorStopAndDisableBit(a, 3, 1); }, 4, 171, 3, 1, 0},
        {"SetActorFlag18", [a] { api::SetActorFlag18(a, 1); }, 0, 172, 1, 0, 0},
        {"SetActorFlag31", [a] { api::SetActorFlag31(a, 1); }, 0, 182, 1, 0, 0},
        {"PostCommand186", [a] { api::PostCommand186(a); }, 4, 186, 0, 0, 0},
        {"SetActorShadow", [a] { api::SetActorShadow(a, 0x100); }, 0, 187, 0, 0, 0},
        {"StopActorMotionWithParam", [a] { api::StopActorMotionWithParam(a); }, 0, 200, 0, 0, 0},
    };
    for (const Case& c : cases) {
        c.post();
        // Must come right after the post: it also proves that the other four lists did not grow.
        const SceneCommand r = only(c.list);
        EXPECT_EQ(r.id, c.id) << c.call;
        EXPECT_EQ(r.arg(0), actor_) << c.call;
        // -1 marks a name slot: only its presence is checked here.
        if (c.s1 != -1) {
            EXPECT_EQ(r.arg(1), c.s1) << c.call;
        }
        if (c.s2 != -1) {
            EXPECT_EQ(r.arg(2), c.s2) << c.call;
        }
        // Slot 3 is compared in every row, with no value that skips the check, so a row with a
        // name in that slot would not fit this table.
        EXPECT_EQ(r.arg(3), c.s3) << c.call;
    }
}

// All six calls pass 20 letters and expect the first 15 in slot 1. The flags share the base 0x81c.
// The table fits 0x100 for the first switch and 0x1080 for the second; the Ex form adds 0x400
// throughout and 0x80000 for its third switch. So Ex with 1, 0, 1 gives 0x81c + 0x400 + 0x100 +
// 0x80000 = 0x80d1c.
TEST_F(SceneApiMotionsTest, NamedShortcutsCutTheNameAndComposeTheFlags) {
    struct Case {
        std::function<std::int32_t()> call;
        std::uint32_t flags;
    } cases[] = {
        {[this] { return api::PlayActorMotionNamed(actor_, "abcdefghijklmnopqrst", 1, 1); }, 0x199c},
        {[this] { return api::PlayActorMotionNamed(actor_, "abcdefghijklmnopqrst", 0, 0); }, 0x81c},
        {[this] { return api::PlayActorMotionNamedEx(actor_, "abcdefghijklmnopqrst", 1, 0, 1); }, 0x80d1c},
        {[this] { return api::PlayActorMotionNamedEx(actor_, "abcdefghijklmnopqrst", 0, 1, 0); }, 0x1c9c},
        {[this] { return api::PlayActorMotionNamedSimple(actor_, "abcdefghijklmnopqrst", 1); }, 0x91c},
        {[this] { return api::PlayActorMotionNamedDefault(actor_, "abcdefghijklmnopqrst"); }, 0x81c},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), 0);
        // The named shortcuts post on list 1, unlike PlayActorMotion, which uses list 0.
        const SceneCommand r = only(1);
        EXPECT_EQ(r.id, 147);
        EXPECT_EQ(r.slots[1].asName(), name("abcdefghijklmno")) << std::hex << c.flags;
        EXPECT_EQ(r.slots[2].words[0], c.flags);
        // The shortcuts take no value for slot 3 and fill in -1; PlayActorMotionByName puts its
        // last argument there.
        EXPECT_EQ(r.arg(3), -1);
    }
}

TEST_F(SceneApiMotionsTest, MotionByNamePostsWhetherOrNotTheActorHoldsTheMotion) {
    EXPECT_EQ(api::PlayActorMotionByName(actor_, name("walk"), 0x8000, 4), 0);  // no controller
    SceneCommand r = only(1);
    EXPECT_EQ(r.id, 147);
    // The caller's 0x8000 is kept and 0x800 is added to it, which gives 0x8800.
    EXPECT_EQ(r.slots[2].words[0], 0x8800u);
    EXPECT_EQ(r.arg(3), 4);
    EXPECT_EQ(api::PlayActorMotionByName(-1, name("walk"), 0, 4), 0);  // stale: posted all the same
    r = only(1);
    // The handle goes into slot 0 as it was given, so dealing with a handle that names no object
    // is left to the moment the command runs.
    EXPECT_EQ(r.arg(0), -1);
    EXPECT_EQ(api::RequestActorMotionByName(-1, name("walk"), 0), 0);
}

// One call spreads five records over two lists. On list 0 they are, in order, the stop of the move
// (57), the stop of the turn (82), then 141 and the motion post 140.
TEST_F(SceneApiMotionsTest, StopReleasesTheHighLevelMoveFirstOnListFour) {
    api::StopObjectMoveAndMotion(actor_);
    const std::vector<SceneCommand> early = scene_->listedCommands(4);
    // This must be a fatal check, as the next line reads the first element.
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].id, 54);
    std::vector<std::int32_t> ids;
    for (const SceneCommand& r : scene_->listedCommands(0)) ids.push_back(r.id);
    // Comparing the whole vector fixes the order and the number of records at once; an extra or
    // swapped post fails here.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{57, 82, 141, 140}));
    // The last record is the 140 one, and its slot 3 is 0, as PlayActorMotionSimple leaves it.
    EXPECT_EQ(scene_->listedCommands(0).back().arg(3), 0);
}

// Gives the fields values that differ from one another, so that a field copied into the wrong word
// shows up. Slots 1 and 2 are the same for all four calls and are checked in the loop; slots 0 and
// 3 differ and stand in the table.
TEST_F(SceneApiMotionsTest, PlayParametersAreCopiedFieldByFieldIntoTheSlots) {
    MotionPlayParam p;
    p.flags = 10;
    p.word1 = 11;
    p.index = 12;
    p.word3 = 13;
    p.speed = 1.5f;
    p.value5 = 2.5f;
    p.value6 = -4.0f;
    p.index9 = 18;
    p.index10 = 19;
    // The two bytes of this value are stored apart, low byte first: 0x2120 ends up as 0x20 in word
    // 2 and 0x21 in word 3 of slot 3.
    p.index16 = 0x2120;
    p.byte8 = 0x22;
    // Slots are compared as raw words, so the float's bit pattern is needed; a plain cast would
    // turn 2.5f into 2.
    const auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    // Holds the bit pattern of 1.5f, the same number as p.speed, which all four calls put into the
    // first word of slot 3.
    std::uint32_t half;
    const float f = 1.5f;
    std::memcpy(&half, &f, 4);
    struct Case {
        std::function<std::uint32_t()> post;
        std::int32_t id;
        // Words expected in the two slots that vary. Commands 94 and 253 share one layout. Command
        // 95 leaves out byte8 and puts its own argument 7 after the speed. Command 200 puts its
        // last argument there, followed by index9 and index10 (18 and 19).
        std::uint32_t slot0[4], slot3[4];
    } cases[] = {
        {[&] { return api::PostCommand94(actor_, name("m"), p); },
         94,
         {std::uint32_t(actor_), 11, 0x22, 0},
         {half, bits(-4.0f), 0x20, 0x21}},
        {[&] { return api::PostCommand253(actor_, name("m"), p); },
         253,
         {std::uint32_t(actor_), 11, 0x22, 0},
         {half, bits(-4.0f), 0x20, 0x21}},
        {[&] { return api::PostCommand95(actor_, 7, name("m"), p); },
         95,
         {std::uint32_t(actor_), 11, 0, 0},
         {half, 7, 0, 0}},
        {[&] { return api::PlayActorMotionWithParam(actor_, name("m"), p, 5); },
         200,
         {std::uint32_t(actor_), 11, 0x22, 0},
         {half, 5, 18, 19}},
    };
    for (const Case& c : cases) {
        c.post();
        const SceneCommand r = only(0);
        EXPECT_EQ(r.id, c.id);
        for (int w = 0; w < 4; ++w) {
            EXPECT_EQ(r.slots[0].words[w], c.slot0[w]) << c.id << " slot 0 word " << w;
            EXPECT_EQ(r.slots[3].words[w], c.slot3[w]) << c.id << " slot 3 word " << w;
        }
        EXPECT_EQ(r.slots[1].asName(), name("m"));
        // From here on the checks cover slot 2, which takes flags, index, word3 and value5 in that
        // order; word1 is not among them, as it travels in slot 0.
        EXPECT_EQ(r.slots[2].words[0], 10u);
        EXPECT_EQ(r.slots[2].words[1], 12u);
        EXPECT_EQ(r.slots[2].words[2], 13u);
        EXPECT_EQ(r.slots[2].words[3], bits(2.5f));
    }
}

// The returned number is the task id: nonzero, different for two posts in a row, and equal to the
// id stored in the posted record.
TEST_F(SceneApiMotionsTest, TaskIdCommandsAnswerTheirTaskId) {
    const std::uint32_t id93 = api::PostCommand93(actor_, name("m"), 2);
    const std::uint32_t id94 = api::PostCommand94(actor_, name("m"), MotionPlayParam{});
    EXPECT_NE(id93, 0u);
    EXPECT_NE(id94, 0u);
    EXPECT_NE(id93, id94);
    // Command 93 was posted first, so its record is at the front of list 0.
    EXPECT_EQ(scene_->listedCommands(0)[0].taskId, id93);
}

TEST_F(SceneApiMotionsTest, PointersRideWholeInTheirSlots) {
    // Both halves of each number are nonzero and different, so a pointer cut to 32 bits or with
    // its halves swapped would not compare equal. The pointers lead to no real object, so these
    // records must not be run.
    void* engineActor = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x123456789ABCDEF0ull));
    void* effect = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x0FEDCBA987654321ull));
    api::PostEngineActorRelease(engineActor);
    SceneCommand r = only(3);
    EXPECT_EQ(r.id, 163);
    // This record has the pointer in slot 0, where the other commands carry the actor's handle;
    // the two effect calls below keep the handle first and put the effect in slot 1.
    EXPECT_EQ(r.slots[0].asPointer(), engineActor);
    api::ReleaseActorEffect(actor_, effect, 9);
    r = only(3);
    EXPECT_EQ(r.id, 164);
    EXPECT_EQ(r.slots[1].asPointer(), effect);
    EXPECT_EQ(r.arg(2), 9);
    api::StopActorEffect(actor_, effect, engineActor);
    r = only(3);
    EXPECT_EQ(r.id, 168);
    EXPECT_EQ(r.slots[1].asPointer(), effect);
    EXPECT_EQ(r.slots[2].asPointer(), engineActor);
}

TEST_F(SceneApiMotionsTest, ToAllPostsOnePerPooledActorInPoolOrder) {
    const std::int32_t second = api::CreateObject(kSceneObjectActor);
    // An object of another kind is added so that the count of 2 below proves it was passed over.
    api::CreateObject(kSceneObjectNull);
    EXPECT_EQ(api::PostCommand145ToAll(3, 4), 0);
    const std::vector<SceneCommand> records = scene_->listedCommands(0);
    // Both records are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].arg(0), actor_);
    EXPECT_EQ(records[1].arg(0), second);
    EXPECT_EQ(records[1].arg(1), 3);
    EXPECT_EQ(records[1].arg(2), 4);
}

// For n above 0 the letter is 'a' plus n / 9 and the digit is n % 9 + 1. So 8 gives "a9", 9 gives
// "b1", and 216 = 24 * 9 gives "y1". Zero gives an empty text and not "a1". At 255 the letter runs
// past 'z': 255 / 9 is 28, which is '}', and the remainder 3 gives '4'.
TEST_F(SceneApiMotionsTest, PartCodesAreALetterAndADigit) {
    struct Case {
        std::int32_t n;
        const char* code;
    } cases[] = {{0, ""}, {1, "a2"}, {8, "a9"}, {9, "b1"}, {216, "y1"}, {255, "}4"}};
    for (const Case& c : cases) {
        // Room for the letter, the digit and the closing zero that std::string relies on below.
        char code[3];
        api::FormatPartCode(c.n, code);
        EXPECT_EQ(std::string(code), c.code) << c.n;
    }
}

// ---- Parameters ----

TEST_F(SceneApiMotionsTest, ParameterShortcutsPostCodeAndValue) {
    const std::int32_t a = actor_;
    // code is expected in slot 1 and value in slot 2. Two calls choose what they send:
    // SetActorParam38Or25 sends code 38 for 77 but 25 for 76, and SetActorStateBit keeps its last
    // argument in the low half and sets bit 16 when the middle one is 1, so 1 and 3 give 0x10003.
    struct Case {
        std::function<void()> post;
        std::int32_t code, value;
    } cases[] = {
        {[a] { api::SetActorParam(a, 44, 5); }, 44, 5},   {[a] { api::SetActorParam10(a, 5); }, 10, 5},
        {[a] { api::SetActorParam27(a, 5); }, 27, 5},     {[a] { api::SetActorParam3(a); }, 3, 1},
        {[a] { api::SetActorParam9(a); }, 9, 1},          {[a] { api::SetActorParam17(a, 5); }, 17, 5},
        {[a] { api::SetActorParam18(a, 5); }, 18, 5},     {[a] { api::SetActorParam19(a, 5); }, 19, 5},
        {[a] { api::SetActorParam20(a, 5); }, 20, 5},     {[a] { api::SetActorParam23(a, 5); }, 23, 5},
        {[a] { api::SetActorParam24(a, 5); }, 24, 5},     {[a] { api::SetActorParam38Or25(a, 77); }, 38, 0},
        {[a] { api::SetActorParam38Or25(a, 76); }, 25, 0}, {[a] { api::SetActorStateBit(a, 0, 3); }, 11, 3},
        {[a] { api::SetActorStateBit(a, 1, 3); }, 11, 0x10003},
    };
    for (const Case& c : cases) {
        c.post();
        const SceneCommand r = only(0);
        EXPECT_EQ(r.id, 188);
        EXPECT_EQ(r.arg(1), c.code);
        EXPECT_EQ(r.arg(2), c.value) << c.code;
    }
    api::SetActorParam29Early(a);
    // The early variant goes to list 4, so only(0) would fail for it and it cannot be a row of the
    // table above.
    const SceneCommand r = only(4);
    EXPECT_EQ(r.arg(1), 29);
    EXPECT_EQ(r.arg(2), 1);
}

TEST_F(SceneApiMotionsTest, Param22CutsItsBytesAndHalf) {
    api::SetActorParam22(actor_, 0x1ff, 0x1ff, 0x12345, 7, 8);
    const SceneCommand r = only(0);
    EXPECT_EQ(r.arg(1), 22);
    // The first two arguments are cut to a byte each and the third to 16 bits, then packed from
    // the low end: 0xFF, 0xFF and 0x2345 give 0x2345FFFF. The last two arguments fill whole words
    // of their own.
    EXPECT_EQ(r.slots[2].words[0], 0x2345FFFFu);
    EXPECT_EQ(r.slots[2].words[1], 7u);
    EXPECT_EQ(r.slots[2].words[2], 8u);
}

TEST_F(SceneApiMotionsTest, SpecialModePostsThreeAndReportsThreeTimesWhileTheApiIsOff) {
    api::StartActorSpecialMode(actor_, 5, 6);
    std::vector<std::pair<std::int32_t, std::int32_t>> sent;
    for (const SceneCommand& r : scene_->listedCommands(0)) sent.emplace_back(r.arg(1), r.arg(2));
    // The arguments go out in reverse: the last one, 6, travels first with code 13, then 5 with
    // code 20. The third post always has the value 0 in this check.
    EXPECT_EQ(sent, (std::vector<std::pair<std::int32_t, std::int32_t>>{{13, 6}, {20, 5}, {26, 0}}));
    printed();
    api::DisableSceneApi();
    EXPECT_EQ(api::StartActorSpecialMode(actor_, 5, 6), 0u);
    EXPECT_EQ(scene_->listedCommands(0).size(), 3u);
    // Each of the three inner posts checks the switch for itself, so one call leaves three
    // messages, not one.
    EXPECT_EQ(count(printed(), "vireo::scene _enable_api!!"), 3u);
    // The checks above do not end the test when they fail, so this line is still reached and the
    // API is not left switched off.
    api::EnableSceneApi();
}

TEST_F(SceneApiMotionsTest, PartAndStateSettersPostTheirSlots) {
    const std::int32_t a = actor_;
    const Vector v{1.0f, 2.0f, 3.0f, 1.0f};
    struct Case {
        std::function<void()> post;
        // In this table -1 is a real expected value: SetActorAllPartsValue sends it in place of a
        // part number. Cut arguments show here too: 0x102 becomes 2, 0x1ff becomes 0xff, and
        // RefreshActorParts turns 9 into 1. The value 0x3F800000 is the bit pattern of 1.0f, the x
        // of v. For 247 only the first of its four values is compared.
        std::int32_t id, s1, s2, s3;
    } cases[] = {
        {[a] { api::SetActorPartValue(a, 3, 4); }, 20, 3, 4, 0},
        {[a] { api::SetActorAllPartsValue(a, 4); }, 20, -1, 4, 0},
        {[a] { api::SetActorPartValue2(a, 3, 4); }, 239, 3, 4, 0},
        {[a] { api::SetActorMainMeshGroup(a, 3, 1); }, 21, 3, 1, 0},
        {[a] { api::SetActorPartMeshGroup(a, 2, 3, 1); }, 22, 2, 3, 1},
        {[a] { api::SetActorMainPartBit(a, 3, 1); }, 23, 3, 1, 0},
        {[a] { api::PostCommand249(a, 0x102); }, 249, 2, 0, 0},
        {[a] { api::ApplyActorMainPartMaterial(a, 8); }, 269, 8, 0, 0},
        {[a] { api::ResetActorMainPartColor(a); }, 270, 0, 0, 0},
        {[a] { api::RefreshActorMainPart(a); }, 273, 0, 0, 0},
        {[a] { api::SetActorPartsValue(a, 8); }, 191, 8, 0, 0},
        {[a] { api::RefreshActorParts(a, 9); }, 237, 1, 0, 0},
        {[a] { api::PostCommand138(a, 8); }, 138, 8, 0, 0},
        {[a] { api::PostCommand139(a, 8); }, 139, 8, 0, 0},
        {[a] { api::PostCommand131(a, 8); }, 131, 8, 0, 0},
        {[a] { api::PostCommand201(a); }, 201, 0, 0, 0},
        {[a] { api::PostCommand202Default(a); }, 202, -1, 0, 0},
        {[a] { api::ResetActorAction(a); }, 215, 0, 0, 0},
        {[a] { api::ClearActorEngineFlag(a); }, 216, 0, 0, 0},
        {[a] { api::LockActorPosture(a); }, 232, 0, 0, 0},
        {[a] { api::MarkActorCarrierChain(a); }, 233, 0, 0, 0},
        {[a] { api::SetActorPhysicsValue(a, 8); }, 240, 8, 0, 0},
        {[a] { api::SetActorResourceState(a, 8); }, 243, 8, 0, 0},
        {[a] { api::ResetActorCurrentFloat(a); }, 246, 0, 1, 0},
        {[a] { api::SetActorThirdFloat(a, 0.0f); }, 246, 0, 3, 0},
        {[a] { api::PostCommand247(a, 1, 2, 3, 4); }, 247, 1, 0, 0},
        {[a] { api::SetActorRide(a, -1, 0x101, 0x1ff); }, 257, -1, 0x101, 0xff},
        {[a] { api::SetActorPairValue(a, 1, 2); }, 265, 1, 2, 0},
        {[a] { api::SetEngineActorValue(a, 8); }, 272, 8, 0, 0},
        {[a, v] { api::SetActorMainPartTarget(a, 8, v); }, 137, 8, 0x3F800000, 0},
    };
    for (const Case& c : cases) {
        c.post();
        const SceneCommand r = only(0);
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.arg(0), actor_);
        EXPECT_EQ(r.arg(1), c.s1) << c.id;
        EXPECT_EQ(r.arg(2), c.s2) << c.id;
        EXPECT_EQ(r.arg(3), c.s3) << c.id;
    }
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// Rows of sheet 18 made here: the five code bytes at 71 and 80-83, the word at 84.
struct PartCodeRows {
    // 88 bytes is the least that holds the word at 84, which takes up bytes 84 to 87.
    std::uint8_t hero[88] = {};
    std::uint8_t other[88] = {};
    std::uint8_t fourth[88] = {};
};
// Kept at file level because the row lookup is a plain function with no access to the fixture;
// SetUp therefore has to clear it for each test.
PartCodeRows gRows;
std::vector<std::int32_t> gPushed;

// Unknown names get a null pointer, as when the sheet has no such row.
const std::uint8_t* rowOf18(const FixedName& n) {
    if (n == name("p_hy")) return gRows.hero;
    if (n == name("c_ot")) return gRows.other;
    if (n == name("c_4th")) return gRows.fourth;
    return nullptr;
}

class CheckActorPartCodeTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        gRows = PartCodeRows{};
        gPushed.clear();
        // Replaces both services: the first finds rows in gRows, the second notes each code it is
        // given and reports success.
        api::setPartCodeServices({rowOf18, [](std::int32_t code) {
                                      gPushed.push_back(code);
                                      return true;
                                  }});
        actor_ = api::CreateObject(kSceneObjectActor);
        a_ = scene_->findActor(actor_);
        ASSERT_NE(a_->actionController, nullptr);
        part_ = a_->actionController->getPart(0);
        ASSERT_NE(part_, nullptr);
        // The model name is what the tests pass to find this part; the second name decides which
        // of the three rows is read.
        part_->setModelName(name("body"));
        part_->setCharaSpec(name("c_ot"));
    }
    void TearDown() override {
        // Takes the functions of this test out again, so that later tests do not reach gRows or
        // gPushed through them.
        api::setPartCodeServices({});
        SceneTest::TearDown();
    }
    std::int32_t actor_ = -1;
    SceneActor* a_ = nullptr;
    SceneActorActionPlayer* part_ = nullptr;
};

TEST_F(CheckActorPartCodeTest, RowCodesAreAcceptedAndAZeroCodeAcceptsTheEmptyOne) {
    gRows.other[71] = 9;    // "b1"
    gRows.other[83] = 216;  // "y1"
    EXPECT_EQ(api::CheckActorPartCode(actor_, name("body"), "b1"), 1);
    EXPECT_EQ(api::CheckActorPartCode(actor_, name("body"), "y1"), 1);
    EXPECT_EQ(api::CheckActorPartCode(actor_, name("body"), ""), 1);  // bytes 80-82 hold 0
    // Bytes 71 and 83 already hold 9 and 216, so now none of the five is 0 and the empty code has
    // nothing to match.
    gRows.other[80] = gRows.other[81] = gRows.other[82] = 1;
    EXPECT_EQ(api::CheckActorPartCode(actor_, name("body"), ""), 0);
    EXPECT_EQ(api::CheckActorPartCode(actor_, name("arm"), "b1"), 0);  // no part of that name
    EXPECT_EQ(api::CheckActorPartCode(-1, name("body"), "b1"), 0);
    // Neither the matches nor the refusals above have a side effect: nothing was handed to the
    // second service and nothing was posted.
    EXPECT_TRUE(gPushed.empty());
    EXPECT_TRUE(scene_->listedCommands(0).empty());
}

TEST_F(CheckActorPartCodeTest, TheProtagonistAcceptsY1AndTheFourthNamesCode) {
    part_->setCharaSpec(name("p_hy"));
    // With 2 in all five bytes the row itself accepts only "a3", so the "y1" accepted below cannot
    // come from the row.
    for (std::uint32_t o : {71u, 80u, 81u, 82u, 83u}) gRows.hero[o] = 2;  // "a3" everywhere
    EXPECT_EQ(api::CheckActorPartCode(actor_, name("body"), "y1"), 1);     // no side effect
    EXPECT_TRUE(gPushed.empty());
    EXPECT_TRUE(scene_->listedCommands(0).empty());
    // Without a fourth name nothing else matches.
    EXPECT_EQ(api::CheckActorPartCode(actor_, name("body"), "c5"), 0);
    // The fourth name's row: bits 6-13 of its word at 84 give the code (22 = "c5").
    a_->fourthName = name("c_4th");
    // 22 = 2 * 9 + 4, which makes the letter 'c' and the digit 5. Shifted by 6 it starts at bit 6,
    // where the code is read.
    const std::uint32_t word = 22u << 6;
    std::memcpy(&gRows.fourth[84], &word, 4);
    EXPECT_EQ(api::CheckActorPartCode(actor_, name("body"), "c5"), 1);
    // Only this way of matching has side effects: one value goes to the second service, and one
    // command 140 with 1 in slot 3 goes to list 0.
    EXPECT_EQ(gPushed, (std::vector<std::int32_t>{15}));
    const std::vector<SceneCommand> posted = scene_->listedCommands(0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, 140);
    EXPECT_EQ(posted[0].arg(3), 1);
}

TEST_F(CheckActorPartCodeTest, TheStandInCharactersRowIsReadWhileFlagBit31IsSet) {
    part_->setCharaSpec(name("p_hy"));
    gRows.other[71] = 9;
    a_->replacementCharaName = name("c_ot");
    // The replacement name alone changes nothing: the row of "p_hy" is still read, and it is all
    // zero here, so "b1" is refused.
    EXPECT_EQ(api::CheckActorPartCode(actor_, name("body"), "b1"), 0);
    a_->setFlagBits(0x80000000u, true);
    EXPECT_EQ(api::CheckActorPartCode(actor_, name("body"), "b1"), 1);
    a_->setFlagBits(0x80000000u, false);
}

}  // namespace
}  // namespace vireo::scene::test

namespace {

// Pins the values a caller gets without setting anything: the index fields start at -1, the speed
// at 1, and the rest at 0. Calls that pass a default-made parameter rely on these.
TEST(MotionPlayParamDefaults, ReadFieldByField) {
    const vireo::animation::MotionPlayParam p;
    EXPECT_EQ(p.flags, 0u);
    EXPECT_EQ(p.word1, 0u);
    EXPECT_EQ(p.index, -1);
    EXPECT_EQ(p.word3, 0u);
    EXPECT_EQ(p.speed, 1.0f);
    EXPECT_EQ(p.value5, 0.0f);
    EXPECT_EQ(p.value6, 0.0f);
    EXPECT_EQ(p.index16, -1);
    EXPECT_EQ(p.byte8, 0u);
    EXPECT_EQ(p.index9, -1);
    EXPECT_EQ(p.index10, -1);
}

}  // namespace
