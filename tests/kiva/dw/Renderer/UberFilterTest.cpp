// The uber filter on the stand-in device: the permutation index, the constants and samplers
// each program declares, the grading table, and the draw the manager's chain makes.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = ::plat::gpu::testing;
using U = R::UberFilter;

// Every test starts with an empty device journal, and the helpers read that journal to tell what a
// draw did.
class Uber : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
    }
    void TearDown() override {
        RI::Finalize();
        probe::reset();
    }
    // The caller owns the texture and destroys it before TearDown finalizes the interface.
    static RI::Texture* Target(std::uint32_t w = 64, std::uint32_t h = 32) {
        return RI::CreateTexture2D(w, h, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    }
    // The texture bound at a stage by the last SetTexture of the journal, or null.
    static const void* BoundAt(std::uint32_t stage) {
        // Later bindings overwrite earlier ones, so what remains is the state at the end of the
        // journal.
        const void* bound = nullptr;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::SetTexture && e.index == stage) bound = e.object;
        return bound;
    }
    // What stage held at the first draw into a surface (the chain's uber pass into the spare
    // target; the anti-alias pass rebinds stage 0 after it).
    static const void* BoundAtDrawInto(std::uint32_t stage, const void* surface) {
        const void* bound = nullptr;
        const void* target = nullptr;
        // Follows the current render target along with the stage's binding and stops at the first
        // matching draw. If nothing draws into the surface, the walk reaches the end and gives the
        // last binding, so a caller has to know that the draw took place.
        for (const probe::Entry& e : probe::journal()) {
            if (e.op == probe::Op::SetRenderTarget && e.index == 0) target = e.object;
            // Tested before the binding is updated, so nothing after the draw can change the
            // result.
            if (e.op == probe::Op::DrawUser && target == surface) break;
            if (e.op == probe::Op::SetTexture && e.index == stage) bound = e.object;
        }
        return bound;
    }
    static int Count(probe::Op op) {
        int n = 0;
        // The comparison adds 1 for a matching entry and 0 otherwise.
        for (const probe::Entry& e : probe::journal()) n += e.op == op;
        return n;
    }
};

// Filmic, glare, matrix, table and advanced are worth 1, 2, 4, 8 and 16. Glare, table and advanced
// together give 2 + 8 + 16 = 26, and all five give 31, the last of the 32 permutations.
TEST(UberIndex, TheSwitchBitsAddUp) {
    struct Case {
        bool f, g, m, t, a;
        std::uint32_t index;
    };
    const Case cases[] = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 1},  {0, 1, 0, 0, 0, 2},  {0, 0, 1, 0, 0, 4},
                          {0, 0, 0, 1, 0, 8}, {0, 0, 0, 0, 1, 16}, {1, 0, 0, 0, 1, 17}, {1, 1, 1, 1, 1, 31},
                          {0, 1, 0, 1, 1, 26}};
    for (const Case& c : cases) EXPECT_EQ(U::PermutationIndex(c.f, c.g, c.m, c.t, c.a), c.index) << c.index;
}

// The filter is skipped in one case alone: filmic on and everything else off. With all five off it
// still runs, as the third check shows.
TEST(UberIndex, NeededByTheManagersRule) {
    // glare, filmic, colour correction active, anti-alias, advanced
    EXPECT_FALSE(U::IsNeeded(false, true, false, false, false));
    EXPECT_TRUE(U::IsNeeded(true, true, false, false, false));
    EXPECT_TRUE(U::IsNeeded(false, false, false, false, false));
    EXPECT_TRUE(U::IsNeeded(false, true, true, false, false));
    EXPECT_TRUE(U::IsNeeded(false, true, false, true, false));
    EXPECT_TRUE(U::IsNeeded(false, true, false, false, true));
}

// Every component is scaled, alpha included: 2 times (1, 0.5, 0.25, 1) is (2, 1, 0.5, 2).
TEST(UberIndex, BrightnessIsColourTimesBrightness) {
    R::ColorCorrectionFilter cc;
    cc.brightness = 2.0f;
    cc.color = R::FilterVector(1.0f, 0.5f, 0.25f, 1.0f);
    const R::Float4 b = U::Brightness(cc);
    EXPECT_FLOAT_EQ(b[0], 2.0f);
    EXPECT_FLOAT_EQ(b[1], 1.0f);
    EXPECT_FLOAT_EQ(b[2], 0.5f);
    EXPECT_FLOAT_EQ(b[3], 2.0f);
}

