// Tinting the bound actor through a colour layer over a recording actor: inactive controls,
// covered layers, suppressed restores and disabled effects.
#include <app/common/effect/KaxControl/Controls/ActorModulateColor/ActorModulateColor.h>
#include <app/common/effect/VireoVfxActor.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace AM = vireo::effect::KaxControl::Controls::ActorModulateColor;

// Keeps what apply did to its actor. Layer claims and colour writes go into calls in order, while
// setIntensity leaves no entry there, so an exact comparison of calls covers claims and colours,
// and the intensity has to be checked on its own.
class Actor final : public AM::ModulateTarget {
public:
    std::int32_t group = 3;
    bool noReturn = false, noFade = false;
    // claimLayer records its arguments without changing this field, so apply sees the layer a test
    // put here even after a claim.
    std::uint8_t layer = 0;
    std::vector<std::string> calls;
    Vector colour{0, 0, 0, 0};
    // The negative start values mark setters that haven't run; the tints in these tests have
    // alphas of 0.5 and 0.25.
    float alpha = -1, intensity = -1;
    std::int32_t meshGroup() override { return group; }
    bool refusesColourReturn() override { return noReturn; }
    bool refusesAlphaFade() override { return noFade; }
    void claimLayer(std::uint8_t l, std::uint8_t v) override {
        calls.push_back("claim " + std::to_string(l) + " " + std::to_string(v));
    }
    std::uint8_t currentLayer() override { return layer; }
    void setColour(const Vector& c, float a) override {
        calls.push_back("colour");
        colour = c, alpha = a;
    }
    // Stores into the same fields as setColour; the entry in calls is what tells a one-group write
    // from a whole-model write.
    void setGroupColour(std::int32_t g, const Vector& c, float a) override {
        calls.push_back("group " + std::to_string(g));
        colour = c, alpha = a;
    }
    void setIntensity(float i) override { intensity = i; }
};

TEST(ActorModulateColor, TintsWhileLivingAndRestoresWhite) {
    Actor actor;
    const Vector power(0.7f, 0, 0, 0);
    // The third value is the layer to claim: 2 here, which gives "claim 2 2" for the tint and
    // "claim 2 0" for the restore.
    AM::ModulateRecord record{0, 1, 2, &power};
    AM::ApplyInput tint;
    tint.colour = Vector(1, 0, 0, 0.5f);
    ASSERT_TRUE(AM::apply(&actor, record, tint));
    EXPECT_EQ(actor.calls, (std::vector<std::string>{"claim 2 2", "colour"}));
    EXPECT_FLOAT_EQ(actor.alpha, 0.5f);
    EXPECT_FLOAT_EQ(actor.intensity, 0.7f);
    AM::ApplyInput restore;
    restore.restoring = true;
    const float one = 1.0f;
    // The override is a pointer, so the float has to stay alive through apply. It wins over the
    // 0.7 from power.x, hence an intensity of 1 after the restore.
    restore.intensityOverride = &one;
    ASSERT_TRUE(AM::apply(&actor, record, restore));
    // The release has to be the last entry: white is written first, then the layer is given up.
    // The tint's green was 0, so a 1 in colour.y shows that the restore wrote.
    EXPECT_EQ(actor.calls.back(), "claim 2 0");
    EXPECT_FLOAT_EQ(actor.colour.y, 1.0f);
    EXPECT_FLOAT_EQ(actor.intensity, 1.0f);
}

TEST(ActorModulateColor, InactiveChangesNothingAlsoAtDestruction) {
    Actor actor;
    AM::ModulateRecord record;
    // Restoring must be refused too, or an inactive control would write white over a colour it
    // hasn't set itself.
    for (bool restoring : {false, true}) {
        AM::ApplyInput input;
        input.inactive = true;
        input.restoring = restoring;
        EXPECT_FALSE(AM::apply(&actor, record, input));
    }
    EXPECT_TRUE(actor.calls.empty());
    EXPECT_FALSE(AM::apply(nullptr, record, AM::ApplyInput{}));
}

