// The demo data's mesh programs against the renderer's mesh draw: they must read world x view x
// projection where MeshDrawTag writes it, and a ground below the eye must land in the lower
// half of the picture.
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/MatrixCollector.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../Fixtures/ProgramRunner.h"

namespace {

// Pixels a draw covered (depth written) in the picture's upper and lower halves.
std::pair<std::uint32_t, std::uint32_t> CoveredHalves(const kiva_test::ProgramResult& result) {
    std::uint32_t upper = 0, lower = 0;
    for (std::uint32_t y = 0; y < result.height; ++y)
        for (std::uint32_t x = 0; x < result.width; ++x)
            if (result.Depth(x, y) < 1.0f) (y < result.height / 2 ? upper : lower) += 1;
    return {upper, lower};
}

using Varn::Kiva::Engine::Dw::Renderer::MatrixCollector;
using Varn::Kiva::Engine::Dw::Renderer::MeshDrawTag;
using Varn::Kiva::Engine::Dw::Renderer::ShaderFactory;
namespace M = Varn::Kiva::Engine::Math;

std::string ReadDemo(const char* relative) {
    std::ifstream in(std::string(VIREO_DEMO_DIR) + "/" + relative);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The field camera's projection from eye towards target, handed to the run's vertex program
// at the mesh draw's transform rows (by register, as the mesh draw puts them, whatever the
// program calls them); the view applies first.
M::Matrix44 LookFrom(const M::Vector& eye, const M::Vector& target, kiva_test::ProgramRun& run) {
    M::Matrix44 view, projection, viewProjection;
    M::makeLookAtRH(view, eye, target, M::Vector(0, 1, 0, 0));
    M::makePerspectiveDepth01(projection, 1.466f, 16.0f / 9.0f, 0.2f, 2000.0f);
    projection.multiply(viewProjection, view);
    std::vector<float> rows;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rows.push_back(viewProjection[r][c]);
    plat::gpu::ShaderConstant constants[16];
    const std::int32_t n =
        plat::gpu::readShaderConstants(run.vertexBlob.data(), std::uint32_t(run.vertexBlob.size()), constants, 16);
    for (std::int32_t i = 0; i < n; ++i)
        if (constants[i].registerSet == 2 && constants[i].registerIndex == MeshDrawTag::kWorldViewProjection)
            run.uniforms[constants[i].name] = rows;
    return viewProjection;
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
    // world matrix, world x view x projection or the view's transposed inverse, or a skinned
    // program's joint palette.
    bool found = false;
    for (std::int32_t i = 0; i < n; ++i) {
        if (constants[i].registerSet != 2) continue;
        const std::uint32_t at = constants[i].registerIndex;
        if (at == MatrixCollector::kPaletteRegister) {
            EXPECT_LE(constants[i].registerCount, std::uint32_t(3 * MatrixCollector::kMaxPaletteMatrices))
                << constants[i].name;
            continue;
        }
        EXPECT_TRUE(at == std::uint32_t(MeshDrawTag::kWorldViewProjection) || at == std::uint32_t(MeshDrawTag::kWorld) ||
                    at == std::uint32_t(MeshDrawTag::kViewInverseTranspose))
            << constants[i].name;
        EXPECT_EQ(constants[i].registerCount, at == std::uint32_t(MeshDrawTag::kViewInverseTranspose) ? 3u : 4u)
            << constants[i].name;
        found = found || constants[i].registerIndex == std::uint32_t(MeshDrawTag::kWorldViewProjection);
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
    const M::Matrix44 viewProjection = LookFrom(M::Vector(0, 2.8f, -4.6f, 1), M::Vector(0, 1.8f, 0, 1), run);
    ASSERT_FALSE(run.uniforms.empty()) << "no constant at the mesh draw's transform rows";
    // Ground at height 0 in front of her, out to 8 m.
    run.attributes["position"] = {{-3, 0, 0.5f, 1}, {3, 0, 0.5f, 1}, {0, 0, 8, 1}};
    run.width = 64;
    run.height = 36;
    const kiva_test::ProgramResult result = kiva_test::RunProgram(run);
    ASSERT_TRUE(result.ok) << result.error;
    const auto [upper, lower] = CoveredHalves(result);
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

// The renderer's depth pass draws the mesh's own vertex program with its depth pixel family,
// which stores texture coordinate set 0's w, the view depth, that the fog pass reads back as
// each pixel's distance: the demo programs hand it the projection's clip w there.
TEST_P(DemoMeshProgramTest, TheDepthPassGetsTheViewDepth) {
    const std::string source = ReadDemo(GetParam().file);
    std::string errors;
    kiva_test::ProgramRun run;
    run.vertexBlob = kiva_test::CompileProgram(source, GetParam().entry, "vs_3_0", &errors);
    ASSERT_FALSE(run.vertexBlob.empty()) << errors;
    const M::Matrix44 viewProjection = LookFrom(M::Vector(0, 0, -4.6f, 1), M::Vector(0, 0, 0, 1), run);
    ASSERT_FALSE(run.uniforms.empty()) << "no constant at the mesh draw's transform rows";
    // Looking straight along +z at a wall across the view at z = 6, 10.6 m ahead of the eye:
    // its view depth is the same everywhere. The runner's own pixel program writes texture
    // coordinate set 0.
    run.attributes["position"] = {{-20, -20, 6, 1}, {20, -20, 6, 1}, {0, 20, 6, 1}};
    run.target = kiva_test::RunnerFormat::kRGBA32F;
    run.width = 16;
    run.height = 9;
    const kiva_test::ProgramResult result = kiva_test::RunProgram(run);
    ASSERT_TRUE(result.ok) << result.error;
    const float w = 6.0f * viewProjection[2][3] + viewProjection[3][3];
    ASSERT_NEAR(10.6f, w, 1e-3f);
    std::uint32_t checked = 0;
    for (std::uint32_t y = 0; y < result.height; ++y)
        for (std::uint32_t x = 0; x < result.width; ++x) {
            if (!(result.Depth(x, y) < 1.0f)) continue;
            EXPECT_NEAR(w, result.Colour(x, y)[3], 1e-3f * w) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 50u);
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
        const auto [upper, lower] = CoveredHalves(result);
        EXPECT_EQ(skinning ? upper : lower, 0u);
        EXPECT_GT(skinning ? lower : upper, 20u);
    }
}

// The sampler and constant names of a demo material text ("sampler NAME", "constant NAME x y z w").
using Float4Texel = std::array<float, 4>;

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
    const char* vertexEntry;
    const char* entry;
};

// The field camera's first frame (behind the heroine, looking along +Z slightly down), as the
// rows of world x view x projection (the world matrix is the identity) and the first three rows
// of the view's transposed inverse.
std::vector<float> CameraRows(bool viewInverseTranspose = false) {
    M::Matrix44 view, projection, viewProjection, inverse, inverseTranspose;
    M::makeLookAtRH(view, M::Vector(0, 2.8f, -4.6f, 1), M::Vector(0, 1.8f, 0, 1), M::Vector(0, 1, 0, 0));
    M::makePerspectiveDepth01(projection, 1.466f, 16.0f / 9.0f, 0.2f, 2000.0f);
    projection.multiply(viewProjection, view);  // view applies first
    view.inverseAffine(inverse);
    inverse.transpose(inverseTranspose);
    const M::Matrix44& m = viewInverseTranspose ? inverseTranspose : viewProjection;
    std::vector<float> rows;
    for (int r = 0; r < (viewInverseTranspose ? 3 : 4); ++r)
        for (int c = 0; c < 4; ++c) rows.push_back(m[r][c]);
    return rows;
}

// What the screen passes show of a stored scene colour y with the default tone curve (latitude
// 0.983, scale 10) and the display curve of the last pass.
float Shown(float y) {
    const double p = 0.983, s = 10.0;
    const double bx = (p / s) / (p - 1.0), by = (1.0 / s) / (1.0 - p);
    const double x = y / (bx * y + by);
    return float(x >= 0.51103 ? 1.0 - std::exp2(-3.5424 * x) : std::sqrt(std::max(x, 0.0)));
}

// A demo material's programs drawn as the renderer draws them: the draw's transform rows, the
// material's constants and texture by name, and the light registers the pixel-light driver
// fills (tone curve, probe light, ambient colour, directional lights).
class DemoPixelProgramTest : public ::testing::TestWithParam<DemoPixelProgram> {
protected:
    kiva_test::ProgramRun Prepare(const Float4Texel& texel) {
        const MaterialNames names = ReadMaterialNames(GetParam().material);
        EXPECT_EQ(names.samplers.size(), 1u) << GetParam().material;
        std::string errors;
        const std::string source = ReadDemo(GetParam().program);
        kiva_test::ProgramRun run;
        run.vertexBlob = kiva_test::CompileProgram(source, GetParam().vertexEntry, "vs_3_0", &errors);
        EXPECT_FALSE(run.vertexBlob.empty()) << errors;
        run.pixelBlob = kiva_test::CompileProgram(source, GetParam().entry, "ps_3_0", &errors);
        EXPECT_FALSE(run.pixelBlob.empty()) << errors;
        for (const auto& [name, value] : names.constants) run.uniforms[name] = value;
        // The mesh draw's registers, whatever the program calls them.
        const std::vector<float> rows = CameraRows();
        const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        plat::gpu::ShaderConstant constants[16];
        const std::int32_t n =
            plat::gpu::readShaderConstants(run.vertexBlob.data(), std::uint32_t(run.vertexBlob.size()), constants, 16);
        for (std::int32_t i = 0; i < n; ++i) {
            if (constants[i].registerSet != 2) continue;
            if (constants[i].registerIndex == MeshDrawTag::kWorldViewProjection) run.uniforms[constants[i].name] = rows;
            if (constants[i].registerIndex == MeshDrawTag::kWorld) run.uniforms[constants[i].name] = identity;
            if (constants[i].registerIndex == MeshDrawTag::kViewInverseTranspose)
                run.uniforms[constants[i].name] = CameraRows(true);
        }
        // The renderer binds a material's texture to the program's sampler of the same name.
        const std::int32_t m =
            plat::gpu::readShaderConstants(run.pixelBlob.data(), std::uint32_t(run.pixelBlob.size()), constants, 16);
        for (std::int32_t i = 0; i < m; ++i) {
            if (constants[i].registerSet == 3 && !names.samplers.empty()) {
                EXPECT_EQ(std::string(constants[i].name), names.samplers[0]) << "the sampler has no texture of the material";
            }
        }
        run.uniforms["latitudeParameter"] = {0, 1, 0.983f, 0.17f};
        if (!names.samplers.empty()) {
            kiva_test::RunnerTexture texture;
            texture.width = texture.height = 2;
            for (int i = 0; i < 4; ++i) texture.texels.insert(texture.texels.end(), texel.begin(), texel.end());
            run.textures[names.samplers[0]] = texture;
        }
        run.width = 64;
        run.height = 36;
        return run;
    }
    // The colour shown at the middle of the draw of one triangle.
    static kiva_test::Float4 ShownAt(kiva_test::ProgramRun run, const std::vector<kiva_test::Float4>& triangle,
                                     std::uint32_t x, std::uint32_t y) {
        run.attributes["position"] = triangle;
        const kiva_test::ProgramResult result = kiva_test::RunProgram(run);
        EXPECT_TRUE(result.ok) << result.error;
        if (!result.ok) return {};
        EXPECT_LT(result.Depth(x, y), 1.0f) << "the triangle does not cover " << x << "," << y;
        const kiva_test::Float4 c = result.Colour(x, y);
        return {Shown(c[0]), Shown(c[1]), Shown(c[2]), c[3]};
    }
};

const Float4Texel kGreen = {0x4a / 255.0f, 0x7a / 255.0f, 0x30 / 255.0f, 1};
// The ground in front of her, facing up, and a wall across her view, facing her.
const std::vector<kiva_test::Float4> kGround = {{-3, 0, 0.5f, 1}, {3, 0, 0.5f, 1}, {0, 0, 8, 1}};
const std::vector<kiva_test::Float4> kWall = {{-3, -1, 3, 1}, {3, -1, 3, 1}, {0, 4, 3, 1}};

// Under white light of 1 from every side (the probes' default: the ambient colour) the
// screen shows the texture's texel as it is in the file.
TEST_P(DemoPixelProgramTest, UnderWhiteLightTheScreenShowsTheTexel) {
    kiva_test::ProgramRun run = Prepare(kGreen);
    run.uniforms["grace0r"] = {0, 0, 0, 1};
    run.uniforms["grace0g"] = {0, 0, 0, 1};
    run.uniforms["grace0b"] = {0, 0, 0, 1};
    for (const auto* face : {&kGround, &kWall}) {
        const kiva_test::Float4 c = ShownAt(run, *face, 32, face == &kGround ? 21 : 14);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], kGreen[k], 1.5f / 255) << k;
    }
}