// The eleven fixed lattice points, and smoothness between them: no step between lattice
// neighbours larger than the steepest edge of the cube needs.
TEST(UberGrading, TheSampleEntriesHoldAndTheRestIsSmooth) {
    struct Case {
        int r, g, b;
        std::uint32_t colour;
    };
    // Lattice coordinates run from 0 to 15 on each axis, and colours are written as red, green,
    // blue from the high byte down.
    const Case cases[] = {{0, 0, 0, 0x000000},   {4, 4, 4, 0x252A2F},    {8, 8, 8, 0x948F90},
                          {12, 12, 12, 0xD8D5CE}, {15, 15, 15, 0xF0F0E8}, {15, 0, 0, 0x8B1F00},
                          {0, 15, 0, 0x006830},   {0, 0, 15, 0x002854},   {15, 15, 0, 0xEBC809},
                          {0, 15, 15, 0x0094A9},  {15, 0, 15, 0xA20093}};
    // 16 x 16 x 16 = 4096 entries with red running fastest: the point (15, 15, 0) is at 15 * 16 +
    // 15 = 255. Each entry has 0xFF in its top byte.
    const std::uint32_t* table = U::GradingTable();
    for (const Case& c : cases)
        EXPECT_EQ(table[c.b * 256 + c.g * 16 + c.r], 0xFF000000u | c.colour) << c.r << "," << c.g << "," << c.b;
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(table[i] >> 24, 0xFFu) << i;
        const int r = i & 15, g = i >> 4 & 15;
        // The steps lead to the next neighbour in red, green and blue.
        for (int step : {1, 16, 256}) {
            // At r = 15 the next entry is r = 0 of another row and at g = 15 that of another
            // slice, so these are no neighbours. The last blue slice needs no test of its own,
            // because i + 256 passes the end.
            if ((step == 1 && r == 15) || (step == 16 && g == 15) || i + step >= 4096) continue;
            for (int shift : {0, 8, 16}) {
                const int a = int(table[i] >> shift & 0xFF), b = int(table[i + step] >> shift & 0xFF);
                // Red climbs from 0 at (0, 15, 15) to 0xF0 at (15, 15, 15), which is 240 / 15 = 16
                // a step when spread evenly. The limit of 40 leaves room for uneven stretches but
                // catches a jump.
                EXPECT_LE(std::abs(a - b), 40) << i << " step " << step;
            }
        }
    }
}

TEST_F(Uber, TheGradingTextureHoldsTheTable) {
    // Set before the filter builds its texture, so that rows are longer than the 16 * 4 = 64 bytes
    // of texels. A fill that copies the table in one piece would put the rows after the first in
    // the wrong place.
    probe::setPitchPadding(64);
    U filter;
    ASSERT_NE(filter.advancedTexture, nullptr);
    plat::gpu::LockedBox box{};
    ASSERT_EQ(filter.advancedTexture->volume->LockBox(0, &box, 0), plat::gpu::Result::Ok);
    const auto* bits = static_cast<const unsigned char*>(box.bits);
    // First, inner and last position on each axis, so both pitches matter in the address.
    for (int b : {0, 4, 15})
        for (int g : {0, 4, 15})
            for (int r : {0, 4, 15}) {
                std::uint32_t v = 0;
                // Uses the pitches reported by the lock and not the texel counts, since the
                // padding lies between the rows.
                std::memcpy(&v, bits + std::size_t(b) * box.slicePitch + std::size_t(g) * box.rowPitch + r * 4, 4);
                EXPECT_EQ(v, U::GradingTable()[b * 256 + g * 16 + r]);
            }
    filter.advancedTexture->volume->UnlockBox(0);
}

