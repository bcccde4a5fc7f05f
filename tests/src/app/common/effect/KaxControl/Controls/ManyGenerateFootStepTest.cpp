// Footstep marks over recording object operations and a counting ground: data checks in
// Construct, entry choice by material, foot kind and mark kind, the ring of marks, casting to
// the ground, test stepping, aging and depth-sorted drawing.
#include "ParticleDrawDoubles.h"

#include <app/common/effect/EffectManager.h>
#include <app/common/effect/KaxControl/Controls/ControlTable.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawFootStep.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <utility>

namespace {

using namespace particle_test;
using vireo::kDebugFootStepTestSwitch;
using vireo::kDebugLogWord;
using vireo::setDebugOptionBits;
namespace Foot = vireo::effect::KaxControl::Controls::ManyGenerateDrawFootStep;

// Time step handed to each calc call. Durations below are written as 100 of these, so marks do not
// run out within the few frames a test steps through.
constexpr std::int32_t kFrame = 5000;

// What one footstep entry holds, before it is packed to bytes. The defaults describe an entry that
// matches foot kind 0 and mark kind 0 and leaves exactly one ordinary mark, so a test sets only
// the fields it is about.
struct EntrySpec {
    std::uint8_t id = 1;
    // A bit set indexed by foot kind: 0x1 accepts kind 0, 0x2 accepts kind 1. footMarks works the
    // same way for the request's mark kind, so 0x4 accepts kind 2.
    std::uint16_t footKinds = 1;
    std::uint8_t footMarks = 1;
    std::uint8_t base = 1;
    std::uint8_t random = 0;
    // Index into the extra entries of the entry to run after this one; -1 chains nothing.
    std::int8_t chained = -1;
    bool footMark = false;
    std::uint8_t flags = 0;
    float lift = 0.0f;
    std::uint8_t motion = 0;
};

// The entries for one ground material. Their order matters, because the first entry that matches a
// step is the one used.
struct ListSpec {
    std::uint16_t material;
    std::vector<EntrySpec> entries;
};

// Writes footstep data of version 3: the block at 0, the lists, the extra entries, each
// list's entries and the foot-mark descriptions, with offsets into the one image.
struct FootStepImage {
    std::vector<std::uint8_t> bytes;
    // The list array starts right behind the 32-byte header block.
    std::uint32_t listsOffset = 32;
    // Points straight into bytes, so a span taken earlier is dead once bytes grows.
    ImageSpan span() const { return ImageSpan{bytes.data(), static_cast<std::uint32_t>(bytes.size())}; }
    std::uint8_t* list(std::int32_t i) { return bytes.data() + listsOffset + Foot::kListSize * i; }
};

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Appends each part at the current end and then patches its offset into the part that refers to
// it. Everything is addressed by offset from the start, never by pointer, because each resize may
// move the buffer.
FootStepImage buildFootSteps(const std::vector<ListSpec>& lists, const std::vector<EntrySpec>& extras,
                             std::uint8_t version = 3) {
    FootStepImage image;
    std::vector<std::uint8_t>& b = image.bytes;
    // Zero filling gives every field that is not written below a value of 0, such as the foot-mark
    // offset of an entry without one.
    b.assign(32 + Foot::kListSize * lists.size(), 0);
    // Returns the offset of the first entry written. For an empty list that is simply the current
    // end, which is harmless with the count of 0 stored beside it.
    auto writeEntries = [&](const std::vector<EntrySpec>& entries) {
        const std::uint32_t at = static_cast<std::uint32_t>(b.size());
        b.resize(b.size() + Foot::kEntrySize * entries.size(), 0);
        for (std::size_t j = 0; j < entries.size(); ++j) {
            const EntrySpec& s = entries[j];
            const std::size_t e = at + Foot::kEntrySize * j;
            b[e] = s.id;
            const float duration = 100.0f * kFrame;
            std::memcpy(b.data() + e + 40, &duration, 4);
            b[e + 25] = s.flags;
            std::memcpy(b.data() + e + 26, &s.footKinds, 2);
            std::memcpy(b.data() + e + 28, &s.lift, 4);
            b[e + 238] = s.footMarks;
            b[e + 239] = s.base;
            b[e + 252] = s.random;
            // The byte keeps the sign bits, so -1 is stored as 0xFF.
            b[e + 253] = static_cast<std::uint8_t>(s.chained);
            b[e + 444] = s.motion;
            b[e + 452] = s.footMark ? 1 : 0;
        }
        return at;
    };
    // Extras go in front of the lists' own entries, so a count that is too large for the extras
    // first runs into those entries and only then past the image.
    const std::uint32_t extraAt = writeEntries(extras);
    put32(b, 8, extraAt);
    put32(b, 12, static_cast<std::uint32_t>(extras.size()));
    put32(b, 0, image.listsOffset);
    put32(b, 4, static_cast<std::uint32_t>(lists.size()));
    b[27] = version;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const std::uint32_t at = writeEntries(lists[i].entries);
        const std::size_t l = image.listsOffset + Foot::kListSize * i;
        put32(b, l, at);
        put32(b, l + 4, static_cast<std::uint32_t>(lists[i].entries.size()));
        std::memcpy(b.data() + l + 56, &lists[i].material, 2);
    }
    // Foot-mark descriptions (id + 100) after everything, one per entry that has one.
    auto addFootMarks = [&](std::uint32_t entriesAt, const std::vector<EntrySpec>& entries) {
        for (std::size_t j = 0; j < entries.size(); ++j) {
            // Skipped entries keep the offset 0 from the zero fill.
            if (!entries[j].footMark) continue;
            const std::uint32_t at = static_cast<std::uint32_t>(b.size());
            b.resize(b.size() + kObjectDescriptionSize, 0);
            // The shifted id tells a foot mark from the ordinary mark of the same entry: entry 5
            // shows up as 105 in liveIds.
            b[at] = static_cast<std::uint8_t>(entries[j].id + 100);
            const float duration = 100.0f * kFrame;
            std::memcpy(b.data() + at + 40, &duration, 4);
            put32(b, entriesAt + Foot::kEntrySize * j + 448, at);
        }
    };
    addFootMarks(extraAt, extras);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        // The entries' offset was not kept when the list was written, so it is read back from the
        // list's first word.
        std::uint32_t at;
        std::memcpy(&at, b.data() + image.listsOffset + Foot::kListSize * i, 4);
        addFootMarks(at, lists[i].entries);
    }
    return image;
}

