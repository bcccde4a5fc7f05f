// The transform-shader family: selection of a permutation per pass, the programs' shared
// register layout (read back from the compiled code), and shaders made once per index.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/TransformShader.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>


namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using TS = R::TransformShader;

// Depth-pass indices start at 0 for static, 5 for waving and 10 for skinned meshes; an alpha
// texture adds 1 + set. Skinned with set 2 gives 10 + 1 + 2 = 13. Pivoted meshes use 15, or 16
// when waving, and Ulmarith ones 17, or 18 when skinned, whatever the set. Pivoted goes before
// Ulmarith. Pass 1 adds 19 to each.
TEST(TransformShaderSelect, MeshPropertiesGiveTheirPermutation) {
    const struct {
        const char* mesh;
        bool skinned, waving, alpha;
        int set;
        bool ulmarith, pivoted;
        int pass0, pass1;
    } cases[] = {
        {"static, no alpha texture", false, false, false, 0, false, false, 0, 19},
        {"static, alpha texture in set 3", false, false, true, 3, false, false, 4, 23},
        {"skinned, alpha texture in set 2", true, false, true, 2, false, false, 13, 32},
        {"waving, set 0", false, true, true, 0, false, false, 6, 25},
        {"pivoted and waving", false, true, true, 2, false, true, 16, 35},
        {"pivoted, skinned", true, false, false, 0, false, true, 15, 34},
        {"Ulmarith and skinned", true, false, false, 0, true, false, 18, 37},
        {"Ulmarith, waving, set 1", false, true, true, 1, true, false, 17, 36},
        {"pivoted and Ulmarith", false, false, false, 0, true, true, 15, 34},
        // Skinned and waving: skinned without wind.
        {"skinned and waving", true, true, true, 0, false, false, 11, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mesh);
        EXPECT_EQ(c.pass0, TS::SelectIndex(0, c.skinned, c.waving, c.alpha, c.set, c.ulmarith, c.pivoted));
        EXPECT_EQ(c.pass1, TS::SelectIndex(1, c.skinned, c.waving, c.alpha, c.set, c.ulmarith, c.pivoted));
    }
}

// Passes are 0 and 1 and indices run from 0 to 52, so both calls use the first value past the end.
// The message must name the bad value.
TEST(TransformShaderSelectDeathTest, APassOtherThanDepthOrShadowStops) {
    EXPECT_DEATH(TS::SelectIndex(2, false, false, false, 0, false, false), "pass 2");
    EXPECT_DEATH(TS::CodeOf(53), "53");
}

// The index is what the selector returns; the program is the number of the compiled code, which is
// ordered differently: index 5 is program 15. Codes keep their form 19 further on, so 14 "SR3"
// becomes 33 "SD3".
TEST(TransformShaderSelect, SelectorIndicesNameTheirPermutations) {
    const struct {
        int index;
        const char* code;
        int program;
    } cases[] = {{0, "_R_", 0},    {4, "_R3", 4},    {5, "WR_", 15},   {14, "SR3", 34},  {15, "P_R0", 45},
                 {16, "PWR0", 47}, {17, "B_R1", 49}, {18, "BSR1", 51}, {19, "_D_", 10},  {33, "SD3", 44},
                 {34, "P_D0", 46}, {37, "BSD1", 52}, {38, "_L_", 5},   {47, "WL3", 24},  {52, "SL3", 39}};
    for (const auto& c : cases) {
        EXPECT_STREQ(c.code, TS::CodeOf(c.index)) << c.index;
        EXPECT_EQ(c.program, TS::ProgramOf(c.index)) << c.index;
    }
}

class TransformShaders : public ::testing::Test {
protected:
    void SetUp() override {
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // The draw manager creates the transform-shader family, so GetTransformShader has
        // something to return from here on.
        manager_ = new (Mem::MakeTag("Test")) R::DrawManager();
    }
    void TearDown() override {
        // Comes before Finalize, because the family's shaders belong to the device. Deleting null
        // is harmless if a test has already destroyed the manager.
        delete manager_;
        RI::Finalize();
        plat::gpu::testing::reset();
    }
    R::DrawManager* manager_ = nullptr;
};

TEST_F(TransformShaders, ShadersAreMadeOncePerIndexUntilReleased) {
    TS* ts = R::GetTransformShader();
    ASSERT_NE(nullptr, ts);
    // 13 and 32 are the same kind of mesh in the two passes, 32 being 13 + 19, and still get
    // separate shaders.
    R::VertexShader* first = ts->GetShader(13);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, ts->GetShader(13));
    EXPECT_NE(first, ts->GetShader(32));
    // A heap shader with its permutation's one driver, attached.
    EXPECT_EQ(0, first->inArena);
    EXPECT_EQ(1u, first->driverCount);
    EXPECT_EQ(R::ShaderIdentity{}, first->identity);
    EXPECT_EQ(nullptr, first->set) << "never registered";
    // From here first points at a released shader and must not be used. The new one is not
    // compared with it, since the heap may hand out the same address again.
    ts->ReleaseShaders();
    R::VertexShader* again = ts->GetShader(13);
    ASSERT_NE(nullptr, again);
    // The draw manager's clean-up releases them too; its end destroys the family.
    manager_->ReleaseAllObjects();
    EXPECT_NE(nullptr, ts->GetShader(13));
    delete manager_;
    // Cleared at once so that TearDown can't delete the manager a second time.
    manager_ = nullptr;
    EXPECT_EQ(nullptr, R::GetTransformShader());
    // A new manager brings the family back, and gives TearDown one to delete.
    manager_ = new (Mem::MakeTag("Test")) R::DrawManager();
    EXPECT_NE(nullptr, R::GetTransformShader());
}

TEST_F(TransformShaders, EveryProgramReadsTheSharedRegisters) {
    TS* ts = R::GetTransformShader();
    ASSERT_NE(nullptr, ts);
    // Register numbers that the uploading code can use without asking which permutation is bound.
    // Array elements take one register each: jointMatrices[143] is 21 + 143 = 164, and
    // localProjectionMatrix[3] is 8 + 3 = 11.
    const struct {
        const char* name;
        std::uint32_t reg;
    } shared[] = {{"localProjectionMatrix[0]", 8}, {"localProjectionMatrix[3]", 11}, {"ModelBBoxScale", 169},
                  {"ModelBBoxOffSet", 170}, {"localViewMatrix[2]", 14}, {"jointMatrices[0]", 21},
                  {"jointMatrices[143]", 164}, {"UlmarithUnit", 166}, {"UlmarithDatum", 167},
                  {"UlmarithMatrix[3]", 175}, {"wavingDirection0", 176}, {"wavingPower", 179}, {"isSkining", 0}};
    // Runs over all permutations, because a single program with a shifted constant would read
    // another constant's value.
    for (int i = 0; i < TS::kPermutationCount; ++i) {
        SCOPED_TRACE(TS::CodeOf(i));
        RI::OwnedPtr<RI::VertexShader> program;
        RI::HandleSource source(ts->Program(i));
        ASSERT_NE(nullptr, RI::CreateVertexShader(program, source));
        ASSERT_NE(nullptr, program->shader) << "the device took the program";
        for (const auto& s : shared) {
            // The result is the entry's position plus one, with 0 for a name that is not there;
            // hence the check first and at - 1 below.
            const std::uint32_t at = RI::FnvNameIndex::find(program->constants, s.name);
            ASSERT_NE(0u, at) << s.name;
            EXPECT_EQ(s.reg, program->constants.entries[at - 1].registerIndex) << s.name;
        }
    }
}

}  // namespace