// A light travelling straight down lights the face turned up to it and leaves the face at a
// right angle to it dark; the ambient colour lights both alike.
TEST_P(DemoPixelProgramTest, ALitFaceAndAFaceTurnedAwayDiffer) {
    kiva_test::ProgramRun run = Prepare(kGreen);
    run.uniforms["DirLightColors"] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    run.uniforms["DirLightDirections"] = {0, -1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0};
    const kiva_test::Float4 lit = ShownAt(run, kGround, 32, 21);
    const kiva_test::Float4 away = ShownAt(run, kWall, 32, 14);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lit[k], kGreen[k], 1.5f / 255) << k;
        EXPECT_NEAR(away[k], 0.0f, 1.5f / 255) << k;
    }
    run.uniforms["ambientLightColor"] = {0.25f, 0.25f, 0.25f, 1};
    const kiva_test::Float4 ambient = ShownAt(run, kWall, 32, 14);
    EXPECT_GT(ambient[1], 0.1f);
    EXPECT_LT(ambient[1], ShownAt(run, kGround, 32, 21)[1]);
}

// The probes' light in the seven vectors the pixel-light driver sends: a sky of 1 straight
// above and 0 below (linear term y 0.5, constant 0.5). The ground turned up shows its texel,
// the wall at a right angle to the sky takes half, a face turned down none.
TEST_P(DemoPixelProgramTest, TheProbesLightTheFacesTurnedToIt) {
    kiva_test::ProgramRun run = Prepare(kGreen);
    for (const char* name : {"grace0r", "grace0g", "grace0b"}) run.uniforms[name] = {0, 0.5f, 0, 0.5f};
    const kiva_test::Float4 up = ShownAt(run, kGround, 32, 21);
    const kiva_test::Float4 across = ShownAt(run, kWall, 32, 14);
    // The same ground seen from below: its face turned down, away from the sky.
    const std::vector<kiva_test::Float4> ceiling = {{-6, 4, 1, 1}, {6, 4, 1, 1}, {0, 4, 20, 1}};
    const kiva_test::Float4 down = ShownAt(run, ceiling, 32, 11);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(up[k], kGreen[k], 1.5f / 255) << k;
        EXPECT_NEAR(across[k], Shown(0.0f) + std::sqrt(0.5f) * kGreen[k], 2.5f / 255) << k;
        EXPECT_NEAR(down[k], 0.0f, 1.5f / 255) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoPixelProgramTest,
                         ::testing::Values(DemoPixelProgram{"map/b000_ground.material.txt", "map/b000.hlsl", "GroundVS",
                                                            "GroundPS"},
                                           DemoPixelProgram{"map/b000_crate.material.txt", "map/b000.hlsl", "GroundVS",
                                                            "CratePS"},
                                           DemoPixelProgram{"chr/c001_body.material.txt", "chr/c001_body.hlsl", "BodyVS",
                                                            "BodyPS"}));