// Each program declares exactly the constants and samplers of its bits.
TEST_F(Uber, EachPermutationDeclaresWhatItsStepsRead) {
    U filter;
    // Five switch bits give 32 programs, and i itself is the set of bits.
    for (std::uint32_t i = 0; i < 32; ++i) {
        const U::Permutation& p = filter.permutations[i];
        ASSERT_NE(p.pixelShader, nullptr);
        ASSERT_NE(p.vertexShader, nullptr);
        // A constant's handle is 0 when the program doesn't declare it. Comparing both sides as
        // booleans checks presence and absence in one line.
        EXPECT_EQ(p.constants[U::kLatitude] != 0, (i & U::kFilmic) != 0) << i;
        // The exception among the constants: it is declared whether or not the filmic bit is set.
        EXPECT_NE(p.constants[U::kLatitudeInverse], 0u) << i;
        EXPECT_EQ(p.constants[U::kBrightness] != 0, (i & U::kMatrix) != 0) << i;
        EXPECT_EQ(p.constants[U::kSaturation] != 0, (i & U::kMatrix) != 0) << i;
        EXPECT_EQ(p.constants[U::kLutWeight] != 0, (i & U::kTable) != 0) << i;
        // Stages 0 and 15 are fixed for all programs. Since 0 is a valid stage, a missing sampler
        // is -1, and the lines below test for >= 0.
        EXPECT_EQ(p.samplers[U::kColor], 0) << i;
        EXPECT_EQ(p.samplers[U::kDither], 15) << i;
        EXPECT_EQ(p.samplers[U::kGlareImage] >= 0, (i & U::kGlare) != 0) << i;
        EXPECT_EQ(p.samplers[U::kLut] >= 0, (i & U::kTable) != 0) << i;
        EXPECT_EQ(p.samplers[U::kAdvancedTable] >= 0, (i & U::kAdvanced) != 0) << i;
    }
}

TEST_F(Uber, ADrawUploadsOnlyDeclaredConstantsAndBindsItsSamplers) {
    U filter;
    R::FilmicCorrectionFilter filmic;
    R::GlareFilter glare;
    R::ColorCorrectionFilter cc;
    // The matrix switch is the only one on, so the index must be 4; the other filters stay at
    // their defaults.
    cc.matrixEnabled = 1;
    cc.brightness = 2.0f;
    cc.color = R::FilterVector(1.0f, 0.5f, 0.25f, 1.0f);
    cc.saturation = 0.75f;
    RI::Texture* destination = Target();
    RI::Texture* source = Target();
    // Cleared after the filter and the targets exist, so the counts below belong to the draw
    // alone.
    probe::clearJournal();
    // The glare image may be null here because permutation 4 declares no sampler for it, as
    // checked at the end.
    EXPECT_TRUE(filter.Draw(destination, source, nullptr, filmic, glare, cc, false));
    EXPECT_EQ(filter.lastPermutation, 4u);
    const U::Permutation& p = filter.permutations[4];
    // Holds the values of each pixel-shader upload in the order they were made. The checks search
    // the list, so the order of the uploads is left open.
    std::vector<std::vector<float>> uploads;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetPixelShaderConstant) uploads.push_back(e.floats);
    // B, brightness and saturation; no A (no filmic bit) and no table weight.
    ASSERT_EQ(uploads.size(), 3u);
    const std::vector<float> brightness{2.0f, 1.0f, 0.5f, 2.0f};
    // The single saturation value is spread over all four components.
    const std::vector<float> saturation{0.75f, 0.75f, 0.75f, 0.75f};
    EXPECT_NE(std::find(uploads.begin(), uploads.end(), brightness), uploads.end());
    EXPECT_NE(std::find(uploads.begin(), uploads.end(), saturation), uploads.end());
    EXPECT_EQ(BoundAt(0), source->texture);
    EXPECT_NE(BoundAt(15), nullptr);  // the dither texture, or the default one without resources
    EXPECT_EQ(Count(probe::Op::DrawUser), 1);
    EXPECT_EQ(Count(probe::Op::BeginScene), 1);
    EXPECT_EQ(Count(probe::Op::EndScene), 1);
    EXPECT_EQ(p.samplers[U::kGlareImage], -1);
    RI::DestroyTexture(destination);
    RI::DestroyTexture(source);
}

