// Point look-ups among area map information boxes: the box tree's findAt against a linear
// scan that runs the same exact test on every box, for 64, 256 and 1,024 boxes placed as a
// map places them (clusters of rooms and corridors over a few square kilometres, turned
// about the vertical, 5 to 60 units wide). The query points follow a walk through the map.
// After the table the figures are printed as ratios (below 1 means faster than the scan).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <app/common/loader/BgAreaMapInfo.h>

#include "RatioReporter.h"

namespace bg = vireo::bg;
using bg::Matrix44;
using bg::Vector;

namespace {

// A box is a unit cube centred on its origin, scaled, turned about the vertical and moved into
// place by world_. Its position() is the centre of the floor, while the translation in world_ is
// the centre of the volume.
class Box : public bg::IAreaMapInstance {
public:
    Box(std::string name, Vector position, Vector scale, float yaw)
        : entry_{FixedName::fromText(name.c_str()), FixedName{}, 1, 0, 0, 0}, position_(position), scale_(scale) {
        Matrix44 turn;
        turn.makeRotationY(yaw);
        Matrix44 scaling;
        scaling.makeScaling(Vector{scale.x, scale.y, scale.z, 1.0f});
        scaling.multiply(world_, turn);  // turn after scaling
        // Must follow the multiply, which writes world_. Raising by half the height puts the floor
        // at position.y: with position.y 10 and scale.y 8 the centre is at 14 and the box spans 10
        // to 18.
        world_.setTranslation(Vector{position.x, position.y + scale.y * 0.5f, position.z, 1.0f});
        angles_ = Vector{0.0f, yaw, 0.0f, 0.0f};
    }
    std::int32_t baseObjectType() const override { return 8; }
    std::int32_t baseObjectParamKind() const override { return 24; }
    const bg::AreaMapIdEntry* idEntry() const override { return &entry_; }
    FixedName instanceName() const override { return entry_.name; }
    Matrix44 boxWorldMatrix() const override { return world_; }
    Vector position() const override { return position_; }
    Vector scale() const override { return scale_; }
    Vector rotation() const override { return angles_; }
    // square holds min x, min z, max x, max z, and inverse must be the inverse of this box's own
    // world matrix. The square turns away most distant points before the costlier transform. In
    // local space every box reaches 0.5 from its centre whatever its size, and points on a face
    // count as inside.
    bool containsPoint(const Vector& point, const float* square, const Matrix44& inverse) const override {
        if (point.x < square[0] || point.z < square[1] || point.x > square[2] || point.z > square[3]) return false;
        Vector local;
        inverse.transformPoint(local, point);
        return std::fabs(local.x) <= 0.5f && std::fabs(local.y) <= 0.5f && std::fabs(local.z) <= 0.5f;
    }
    const void* layoutData() const override { return nullptr; }
    const Matrix44& world() const { return world_; }

private:
    bg::AreaMapIdEntry entry_;
    Vector position_, scale_, angles_;
    Matrix44 world_;
};

// boxes owns the objects and list points at them; the unique_ptrs keep those addresses valid while
// the vector grows. Entry i of boxes, list and inverse belongs to the same box, whose four floats
// in square start at i * 4.
struct Scene {
    std::vector<std::unique_ptr<Box>> boxes;
    std::vector<bg::IAreaMapInstance*> list;
    std::vector<Matrix44> inverse;
    std::vector<float> square;
    std::vector<Vector> walk;
    bg::AreaMapInfo info;