// A flat ground at y -1 that always reports a hit under the point asked for, and counts the calls
// so that a test can tell whether a ray was cast at all.
class CountingGround final : public Foot::FootStepGround {
public:
    std::int32_t casts = 0;
    bool castDown(const Vector& from, Vector& hit, Vector& normal) override {
        ++casts;
        hit = Vector(from.x, -1.0f, from.z, 1);
        normal = Vector(0, 1, 0, 0);
        return true;
    }
};

// Owns all that a footstep state leans on: the object operations, the ground, the memory and the
// image. Tests go through build, then stepOn or calc, and look at the ring directly.
class FootSteps : public ParticleDrawFixture {
protected:
    // The operations and the ground are installed globally, so they must be in place before a test
    // constructs a state, and TearDown takes them out again.
    void SetUp() override {
        ParticleDrawFixture::SetUp();
        setManyDrawObjectOps(&ops);
        Foot::setFootStepGround(&ground);
        savedLimit_ = vireo::effect::getResidentManyDrawCount();
    }
    void TearDown() override {
        // Must come first, while the recording operations are still installed. The ring pointer
        // tells whether a state is still there; a test that never built one, or whose construct
        // failed, has nothing to destroy.
        if (state.ring) Foot::destruct(state, memory);
        // The limit is global and would otherwise carry over into the following tests.
        vireo::effect::setResidentManyDrawCount(savedLimit_);
        setDebugOptionBits(kDebugLogWord, kDebugFootStepTestSwitch, false);
        Foot::setFootStepGround(nullptr);
        setManyDrawObjectOps(nullptr);
        ParticleDrawFixture::TearDown();
    }
    // The state reads its entries from the image while it lives, as it does the effect data:
    // the fixture keeps the image.
    bool build(FootStepImage image) {
        // Has to happen before the span is taken, so that the state's view refers to the copy that
        // outlives this call.
        kept = std::move(image);
        // Expected to succeed for damaged images as well: those are refused by construct, not
        // while the parameters are read.
        EXPECT_TRUE(Foot::readParameters(data, kept.bytes.data(), static_cast<std::uint32_t>(kept.bytes.size())));
        return Foot::construct(state, data, kept.span(), memory);
    }
    // Places one step at a fixed position. Without a character the step counts as foot kind 0.
    void stepOn(std::int32_t material, std::int32_t footMark = 0, const Foot::FootStepCharacter* who = nullptr) {
        Foot::FootStepRequest r;
        r.position = Vector(1, 2, 3, 1);
        r.materialIndex = material;
        r.footMark = footMark;
        r.character = who;
        Foot::footStep(state, data, r, random, nullptr);
    }
    // Lists the object ids of the live marks, newest first. The head is the newest slot and older
    // marks follow at rising indices with wrap-around: with capacity 256 and head 255, the second
    // newest is in slot 0.
    std::vector<std::uint8_t> liveIds() const {
        std::vector<std::uint8_t> ids;
        for (std::int32_t k = 0; k < state.live; ++k) {
            const Foot::FootMark& m = state.ring[(state.head + k) % state.capacity];
            ids.push_back(state.instances[m.instance].bytes[0]);
        }
        return ids;
    }
    RecordingOps ops;
    FootStepImage kept;
    CountingGround ground;
    Foot::FootStepData data;
    // Value-initialised so that the ring is null until a construct succeeds, which TearDown relies
    // on.
    Foot::FootStepState state{};
    std::int32_t savedLimit_ = 256;
};