// ---- The sky dome ----

// The sky dome's material: its pixel program declares the key the shader factory attaches the
// sky shader driver by, and reads the sky tables under the sampler names that driver binds.
TEST(DemoSkyDomeTest, TheSkyMaterialIsDrawnThroughTheSkyDriver) {
    std::istringstream material(ReadDemo("map/b000_sky.material.txt"));
    std::string line, program;
    while (std::getline(material, line))
        if (line.rfind("program ", 0) == 0) program = line;
    ASSERT_EQ(program, "program b000_sky b000.hlsl SkyVS SkyPS");
    std::string errors;
    const std::vector<std::uint8_t> blob = kiva_test::CompileProgram(ReadDemo("map/b000.hlsl"), "SkyPS", "ps_3_0", &errors);
    ASSERT_FALSE(blob.empty()) << errors;
    plat::gpu::ShaderConstant constants[32];
    const std::int32_t n = plat::gpu::readShaderConstants(blob.data(), std::uint32_t(blob.size()), constants, 32);
    std::map<std::string, std::uint32_t> declared;  // name -> register set
    for (std::int32_t i = 0; i < n; ++i) declared[constants[i].name] = constants[i].registerSet;
    int skyDriver = -1;
    for (int i = 0; i < ShaderFactory::kPixelDriverKinds; ++i)
        if (std::string(ShaderFactory::PixelDriverClass(i)) == "CelestialSphereShaderDriver") skyDriver = i;
    ASSERT_GE(skyDriver, 0);
    EXPECT_EQ(declared.count(ShaderFactory::PixelDriverKey(skyDriver)), 1u);
    for (const char* sampler : {"skyChromaSampler", "skySolarSampler"}) {
        ASSERT_EQ(declared.count(sampler), 1u) << sampler;
        EXPECT_EQ(declared[sampler], 3u) << sampler;
    }
    // The block's model draws the dome round the whole ground, inside the far clip.
    std::istringstream model(ReadDemo("map/b000.model.txt"));
    bool dome = false;
    while (std::getline(model, line)) {
        std::istringstream words(line);
        std::string item, name, joint;
        float c[3], h[3];
        if (!(words >> item >> name >> joint >> c[0] >> c[1] >> c[2] >> h[0] >> h[1] >> h[2]) || item != "box") continue;
        if (name != "b000_sky") continue;
        dome = true;
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(h[k] - std::fabs(c[k]), 20.0f) << "the dome does not enclose the ground";
            EXPECT_LT(std::sqrt(3.0f) * (h[k] + std::fabs(c[k])), 2000.0f) << "the dome's corners lie beyond the far clip";
        }
    }
    EXPECT_TRUE(dome) << "no box of the sky material in the block's model";
}

