// Driver attach on a pixel program of 200 constants: the light, water, screen-shadow, shadow-map,
// baked-light, colour-correction and sky drivers looking up their names by the hashes the
// compiler made, against the same lookups that hash each name's text (and format each array
// element's name) at every attach. Both search the same sorted table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/shaderDriver/LightShaderDrivers.h>
#include <Kiva/Engine/Dw/Renderer/shaderDriver/SurfaceShaderDrivers.h>
#include <plat/gpu/Gpu.h>

#include "RatioReporter.h"

namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace D = ::Varn::Kiva::Engine::Dw::Renderer::shaderDriver;

// Every name the drivers look up; an element name keeps its base and index, so the text peer
// formats it as the drivers did.
struct Lookup {
    std::string base;
    int element;  // -1 for a plain name
    std::string Name() const { return element < 0 ? base : base + "[" + std::to_string(element) + "]"; }
};

std::vector<Lookup> DriverLookups() {
    std::vector<Lookup> out;
    for (int e = 0; e < D::PixelLightShaderDriver::kEnvCount; ++e) out.push_back({D::PixelLightShaderDriver::EnvName(e), -1});
    for (int a = 0; a < D::PixelLightShaderDriver::kArrayCount; ++a) {
        const std::string base = D::PixelLightShaderDriver::ArrayName(a);
        out.push_back({base, -1});
        for (int i = 0; i < 4; ++i) out.push_back({base, i});
    }
    for (int l = 0; l < 4; ++l)
        for (int b = 0; b < 2; ++b) out.push_back({"light" + std::to_string(l) + "bit" + std::to_string(b), -1});
    for (const char* n :
         {"lightCount", "waterScreenSizeReciprocal", "waterScreenColorTexture", "waterScreenDepthTexture",
          "waterRefractScreenHorizontal", "waterRefractScreenVertical", "waterWorldSpaceHeightVector", "screenShadowMap",
          "shadowFadeParam", "screenSizeReciprocal", "shadowMap", "shadowSplitRange", "shadowRandomizeRatio",
          "shadowRandomizeTexture", "bakedLightInterpolationRatio", "diffuseColorCorrectAlpha",
          "diffuseColorCorrectColor", "diffuseColorCorrectLuminance", "skySolarDirection", "skyDayRatio",
          "skyTurbidity", "skyDatumPosition"})
        out.push_back({n, -1});
    return out;
}

// The program: the drivers' names, padded with material constants to 200.
struct Program {
    RI::OwnedPtr<RI::PixelShader> shader;
    std::vector<Lookup> lookups = DriverLookups();
    Program() {
        std::vector<std::string> names;
        for (const Lookup& l : lookups) names.push_back(l.Name());
        std::vector<plat::gpu::ShaderConstant> constants;
        for (int i = 0; names.size() < 200; ++i) names.push_back("materialConstant" + std::to_string(i));
        for (std::size_t i = 0; i < names.size(); ++i) {
            plat::gpu::ShaderConstant c{};
            std::snprintf(c.name, sizeof c.name, "%s", names[i].c_str());
            c.registerSet = 2;
            c.registerIndex = std::uint32_t(i);
            c.registerCount = 1;
            c.elements = 1;
            constants.push_back(c);
        }
        const std::vector<std::uint8_t> code = plat::gpu::writeShaderBlob(true, constants, {1, 2});
        RI::CreatePixelShader(shader, code.data(), std::uint32_t(code.size()));
    }
};

Program& TheProgram() {
    static Program program;
    return program;
}

void BM_AttachByHash(benchmark::State& state) {
    RI::PixelShader* shader = TheProgram().shader.get();
    D::PixelLightShaderDriver light;
    D::WaterPixelShaderDriver water;
    D::ScreenShadowShaderDriver screenShadow;
    D::ShadowMapShaderDriver shadowMap;
    D::BakedLightPixelShaderDriver baked;
    D::ColorCorrectShaderDriver colour;
    D::CelestialSphereShaderDriver sky;
    for (auto _ : state) {
        light.Attach(shader);
        water.Attach(shader);
        screenShadow.Attach(shader);
        shadowMap.Attach(shader);
        baked.Attach(shader);
        colour.Attach(shader);
        sky.Attach(shader);
        benchmark::DoNotOptimize(light.env[0] + water.present + sky.present);
    }
    if (TheProgram().shader->constants.count != 200 || !light.present) state.SkipWithError("the program lost constants");
}

// The same lookups, each name hashed from its text, array elements formatted first.
void BM_AttachByText(benchmark::State& state) {
    const RI::ShaderConstantTable& table = TheProgram().shader->constants;
    const std::vector<Lookup>& lookups = TheProgram().lookups;
    for (auto _ : state) {
        std::uint32_t sum = 0;
        char element[48];
        for (const Lookup& l : lookups) {
            const char* name = l.base.c_str();
            if (l.element >= 0) {
                std::snprintf(element, sizeof element, "%s[%d]", name, l.element);
                name = element;
            }
            sum += RI::FnvNameIndex::find(table, name);
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_AttachByHash)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AttachByText)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PrintRatios(const bench::RatioReporter& r) {
    const double ratio = r.Ratio("BM_AttachByHash/real_time", "BM_AttachByText/real_time");
    if (ratio < 0) return;
    std::printf("attach by compiled hash / by text hash, 200 constants: %.2f times its time\n", ratio);
    bench::PrintFigure("attach", ratio, "text_hash");
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
