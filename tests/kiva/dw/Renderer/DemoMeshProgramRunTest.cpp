// The demo data's mesh programs against the renderer's mesh draw: they must read world x view x
// projection where MeshDrawTag writes it, and a ground below the eye must land in the lower
// half of the picture.
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/MatrixCollector.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../Fixtures/ProgramRunner.h"

namespace {

using Varn::Kiva::Engine::Dw::Renderer::MatrixCollector;
using Varn::Kiva::Engine::Dw::Renderer::MeshDrawTag;
namespace M = Varn::Kiva::Engine::Math;

std::string ReadDemo(const char* relative) {
    std::ifstream in(std::string(VIREO_DEMO_DIR) + "/" + relative);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct DemoProgram {
    const char* file;
    const char* entry;
};

class DemoMeshProgramTest : public ::testing::TestWithParam<DemoProgram> {};

TEST_P(DemoMeshProgramTest, ReadsTheMeshDrawsTransformRegisters) {
    const std::string source = ReadDemo(GetParam().file);
    ASSERT_FALSE(source.empty()) << GetParam().file;
    std::string errors;
    const std::vector<std::uint8_t> blob = kiva_test::CompileProgram(source, GetParam().entry, "vs_3_0", &errors);
    ASSERT_FALSE(blob.empty()) << errors;
    plat::gpu::ShaderConstant constants[16];
    const std::int32_t n = plat::gpu::readShaderConstants(blob.data(), std::uint32_t(blob.size()), constants, 16);
    ASSERT_GE(n, 1);
    // Every float constant the vertex program reads lies in the rows the mesh draw sets: the
    // transform rows, or a skinned program's joint palette.
    bool found = false;
    for (std::int32_t i = 0; i < n; ++i) {
        if (constants[i].registerSet != 2) continue;
        if (constants[i].registerIndex == MatrixCollector::kPaletteRegister) {
            EXPECT_LE(constants[i].registerCount, std::uint32_t(3 * MatrixCollector::kMaxPaletteMatrices))
                << constants[i].name;
            continue;
        }
        EXPECT_EQ(constants[i].registerIndex, std::uint32_t(MeshDrawTag::kWorldViewProjection)) << constants[i].name;
        EXPECT_EQ(constants[i].registerCount, 4u) << constants[i].name;
        found = true;
    }
    EXPECT_TRUE(found);
}

TEST_P(DemoMeshProgramTest, GroundBelowTheEyeLandsInTheLowerHalf) {
    const std::string source = ReadDemo(GetParam().file);
    std::string errors;
    kiva_test::ProgramRun run;
    run.vertexBlob = kiva_test::CompileProgram(source, GetParam().entry, "vs_3_0", &errors);
    ASSERT_FALSE(run.vertexBlob.empty()) << errors;
    // The field camera's first frame: behind the heroine, looking along +Z slightly down.
    M::Matrix44 view, projection, viewProjection;
    M::makeLookAtRH(view, M::Vector(0, 2.8f, -4.6f, 1), M::Vector(0, 1.8f, 0, 1), M::Vector(0, 1, 0, 0));
    M::makePerspectiveDepth01(projection, 1.466f, 16.0f / 9.0f, 0.2f, 2000.0f);
    projection.multiply(viewProjection, view);  // view applies first
    std::vector<float> rows;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rows.push_back(viewProjection[r][c]);
    // The rows go by register as the mesh draw puts them, whatever the program calls them.
    plat::gpu::ShaderConstant constants[16];
    const std::int32_t n =
        plat::gpu::readShaderConstants(run.vertexBlob.data(), std::uint32_t(run.vertexBlob.size()), constants, 16);
    for (std::int32_t i = 0; i < n; ++i)
        if (constants[i].registerSet == 2 && constants[i].registerIndex == MeshDrawTag::kWorldViewProjection)
            run.uniforms[constants[i].name] = rows;
    ASSERT_FALSE(run.uniforms.empty()) << "no constant at the mesh draw's transform rows";
    // Ground at height 0 in front of her, out to 8 m.
    run.attributes["position"] = {{-3, 0, 0.5f, 1}, {3, 0, 0.5f, 1}, {0, 0, 8, 1}};
    run.width = 64;
    run.height = 36;
    const kiva_test::ProgramResult result = kiva_test::RunProgram(run);
    ASSERT_TRUE(result.ok) << result.error;
    std::uint32_t upper = 0, lower = 0;
    for (std::uint32_t y = 0; y < result.height; ++y)
        for (std::uint32_t x = 0; x < result.width; ++x)
            if (result.Depth(x, y) < 1.0f) (y < result.height / 2 ? upper : lower) += 1;
    EXPECT_EQ(upper, 0u);
    EXPECT_GT(lower, 20u);
    // The near corner's midpoint (0, 0, 0.5), projected by hand: about 37% of the half-height
    // below the centre, at the centre column.
    const float yClip = 0.5f * viewProjection[2][1] + viewProjection[3][1];
    const float wClip = 0.5f * viewProjection[2][3] + viewProjection[3][3];
    const std::uint32_t row = std::uint32_t((1.0f - yClip / wClip) * 0.5f * float(result.height));
    EXPECT_GT(row, result.height / 2);
    EXPECT_LT(result.Depth(result.width / 2, row - 1), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoMeshProgramTest,
                         ::testing::Values(DemoProgram{"map/b000.hlsl", "GroundVS"},
                                           DemoProgram{"chr/c001_body.hlsl", "BodyVS"}));

// The character's program skins while the draw's switch says so: each vertex follows the
// palette slot it names (rows 0-2 of the slot's matrix from the palette register on) by its
// weight; with the switch off the palette is not read. Slot 1 moves the triangle down by one.
TEST(DemoBodyProgram, FollowsThePaletteSlotOfEachVertexWhileSkinning) {
    std::string errors;
    const std::vector<std::uint8_t> blob =
        kiva_test::CompileProgram(ReadDemo("chr/c001_body.hlsl"), "BodyVS", "vs_3_0", &errors);
    ASSERT_FALSE(blob.empty()) << errors;
    plat::gpu::ShaderConstant constants[16];
    const std::int32_t n = plat::gpu::readShaderConstants(blob.data(), std::uint32_t(blob.size()), constants, 16);
    std::string rowsName, paletteName, switchName;
    for (std::int32_t i = 0; i < n; ++i) {
        if (constants[i].registerSet == 2 && constants[i].registerIndex == MeshDrawTag::kWorldViewProjection)
            rowsName = constants[i].name;
        if (constants[i].registerSet == 2 && constants[i].registerIndex == MatrixCollector::kPaletteRegister)
            paletteName = constants[i].name;
        if (constants[i].registerSet == 0 && constants[i].registerIndex == 0) switchName = constants[i].name;
    }
    ASSERT_FALSE(rowsName.empty());
    ASSERT_FALSE(paletteName.empty()) << "the program reads no joint palette";
    ASSERT_FALSE(switchName.empty()) << "the program reads no skinning switch";
    std::vector<float> palette(4 * 3 * MatrixCollector::kMaxPaletteMatrices, 0.0f);
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float down[12] = {1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1, 0};
    std::copy(identity, identity + 12, palette.begin());
    std::copy(down, down + 12, palette.begin() + 12);
    for (const bool skinning : {false, true}) {
        SCOPED_TRACE(skinning ? "skinning" : "rigid");
        kiva_test::ProgramRun run;
        run.vertexBlob = blob;
        run.uniforms[rowsName] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        run.uniforms[paletteName] = palette;
        run.uniforms[switchName] = {skinning ? 1.0f : 0.0f};
        run.attributes["position"] = {{-0.8f, 0.2f, 0.5f, 1}, {0.8f, 0.2f, 0.5f, 1}, {0, 0.8f, 0.5f, 1}};
        run.attributes["joints"] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
        run.attributes["weights"] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
        run.width = 32;
        run.height = 32;
        const kiva_test::ProgramResult result = kiva_test::RunProgram(run);
        ASSERT_TRUE(result.ok) << result.error;
        std::uint32_t upper = 0, lower = 0;
        for (std::uint32_t y = 0; y < result.height; ++y)
            for (std::uint32_t x = 0; x < result.width; ++x)
                if (result.Depth(x, y) < 1.0f) (y < result.height / 2 ? upper : lower) += 1;
        EXPECT_EQ(skinning ? upper : lower, 0u);
        EXPECT_GT(skinning ? lower : upper, 20u);
    }
}

// The sampler and constant names of a demo material text ("sampler NAME", "constant NAME x y z w").
struct MaterialNames {
    std::vector<std::string> samplers;
    std::map<std::string, std::vector<float>> constants;
};
MaterialNames ReadMaterialNames(const char* relative) {
    std::istringstream in(ReadDemo(relative));
    MaterialNames names;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string item, name;
        words >> item >> name;
        if (item == "sampler") names.samplers.push_back(name);
        if (item == "constant") {
            std::vector<float>& value = names.constants[name];
            for (float v; words >> v;) value.push_back(v);
        }
    }
    return names;
}

struct DemoPixelProgram {
    const char* material;
    const char* program;
    const char* entry;
};

class DemoPixelProgramTest : public ::testing::TestWithParam<DemoPixelProgram> {};

// The renderer binds a material's textures and constants to the program's samplers and
// constants of the same names: bound by the material's names, the draw shows the texture's
// colour (not the white of no texture).
TEST_P(DemoPixelProgramTest, ShowsTheMaterialsTexture) {
    const MaterialNames names = ReadMaterialNames(GetParam().material);
    ASSERT_EQ(names.samplers.size(), 1u) << GetParam().material;
    std::string errors;
    kiva_test::ProgramRun run;
    run.pixelBlob = kiva_test::CompileProgram(ReadDemo(GetParam().program), GetParam().entry, "ps_3_0", &errors);
    ASSERT_FALSE(run.pixelBlob.empty()) << errors;
    plat::gpu::ShaderConstant constants[16];
    const std::int32_t n =
        plat::gpu::readShaderConstants(run.pixelBlob.data(), std::uint32_t(run.pixelBlob.size()), constants, 16);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::string name = constants[i].name;
        if (constants[i].registerSet == 3)
            EXPECT_EQ(name, names.samplers[0]) << "the program's sampler has no texture of the material";
        else
            EXPECT_EQ(names.constants.count(name), 1u) << "the material sets no constant " << name;
    }
    for (const auto& [name, value] : names.constants) run.uniforms[name] = value;
    kiva_test::RunnerTexture texture;
    texture.width = texture.height = 2;
    const float green[4] = {0x4a / 255.0f, 0x7a / 255.0f, 0x30 / 255.0f, 1};
    for (int i = 0; i < 4; ++i) texture.texels.insert(texture.texels.end(), green, green + 4);
    run.textures[names.samplers[0]] = texture;
    const kiva_test::ProgramResult result = kiva_test::RunProgram(run);
    ASSERT_TRUE(result.ok) << result.error;
    const kiva_test::Float4 c = result.Colour(1, 1);
    EXPECT_NEAR(c[0], green[0], 0.02f);
    EXPECT_NEAR(c[1], green[1], 0.02f);
    EXPECT_NEAR(c[2], green[2], 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoPixelProgramTest,
                         ::testing::Values(DemoPixelProgram{"map/b000_ground.material.txt", "map/b000.hlsl", "GroundPS"},
                                           DemoPixelProgram{"map/b000_crate.material.txt", "map/b000.hlsl", "CratePS"},
                                           DemoPixelProgram{"chr/c001_body.material.txt", "chr/c001_body.hlsl", "BodyPS"}));

}  // namespace