// The dome drawn as the renderer draws it, on the device: the mesh draw's transform rows and
// the values the sky driver sends (the day ratio, the sun, the day and night factor), the sky
// tables bound to their samplers. Where the dome is seen the screen shows the chroma table's
// colour, dimmed at night to the night level and never black.
class DemoSkyDomeRunTest : public ::testing::Test {
protected:
    // A 2 x 2 chroma table: zenith row `top`, horizon row `bottom`.
    kiva_test::ProgramRun Prepare(const Float4Texel& top, const Float4Texel& bottom, float dayNight) {
        std::string errors;
        const std::string source = ReadDemo("map/b000.hlsl");
        kiva_test::ProgramRun run;
        run.vertexBlob = kiva_test::CompileProgram(source, "SkyVS", "vs_3_0", &errors);
        EXPECT_FALSE(run.vertexBlob.empty()) << errors;
        run.pixelBlob = kiva_test::CompileProgram(source, "SkyPS", "ps_3_0", &errors);
        EXPECT_FALSE(run.pixelBlob.empty()) << errors;
        run.uniforms["s_worldViewProjectionRows"] = CameraRows();
        run.uniforms["s_worldRows"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        run.uniforms["s_viewInverseTransposeRows"] = CameraRows(true);
        run.uniforms["latitudeParameter"] = {0, 1, 0.983f, 0.17f};
        run.uniforms["skyDayRatio"] = {0.5f, 0.5f, 0.5f, 0.5f};
        run.uniforms["skySolarDirection"] = {0, -1, 0, 1};  // the sun below: no glow in view
        run.uniforms["skySolarIntensity"] = {dayNight, dayNight, dayNight, dayNight};
        kiva_test::RunnerTexture chroma;
        chroma.width = chroma.height = 2;
        for (const Float4Texel* row : {&top, &top, &bottom, &bottom}) chroma.texels.insert(chroma.texels.end(), row->begin(), row->end());
        chroma.clamp = true;
        chroma.linear = true;
        run.textures["skyChromaSampler"] = chroma;
        kiva_test::RunnerTexture solar;
        solar.texels = {1, 1, 1, 1};
        run.textures["skySolarSampler"] = solar;
        // The far wall of the dome ahead of her, from below the horizon to high up.
        run.attributes["position"] = {{-900, -900, 500, 1}, {900, -900, 500, 1}, {0, 900, 500, 1}};
        run.width = 64;
        run.height = 36;
        return run;
    }
    static kiva_test::Float4 ShownAt(const kiva_test::ProgramResult& result, std::uint32_t x, std::uint32_t y) {
        EXPECT_LT(result.Depth(x, y), 1.0f) << "the dome does not cover " << x << "," << y;
        const kiva_test::Float4 c = result.Colour(x, y);
        return {Shown(c[0]), Shown(c[1]), Shown(c[2]), c[3]};
    }
};

const Float4Texel kSkyBlue = {0x30 / 255.0f, 0x60 / 255.0f, 0xc0 / 255.0f, 1};
const Float4Texel kPale = {0xc0 / 255.0f, 0xd8 / 255.0f, 0xf0 / 255.0f, 1};

TEST_F(DemoSkyDomeRunTest, ByDayTheSkyShowsTheChromaTable) {
    const kiva_test::ProgramResult result = kiva_test::RunProgram(Prepare(kSkyBlue, kSkyBlue, 1.0f));
    ASSERT_TRUE(result.ok) << result.error;
    for (std::uint32_t y : {1u, 8u}) {
        const kiva_test::Float4 c = ShownAt(result, 32, y);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], kSkyBlue[k], 2.5f / 255) << "row " << y << " channel " << k;
    }
}

