// The game's leaf controls inside a real effect: writer-built effects whose root leaf names
// the game's life control (and the game's colour or matrix leaf), over the engine's table with
// the game's appended. The colour alpha follows the life's fade, broken data is reported
// through the log callback, start delays and base matrices reach the effect, and it ends.
#include <app/common/effect/KaxControl/Controls/ColorRGBALeafEx/ColorRGBALeafEx.h>
#include <app/common/effect/KaxControl/Controls/ControlTable.h>
#include <app/common/effect/KaxControl/Controls/LeafLifeEx/LeafLifeEx.h>
#include <app/common/effect/KaxControl/Controls/LeafMatrix/LeafMatrixFull.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <LogCapture.h>
#include <VeffEffectFixture.h>
#include <writers/VeffWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Controls = Varn::Kiva::Engine::Vfx::Kax::Control::Controls;
namespace Material = Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace L = vireo::effect::KaxControl::Controls::LeafLifeEx;
using fixtures::VeffDescription;
using fixtures::VeffWriter;

// One root unit with the game's life control, the engine's matrix leaf and the engine's
// colour leaf, or the game's with its record when one is given.
VeffDescription Described(const L::LeafRecord& life, const std::vector<std::uint8_t>* colourRecord = nullptr,
                          const std::vector<std::uint8_t>* matrixRecord = nullptr) {
    VeffDescription d;
    // The order matters: the controls refer to these names by index, 0 for life, 1 for matrix and
    // 2 for colour.
    d.moduleNames = {"vireo/effect/KaxControl/Controls/LeafLifeEx",
                     matrixRecord ? "vireo/effect/KaxControl/Controls/LeafMatrixFull" : Kax::Context::kRootControlNames[1],
                     colourRecord ? "vireo/effect/KaxControl/Controls/ColorRGBALeafEx" : Kax::Context::kRootControlNames[2]};
    d.modules = {{0, {}}, {1, {}}, {2, {}}};
    // Each entry pairs a module index with a negative id. The leaf's control list below repeats
    // the same pairs, -3 with 0, -1 with 1 and -2 with 2, so both lists must change together.
    d.controls = {{{}, 0, -3}, {{}, 1, -1}, {{}, 2, -2}};
    d.units[0].controls = {0, 1, 2};
    d.hasLeaf = true;
    d.leaf.controlNames = d.moduleNames;
    // writeRecord fills a raw buffer, so the vector must already have the full record size.
    std::vector<std::uint8_t> record(L::kRecordSize);
    L::writeRecord(life, record.data());
    const float colour[4] = {1, 1, 1, 1};
    const float matrix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
    std::vector<std::uint8_t> c(sizeof colour), m(sizeof matrix);
    std::memcpy(c.data(), colour, sizeof colour);
    std::memcpy(m.data(), matrix, sizeof matrix);
    // A record passed by the caller replaces the plain default. It has to fit the module name
    // chosen above, which is why the same pointer decides both.
    d.leaf.controls = {{-3, 0, record}, {-1, 1, matrixRecord ? *matrixRecord : m}, {-2, 2, colourRecord ? *colourRecord : c}};
    return d;
}

class LeafLifeExEffect : public vfxtest::VeffEffectFixture {
protected:
    void Build(const L::LeafRecord& life, const std::vector<std::uint8_t>* colourRecord = nullptr,
               const std::vector<std::uint8_t>* matrixRecord = nullptr) {
        // The callback adds the game's control modules to the context, which the game's module
        // names in the description depend on. Tests check leaf after this call before they create
        // an effect.
        Start(Described(life, colourRecord, matrixRecord), true,
              [](Kax::Context& c) { vireo::effect::KaxControl::Controls::installGameControlModules(c); });
    }
};

TEST_F(LeafLifeExEffect, TheEffectFadesByTheGameLifeAndEnds) {
    L::LeafRecord life;
    life.lifeType = 3;
    // With a life of 10000 and a fade of 10000, the alpha stays full up to 10000, is half at 15000
    // and reaches zero at 20000.
    life.life = 10000;
    life.fade = 10000;
    life.timing.bytes[2] = 2;
    Build(life);
    ASSERT_NE(leaf, nullptr);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    effect->Play();
    EXPECT_EQ(effect->GetTimeControlMode(), 0) << "not fading yet";
    ExpectHalfFadedThenEnded(*effect);
}

TEST_F(LeafLifeExEffect, ABrokenLifeTypeIsTheGameControlsAndKeepsTheLeafHidden) {
    L::LeafRecord life;
    // 9 is not a life type the control accepts, which leads to the error message checked below.
    life.lifeType = 9;
    life.timing.bytes[2] = 2;
    // Declared before Build so that it is already listening while the leaf is built and the effect
    // created.
    vfxtest::LogCapture log;
    Build(life);
    ASSERT_NE(leaf, nullptr);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    // Checked before Play: the bad type is reported by the time the effect exists, without any
    // frame having run.
    EXPECT_TRUE(log.Contains("[LeafLifeEx] life type error !!!\n"));
    effect->Play();
    Frame();
    // An alpha of 0 after a frame shows that the broken leaf stays invisible instead of falling
    // back to full colour.
    EXPECT_EQ(effect->GetResultColor().w, 0.0f);
}

// Builds an effect whose life record has that delay base, and reads what reached the effect.
struct Delays {
    std::int32_t frameTime, startDelay;
};