TEST_F(FootSteps, OnlyVersionThreeIsAccepted) {
    for (std::uint8_t version : {2, 4}) {
        // Report lines are compared as a difference, so lines left from earlier reports do not
        // matter.
        const std::int32_t before = countLines(kReportNotice, "version error! バージョンが違うのでフットステップを無効にします。");
        EXPECT_FALSE(build(buildFootSteps({{2, {EntrySpec{}}}}, {}, version))) << int(version);
        EXPECT_EQ(countLines(kReportNotice, "version error! バージョンが違うのでフットステップを無効にします。"), before + 1);
    }
    EXPECT_TRUE(build(buildFootSteps({{2, {EntrySpec{}}}}, {})));
    EXPECT_EQ(state.capacity, 256);
    // Two blocks stay allocated for as long as the state lives, and destruct gives both back.
    EXPECT_EQ(memory.live, 2);
    Foot::destruct(state, memory);
    EXPECT_EQ(memory.live, 0);
    EXPECT_EQ(ops.setups, ops.releases);
}

// Each case spoils one thing in an otherwise good image and names the report it must cause.
// Construct must then fail with exactly one such line and leave no memory or object behind.
TEST_F(FootSteps, DamagedDataFailsConstruct) {
    struct Case {
        const char* what;
        FootStepImage image;
        const char* report;
    };
    std::vector<Case> cases;
    cases.push_back({"two lists of one material", buildFootSteps({{2, {EntrySpec{}}}, {2, {EntrySpec{}}}}, {}),
                     "フットステップ: Bgマテリアルの重複を発見しました。Bg: 1 Name: Grass"});
    {
        std::vector<ListSpec> lists;
        // Materials run from 0 to 26 and the last list repeats 0. The expected report is still the
        // one about the count, so the count is checked before duplicates are looked for.
        for (std::uint16_t i = 0; i < 28; ++i) lists.push_back({static_cast<std::uint16_t>(i % 27), {}});
        cases.push_back({"28 lists", buildFootSteps(lists, {}), "フットステップ情報でエラーが発生しました。Bg: 28"});
    }
    {
        FootStepImage i = buildFootSteps({{2, {EntrySpec{}}}}, {});
        // The array now starts exactly at the end of the image, so even list 0 does not fit.
        put32(i.bytes, 0, static_cast<std::uint32_t>(i.bytes.size()));
        cases.push_back({"list array past the image", i, "フットステップ情報でエラーが発生しました。Bg: 0"});
    }
    {
        FootStepImage i = buildFootSteps({{2, {EntrySpec{}}}}, {});
        // The image ends behind the single entry written, so a count of 5 reaches past it.
        put32(i.bytes, i.listsOffset + 4, 5);
        cases.push_back({"entry count past its list", i, "フットステップ情報でエラーが発生しました。Bg: 0"});
    }
    {
        FootStepImage i = buildFootSteps({{2, {EntrySpec{}}}}, {EntrySpec{}});
        // Behind the extras' offset there is room for two entries, the extra one and the list's
        // own. Three is the smallest count that leaves the image.
        put32(i.bytes, 12, 3);
        cases.push_back({"extra count past the image", i, "Extraフットステップ情報でエラーが発生しました。"});
    }
    {
        EntrySpec moving;
        moving.motion = 2;
        cases.push_back({"motion kind 2", buildFootSteps({{2, {moving}}}, {}),
                         "サポートしていない運動計算のデータがありました。 FootStep: 0"});
    }
    {
        // 128 entries with a foot mark each need 128 + 128 = 256 descriptions, a number that is
        // already refused.
        std::vector<EntrySpec> many(128);
        for (EntrySpec& e : many) e.footMark = true;  // 256 descriptions
        cases.push_back({"256 descriptions", buildFootSteps({{2, many}}, {}), "フットステップ情報が多すぎます。 Num: 256"});
    }
    {
        FootStepImage i = buildFootSteps({{2, {EntrySpec{}, EntrySpec{}}}}, {});
        std::uint32_t at;
        std::memcpy(&at, i.bytes.data() + i.listsOffset, 4);
        // Only the second entry is spoiled; the first stays good, so the balance checks below also
        // cover whatever was set up for it.
        i.bytes[at + Foot::kEntrySize + 2] = 1;  // no instance for the second entry
        cases.push_back({"an entry without an instance", i,
                         "Bgマテリアルのフットステップリスト初期化でエラーが発生しました。Bg: 0"});
    }
    for (Case& c : cases) {
        const std::int32_t before = countLines(kReportNotice, c.report);
        // Cleared for each case, so that an imbalance is blamed on the case that caused it.
        ops.setups = ops.releases = 0;
        EXPECT_FALSE(build(c.image)) << c.what;
        EXPECT_EQ(countLines(kReportNotice, c.report), before + 1) << c.what;
        EXPECT_EQ(memory.live, 0) << c.what;
        EXPECT_EQ(ops.setups, ops.releases) << c.what;
    }
}

