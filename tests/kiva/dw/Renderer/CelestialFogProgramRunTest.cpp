// The height-fog programs on the software device with the constants DrawFog sends: each pixel
// matches the fog part of ComputeFogForPoint with the scene depth in the place of the
// distance, applied to the expanded colour and compressed again.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "../Fixtures/ProgramRunner.h"

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace CelestialFogCode {
Alt::IHandle& CelestialFogVS(); Alt::IHandle& CelestialFogPS();
}  // namespace CelestialFogCode
}  // namespace Varn::Kiva::Engine::Dw::Renderer

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace probe = ::plat::gpu::testing;
using kiva_test::Float4;
using kiva_test::ProgramResult;
using kiva_test::ProgramRun;
using kiva_test::RunnerFormat;
using kiva_test::RunnerTexture;
using kiva_test::RunProgram;
using Sky = R::CelestialSphereFilter;

std::vector<std::uint8_t> Code(R::Alt::IHandle& handle) {
    const auto* bytes = static_cast<const std::uint8_t*>(handle.GetAddress());
    return std::vector<std::uint8_t>(bytes, bytes + handle.GetSize());
}

constexpr std::uint32_t kW = 8, kH = 5;  // the middle row looks level: |dy| below 0.001

// Run captures the constants DrawFog sends and feeds them to the real program blobs; ExpectImage
// compares the image with Expected. Both sides use the same sky, a, b, Depth and Stored, so a test
// only changes a setting on sky and calls ExpectImage. Run recreates the textures, so a pointer to
// one must not be kept across it.
class CelestialFogPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        OpenDevice();
        view.setIdentity();
        view.row[3] = {-1, -3, 2, 1};  // the camera at (1, 3, -2), looking along -z
        // Row vectors: the -1 at the end of row 2 makes w = -z, so points along -z get a positive
        // w. Expected divides by row 0's x and row 1's y to turn a screen position back into a
        // ray.
        projection = Math::Matrix44{};
        projection.row[0] = {1.0f, 0, 0, 0};
        projection.row[1] = {0, 1.6f, 0, 0};
        projection.row[2] = {0, 0, -1.002f, -1.0f};
        projection.row[3] = {0, 0, -0.2002f, 0};
        sky.enabled = 1;
        sky.hazeScale = 0.0f;  // the pass has no haze term
        sky.fogIntensity = 1.5f;
        sky.fogRayScale = 0.8f;
        sky.fogRayColor = {1, 0.9f, 0.7f, 1};
        sky.fogLightDirection = {0.3f, 1, -0.5f, 0};
        sky.fogInScatterColor = {0.9f, 0.6f, 0.3f, 1};
        sky.fogOutScatterColor = {0.4f, 0.5f, 0.6f, 1};
        sky.fogLightFactor = 0.6f;
        sky.fogDepthFactor = 0.08f;
        sky.fogHeightFactor = 0.25f;
        sky.fogHeightDatum = 1.0f;
    }
    void TearDown() override {
        CloseDevice();
        probe::reset();
    }
    void OpenDevice() {
        RI::Initialize();
        RI::CreateDevice(0, 0);
        colour = RI::CreateTexture2D(kW, kH, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        depth = RI::CreateTexture2D(kW, kH, 1, RI::kUsageRenderTarget, RI::kFormatR32F);
    }
    // The textures go before Finalize takes the render interface down. Run calls this in mid-test,
    // and TearDown again on the pair OpenDevice made since.
    void CloseDevice() {
        RI::DestroyTexture(colour);
        RI::DestroyTexture(depth);
        colour = depth = nullptr;
        RI::Finalize();
    }

    // Runs from 2 at (0, 0) to 25 at (7, 4). The rows add at most 2 and a column step is 3, so no
    // two pixels share a depth and a shifted lookup shows.
    static float Depth(std::uint32_t x, std::uint32_t y) { return 2.0f + 3.0f * x + 0.5f * y; }
    static Float4 Stored(std::uint32_t x, std::uint32_t y) { return {0.1f + 0.1f * x, 0.5f, 0.9f - 0.15f * y, 1}; }

    // DrawFog on the stand-in device, then the programs with the constants it sent.
    ProgramResult Run() {
        RI::SetColorTarget(0, colour->levelSurface);
        RI::BeginScene();
        probe::clearJournal();
        sky.DrawFog(a, b, colour, depth, view, projection);
        RI::EndScene();
        // Vertex and pixel registers are numbered apart, hence two maps; a register written twice
        // keeps its last value, as it would on a device.
        std::map<std::uint32_t, std::vector<float>> pixel, vertex;
        for (const probe::Entry& e : probe::journal()) {
            if (e.op == probe::Op::SetPixelShaderConstant) pixel[e.index] = e.floats;
            if (e.op == probe::Op::SetVertexShaderConstant) vertex[e.index] = e.floats;
        }
        ProgramRun run;
        run.vertexBlob = Code(R::CelestialFogCode::CelestialFogVS());
        run.pixelBlob = Code(R::CelestialFogCode::CelestialFogPS());
        // A float target keeps the result unrounded: 8-bit steps are 1/255, about 0.0039, wider
        // than the 0.002 the tests allow.
        run.target = RunnerFormat::kRGBA32F;
        run.width = kW;
        run.height = kH;
        for (int h = 0; h < Sky::kHandleCount; ++h) {
            // Only the projection reciprocal belongs to the vertex program; the other handles are
            // looked up in the pixel program's table.
            const bool v = h == Sky::kProjectionReciprocal;
            const RI::ShaderConstantTable& table = v ? sky.vertexShader->constants : sky.pixelShader->constants;
            const auto& sent = v ? vertex : pixel;
            // Handles count from 1, so handle 1 is entries[0]. The entry gives the register under
            // which the journal's floats were filed.
            const auto at = sent.find(table.entries[sky.handles[h] - 1].registerIndex);
            EXPECT_NE(at, sent.end()) << Sky::kHandleNames[h];
            if (at != sent.end()) run.uniforms[Sky::kHandleNames[h]] = at->second;
        }
        // Three vertices of five floats: x and y are at places 0 and 1, u and v at 3 and 4. Place
        // 2 is passed over and z is given as 1.
        float v[15];
        R::FilterPass::FullScreenTriangle(kW, kH, v);
        for (int i = 0; i < 3; ++i) {
            run.attributes["position"].push_back(Float4{v[i * 5], v[i * 5 + 1], 1.0f, 1});
            run.attributes["uv"].push_back(Float4{v[i * 5 + 3], v[i * 5 + 4], 0, 0});
        }
        RunnerTexture d, c;
        d.width = c.width = kW;
        d.height = c.height = kH;
        d.format = RunnerFormat::kR32F;
        c.format = RunnerFormat::kRGBA32F;
        d.clamp = c.clamp = true;
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x) {
                d.texels.insert(d.texels.end(), {Depth(x, y), 0, 0, 1});
                const Float4 s = Stored(x, y);
                c.texels.insert(c.texels.end(), s.begin(), s.end());
            }
        run.textures["s_depthSampler"] = d;
        run.textures["s_colorSampler"] = c;
        // The runner draws on a device of its own: the render interface's goes meanwhile.
        CloseDevice();
        const ProgramResult r = RunProgram(run);
        OpenDevice();
        return r;
    }

    // ComputeFogForPoint at the point the pixel's ray reaches after the scene depth, applied
    // to the expanded colour, compressed again.
    Float4 Expected(std::uint32_t x, std::uint32_t y) const {
        // The pixel's centre. For (7, 0) u is 0.9375 and v is 0.1; v grows downwards while y grows
        // upwards, so the ray is (0.875, 0.5, -1).
        const float u = (x + 0.5f) / kW, v = (y + 0.5f) / kH;
        const float ray[3] = {(2 * u - 1) / projection.row[0].x, (1 - 2 * v) / projection.row[1].y, -1.0f};
        const float l = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
        const float z = Depth(x, y);
        // The view only moves the world: the world direction is the view direction.
        const R::FilterVector camera = sky.cameraPosition;
        // The ray is divided by its length, so the stored depth counts as distance along the ray
        // and not along -z: pixel (7, 0) lies 23 units from the camera.
        const R::FilterVector point(camera.x + ray[0] / l * z, camera.y + ray[1] / l * z, camera.z + ray[2] / l * z, 1);
        R::FilterVector add, mul;
        sky.ComputeFogForPoint(point, add, mul);
        const Float4 stored = Stored(x, y);
        const float adds[3] = {add.x, add.y, add.z}, muls[3] = {mul.x, mul.y, mul.z};
        Float4 out{0, 0, 0, 1};
        for (int k = 0; k < 3; ++k) {
            const float c = std::clamp(stored[k], 0.0f, 1.0f);
            // b expands and a compresses, both in the form x / (p * x + q); the clamps hold the
            // stored colour and the result to 0 to 1.
            const float expanded = c / (b.v[0] * c + b.v[1]);
            const float f = expanded * muls[k] + adds[k];
            out[k] = std::clamp(f / (a.v[2] * f + a.v[3]), 0.0f, 1.0f);
        }
        return out;
    }

    void ExpectImage(float tolerance) {
        // Run comes first: Expected reads sky.cameraPosition, which the fixture does not set
        // itself but leaves to DrawFog.
        const ProgramResult r = Run();
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.covered, std::uint64_t(kW * kH));
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x) {
                const Float4 got = r.Colour(x, y), want = Expected(x, y);
                for (int k = 0; k < 4; ++k) {
                    EXPECT_TRUE(std::isfinite(got[k])) << x << "," << y;
                    EXPECT_NEAR(got[k], want[k], tolerance) << x << "," << y << " " << k;
                }
            }
    }

    RI::Texture* colour = nullptr;
    RI::Texture* depth = nullptr;
    Math::Matrix44 view, projection;
    Sky sky;
    R::Float4 a = R::FilmicCorrectionFilter().GetLatitudeParameter();
    R::Float4 b = R::FilmicCorrectionFilter().GetLatitudeParameterInverse();
};