class LeafLifeExDelay : public LeafLifeExEffect {
protected:
    // Returns the two time fields straight after creation, before Play or any frame could change
    // them.
    Delays delaysOf(std::int32_t base) {
        L::LeafRecord life;
        life.lifeType = 1;
        life.timing.bytes[2] = 2;
        // The delay base is a 32-bit integer in bytes 4 to 7 of the timing block. Copying it
        // bytewise avoids an access through a pointer of the wrong type.
        std::memcpy(life.timing.bytes + 4, &base, sizeof base);
        Build(life);
        Kax::Effect* effect = leaf ? Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf) : nullptr;
        // None of the expected values is -1, so a failed build shows up as a failed comparison and
        // not as a crash on a null effect.
        if (!effect) return {-1, -1};
        return {effect->frameTimeOffset, effect->startDelay};
    }
};

TEST_F(LeafLifeExDelay, ANegativeDelayAdvancesTheEffect) {
    const Delays d = delaysOf(-60000);
    // The delay changes sign and becomes time already passed: -60000 starts the effect 60000 in,
    // with nothing left to wait for.
    EXPECT_EQ(d.frameTime, 60000);
    EXPECT_EQ(d.startDelay, 0);
}

TEST_F(LeafLifeExDelay, APositiveDelayMakesTheEffectWait) {
    const Delays d = delaysOf(30000);
    // A positive delay goes to startDelay only. The two fields are alternatives, so the time
    // offset stays 0.
    EXPECT_EQ(d.frameTime, 0);
    EXPECT_EQ(d.startDelay, 30000);
}

TEST_F(LeafLifeExDelay, NoDelayLeavesTheEffect) {
    const Delays d = delaysOf(0);
    EXPECT_EQ(d.frameTime, 0);
    EXPECT_EQ(d.startDelay, 0);
}

TEST_F(LeafLifeExEffect, TheGameColourLeafTakesTheLifeAlphaAndTheGamesColour) {
    namespace CL = vireo::effect::KaxControl::Controls::ColorRGBALeafEx;
    L::LeafRecord life;
    life.lifeType = 3;
    life.life = 10000;
    life.fade = 10000;
    life.timing.bytes[2] = 2;
    CL::LeafRecord colour;
    // The channels differ, so a mixed-up order or a lost multiplier shows in the results below.
    const float base[4] = {1, 0.5f, 0.25f, 1};
    std::memcpy(colour.baseColour, base, sizeof base);
    std::vector<std::uint8_t> record(CL::kRecordSize);
    CL::writeRecord(colour, record.data());
    Build(life, &record);
    ASSERT_NE(leaf, nullptr);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    // Read before Play, so this is the base colour as set at creation, with the life's alpha still
    // at 1.
    Varn::Kiva::Engine::Math::Vector c = effect->GetResultColor();
    EXPECT_FLOAT_EQ(c.y, 0.5f);
    EXPECT_FLOAT_EQ(c.w, 1.0f);
    effect->SetColor(Varn::Kiva::Engine::Math::Vector(2, 2, 2, 1));  // request 0: at once
    // The base red of 1 times the multiplier of 2, visible without running a frame.
    EXPECT_FLOAT_EQ(effect->GetResultColor().x, 2.0f);
    // GetColor returns the multiplier as it was set, while the result colour for y would be 0.5 x
    // 2 = 1.
    EXPECT_FLOAT_EQ(effect->GetColor().y, 2.0f);  // request 1: the multiplier
    effect->Play();
    while (effect->elapsedTime < 15000 && !effect->IsEnded()) Frame();
    // The colour follows in the calc-after pass, which the engine's frame does not run yet.
    effect->GetRootUnit()->RunSecondPass();
    // At 15000 the fade is (15000 - 10000) / 10000 = half done. The tolerance is far smaller than
    // one frame's change, so the frames have to land on exactly 15000.
    EXPECT_NEAR(effect->GetResultColor().w, 0.5f, 1e-6f);
    // The base blue of 0.25 times the multiplier of 2. The fade touches the alpha alone.
    EXPECT_FLOAT_EQ(effect->GetResultColor().z, 0.5f);
}

TEST_F(LeafLifeExEffect, TheGameMatrixLeafTakesTheBaseMatrixAtTheRootOncePass) {
    namespace LM = vireo::effect::KaxControl::Controls::LeafMatrix;
    L::LeafRecord life;
    life.lifeType = 1;
    life.timing.bytes[2] = 2;
    LM::MatrixRecord matrix;
    matrix.elementName = 0;  // no secondary names: an empty joint name, an unbound leaf
    matrix.translation[0] = 1;
    matrix.translation[2] = 3;
    std::vector<std::uint8_t> record(LM::kRecordSize);
    LM::writeRecord(matrix, record.data(), false);
    Build(life, nullptr, &record);
    ASSERT_NE(leaf, nullptr);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    // The base translation is already in the result before Play, while the effect's own matrix has
    // not been set.
    EXPECT_FLOAT_EQ(effect->GetResultMatrix().row[3].x, 1);
    EXPECT_FLOAT_EQ(effect->GetResultMatrix().row[3].z, 3);
    Varn::Kiva::Engine::Math::Matrix44 parent;
    parent.setIdentity();
    // Only the translation row is replaced, so the parent moves by 10 along x without turning or
    // scaling.
    parent.row[3] = Varn::Kiva::Engine::Math::Vector(10, 0, 0, 1);
    effect->SetMatrix(parent);
    effect->Play();
    Frame();
    Frame();
    // 1 from the leaf plus 10 from the effect's matrix. Two frames have run, so a base added again
    // on each pass would show up as a larger value.
    EXPECT_FLOAT_EQ(effect->GetResultMatrix().row[3].x, 11);
    EXPECT_FLOAT_EQ(effect->GetResultMatrix().row[3].z, 3);
}

}  // namespace