// The list for material 4 stands in front, so picking by position instead of by material would
// give the wrong entry. Within the right list, two entries each fail on one condition before the
// third fits.
TEST_F(FootSteps, EntryChosenByMaterialFootKindAndMarkKind) {
    EntrySpec wrongKind;
    wrongKind.id = 1;
    wrongKind.footKinds = 0x2;
    EntrySpec wrongMark;
    wrongMark.id = 2;
    wrongMark.footMarks = 0x1;
    EntrySpec match;
    match.id = 3;
    match.footMarks = 0x4;
    ASSERT_TRUE(build(buildFootSteps({{4, {EntrySpec{}}}, {2, {wrongKind, wrongMark, match}}}, {})));
    // Foot kind 0 needs bit 0x1, which wrongKind lacks; mark kind 2 needs bit 0x4, which wrongMark
    // lacks.
    stepOn(2, 2);
    EXPECT_EQ(liveIds(), (std::vector<std::uint8_t>{3}));
    stepOn(9, 2);  // no list for "Gravel"
    stepOn(2, -1);  // no mark kind
    EXPECT_EQ(state.live, 1);
    // The family resource's foot kind picks the first entry.
    Foot::FootStepCharacter who;
    who.hasFamily = true;
    who.footKind = 1;
    // Foot kind 1 now matches the 0x2 of the entry rejected before, and mark kind 0 fits its
    // default 0x1.
    stepOn(2, 0, &who);
    EXPECT_EQ(liveIds(), (std::vector<std::uint8_t>{1, 3}));
    // A character that leaves no footsteps places nothing.
    who.leavesFootsteps = false;
    stepOn(2, 0, &who);
    EXPECT_EQ(state.live, 2);
}

