// The viewers' 2-D batch on the stand-in device: 1,000 rectangles and then 1,000 points a
// frame for 10,000 frames. Prints the time per frame, the draws per frame (aim: one per full
// batch and per kind, so 2 here: the 6,000 rectangle vertices fit one batch) and whether the
// batch's space changed after the first frame (aim: no allocation).
#include <app/common/debug/LoadViewer/DrawManager.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/gpu/Testing.h>

#include <chrono>
#include <cstdio>

#include "Figure.h"

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace lv = ::vireo::debug::LoadViewer;
namespace probe = ::plat::gpu::testing;

int main() {
    constexpr int kFrames = 10000, kShapes = 1000;
    RI::Initialize();
    RI::CreateDevice(0, 0);
    RI::ResetDeviceState();
    RI::BeginFrame();
    RI::Texture* target = RI::CreateTexture2D(1280, 720, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    RI::SetColorTarget(0, target->levelSurface);
    RI::BeginScene();
    auto* utility = new (Mem::MakeTag("Bench.Viewer")) RI::Util::Utility();
    auto* batch = new (Mem::MakeTag("Bench.Viewer")) lv::DrawManager(49152);
    Mem::Space* space = Mem::CurrentSpace();

    std::uint64_t draws = 0;
    std::uint32_t freeAfterFirst = 0;
    double seconds = 0.0;
    for (int frame = 0; frame < kFrames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kShapes; ++i) batch->fillRect(i % 1200, i / 1200 * 8, 6, 6, 0xC0202020u);
        for (int i = 0; i < kShapes; ++i) batch->plotPoint(i % 1200, 700, 0xFFFFFFFFu);
        batch->flush();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const probe::Entry& e : probe::journal()) draws += e.op == probe::Op::DrawUser;
        probe::clearJournal();
        if (frame == 0) freeAfterFirst = space->GetFreeBytes();
    }
    const bool allocated = space->GetFreeBytes() != freeAfterFirst;
    std::printf("viewer batch: %d frames, %.2f us a frame, %.2f draws a frame, %s after the first frame\n", kFrames,
                seconds * 1e6 / kFrames, double(draws) / kFrames, allocated ? "ALLOCATED" : "no allocation");
    bench::PrintFigure("frame", seconds * 1e6 / kFrames, "us");
    delete batch;
    delete utility;
    RI::EndScene();
    RI::SetColorTarget(0, nullptr);
    RI::DestroyTexture(target);
    RI::Finalize();
    return allocated ? 1 : 0;
}
