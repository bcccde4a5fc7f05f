// The screen filter mixer: candidates by priority over complete defaults, only changed kinds
// handed after the first update, the depth-of-field record composed from the camera, and the
// screen environment's four-way blend with its merge, smoothing and kind rules.
#include <gtest/gtest.h>

#include <Kiva/Engine/Fw/Graphics/ScreenFilterParams.h>
#include <app/common/effect/ScreenFilterParamMixer.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

namespace G = Varn::Kiva::Engine::Fw::Framework::Graphics;
using vireo::effect::ScreenFilterMixer;

// The recorder is a free function with no context argument, so what it hears is kept at file
// scope: gKinds holds the order of the calls, gLast the newest bytes for each kind. SetUp clears
// both, so one test never sees another's records.
std::vector<std::int32_t> gKinds;
std::map<std::int32_t, std::vector<std::uint8_t>> gLast;
// Copies the record instead of keeping the pointer, so a test can still read it after the mixer
// moves on. The kind indexes the size table unchecked and must be a valid one.
void record(std::int32_t kind, const void* bytes) {
    gKinds.push_back(kind);
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    gLast[kind].assign(b, b + G::kScreenFilterRecordSize[kind]);
}

// Reads the float at word w, four bytes to a word, so word 2 is bytes 8 to 11. memcpy is used
// because a byte buffer must not be read through a float pointer.
float wordOf(const std::vector<std::uint8_t>& r, std::uint32_t w) {
    float f;
    std::memcpy(&f, r.data() + w * 4, 4);
    return f;
}

// A full group whose records are all disabled; kinds are filled by the tests.
struct Group {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(G::kScreenFilterGroupSize, 0);
    // The group table gives offsets in words, hence the times 4. The pointer leads into this
    // group's own buffer, so a set that only refers to it needs the group to stay alive.
    std::uint8_t* kind(std::int32_t k) { return bytes.data() + G::kScreenFilterGroupWord[k] * 4; }
    Group& set(std::int32_t k, std::uint32_t word, float value) {
        std::memcpy(kind(k) + word * 4, &value, 4);
        return *this;
    }
    // Writes byte 0 alone; the values from word 1 on are untouched, so on and set can be chained
    // in either order.
    Group& on(std::int32_t k) {
        kind(k)[0] = 1;
        return *this;
    }
    const void* data() const { return bytes.data(); }
};

// Kind 2: enabled byte, strength word 1, a value in word 2.
Group kindTwo(bool on, float strength, float value) {
    Group g;
    // Strength and value are written even when the record stays off, which lets a test give a
    // disabled record values that must not show in the result.
    if (on) g.on(2);
    g.set(2, 1, strength).set(2, 2, value);
    return g;
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gKinds.clear();
        gLast.clear();
        // Must come before the first update, or the records would go to the renderer's own setter
        // instead of the recorder.
        mixer_.setRecordSetter(&record);
    }
    // The record O holds for a kind.
    std::vector<std::uint8_t> output(std::int32_t kind) {
        // A kind the output does not hold comes back null and becomes an empty vector.
        const auto* b = static_cast<const std::uint8_t*>(mixer_.output().get(kind));
        return b ? std::vector<std::uint8_t>(b, b + G::kScreenFilterRecordSize[kind]) : std::vector<std::uint8_t>{};
    }
    ScreenFilterMixer mixer_;
};