TEST_F(DemoSkyDomeRunTest, TheZenithTakesTheTopRowAndTheHorizonTheBottom) {
    const kiva_test::ProgramResult result = kiva_test::RunProgram(Prepare(kSkyBlue, kPale, 1.0f));
    ASSERT_TRUE(result.ok) << result.error;
    // Row 0 looks about 29 degrees above the horizon (halfway up the table), row 15 a little
    // below it (the horizon's row).
    const kiva_test::Float4 high = ShownAt(result, 32, 0), low = ShownAt(result, 32, 15);
    EXPECT_LT(high[0], low[0]);
    EXPECT_GT(high[2] - high[0], low[2] - low[0]) << "the sky high up is not the bluer";
}

TEST_F(DemoSkyDomeRunTest, AtNightTheSkyDimsToTheNightLevelButIsNotBlack) {
    const kiva_test::ProgramResult day = kiva_test::RunProgram(Prepare(kSkyBlue, kSkyBlue, 1.0f));
    const kiva_test::ProgramResult night = kiva_test::RunProgram(Prepare(kSkyBlue, kSkyBlue, 0.1f));
    ASSERT_TRUE(day.ok && night.ok) << day.error << night.error;
    const kiva_test::Float4 d = ShownAt(day, 32, 4), n = ShownAt(night, 32, 4);
    EXPECT_GT(n[2], 20.0f / 255) << "the night sky is black";
    EXPECT_LT(n[2], 0.6f * d[2]);
    EXPECT_GT(n[2], n[0]);
}

