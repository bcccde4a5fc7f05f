// One frame of draw-layer culling. The cube rows: 2,000 or 20,000 objects in a 200-unit cube,
// 10 % of them moving each frame, in draw layers of at most 2,000 (a tree's capacity); each
// layer's tree Update and Query against a brute-force loop over the same objects with the
// same mask and frustum test, for views that see about 5 %, 25 % and 60 % of them. The
// flight rows: a camera flying over a streamed map of four draw layers, rows of map tiles
// added ahead and removed behind, walkers moving, a view pass and a shadow pass per frame.
// The ratios print at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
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
namespace Mem = ::Varn::Kiva::Engine::Memory;

using Drawable = SG::ReferencePtr<R::DrawableNode>;

constexpr int kLayerSize = R::AabbTree::kCapacity;
// Half-size of a cube window holding the fraction of a 200-unit cube.
constexpr float kHalf[3] = {36.8f, 63.0f, 84.3f};  // 5 %, 25 %, 60 %

Drawable MakeDrawable(const Math::Vector& at, float half, std::uint32_t flags) {
    Drawable d(new (Mem::MakeTag("Bench")) R::DrawableNode());
    d->localBox.set(Math::Vector(-half, -half, -half, 1), Math::Vector(half, half, half, 1));
    d->matrix.setTranslation(at);
    d->flags = flags;
    return d;
}