TEST_F(FootSteps, AFullRingReusesTheOldestSlot) {
    // Must precede build, because the ring gets its size in construct.
    vireo::effect::setResidentManyDrawCount(3);
    EntrySpec three;
    three.base = 2;
    ASSERT_TRUE(build(buildFootSteps({{2, {three}}}, {})));
    EXPECT_EQ(state.capacity, 3);
    stepOn(2);
    EXPECT_EQ(state.live, 2);
    state.ring[state.head].age = 77;  // the newest of the first step
    stepOn(2);
    EXPECT_EQ(state.live, 3);
    // Four marks in a ring of three: the first step's older mark was replaced, its newer one
    // is now the oldest.
    EXPECT_EQ(state.ring[(state.head + 2) % 3].age, 77);
    stepOn(2);
    EXPECT_EQ(state.live, 3);
    // Three steps of two marks each. Marks that replace an older one are started like any other.
    EXPECT_EQ(ops.starts, 6);
}

// An entry with no ordinary marks can still leave a foot mark and hand over to an extra entry.
// Both effects are checked, then the foot mark is switched off by the character to show that the
// chain does not depend on it.
TEST_F(FootSteps, FootMarkWithoutOrdinaryMarksAndTheChainedExtraEntry) {
    EntrySpec footOnly;
    footOnly.id = 5;
    footOnly.base = 0;
    footOnly.random = 0;
    footOnly.footMark = true;
    footOnly.chained = 0;
    footOnly.lift = 0.5f;
    EntrySpec extra;
    extra.id = 9;
    ASSERT_TRUE(build(buildFootSteps({{2, {footOnly}}}, {extra})));
    stepOn(2);
    // The foot mark is cast to the ground (y -1, raised 0.01, lifted 0.5), then the extra
    // entry adds its ordinary mark with material -1.
    ASSERT_EQ(liveIds(), (std::vector<std::uint8_t>{9, 105}));
    // The chained entry is placed after the foot mark, so the foot mark is the second newest.
    const Foot::FootMark& foot = state.ring[(state.head + 1) % state.capacity];
    EXPECT_EQ(foot.footMark, 1);
    EXPECT_NEAR(foot.position.y, -1.0f + 0.01f + 0.5f, 1e-5f);
    // Not the 2 from the request; the only list here stands at index 0.
    EXPECT_EQ(foot.material, 0);
    EXPECT_EQ(state.ring[state.head].material, -1);
    EXPECT_EQ(ground.casts, 1);  // the extra entry does not cast without flag bit 3
    // A character that wants no foot marks gets only the extra entry's mark.
    Foot::FootStepCharacter who;
    who.hasFamily = true;
    who.wantsFootMarks = false;
    stepOn(2, 0, &who);
    // Two marks from the first step and one from this step.
    EXPECT_EQ(state.live, 3);
}