TEST_F(Uber, WithoutTheGradingTextureTheAdvancedSamplerTakesTheDefault) {
    U filter;
    RI::DestroyTexture(filter.advancedTexture);
    // Cleared after the destruction so that the filter sees no grading texture and does not keep a
    // dead pointer.
    filter.advancedTexture = nullptr;
    R::FilmicCorrectionFilter filmic;
    R::GlareFilter glare;
    R::ColorCorrectionFilter cc;
    RI::Texture* destination = Target();
    probe::clearJournal();
    // The source is null as well, and the draw must still go through. The advanced switch alone
    // gives index 16.
    EXPECT_TRUE(filter.Draw(destination, nullptr, nullptr, filmic, glare, cc, true));
    EXPECT_EQ(filter.lastPermutation, 16u);
    const std::int32_t stage = filter.permutations[16].samplers[U::kAdvancedTable];
    // The stage is read from the program's own declaration, so the test doesn't depend on a fixed
    // number.
    ASSERT_GE(stage, 0);
    EXPECT_EQ(BoundAt(std::uint32_t(stage)), RI::GetDefaultTexture()->texture);
    EXPECT_EQ(Count(probe::Op::DrawUser), 1);
    RI::DestroyTexture(destination);
}

TEST_F(Uber, TheFullScreenTriangleCoversTheTargetWithCentredTexels) {
    // Three vertices of five floats: x, y, z, u, v.
    float v[15];
    R::FilterPass::FullScreenTriangle(64, 32, v);
    // The target is 2 units wide in clip space, so half of one of 64 pixels is 1/64, and half of
    // one of 32 rows is 1/32. Shifting left and up by that puts texel centres on pixel centres
    // under Direct3D 9 rules. The corners at 3 and -3 lie outside, with u and v reaching 2, so
    // that one triangle covers the whole target.
    const float want[15] = {-1 - 1 / 64.f, 1 + 1 / 32.f, 0, 0, 0, -1 - 1 / 64.f, 1 / 32.f - 3, 0, 0, 2,
                            3 - 1 / 64.f,  1 + 1 / 32.f, 0, 2, 0};
    for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(v[i], want[i]) << i;
}

// The chain: the uber filter draws the input into the spare target; its glare image is
// glare 1/4 B, or 1/1 B at the advanced glare setting.
TEST_F(Uber, TheChainDrawsTheUberFilterIntoTheSpareTarget) {
    R::ScreenFilterManager m;
    RI::Texture* input = Target();
    RI::Texture* spare = Target();
    RI::Texture* glare1[2] = {Target(), Target()};
    // A quarter of the full size each way: 64 / 4 = 16 and 32 / 4 = 8.
    RI::Texture* glare4[2] = {Target(16, 8), Target(16, 8)};
    m.SetSpareTarget(spare);
    m.SetGlareTargets1(glare1[0], glare1[1]);
    m.SetGlareTargets4(glare4[0], glare4[1]);
    probe::clearJournal();
    m.Apply(input);
    // No switch is on, yet the filter runs, since without filmic correction it is needed.
    EXPECT_EQ(m.Uber().lastPermutation, 0u);
    EXPECT_EQ(BoundAtDrawInto(0, spare->level0), input->texture);
    // Shows that a draw into the spare target exists, without which BoundAtDrawInto would report
    // the journal's last binding.
    bool drewIntoSpare = false;
    const void* target = nullptr;
    for (const probe::Entry& e : probe::journal()) {
        if (e.op == probe::Op::SetRenderTarget && e.index == 0) target = e.object;
        if (e.op == probe::Op::DrawUser && target == spare->level0) drewIntoSpare = true;
    }
    EXPECT_TRUE(drewIntoSpare);

    // Apply is not handed this context, yet the chain follows its glareAdvanced, so it has to stay
    // alive during both rounds.
    R::DrawContext context;
    m.SetGlareEnabled(true);
    for (bool advanced : {false, true}) {
        context.glareAdvanced = advanced;
        probe::clearJournal();
        m.Apply(input);
        // Read after Apply, because the glare switch changes the permutation and with it the stage
        // of the glare image.
        const std::int32_t stage = m.Uber().permutations[m.Uber().lastPermutation].samplers[U::kGlareImage];
        ASSERT_GE(stage, 0);
        // Element 1 of each pair is the B target. The two pairs are separate textures, so the
        // wrong choice can't pass.
        EXPECT_EQ(BoundAtDrawInto(std::uint32_t(stage), spare->level0), advanced ? glare1[1]->texture : glare4[1]->texture);
    }
    // The manager was only lent these targets; they are destroyed here, before TearDown finalizes
    // the interface.
    for (RI::Texture* t : {input, spare, glare1[0], glare1[1], glare4[0], glare4[1]}) RI::DestroyTexture(t);
}

}  // namespace