// The loop's selection: every object whose flags hold mask and whose world box meets the
// frustum; the moved bit is cleared as the tree's Update would.
void LoopSelect(const std::vector<R::DrawableNode*>& objects, std::uint32_t mask, const Math::Matrix44& view,
                std::vector<R::CullingObject*>& result) {
    Math::Frustum frustum;
    Math::BuildFrustum(frustum, view);
    for (R::DrawableNode* d : objects) {
        d->flags &= ~R::CullingObject::kMoved;
        if ((d->flags & mask) != mask) continue;
        const Math::Aabb b = d->WorldBox();
        const Math::Vector c((b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2, 1);
        const Math::Vector e((b.max.x - b.min.x) / 2, (b.max.y - b.min.y) / 2, (b.max.z - b.min.z) / 2, 0);
        if ((d->flags & R::CullingObject::kNeverCulled) || Math::FrustumIntersectsBox(frustum, c, e))
            result.push_back(d);
    }
}

struct Scene {
    std::vector<Drawable> objects;
    std::vector<Math::Vector> velocity;
    std::vector<std::vector<R::DrawableNode*>> layers;
    std::mt19937 random{7};
    int frame = 0;

    explicit Scene(int count) {
        std::uniform_real_distribution<float> coord(-100, 100), speed(-0.5f, 0.5f);
        layers.resize(std::size_t((count + kLayerSize - 1) / kLayerSize));
        for (int i = 0; i < count; ++i) {
            const float x = coord(random), y = coord(random), z = coord(random);
            objects.push_back(MakeDrawable(Math::Vector(x, y, z, 1), 1, 0x31));
            layers[std::size_t(i / kLayerSize)].push_back(objects.back().Get());
            velocity.emplace_back(speed(random), speed(random), speed(random), 0);
        }
    }
    // Moves a tenth of the objects, a different tenth each frame.
    void Step() {
        for (std::size_t i = std::size_t(frame % 10); i < objects.size(); i += 10) {
            R::DrawableNode& d = *objects[i];
            Math::Vector t = d.matrix[3];
            t.x += velocity[i].x;
            t.y += velocity[i].y;
            t.z += velocity[i].z;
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
    Scene scene(int(state.range(1)));
    std::vector<std::unique_ptr<R::AabbTree>> trees;
    for (const auto& layer : scene.layers) {
        trees.emplace_back(new (Mem::MakeTag("Bench")) R::AabbTree());
        for (R::DrawableNode* d : layer) trees.back()->AddObject(d);
        trees.back()->Update();
    }
    const Math::Matrix44 view = View(kHalf[state.range(0)]);
    std::size_t seen = 0;
    for (auto _ : state) {
        scene.Step();
        seen = 0;
        for (auto& tree : trees) {
            tree->Update();
            seen += tree->Query(1, view).size();
        }
        benchmark::DoNotOptimize(seen);
    }
    state.counters["seen"] = double(seen);
}

void BM_LoopFrame(benchmark::State& state) {
    Scene scene(int(state.range(1)));
    const Math::Matrix44 view = View(kHalf[state.range(0)]);
    std::vector<R::CullingObject*> result;
    result.reserve(std::size_t(kLayerSize));
    std::size_t seen = 0;
    for (auto _ : state) {
        scene.Step();
        seen = 0;
        for (const auto& layer : scene.layers) {
            result.clear();
            LoopSelect(layer, 1, view, result);
            seen += result.size();
            benchmark::DoNotOptimize(result.data());
        }
    }
    state.counters["seen"] = double(seen);
}

BENCHMARK(BM_TreeFrame)->ArgsProduct({{0, 1, 2}, {2000, 20000}})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoopFrame)->ArgsProduct({{0, 1, 2}, {2000, 20000}})->Unit(benchmark::kMicrosecond)->UseRealTime();

// The streamed map: 32-unit tiles, eight across; each tile holds 60 objects of four kinds,
// one draw layer each: buildings and rocks (view and shadow passes), foliage (both), decals
// (view only) and walkers (view and shadow, moving every frame). Rows of tiles load 160
// units ahead of the camera and unload 64 units behind it.
constexpr float kTile = 32.0f;
constexpr int kAcross = 8, kPerTile = 60, kLayers = 4;

struct Placed {
    Drawable drawable;
    int layer;
    Math::Vector velocity;
};

struct Flight {
    std::deque<std::vector<Placed>> rows;  // loaded tile rows, nearest first
    int firstRow = 0;                      // map row index of rows.front()
    float cameraZ = 0.0f;
    int frame = 0;
    std::vector<R::DrawableNode*> layers[kLayers];  // the loop's view of the layers
    std::unique_ptr<R::AabbTree> trees[kLayers];
    bool useTrees;

    explicit Flight(bool trees_) : useTrees(trees_) {
        if (useTrees)
            for (auto& t : trees) t.reset(new (Mem::MakeTag("Bench")) R::AabbTree());
        Stream();
    }
    std::vector<Placed> MakeRow(int row) {
        std::mt19937 random(std::uint32_t(1000 + row));
        std::uniform_real_distribution<float> unit(0, 1);
        std::vector<Placed> placed;
        for (int tile = 0; tile < kAcross; ++tile)
            for (int k = 0; k < kPerTile; ++k) {
                const float x = (float(tile - kAcross / 2) + unit(random)) * kTile;
                const float z = (float(row) + unit(random)) * kTile;
                const float kind = unit(random);
                const int layer = kind < 0.35f ? 0 : kind < 0.75f ? 1 : kind < 0.9f ? 2 : 3;
                const float half = layer == 0 ? 1 + 4 * unit(random) : layer == 1 ? 0.5f + 1.5f * unit(random) : 0.5f;
                const std::uint32_t flags = layer == 2 ? 0x01 : 0x11;
                const Math::Vector at(x, layer == 2 ? 0.05f : half, z, 1);
                Placed p{MakeDrawable(at, half, flags), layer, Math::Vector(0, 0, 0, 0)};
                if (layer == 3) p.velocity = Math::Vector(unit(random) - 0.5f, 0, unit(random) - 0.5f, 0);
                placed.push_back(std::move(p));
            }
        return placed;
    }
    void Add(std::vector<Placed>& row) {
        for (Placed& p : row) {
            if (useTrees) trees[p.layer]->AddObject(p.drawable.Get());
            else layers[p.layer].push_back(p.drawable.Get());
        }
    }
    void Remove(std::vector<Placed>& row) {
        for (Placed& p : row) {
            if (useTrees) {
                trees[p.layer]->RemoveObject(p.drawable.Get());
                continue;
            }
            auto& v = layers[p.layer];
            for (std::size_t i = 0; i < v.size(); ++i)
                if (v[i] == p.drawable.Get()) {
                    v.erase(v.begin() + std::ptrdiff_t(i));
                    break;
                }
        }
    }
    void Stream() {
        const int wantFirst = int(std::floor((cameraZ - 64) / kTile)), wantLast = int(std::floor((cameraZ + 160) / kTile));
        while (!rows.empty() && firstRow < wantFirst) {
            Remove(rows.front());
            rows.pop_front();
            ++firstRow;
        }
        if (rows.empty()) firstRow = wantFirst;
        while (firstRow + int(rows.size()) <= wantLast) {
            rows.push_back(MakeRow(firstRow + int(rows.size())));
            Add(rows.back());
        }
    }
    void Step() {
        cameraZ += 1.5f;
        ++frame;
        Stream();
        for (auto& row : rows)
            for (Placed& p : row) {
                if (p.layer != 3) continue;
                Math::Vector t = p.drawable->matrix[3];
                t.x += p.velocity.x;
                t.z += p.velocity.z;
                p.drawable->matrix.setTranslation(t);
                p.drawable->flags |= R::CullingObject::kMoved;
            }
    }
    // A perspective view along the flight (60 degrees, near 0.5, far 150) swaying left and right.
    Math::Matrix44 CameraView() const {
        const float yaw = 0.4f * std::sin(0.01f * float(frame)), s = std::sin(yaw), c = std::cos(yaw);
        const float cx = 20.0f * std::sin(0.004f * float(frame)), cy = 6.0f, cz = cameraZ;
        const float f = 1.0f / std::tan(0.5f * 1.047f), aspect = 16.0f / 9.0f, n = 0.5f, far = 150.0f;
        const float A = (far + n) / (far - n), B = -2 * far * n / (far - n);
        Math::Matrix44 m;
        m.setIdentity();
        m[0] = Math::Vector(f / aspect * c, 0, A * s, s);
        m[1] = Math::Vector(0, f, 0, 0);
        m[2] = Math::Vector(-f / aspect * s, 0, A * c, c);
        const float depth = -(s * cx + c * cz);
        m[3] = Math::Vector(f / aspect * (-c * cx + s * cz), -f * cy, A * depth + B, depth);
        return m;
    }
    // The shadow pass: a light box of 120 x 60 x 120 units around the camera.
    Math::Matrix44 ShadowView() const {
        Math::Matrix44 m;
        m.setIdentity();
        m[0][0] = 1 / 60.0f;
        m[1][1] = 1 / 30.0f;
        m[2][2] = 1 / 60.0f;
        m[3] = Math::Vector(0, -30 / 30.0f, -(cameraZ + 40) / 60.0f, 1);
        return m;
    }
};

void BM_FlightTree(benchmark::State& state) {
    Flight flight(true);
    std::size_t seen = 0;
    for (auto _ : state) {
        flight.Step();
        const Math::Matrix44 view = flight.CameraView(), shadow = flight.ShadowView();
        seen = 0;
        for (int l = 0; l < kLayers; ++l) {
            flight.trees[l]->Update();
            seen += flight.trees[l]->Query(1, view).size();
            if (l != 2) seen += flight.trees[l]->Query(0x10, shadow).size();
        }
        benchmark::DoNotOptimize(seen);
    }
    state.counters["seen"] = double(seen);
}

void BM_FlightLoop(benchmark::State& state) {
    Flight flight(false);
    std::vector<R::CullingObject*> result;
    std::size_t seen = 0;
    for (auto _ : state) {
        flight.Step();
        const Math::Matrix44 view = flight.CameraView(), shadow = flight.ShadowView();
        seen = 0;
        for (int l = 0; l < kLayers; ++l) {
            result.clear();
            LoopSelect(flight.layers[l], 1, view, result);
            seen += result.size();
            if (l != 2) {
                result.clear();
                LoopSelect(flight.layers[l], 0x10, shadow, result);
                seen += result.size();
            }
            benchmark::DoNotOptimize(result.data());
        }
    }
    state.counters["seen"] = double(seen);
}
BENCHMARK(BM_FlightTree)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);
BENCHMARK(BM_FlightLoop)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

void PrintRatios(const bench::RatioReporter& r) {
    const char* views[] = {"5 %", "25 %", "60 %"};
    const char* viewRows[] = {"view_5", "view_25", "view_60"};
    for (int objects : {2000, 20000})
        for (int v = 0; v < 3; ++v) {
            const std::string args = "/" + std::to_string(v) + "/" + std::to_string(objects) + "/real_time";
            const double ratio = r.Ratio("BM_TreeFrame" + args, "BM_LoopFrame" + args);
            if (ratio < 0) continue;
            std::printf("tree / loop, %d objects, view seeing %s: %.2f times its time\n", objects, views[v],
                        ratio);
            bench::PrintFigure(std::to_string(objects) + "_objects_" + viewRows[v], ratio, "loop");
        }
    const double flight = r.Ratio("BM_FlightTree/iterations:2000/real_time", "BM_FlightLoop/iterations:2000/real_time");
    if (flight < 0) return;
    std::printf("tree / loop, streamed flight: %.2f times its time\n", flight);
    bench::PrintFigure("flight", flight, "loop");
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
