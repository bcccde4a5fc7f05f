// Path graphs for the path search tests: written with the path data writer from its text
// form, loaded into three searches as the scene and the package loader do (blocks offered
// as the loader offers them), a fake layout ray over walls and strips of ground, and the
// debug output captured.
#pragma once
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <app/common/scene/datasheet/ScenePathSearch.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/PathDataWriter.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vireo::scene::test {

using Varn::Kiva::Engine::Math::Vector;

inline std::uint32_t le32At(const fixtures::Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
inline void putLe32At(fixtures::Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// Walls block rays of the visibility mask: a wall is the plane x = at for z in [z0, z1].
struct FakeWorld {
    struct Wall {
        float at, z0, z1;
        bool backFaceOnly = false;  // its normal faces along +x whatever the ray does
    };
    std::vector<Wall> walls;
    // Ground: triangle t covers x in [t, t+1) on y = 0; its path block.
    std::int32_t groundBlock = 0;
    std::int32_t rays = 0;
    static FakeWorld*& current() {
        static FakeWorld* world = nullptr;
        return world;
    }
    static bool cast(const Vector& o, const Vector& d, float length, std::uint32_t mask, PathRayHit* hit) {
        FakeWorld* w = current();
        if (!w) return false;
        ++w->rays;
        static const int kShape = 0;
        if (mask == 2) {
            if (d.y >= 0.0f || o.y < 0.0f || o.y + d.y * length > 0.0f) return false;
            const float t = -o.y / d.y;
            const float x = o.x + d.x * t, z = o.z + d.z * t;
            if (x < 0.0f || z < -1.0f || z > 2.0f) return false;
            const std::int32_t tri = std::int32_t(std::floor(x));
            hit->shape = &kShape;
            hit->shapeType = 8;
            hit->triangle = tri;
            hit->pathBlock = w->groundBlock;
            hit->position = Vector(x, 0.0f, z, 1.0f);
            hit->normal = Vector(0.0f, 1.0f, 0.0f, 0.0f);
            hit->hasCorners = true;
            hit->corners[0] = Vector(float(tri), 0.0f, 0.0f, 1.0f);
            hit->corners[1] = Vector(float(tri + 1), 0.0f, 0.0f, 1.0f);
            hit->corners[2] = Vector(float(tri + 1), 0.0f, 1.0f, 1.0f);
            return true;
        }
        for (const Wall& wall : w->walls) {
            if (d.x == 0.0f) continue;
            const float t = (wall.at - o.x) / d.x;
            if (t < 0.0f || t > length) continue;
            const float z = o.z + d.z * t;
            if (z < wall.z0 || z > wall.z1) continue;
            hit->shape = &kShape;
            hit->shapeType = 8;
            hit->normal = wall.backFaceOnly ? Vector(d.x > 0 ? 1.0f : -1.0f, 0, 0, 0)
                                            : Vector(d.x > 0 ? -1.0f : 1.0f, 0, 0, 0);
            return true;
        }
        return false;
    }
};

class PathFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        SceneIndexPathSearch::resetMeshMapVersion();
        FakeWorld::current() = &world_;
        setPathRaycast(&FakeWorld::cast);
        makeSearches();
        capture_.Clear();
    }
    void TearDown() override {
        requests_.reset();
        for (int i = 2; i >= 0; --i) slots_[i].reset();
        for (AttributeInfoToNodeId* b : owned_) delete b;
        owned_.clear();
        setPathRaycast(nullptr);
        FakeWorld::current() = nullptr;
        SceneIndexPathSearch::resetMeshMapVersion();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    void makeSearches() {
        requests_.reset();
        for (int i = 2; i >= 0; --i) slots_[i].reset();
        slots_[0] = std::make_unique<SceneIndexPathSearch>(0);
        slots_[1] = std::make_unique<SceneIndexPathSearch>(1, slots_[0].get());
        slots_[2] = std::make_unique<SceneIndexPathSearch>(2, slots_[0].get());
        SceneIndexPathSearch* s[3] = {slots_[0].get(), slots_[1].get(), slots_[2].get()};
        requests_ = std::make_unique<PathSearchRequestList>(s);
    }
    // Parses text, writes both files and loads them into the three slots; every block of
    // the resource is offered (collision version as given per block, default the file's).
    void load(const std::string& text, std::int32_t packageBlock = 7) {
        std::string error;
        ASSERT_TRUE(fixtures::parsePathText(text, &graph_, &error)) << error;
        file_ = fixtures::writeMeshNodeFile(graph_);
        resource_ = fixtures::writePathResource(graph_.blocks);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(slots_[i]->loadMeshNodeBinary(file_.data(), std::uint32_t(file_.size()), i == 0));
        for (std::size_t k = 0; k < graph_.blocks.size(); ++k) offer(resource_, k, graph_.blocks[k].collisionVersion, packageBlock);
    }
    // Offers entry k of a resource as the package loader does; true when kept.
    bool offer(fixtures::Bytes& resource, std::size_t k, std::uint32_t version, std::int32_t packageBlock = 7) {
        std::uint32_t words[7];
        for (int w = 0; w < 7; ++w) words[w] = le32At(resource, 20 + 28 * k + 4 * w);
        auto* info = new AttributeInfoToNodeId(resource.data(), words, version, packageBlock);
        info->pathSize = std::uint32_t(resource.size());
        if (!info->complete()) {
            delete info;
            return false;
        }
        if (!slots_[0]->checkBlockVersion(info->index, info)) return false;
        info->next = slots_[0]->head;
        if (slots_[0]->head) slots_[0]->head->previous = info;
        slots_[0]->head = info;
        if (!slots_[0]->tail) slots_[0]->tail = info;
        ++slots_[0]->count;
        owned_.push_back(info);
        return true;
    }
    // Runs a started search to its end (at most 100,000 iterations).
    static std::int32_t run(SceneIndexPathSearch& s) {
        std::int32_t code = 3;
        for (int i = 0; i < 1000 && code == 3; ++i) code = s.step(100);
        return code;
    }
    // The nodes from start along parent links (at most 1,000).
    static std::vector<std::uint32_t> chain(SceneIndexPathSearch& s, std::uint32_t from) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t n = from; n != 0xFFFFFFFFu && out.size() < 1000;) {
            out.push_back(n);
            const IndexPathSearchNodeDynamicInfo* d = s.getDynamicInfo(n);
            if (!d) break;
            n = d->parent;
        }
        return out;
    }
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    static std::uint32_t id(std::int32_t block, std::uint32_t index) { return fixtures::pathId(block, index); }
    static FixedName key(const char* text) { return FixedName::fromText(text); }

    FakeWorld world_;
    std::unique_ptr<SceneIndexPathSearch> slots_[3];
    std::unique_ptr<PathSearchRequestList> requests_;
    std::vector<AttributeInfoToNodeId*> owned_;  // accepted blocks; the loader's role
    fixtures::PathGraphDesc graph_;
    fixtures::Bytes file_;
    fixtures::Bytes resource_;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

}  // namespace vireo::scene::test