// The sun's glow: looking straight at the sun the solar table's colour is added to the sky.
TEST_F(DemoSkyDomeRunTest, TheSunGlowsWhereItStands) {
    kiva_test::ProgramRun run = Prepare(kSkyBlue, kSkyBlue, 1.0f);
    const kiva_test::ProgramResult without = kiva_test::RunProgram(run);
    // The sun straight along the view ray through the middle of row 4: the camera looks along
    // f = (0, -1, 4.6) with its up u = (0, 4.6, 1) at right angles to it, both made unit.
    const float n = std::sqrt(1.0f + 4.6f * 4.6f);
    const float up = (1.0f - 2.0f * (4.5f / 36.0f)) * std::tan(1.466f * 0.5f);
    const float d[3] = {0, (-1.0f + up * 4.6f) / n, (4.6f + up * 1.0f) / n};
    const float l = std::sqrt(d[1] * d[1] + d[2] * d[2]);
    run.uniforms["skySolarDirection"] = {d[0] / l, d[1] / l, d[2] / l, 1};
    const kiva_test::ProgramResult with = kiva_test::RunProgram(run);
    ASSERT_TRUE(without.ok && with.ok) << without.error << with.error;
    const kiva_test::Float4 sun = ShownAt(with, 32, 4), sky = ShownAt(without, 32, 4);
    EXPECT_GT(sun[0], sky[0] + 0.3f);
    EXPECT_GT(sun[1], sky[1] + 0.3f);
    const kiva_test::Float4 away = ShownAt(with, 32, 30);
    EXPECT_NEAR(away[2], ShownAt(without, 32, 30)[2], 2.5f / 255) << "the glow spreads far from the sun";
}

}  // namespace