TEST_F(MixerTest, DefaultsAloneHandAllKindsFirstAndThenTheFocusKindAlone) {
    EXPECT_TRUE(mixer_.defaults().isComplete());
    mixer_.update();
    // The first update hands over the 13 kinds in ascending order although no source has set
    // anything.
    EXPECT_EQ(gKinds, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    gKinds.clear();
    mixer_.update();
    // Nothing changed between the two updates, yet kind 7 is handed again; lists expected after a
    // first update therefore include 7.
    EXPECT_EQ(gKinds, std::vector<std::int32_t>{7});
}

TEST_F(MixerTest, TheHigherSourceWinsAndOnlyChangedKindsAreHanded) {
    // This update uses up the initial hand-over, so the lists checked below show changes alone.
    mixer_.update();
    Group gui, cut;
    // The two values only tell the sources apart: 0.25 is the GUI's record, 0.75 the cutscene's.
    gui.on(0).set(0, 16, 0.25f);
    cut.on(0).set(0, 16, 0.75f);
    mixer_.source(ScreenFilterMixer::kSourceCutscene).setKind(0, cut.kind(0));
    mixer_.source(ScreenFilterMixer::kSourceGui).setKind(0, gui.kind(0));
    gKinds.clear();
    mixer_.update();
    EXPECT_EQ(gKinds, (std::vector<std::int32_t>{0, 7}));
    EXPECT_EQ(wordOf(gLast[0], 16), 0.25f);
    // The GUI closes its filter: the cutscene's record is next.
    mixer_.source(ScreenFilterMixer::kSourceGui).setKind(0, nullptr);
    // A null record withdraws the GUI as a candidate for kind 0. The winner moves from 0.25 to
    // 0.75, which counts as a change, so kind 0 is handed again.
    gKinds.clear();
    mixer_.update();
    EXPECT_EQ(gKinds, (std::vector<std::int32_t>{0, 7}));
    EXPECT_EQ(wordOf(gLast[0], 16), 0.75f);
}

TEST_F(MixerTest, TheFocusRecordIsComposedFromTheCamera) {
    Group g;
    // The 99 in word 1 must be overwritten by the computed angle, while the 5 in word 2 must pass
    // through unchanged.
    g.on(7).set(7, 1, 99.0f).set(7, 2, 5.0f);
    mixer_.source(ScreenFilterMixer::kSourceScene).setKind(7, g.kind(7));
    // The points differ by (3, 4, 0), so their distance is 5, the value expected in word 3. The 5
    // in word 2 is the source's own and has nothing to do with it.
    const float camera[4] = {1, 2, 3, 1}, focus[4] = {4, 6, 3, 1};
    const struct Case {
        float view;
        float angle;
    } cases[] = {
        {0.0f, 0.0f},
        {1.0f, static_cast<float>(std::atan2(0.5 * std::sqrt(0.0004235271189827472),
                                             0.007001509889960289 / std::tan(0.5)))},
    };
    // A view of 0 gives angle 0. A view of 1 goes in as tan(0.5), half the view, and gives about
    // 0.68 radians. The constants hang together: 0.0070015 is half of word 5, and 0.00042353 is
    // word 4 squared less word 5 squared.
    for (const Case& c : cases) {
        mixer_.setCamera(camera, focus, c.view);
        mixer_.update();
        const std::vector<std::uint8_t>& r = gLast[7];
        EXPECT_EQ(r[0], 1);
        EXPECT_FLOAT_EQ(wordOf(r, 1), c.angle) << c.view;
        EXPECT_EQ(wordOf(r, 2), 5.0f);
        EXPECT_FLOAT_EQ(wordOf(r, 3), 5.0f);
        EXPECT_FLOAT_EQ(wordOf(r, 4), 0.024892f);
        EXPECT_FLOAT_EQ(wordOf(r, 5), 0.01400302f);
    }
}

TEST_F(MixerTest, ExtremeWeightsGiveTheFirstOrTheLastGroup) {
    // The four groups differ in both strength and value, so a trace of B or C in an extreme result
    // would show.
    const Group a = kindTwo(true, 0.2f, 10), b = kindTwo(true, 0.4f, 20), c = kindTwo(true, 0.6f, 30),
                d = kindTwo(true, 0.8f, 40);
    const struct Case {
        float w;
        float strength, value;
    } cases[] = {{0.0f, 0.2f, 10.0f}, {1.0f, 0.8f, 40.0f}};
    for (const Case& k : cases) {
        mixer_.blendSources(a.data(), b.data(), c.data(), d.data(), k.w, k.w, k.w);
        // blendSources only leaves the blend pending; the update carries it out, clears the mark
        // and hands the result on.
        EXPECT_TRUE(mixer_.isBlendPending());
        mixer_.update();
        EXPECT_FALSE(mixer_.isBlendPending());
        const std::vector<std::uint8_t> o = output(2);
        EXPECT_EQ(o[0], 1);
        EXPECT_FLOAT_EQ(wordOf(o, 1), k.strength) << k.w;
        EXPECT_FLOAT_EQ(wordOf(o, 2), k.value) << k.w;
        EXPECT_FLOAT_EQ(wordOf(gLast[2], 2), k.value) << "handed to the renderer";
    }
}

TEST_F(MixerTest, AFilterOnlyOneSideUsesFadesInFromZeroStrength) {
    // A is off but carries 0.9 and 99. If they counted, the half-way blend would give 0.65 and
    // 59.5; instead the strength runs from 0 to 0.4 and gives 0.2, and the value is B's 20.
    const Group a = kindTwo(false, 0.9f, 99), b = kindTwo(true, 0.4f, 20), c = kindTwo(true, 0.6f, 30);
    // With the second and third weights at 0, C has no part in the result.
    mixer_.blendSources(a.data(), b.data(), c.data(), c.data(), 0.5f, 0.0f, 0.0f);
    mixer_.update();
    const std::vector<std::uint8_t> o = output(2);
    EXPECT_EQ(o[0], 1);
    EXPECT_FLOAT_EQ(wordOf(o, 1), 0.2f) << "half of B's strength";
    EXPECT_FLOAT_EQ(wordOf(o, 2), 20.0f) << "B's other values";
}

TEST_F(MixerTest, BlendsOffAtZeroStrengthOrWithABothDisabledInput) {
    // Kind 11 is off when its six words are all 1.0; kind 2 when its strength is 0.
    Group a, b;
    // Both kinds are switched on in both groups, so an off result can only come from the blended
    // values. Kind 2 keeps its zero-filled strength.
    a.on(11).on(2);
    b.on(11).on(2);
    for (std::uint32_t w = 1; w <= 6; ++w) {
        a.set(11, w, 1.0f);
        b.set(11, w, 1.0f);
    }
    mixer_.blendSources(a.data(), b.data(), a.data(), b.data(), 0.5f, 0.5f, 0.5f);
    mixer_.update();
    EXPECT_EQ(output(11)[0], 0);
    EXPECT_EQ(output(2)[0], 0);
}

TEST_F(MixerTest, SingleSourceGivesTheGroupAfterOneUpdate) {
    Group g = kindTwo(true, 0.3f, 7);
    g.on(4).set(4, 14, 0.5f).set(4, 5, 3.0f).set(4, 6, 4.0f);
    mixer_.setSingleSource(g.data());
    mixer_.update();
    // Vector equality compares lengths too, so these lines also pin the record sizes: 12 bytes for
    // kind 2 and 148 for kind 4.
    EXPECT_EQ(output(2), std::vector<std::uint8_t>(g.kind(2), g.kind(2) + 12));
    EXPECT_EQ(output(4), std::vector<std::uint8_t>(g.kind(4), g.kind(4) + 148));
    // One null group is enough: the other three are present and the weights favour the last, yet
    // no blend is left pending and the output is emptied.
    mixer_.blendSources(nullptr, g.data(), g.data(), g.data(), 1, 1, 1);
    EXPECT_FALSE(mixer_.isBlendPending());
    EXPECT_EQ(mixer_.output().presenceMask(), 0u) << "a null group clears the blender";
}

TEST_F(MixerTest, TheTableKindBlendsByteByByteTruncated) {
    Group a, b;
    a.on(12).set(12, 1, 1.0f);
    b.on(12).set(12, 1, 1.0f);
    // Byte 8 is the first one after words 0 and 1. Half-way, 10 and 20 give 15, while 11 and 12
    // give 11.5, which is cut to 11 where rounding would give 12.
    a.kind(12)[8] = 10;
    b.kind(12)[8] = 20;
    a.kind(12)[9] = 11;
    b.kind(12)[9] = 12;
    mixer_.blendSources(a.data(), b.data(), a.data(), a.data(), 0.5f, 0.0f, 0.0f);
    mixer_.update();
    const std::vector<std::uint8_t> o = output(12);
    EXPECT_EQ(o[8], 15);
    EXPECT_EQ(o[9], 11);
}

TEST_F(MixerTest, DirectionsAreNormalisedAfterBlending) {
    Group a, b;
    a.on(1).set(1, 4, 1.0f).set(1, 1, 2.0f);
    b.on(1).set(1, 4, 1.0f).set(1, 2, 2.0f);
    // Half of (2, 0, 0) and half of (0, 2, 0) make (1, 1, 0), of length sqrt(2); scaled to length
    // 1, the first two parts become about 0.7071.
    mixer_.blendSources(a.data(), b.data(), a.data(), a.data(), 0.5f, 0.0f, 0.0f);
    mixer_.update();
    const std::vector<std::uint8_t> o = output(1);
    EXPECT_NEAR(wordOf(o, 1), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(wordOf(o, 2), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(wordOf(o, 3), 0.0f, 1e-6f);
}

TEST(ScreenFilterMixerRenderer, ByDefaultRecordsReachTheRenderersSetter) {
    // No recorder is set here, so the update goes through the mixer's default setter and the
    // result is read back from the renderer.
    ScreenFilterMixer mixer;
    Group g = kindTwo(true, 0.5f, 33);
    mixer.source(ScreenFilterMixer::kSourceTop).setKind(2, g.kind(2));
    mixer.update();
    const auto* kept = static_cast<const std::uint8_t*>(G::GetScreenFilterParams(2));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::memcmp(kept, g.kind(2), 12), 0);
    EXPECT_NE(G::GetScreenFilterParams(7), nullptr);
    EXPECT_EQ(G::GetScreenFilterParams(13), nullptr);
    G::SetScreenFilterParams(-1, g.kind(2));  // ignored
    G::SetScreenFilterParams(2, nullptr);     // ignored
    EXPECT_EQ(std::memcmp(G::GetScreenFilterParams(2), g.kind(2), 12), 0);
}

TEST(ScreenFilterMixerSingleton, CreateAndDestroyPublishTheMixer) {
    // The fixture's mixers are built directly and do not publish themselves; the getter answers
    // only between create and destroy.
    EXPECT_EQ(vireo::effect::getScreenFilterMixer(), nullptr);
    ScreenFilterMixer* m = ScreenFilterMixer::create();
    EXPECT_EQ(vireo::effect::getScreenFilterMixer(), m);
    ScreenFilterMixer::destroy();
    EXPECT_EQ(vireo::effect::getScreenFilterMixer(), nullptr);
}

TEST(ScreenFilterParamSetTest, OwningSetsCopyAndReferenceSetsPoint) {
    Group g = kindTwo(true, 1, 2);
    // The constructor argument 1 makes a set that keeps the caller's pointers, so the group must
    // outlive it. The default set copies the bytes into its own storage.
    vireo::effect::ScreenFilterParamSet owning, referencing(1);
    owning.setKind(2, g.kind(2));
    referencing.setKind(2, g.kind(2));
    EXPECT_NE(owning.get(2), g.kind(2));
    EXPECT_EQ(referencing.get(2), g.kind(2));
    // The mask has one bit per kind, so setting kind 2 alone gives 4.
    EXPECT_EQ(owning.changedMask, 1u << 2);
    EXPECT_EQ(std::memcmp(owning.get(2), g.kind(2), 12), 0);
    // Presence is not the same as being enabled: only kind 2 is on in this group, yet the set
    // counts as complete. A null group then removes every kind.
    owning.setAll(g.data());
    EXPECT_TRUE(owning.isComplete());
    owning.setAll(nullptr);
    EXPECT_EQ(owning.presenceMask(), 0u);
}

}  // namespace
