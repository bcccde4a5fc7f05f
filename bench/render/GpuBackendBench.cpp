// The graphics device's cost per draw: a state change and a draw of a small mesh on the
// stand-in (its journal write) against the same on the Vulkan backend with its pipeline cached,
// into a 1 x 1 target so the device's own work is next to nothing. Then a frame of 2,000 draws
// of the mesh into 320 x 240 on lavapipe (LP_NUM_THREADS sets its threads; scripts/bench runs
// with 8): frames per second and the share of the frame spent recording in the backend.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>

#include "RatioReporter.h"

namespace {

namespace gpu = plat::gpu;

// Times an identical stream of small draws on two graphics backends and prints how they compare.
// Each benchmark builds a Scene for its backend, checks ok, and then calls Draw with a running
// index between BeginScene and EndScene. DrawCost spreads the cost of occasional frame boundaries
// over the draws, while the frame benchmark times whole frames and splits off the recording part.
// That split and the pipeline count reach PrintRatios through two globals, because they are
// computed inside the benchmark rather than reported as its time.
const char kProgram[] =
    "float4x4 world : register(c0);\n"
    "float4 tint : register(c0);\n"
    "float4 vs(float4 p : POSITION0) : POSITION { return mul(p, world); }\n"
    "float4 ps() : COLOR0 { return tint; }\n";

// Holds raw pointers that the destructor releases, so a copied Scene would release the same
// objects twice. Each benchmark keeps one on its stack for its whole run.
struct Scene {
    gpu::Device* device = nullptr;
    gpu::Shader *vs = nullptr, *ps = nullptr;
    gpu::VertexDeclaration* declaration = nullptr;
    gpu::Buffer* vertices = nullptr;
    // Stays false on the early return from the constructor, so callers must test it before
    // touching device.
    bool ok = false;

