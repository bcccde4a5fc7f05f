// The game's cutscene post-effect listener: the post-process switch, the effect camera's
// override, the screen effects in their order, all idle without both enable bits; and the
// program's one listener as instances come and go.
#include <app/common/cinema/CutPostEffectListener.h>
#include <app/common/effect/EffectObjectPool.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Fw/Graphics/PostEffectController.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using vireo::cinema::CutPostEffectListener;
using Controller = ::Varn::Kiva::Engine::Fw::Framework::Graphics::PostEffectController;

vireo::effect::EffectObjectPool* Pool() { return vireo::effect::getEffectObjectPool(); }

// What the listener can change, copied by value so that two moments can be compared. Only the
// first of the four override values is kept.
struct Snapshot {
    bool chain;
    float override0;
    std::uint32_t resets;
    std::uint32_t records[vireo::effect::EffectObjectPool::kScreenEffectOperations];
};

Snapshot Take() {
    Snapshot s{Controller::GetInstance().isEnabled(), Pool()->cameraOverride()[0], Pool()->screenEffectResets(), {}};
    for (int i = 0; i < vireo::effect::EffectObjectPool::kScreenEffectOperations; ++i)
        s.records[i] = Pool()->screenEffectRecords(i);
    return s;
}

// Calls the switch, the start of cut mode and all seven parameter slots once each. EndCutMode is
// left to the caller, because it would clear the records a test may want to read.
void Drive(CutPostEffectListener& l, const void* record) {
    l.SetCameraVibrationDisabled(true);
    l.BeginCutMode();
    l.SetShadow(record);
    l.SetShadowDirection(record);
    l.SetVolumetricLight(record);
    l.SetDepthOfField(record);
    l.PostEffectHook11(record);
    l.SetGlare(record);
    l.SetColorLookUpTable(record);
}

class PostEffectListener : public ::testing::Test {
protected:
    // The controller and the pool are shared by the whole program, so each test first puts them in
    // a known state: chain on, no records, override at zero.
    void SetUp() override {
        vireo::initDebugLog();
        Controller::GetInstance().setEnabled(true);
        Pool()->resetScreenEffects();
        const float zero[4] = {};
        Pool()->setCameraOverride(zero);
    }
    // A test may finish with the chain switched off, as the one on the enable bits does; this
    // turns it back on for whatever runs next.
    void TearDown() override { Controller::GetInstance().setEnabled(true); }
    // The bytes left out are zero. The tests count the records and never look at their contents.
    const unsigned char record_[16] = {1, 2, 3};
};

TEST_F(PostEffectListener, SlotsDriveTheChainTheOverrideAndTheScreenEffectsInOrder) {
    CutPostEffectListener listener;
    EXPECT_EQ(listener.flags(), CutPostEffectListener::kEnableBits);
    // The sense is inverted: disabling the vibration with true turns the post-process chain off.
    listener.SetCameraVibrationDisabled(true);
    EXPECT_FALSE(Controller::GetInstance().isEnabled());
    listener.SetCameraVibrationDisabled(false);
    EXPECT_TRUE(Controller::GetInstance().isEnabled());

    listener.BeginCutMode();
    // Cut mode starts with NaN in all four values. NaN compares unequal even to itself, so isnan
    // is needed here.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(Pool()->cameraOverride()[i])) << i;

    // Each parameter slot reaches its own operation: operation k has k + 1 records.
    // Plain functions: g++'s bounds check read an index of garbage from an array of member
    // function pointers.
    using Slot = void (*)(CutPostEffectListener&, const void*);
    const Slot slots[] = {
        [](CutPostEffectListener& l, const void* r) { l.SetShadow(r); },
        [](CutPostEffectListener& l, const void* r) { l.SetShadowDirection(r); },
        [](CutPostEffectListener& l, const void* r) { l.SetVolumetricLight(r); },
        [](CutPostEffectListener& l, const void* r) { l.SetDepthOfField(r); },
        [](CutPostEffectListener& l, const void* r) { l.PostEffectHook11(r); },
        [](CutPostEffectListener& l, const void* r) { l.SetGlare(r); },
        [](CutPostEffectListener& l, const void* r) { l.SetColorLookUpTable(r); }};
    // Slot 0 is called once and slot 6 seven times. As every count differs, two slots wired to
    // each other's operation would show up; equal counts would hide that.
    for (int k = 0; k < 7; ++k)
        for (int n = 0; n <= k; ++n) slots[k](listener, record_);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(Pool()->screenEffectRecords(k), std::uint32_t(k + 1)) << k;

    // The pool's reset count runs on across tests, so only the increase is checked.
    const std::uint32_t resets = Pool()->screenEffectResets();
    listener.EndCutMode();
    EXPECT_EQ(Pool()->screenEffectResets(), resets + 1);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(Pool()->screenEffectRecords(k), 0u) << k;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Pool()->cameraOverride()[i], 0.0f) << i;
}

TEST_F(PostEffectListener, WithoutBothEnableBitsNothingMoves) {
    CutPostEffectListener listener;
    // None of the bits, then each of the two low bits alone.
    for (std::uint32_t flags : {0u, 1u, 2u}) {
        listener.setFlags(flags);
        // The starting state makes any leak visible: the chain would go from on to off, the
        // override from 0 to NaN, and the records and resets would grow.
        const Snapshot before = Take();
        Drive(listener, record_);
        listener.EndCutMode();
        const Snapshot after = Take();
        EXPECT_EQ(after.chain, before.chain) << flags;
        EXPECT_EQ(after.override0, before.override0) << flags;
        EXPECT_EQ(after.resets, before.resets) << flags;
        for (int k = 0; k < 7; ++k) EXPECT_EQ(after.records[k], before.records[k]) << flags << " " << k;
    }
    // Other bits do not stand in for them, nor stop them.
    listener.setFlags(0xFFu);
    Drive(listener, record_);
    // EndCutMode is not called this time, so the effects of Drive are still there: the chain is
    // off and the last operation holds its single record.
    EXPECT_FALSE(Controller::GetInstance().isEnabled());
    EXPECT_EQ(Pool()->screenEffectRecords(6), 1u);
}

TEST_F(PostEffectListener, TheProgramsListenerIsTheNewestUntilItGoes) {
    // Holds only while no other listener is alive in the program; the other tests keep theirs as
    // locals, gone by the end of each test.
    EXPECT_EQ(vireo::cinema::getCutPostEffectListener(), nullptr);
    auto first = std::make_unique<CutPostEffectListener>();
    EXPECT_EQ(vireo::cinema::getCutPostEffectListener(), first.get());
    // A replacement is made before the old one is deleted: the old one leaves it in place.
    auto second = std::make_unique<CutPostEffectListener>();
    // A listener that goes away may clear the program's pointer only if it is still the current
    // one. Here second has taken over, so the pointer stays until second goes, and then becomes
    // null.
    first.reset();
    EXPECT_EQ(vireo::cinema::getCutPostEffectListener(), second.get());
    second.reset();
    EXPECT_EQ(vireo::cinema::getCutPostEffectListener(), nullptr);
}

}  // namespace