TEST(ActorModulateColor, CoveredLayersSuppressedRestoresAndDisabledEffects) {
    // alpha is compared just where written is true, so the 0 in the unwritten rows carries no
    // expectation.
    struct Case {
        std::uint8_t actorLayer;
        std::uint8_t flags;
        bool noReturn, noFade, restoring, disabled;
        bool written;
        float alpha;
        const char* what;
    };
    // The record claims layer 2: an actor on layer 3 is left alone, while one on layer 2 still
    // takes the tint, so an equal layer doesn't block. The input alpha is 0.25; a 1.0 in the table
    // means full opacity replaced it.
    for (const Case& c : {Case{3, 0, false, false, false, false, false, 0, "covered by a higher layer"},
                          Case{2, 0, false, false, false, false, true, 0.25f, "own layer"},
                          Case{0, AM::kNoRestore, false, false, true, false, false, 0, "no restore flag"},
                          Case{0, 0, true, false, true, false, false, 0, "actor refuses the return"},
                          Case{0, 0, false, true, false, false, true, 1.0f, "actor refuses fading"},
                          Case{0, 0, false, false, false, true, true, 1.0f, "effect disabled"},
                          Case{0, AM::kOneMeshGroup, false, false, false, false, true, 0.25f, "one group"}}) {
        Actor actor;
        actor.layer = c.actorLayer;
        actor.noReturn = c.noReturn;
        actor.noFade = c.noFade;
        AM::ModulateRecord record{c.flags, 0, 2, nullptr};
        AM::ApplyInput input;
        input.colour = Vector(0.5f, 0.5f, 0.5f, 0.25f);
        input.restoring = c.restoring;
        input.effectDisabled = c.disabled;
        AM::apply(&actor, record, input);
        // Either colour setter moves alpha off its initial -1, so this tells whether a colour
        // arrived without relying on apply's return value.
        const bool written = actor.alpha >= 0.0f;
        EXPECT_EQ(written, c.written) << c.what;
        if (written) {
            EXPECT_FLOAT_EQ(actor.alpha, c.alpha) << c.what;
        }
        if (c.flags & AM::kOneMeshGroup) {
            // Entry 0 is the layer claim, so the colour write is entry 1; the 3 is what meshGroup
            // returned.
            EXPECT_EQ(actor.calls[1], "group 3") << c.what;
        }
        if (c.disabled) {
            // The input's red is 0.5, so a 1 shows that a disabled effect gets white instead of
            // the tint.
            EXPECT_FLOAT_EQ(actor.colour.x, 1.0f) << c.what;
        }
    }
}

// The effect actor as the target: without an effect or a bound character it names no mesh
// group (the whole model), its attach option refuses the colour's return, and its state byte
// holds the claimed layer: a claim raises it only from below, so a release (layer, 0) leaves
// the layer just claimed in place.
TEST(ActorModulateColorTest, TheEffectActorAnswersThroughItsParametersAndStateByte) {
    vireo::effect::VireoVfxActor actor("hero");
    std::unique_ptr<AM::ModulateTarget> target = AM::targetOf(actor, nullptr);
    EXPECT_EQ(target->meshGroup(), -1);
    EXPECT_FALSE(target->refusesColourReturn());
    EXPECT_FALSE(target->refusesAlphaFade());
    // Set after targetOf: the same target has to report the change, so an answer stored when the
    // target was created would fail here.
    actor.setParameter(vireo::effect::kVfxParamAttachOption, 1);
    EXPECT_TRUE(target->refusesColourReturn());
    target->claimLayer(2, 2);
    EXPECT_EQ(target->currentLayer(), 2);
    target->claimLayer(2, 0);
    EXPECT_EQ(target->currentLayer(), 2);
    // Different arguments show which one is kept: the state byte goes from 2 to 9, the second
    // value, not to 5.
    target->claimLayer(5, 9);
    EXPECT_EQ(target->currentLayer(), 9);
    // Without a model the colour and the groups have nowhere to go.
    target->setColour(Vector(0.5f, 0.5f, 0.5f, 1), 0.5f);
    // With no drawable these calls have to return without using one, and they must not create one
    // either, as the last check confirms.
    target->setGroupColour(3, Vector(0.5f, 0.5f, 0.5f, 1), 0.5f);
    target->setIntensity(2.0f);
    EXPECT_EQ(actor.getDrawable(), nullptr);
}

}  // namespace
