// One frame of a draw layer's culling: 2,000 objects in a 200-unit cube, 10 % of them moving
// each frame; the tree's Update and Query against a brute-force loop over the same objects
// with the same mask and frustum test, for views that see about 5 %, 25 % and 60 % of them.
// The ratios print at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <Kiva/Engine/Common/Math/Frustum.h>
#include <Kiva/Engine/Dw/Renderer/AabbTree.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>

#include "RatioReporter.h"

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = ::Varn::Kiva::Engine::Math;

constexpr int kObjects = 2000;
// Half-size of a cube window holding the fraction of a 200-unit cube.
constexpr float kHalf[3] = {36.8f, 63.0f, 84.3f};  // 5 %, 25 %, 60 %

struct Scene {
    std::vector<SG::ReferencePtr<R::DrawableNode>> objects;
    std::vector<Math::Vector> velocity;
    std::mt19937 random{7};
    int frame = 0;

    Scene() {
        std::uniform_real_distribution<float> coord(-100, 100), speed(-0.5f, 0.5f);
        for (int i = 0; i < kObjects; ++i) {
            SG::ReferencePtr<R::DrawableNode> d(new (::Varn::Kiva::Engine::Memory::MakeTag("Bench")) R::DrawableNode());
            d->localBox.set(Math::Vector(-1, -1, -1, 1), Math::Vector(1, 1, 1, 1));
            d->matrix.setTranslation(Math::Vector(coord(random), coord(random), coord(random), 1));
            objects.push_back(d);
            velocity.emplace_back(speed(random), speed(random), speed(random), 0);
        }
    }
    // Moves a tenth of the objects, a different tenth each frame.
    void Step() {
        for (int i = frame % 10; i < kObjects; i += 10) {
            R::DrawableNode& d = *objects[std::size_t(i)];
            Math::Vector t = d.matrix[3];
            t.x += velocity[std::size_t(i)].x;
            t.y += velocity[std::size_t(i)].y;
            t.z += velocity[std::size_t(i)].z;
            // Objects leaving the cube come back on the other side, so the views keep their share.
            for (int a = 0; a < 3; ++a)
                if (t[a] > 100) t[a] -= 200;
                else if (t[a] < -100) t[a] += 200;
            d.matrix.setTranslation(t);
            d.flags |= R::CullingObject::kMoved;
        }
        ++frame;
    }
};

Math::Matrix44 View(float half) {
    Math::Matrix44 m;
    m.setIdentity();
    m[0][0] = m[1][1] = m[2][2] = 1 / half;
    return m;
}

void BM_TreeFrame(benchmark::State& state) {
    Scene scene;
    R::AabbTree tree;
    for (auto& d : scene.objects) tree.AddObject(d.Get());
    tree.Update();
    const Math::Matrix44 view = View(kHalf[state.range(0)]);
    std::size_t seen = 0;
    for (auto _ : state) {
        scene.Step();
        tree.Update();
        seen = tree.Query(1, view).size();
        benchmark::DoNotOptimize(seen);
    }
    state.counters["seen"] = double(seen);
}
BENCHMARK(BM_TreeFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LoopFrame(benchmark::State& state) {
    Scene scene;
    const Math::Matrix44 view = View(kHalf[state.range(0)]);
    std::vector<R::CullingObject*> result;
    result.reserve(kObjects);
    for (auto _ : state) {
        scene.Step();
        Math::Frustum frustum;
        Math::BuildFrustum(frustum, view);
        result.clear();
        for (auto& d : scene.objects) {
            d->flags &= ~R::CullingObject::kMoved;
            if ((d->flags & 1) != 1) continue;
            const Math::Aabb b = d->WorldBox();
            const Math::Vector c((b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2, 1);
            const Math::Vector e((b.max.x - b.min.x) / 2, (b.max.y - b.min.y) / 2, (b.max.z - b.min.z) / 2, 0);
            if (Math::FrustumIntersectsBox(frustum, c, e)) result.push_back(d.Get());
        }
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["seen"] = double(result.size());
}
BENCHMARK(BM_LoopFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PrintRatios(const bench::RatioReporter& r) {
    const char* views[] = {"5 %", "25 %", "60 %"};
    for (int v = 0; v < 3; ++v) {
        const double ratio = r.Ratio("BM_TreeFrame/" + std::to_string(v) + "/real_time",
                                     "BM_LoopFrame/" + std::to_string(v) + "/real_time");
        if (ratio >= 0) std::printf("tree / loop, view seeing %s: %.2f times its time\n", views[v], ratio);
    }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