    Scene(gpu::Backend backend, std::uint32_t width, std::uint32_t height) {
        gpu::testing::reset();
        // The backend has to be chosen before createDevice, which takes no backend argument.
        gpu::setBackend(backend);
        gpu::PresentParameters p;
        p.backBufferWidth = width;
        p.backBufferHeight = height;
        p.presentationInterval = 0;
        if (gpu::createDevice(false, p, &device) != gpu::Result::Ok) return;
        std::vector<std::uint8_t> code;
        std::string errors;
        gpu::compileShader(kProgram, sizeof kProgram - 1, nullptr, nullptr, "vs", "vs_3_0", &code, &errors);
        device->CreateVertexShader(code.data(), std::uint32_t(code.size()), &vs);
        gpu::compileShader(kProgram, sizeof kProgram - 1, nullptr, nullptr, "ps", "ps_3_0", &code, &errors);
        device->CreatePixelShader(code.data(), std::uint32_t(code.size()), &ps);
        // Positions are three floats, and the vertex shader's float4 input gets w = 1, which the
        // translation in the matrix relies on. The 0xFF entry ends the list.
        const gpu::VertexElement elements[] = {{0, 0, gpu::decl::kFloat3, 0, gpu::decl::kPosition, 0},
                                               {0xFF, 0, gpu::decl::kUnused, 0, 0, 0}};
        device->CreateVertexDeclaration(elements, &declaration);
        // A small mesh: 12 triangles of a box of half-size 0.1.
        std::vector<float> box;
        const float c[8][3] = {{-.1f, -.1f, .4f}, {.1f, -.1f, .4f}, {-.1f, .1f, .4f}, {.1f, .1f, .4f},
                               {-.1f, -.1f, .6f}, {.1f, -.1f, .6f}, {-.1f, .1f, .6f}, {.1f, .1f, .6f}};
        const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                  {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        // Expands the indices into a plain vertex list, since the draw uses no index buffer: 12
        // faces of 3 corners give 36 vertices, 108 floats or 432 bytes, at the 12-byte stride set
        // below.
        for (const auto& f : faces)
            for (int v : f) box.insert(box.end(), c[v], c[v] + 3);
        device->CreateVertexBuffer(std::uint32_t(box.size() * 4), 0, gpu::Pool::Managed, &vertices);
        void* bytes = nullptr;
        vertices->Lock(0, 0, &bytes, 0);
        std::memcpy(bytes, box.data(), box.size() * 4);
        vertices->Unlock();
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        device->SetVertexDeclaration(declaration);
        device->SetStreamSource(0, vertices, 0, 12);
        device->SetRenderState(7, 0);  // no depth target
        // Comparing deviceBackend() with the request rejects a device running on another backend,
        // whose timings would be reported under the wrong name.
        ok = vs && ps && declaration && vertices && gpu::deviceBackend() == backend;
    }
    // Unbinds everything before releasing it, and releases the device last because the calls
    // before it still need it. Resources that were never created are null and are skipped.
    ~Scene() {
        if (!device) return;
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetVertexDeclaration(nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        for (gpu::Resource* r : std::initializer_list<gpu::Resource*>{vs, ps, declaration, vertices})
            if (r) r->Release();
        device->Release();
        gpu::setBackend(gpu::Backend::Automatic);
    }
    // One object: its matrix (a translation) and colour, and the draw.
    void Draw(int i) {
        // Places the box on a 40 x 40 grid from -1 to 0.95 in x and y; i = 45 gives x = 5/20 - 1 =
        // -0.75 and y = 1/20 - 1 = -0.95. Rows repeat from i = 1600.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(i % 40) / 20 - 1, float(i / 40 % 40) / 20 - 1, 0, 1};
        float columns[16];
        // Transposes the matrix, because the shader's float4x4 takes one column per register. The
        // x translation m[12] lands in columns[3], the w slot of the first register, where mul(p,
        // world) multiplies it by p.w.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) columns[k * 4 + r] = m[r * 4 + k];
        device->SetVertexShaderConstantF(0, columns, 4);
        const float tint[4] = {float(i % 7) / 7, 0.5f, 1.0f, 1.0f};
        device->SetPixelShaderConstantF(0, tint, 1);
        // Alternates between 1 for even i and 3 for odd i, so consecutive draws never share this
        // state.
        device->SetRenderState(22, 1 + std::uint32_t(i % 2) * 2);  // cull none or counter-clockwise
        device->DrawPrimitive(gpu::PrimitiveType::TriangleList, 0, 12);
    }
};

void DrawCost(benchmark::State& state, gpu::Backend backend) {
    Scene scene(backend, 1, 1);
    if (!scene.ok) return state.SkipWithError("the device could not be made");
    scene.device->BeginScene();
    int i = 0;
    for (auto _ : state) {
        scene.Draw(i);
        // A frame boundary every 2,000 draws, as the game has.
        if (++i % 2000 == 0) {
            // Runs inside the timed loop, so each draw's average carries its part of the present.
            // The scene is reopened at once, which keeps the EndScene after the loop paired even
            // when the count stops on a multiple of 2,000.
            scene.device->EndScene();
            scene.device->Present(nullptr, nullptr, false, true);
            scene.device->BeginScene();
        }
    }
    scene.device->EndScene();
}
void BM_DrawStandIn(benchmark::State& state) { DrawCost(state, gpu::Backend::StandIn); }
void BM_DrawVulkan(benchmark::State& state) { DrawCost(state, gpu::Backend::Vulkan); }
// UseRealTime also adds the "/real_time" suffix to the names that PrintRatios looks up.
BENCHMARK(BM_DrawStandIn)->Unit(benchmark::kNanosecond)->UseRealTime();
BENCHMARK(BM_DrawVulkan)->Unit(benchmark::kNanosecond)->UseRealTime();

// Negative means no frame was measured, and PrintRatios then leaves the line out.
double gRecordShare = -1;
std::uint32_t gPipelinesInFrames = 0;

void BM_Frame2000Vulkan(benchmark::State& state) {
    Scene scene(gpu::Backend::Vulkan, 320, 240);
    if (!scene.ok) return state.SkipWithError("no Vulkan device");
    gpu::Surface* back = nullptr;
    scene.device->GetBackBuffer(&back);
    double recording = 0, total = 0;
    std::uint32_t madeBefore = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.device->Clear(0, nullptr, gpu::kClearTarget, {0, 0, 0, 1}, 1.0f, 0);
        scene.device->BeginScene();
        for (int i = 0; i < 2000; ++i) scene.Draw(i);
        scene.device->EndScene();
        const auto recorded = std::chrono::steady_clock::now();
        scene.device->Present(nullptr, nullptr, false, true);
        back->ReadPixel(0, 0);  // waits for the frame: the device's work counts
        const auto done = std::chrono::steady_clock::now();
        recording += std::chrono::duration<double>(recorded - start).count();
        total += std::chrono::duration<double>(done - start).count();
        // Taken once, at the end of the first frame, so pipelines built during that frame are
        // excluded from the count below.
        if (madeBefore == 0) madeBefore = gpu::vulkan::pipelinesCreated();
    }
    // Recording covers Clear to EndScene, and the total adds Present and the wait: 3 ms of 12 ms
    // gives 0.25, printed as 25 %.
    gRecordShare = total > 0 ? recording / total : -1;
    gPipelinesInFrames = gpu::vulkan::pipelinesCreated() - madeBefore;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame2000Vulkan)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const bench::RatioReporter& r) {
    const double ratio = r.Ratio("BM_DrawVulkan/real_time", "BM_DrawStandIn/real_time");
    if (ratio >= 0) {
        std::printf("Vulkan / stand-in, per state change and draw: %.2f times its time\n", ratio);
        bench::PrintFigure("draw", ratio, "stand-in");
    }
    const double frame = r.Time("BM_Frame2000Vulkan/real_time");
    if (frame > 0) {
        // Reads the time as milliseconds, the unit the benchmark is registered with, so 12.5
        // becomes 80 frames per second. Changing that unit means changing the 1000 here.
        std::printf("2,000 draws on Vulkan: %.1f frames per second\n", 1000.0 / frame);
        bench::PrintFigure("frame_2000_draws", 1000.0 / frame, "frames_a_second", bench::Better::Higher);
    }
    if (gRecordShare >= 0)
        std::printf("share of the frame spent recording in the backend: %.0f %%; pipelines made after the first "
                    "frame: %u\n",
                    gRecordShare * 100, gPipelinesInFrames);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