    explicit Scene(int count) {
        // The seed depends only on the count, so a rerun gets the same map and walk. Adding or
        // reordering draws below changes both.
        std::mt19937 random(1234 + count);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // Gives 4, 16 and 64 clusters for 64, 256 and 1,024 boxes, so 16 boxes each: the map grows
        // in clusters, not in density within one.
        const int clusters = std::max(4, count / 16);
        std::vector<Vector> centres;
        for (int c = 0; c < clusters; ++c) centres.push_back(Vector{unit(random) * 3000.0f, 0, unit(random) * 3000.0f, 1});
        for (int i = 0; i < count; ++i) {
            const Vector& c = centres[std::size_t(i % clusters)];
            const Vector position{c.x + (unit(random) - 0.5f) * 300.0f, unit(random) * 20.0f,
                                  c.z + (unit(random) - 0.5f) * 300.0f, 1.0f};
            const Vector scale{5.0f + unit(random) * 55.0f, 8.0f + unit(random) * 30.0f, 5.0f + unit(random) * 55.0f, 0};
            char name[16];
            // The remainder keeps the number to three digits, so box 1,000 shares the name
            // amap_0_000 with box 0.
            std::snprintf(name, sizeof name, "amap_0_%03d", i % 1000);
            boxes.push_back(std::make_unique<Box>(name, position, scale, unit(random) * 6.2831853f));
            list.push_back(boxes.back().get());
            inverse.emplace_back();
            boxes.back()->world().inverseAffine(inverse.back());
            // The largest edge is used as the half side, so the square holds the box at any yaw: a
            // 60 by 60 footprint reaches about 42.4 from its centre, well within 60.
            const float s = std::max({scale.x, scale.y, scale.z});
            square.insert(square.end(), {position.x - s, position.z - s, position.x + s, position.z + s});
        }
        info.build(list);
        // A walk that visits every cluster, half of its points inside some box.
        for (int step = 0; step < 4096; ++step) {
            // Consecutive points jump to the next cluster rather than staying near the last one.
            const Vector& c = centres[std::size_t(step % clusters)];
            walk.push_back(Vector{c.x + (unit(random) - 0.5f) * 320.0f, 2.0f + unit(random) * 15.0f,
                                  c.z + (unit(random) - 0.5f) * 320.0f, 1.0f});
        }
    }
};

// Builds a scene on first use and keeps it, so both benchmarks query the same boxes and points.
// Any count other than 64 or 256 lands in slot 2, so a further size needs a slot of its own.
Scene& sceneOf(int count) {
    static std::unique_ptr<Scene> scenes[3];
    const int slot = count == 64 ? 0 : count == 256 ? 1 : 2;
    if (!scenes[slot]) scenes[slot] = std::make_unique<Scene>(count);
    return *scenes[slot];
}

void BM_TreeFind(benchmark::State& state) {
    Scene& scene = sceneOf(int(state.range(0)));
    std::size_t at = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        std::int32_t index = -1;
        found += scene.info.findAt(scene.walk[at], &index) != nullptr;
        at = (at + 1) % scene.walk.size();
    }
    // Using the hit count keeps the compiler from dropping the look-ups as dead code.
    benchmark::DoNotOptimize(found);
}

void BM_LinearScan(benchmark::State& state) {
    Scene& scene = sceneOf(int(state.range(0)));
    std::size_t at = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        const Vector& point = scene.walk[at];
        for (std::size_t i = 0; i < scene.list.size(); ++i) {
            // The first hit ends the scan, so a point outside all boxes costs the full pass.
            if (scene.list[i]->containsPoint(point, &scene.square[i * 4], scene.inverse[i])) {
                ++found;
                break;
            }
        }
        at = (at + 1) % scene.walk.size();
    }
    benchmark::DoNotOptimize(found);
}

// These sizes must agree with the slots in sceneOf and the names PrintRatios looks up.
BENCHMARK(BM_TreeFind)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_LinearScan)->Arg(64)->Arg(256)->Arg(1024);

void PrintRatios(const bench::RatioReporter& r) {
    std::printf("\nArea box look-up: tree / linear scan (below 1 means faster; aim below 1.0 from 64 boxes)\n");
    for (const char* size : {"64", "256", "1024"}) {
        const double ratio = r.Ratio(std::string("BM_TreeFind/") + size, std::string("BM_LinearScan/") + size);
        // A negative ratio stands for no result, so that size gets no row.
        if (ratio < 0) continue;
        std::printf("%5s boxes: %.2f\n", size, ratio);
        bench::PrintFigure(std::string(size) + "_boxes", ratio, "linear_scan");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter(&PrintRatios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
