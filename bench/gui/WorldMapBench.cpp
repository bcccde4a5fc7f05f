// World-map frames: the world map over a rented navigation map with all 160 icons (their parts
// from a writer-made "gr_naviicon") and a layer transition running every 500 ms, each frame
// the view transform, the rented icon pass, the arrows and the grid. Prints the time of one
// frame as a share of a 16.7 ms frame and the allocations a frame makes (global and GUI heap).
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/map/GuiMainWholeMap.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/main/RegionSettings.h>
#include <benchmark/benchmark.h>
#include <writers/GuiResourceWriter.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GuiBenchRig.h"
#include "KvqWriter.h"
#include "RatioReporter.h"

namespace {
std::atomic<long> gNews{0};
}  // namespace

// Every C runtime block the program asks for is counted (the global operator new takes its
// blocks with posix_memalign, plain C code with malloc); glibc's own entries do the work.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);
extern "C" void* malloc(std::size_t size) {
    gNews.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    gNews.fetch_add(1, std::memory_order_relaxed);
    void* block = __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}

namespace {

namespace grw = guiresource;

constexpr int kFrames = 10000;
constexpr float kFrameMs = 16.7f;
long gAllocations = -1;
long gHeapChange = 0;

// Every icon type's parts as a plain frame.
std::vector<std::uint8_t> iconBytes() {
    grw::Resource r;
    std::vector<std::int32_t> seen;
    for (std::int32_t type = 0; type <= 30; ++type) {
        const std::int32_t parts = vireo::gui::GuiNaviMap::iconParts(type, 0, nullptr);
        bool known = false;
        for (std::int32_t s : seen) known = known || s == parts;
        if (parts < 0 || known) continue;
        seen.push_back(parts);
        grw::Component c;
        c.type = 1;
        c.id = parts;
        c.parentId = -1;
        r.components.push_back(c);
    }
    return grw::writeResource(r).bytes;
}

struct Gui {
    vireo::gui::GuiManager* manager = vireo::gui::bench::startGui({{"gr_naviicon", "", iconBytes(), ""}});
};

void BM_WorldMapFrames(benchmark::State& state) {
    static Gui g;
    vireo::gui::GuiManagerHold hold(g.manager);
    g.manager->createNaviMap();
    vireo::gui::GuiNaviMap* navi = g.manager->getNaviMap();
    if (!navi) {
        state.SkipWithError("no navigation map");
        return;
    }
    navi->size = 256.0f;
    while (navi->iconCount() < vireo::gui::GuiNaviMap::kIconCount) {
        const std::int32_t i = navi->iconCount();
        const std::int32_t id = navi->createIcon(i % 31, 0, 0, nullptr);
        if (id < 0) break;
        navi->placeIcon(id, vireo::gui::GuiProduct::Vector(float(i % 16) * 16.0f, float(i / 16) * 25.0f, 0.0f, 1.0f));
    }
    auto* map = new vireo::gui::GuiMainWholeMap(nullptr);
    map->attachNaviMap();
    map->setPlayerLayerForTest(1);
    long news = 0, heap = 0;
    for (auto _ : state) {
        const long before = gNews.load();
        const std::int32_t heapBefore = vireo::gui::GuiMemoryAllocator::bytesInUse();
        for (int frame = 0; frame < kFrames; ++frame) {
            // A transition every 500 ms: leave the centre and ease back to it.
            if (frame % 30 == 0) map->focusIcon(frame / 30 % 160, frame % 60 == 0);
            map->scrollView(0.1f, -0.05f);
            map->update(kFrameMs);
            navi->update(kFrameMs);
        }
        news += gNews.load() - before;
        heap += vireo::gui::GuiMemoryAllocator::bytesInUse() - heapBefore;
    }
    gAllocations = news;
    gHeapChange = heap;
    delete map;
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_WorldMapFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void PrintShare(const bench::RatioReporter& reporter) {
    const double ms = reporter.Time("BM_WorldMapFrames/iterations:3/real_time");
    if (ms >= 0) {
        const double perFrame = ms / kFrames;
        std::printf("world map: %.4f ms a frame, %.3f %% of a 16.7 ms frame (aim: below 2 %%)\n", perFrame,
                    perFrame / 16.7 * 100.0);
        bench::PrintFigure("frame", perFrame, "ms");
    }
    std::printf("world map: %ld allocations and %ld GUI heap bytes over %d frames x 3 (aim: 0; the whole run made %ld)\n",
                gAllocations, gHeapChange, kFrames, gNews.load());
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintShare); }