// Drives the steps that calc makes by itself under the debug switch. The same entry, with its cast
// flag set, is used for both materials, so only the material can decide whether a ray is cast.
TEST_F(FootSteps, TestSteppingOnWaterCastsNoRay) {
    EntrySpec cast;
    cast.flags = 0x8;
    FootStepImage image = buildFootSteps({{17, {cast}}, {2, {cast}}}, {});
    const std::int32_t interval = 10 * kFrame;
    // The time between two test steps, ten frames.
    put32(image.bytes, 16, static_cast<std::uint32_t>(interval));
    image.bytes[22] = 17;
    image.bytes[24] = 0x1;
    image.bytes[26] = 0x1;
    ASSERT_TRUE(build(image));
    setDebugOptionBits(kDebugLogWord, kDebugFootStepTestSwitch, true);
    Foot::calc(state, data, kFrame, random, nullptr);
    EXPECT_EQ(state.live, 1);
    EXPECT_EQ(ground.casts, 0);
    // The first calc steps at once and then takes its own frame off the new interval: 50000 - 5000
    // = 45000.
    EXPECT_EQ(state.testTimer, interval - kFrame);
    // Eight more frames bring the timer to 5000, which is not yet due. The ninth uses up the rest
    // and makes the second step.
    for (int f = 0; f < 8; ++f) Foot::calc(state, data, kFrame, random, nullptr);
    EXPECT_EQ(state.live, 1);
    Foot::calc(state, data, kFrame, random, nullptr);
    EXPECT_EQ(state.live, 2);
    // The next build overwrites both the state and the kept image, so the old state has to go
    // first.
    Foot::destruct(state, memory);

    image.bytes[22] = 2;  // "Grass" casts
    ASSERT_TRUE(build(image));
    Foot::calc(state, data, kFrame, random, nullptr);
    EXPECT_EQ(state.live, 1);
    EXPECT_EQ(ground.casts, 1);
    // Without the switch nothing steps by itself.
    setDebugOptionBits(kDebugLogWord, kDebugFootStepTestSwitch, false);
    for (int f = 0; f < 20; ++f) Foot::calc(state, data, kFrame, random, nullptr);
    EXPECT_EQ(state.live, 1);
}

// Two steps at different depths with two marks each, so both the draw order and the bounds have
// something to tell apart.
TEST_F(FootSteps, MarksAgeFinishAndDrawNearestFirst) {
    EntrySpec two;
    two.base = 2;
    ASSERT_TRUE(build(buildFootSteps({{2, {two}}}, {})));
    Foot::FootStepRequest r;
    r.materialIndex = 2;
    r.footMark = 0;
    r.position = Vector(0, 0, -10, 1);
    Foot::footStep(state, data, r, random, nullptr);
    r.position = Vector(0, 0, -2, 1);
    r.footMark = 0;
    Foot::footStep(state, data, r, random, nullptr);
    ASSERT_EQ(state.live, 4);
    Foot::calc(state, data, kFrame, random, nullptr);
    EXPECT_EQ(state.ring[state.head].age, kFrame);
    // The marks lie at z -10 and -2, and the bounds reach 1 further on either side.
    EXPECT_FLOAT_EQ(state.bounds.minimum.z, -11.0f);
    EXPECT_FLOAT_EQ(state.bounds.maximum.z, -1.0f);
    // An identity view, so view z equals the z of the mark's position.
    const Matrix44 view{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Foot::draw(state, Vector(1, 1, 1, 1), view, nullptr);
    ASSERT_EQ(ops.draws.size(), 4u);
    EXPECT_FLOAT_EQ(ops.draws[0].matrix.row[3].z, -10.0f);  // ascending view z
    EXPECT_FLOAT_EQ(ops.draws[3].matrix.row[3].z, -2.0f);
    // Finished marks are neither aged nor drawn.
    ops.alive = false;
    Foot::calc(state, data, kFrame, random, nullptr);
    ops.draws.clear();
    Foot::draw(state, Vector(1, 1, 1, 1), view, nullptr);
    EXPECT_TRUE(ops.draws.empty());
    // Taken after the calc that saw the objects finish, since that calc may still have updated
    // them. From here on the count must stand still.
    const std::int32_t updates = ops.updates;
    Foot::calc(state, data, kFrame, random, nullptr);
    EXPECT_EQ(ops.updates, updates);
}

TEST_F(FootSteps, RowFilled) {
    const ControlModule* m = findGameModule("ManyGenerateDrawFootStep");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 0x480233u);
    EXPECT_EQ(m->eventMask, 0x8u);
    EXPECT_EQ(m->staticLinkCount, 2u);
    EXPECT_EQ(m->version.version, 28);
    EXPECT_NE(m->handlers.parameter, nullptr);
    EXPECT_STREQ(Foot::materialName(17), "Water");
    // Valid material indices end at 26, and the first one past them gives null instead of a name.
    EXPECT_EQ(Foot::materialName(27), nullptr);
}

}  // namespace