TEST_F(CelestialFogPrograms, EachPixelIsTheFogOfItsPointOverTheDepth) {
    ExpectImage(2e-3f);
    // The fog shows: the far right differs from its stored colour more than the near left.
    const ProgramResult r = Run();
    ASSERT_TRUE(r.ok) << r.error;
    // Both pixels store a blue of 0.9, but the depth is 23 at the right and 2 at the left, so the
    // fog must change the right one more.
    EXPECT_GT(std::fabs(r.Colour(7, 0)[2] - Stored(7, 0)[2]), std::fabs(r.Colour(0, 0)[2] - Stored(0, 0)[2]));
}

// The middle row supplies the level ray: y = 2 gives v = 0.5 and a ray whose y is 0.
TEST_F(CelestialFogPrograms, ALevelRayAndACameraBelowTheDatum) {
    sky.fogHeightDatum = 10.0f;  // the camera at 3 is below it: b is the depth factor itself
    ExpectImage(2e-3f);
}

// With a factor of 0 the height integral (1 - exp(-k * d)) / k would be 0 / 0, so the program has
// to take its limit d instead.
TEST_F(CelestialFogPrograms, NoHeightFallOffTakesTheDepthItself) {
    sky.fogHeightFactor = 0.0f;
    ExpectImage(2e-3f);
}

}  // namespace
