// Shared fixtures of the physics tests: an allocator that counts live blocks, a message
// handler and engine log that record lines, a debug renderer that records calls, and a
// fixture with an initialised world that puts everything back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace phytest {

namespace K = Varn::Kiva::Engine::Kinet;
namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// The three allocate calls all go through Take, so the refusal settings below act on each of them.
// A test picks the block to be refused, then checks that live falls back to zero.
struct CountingAllocator : K::Base::Memory::IMemoryAllocator {
    void* Allocate(std::size_t size) override { return Take(16, size); }
    void* AllocateAligned(std::size_t alignment, std::size_t size) override { return Take(alignment, size); }
    void* AllocateAlignedSecondary(std::size_t alignment, std::size_t size) override { return Take(alignment, size); }
    void Free(void* block) override {
        // A null free leaves live alone, since the refused allocation it may come from was not
        // counted.
        if (!block) return;
        --live;
        std::free(block);
    }
    void* Take(std::size_t alignment, std::size_t size) {
        // These refusals come before ++taken, so they use up none of the failAt count. With
        // refuseAbove 64 and failAt 2, requests of 100, 16 and 32 bytes give null, a block and
        // null: the 100 is not counted, and the 32 is the second.
        if (refuse || size > refuseAbove || size == refuseSize) return nullptr;
        if (failAt > 0 && ++taken == failAt) return nullptr;
        void* p = nullptr;
        // posix_memalign needs a multiple of the pointer size, so smaller alignments are raised to
        // it: 4 becomes 8 where pointers have 8 bytes. A nonzero result means failure, and live
        // stays as it was.
        if (posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment, size ? size : 1)) return nullptr;
        ++live;
        return p;
    }
    // Atomic, so blocks taken and freed on several threads still add up. The settings below are
    // plain and must not change while another thread allocates.
    std::atomic<int> live{0};
    bool refuse = false;
    std::size_t refuseAbove = std::size_t(-1);  // refuses only blocks larger than this
    std::size_t refuseSize = 0;                 // refuses blocks of exactly this size
    int failAt = 0;                             // refuses the failAt-th allocation (1-based); 0 never
    // Counts only while failAt is above zero and is not reset here. Once it has passed failAt no
    // further request matches, so a second planned failure needs it set back to zero.
    int taken = 0;
};

struct RecordingHandler : K::Base::Misc::IMessageHandler {
    int Output(const char* text, int type) override {
        // The text is copied into a string, so the entry does not depend on the caller's buffer.
        messages.emplace_back(text, type);
        return 1;
    }
    std::vector<std::pair<std::string, int>> messages;
};

// Engine log lines of the current test.
inline std::vector<std::pair<std::string, int>>& LogLines() {
    // One list for the whole test program, living longer than a single test. That is why SetUp
    // empties it.
    static std::vector<std::pair<std::string, int>> lines;
    return lines;
}

// Values of a transformed shape start with its 16 matrix floats, so its own numbers begin at index
// 16. Calls recorded with an empty list can be counted but not measured, and those with an empty
// body leave no trace.
struct RecordingRenderer : K::IDebugRenderable {
    struct Call {
        std::string what;
        std::vector<float> values;
    };
    void Add(const char* what, std::vector<float> values) { calls.push_back({what, std::move(values)}); }
    static std::vector<float> M(const float m[16]) { return std::vector<float>(m, m + 16); }
    void SetColor(float r, float g, float b, float a) override { Add("colour", {r, g, b, a}); }
    void SetDepthTest(bool) override {}
    void SetShapeFlag(std::uint8_t) override {}
    void DrawBox(const float t[16], const float h[3]) override {
        auto v = M(t);
        v.insert(v.end(), h, h + 3);
        Add("box", v);
    }
    void DrawPlane(const float n[3], float d) override { Add("plane", {n[0], n[1], n[2], d}); }
    // Transform, then the two points.
    void DrawLine(const float t[16], const float* a, const float* b) override {
        // Gives 22 values: the matrix at 0 to 15, a at 16 to 18 and b at 19 to 21.
        auto v = M(t);
        v.insert(v.end(), a, a + 3);
        v.insert(v.end(), b, b + 3);
        Add("line", v);
    }
    void DrawSphere(const float t[16], float r) override {
        auto v = M(t);
        v.push_back(r);
        Add("sphere", v);
    }
    void DrawCapsuleBetween(const float*, const float*, float) override { Add("capsule-between", {}); }
    void DrawCapsule(const float t[16], float r, float h) override {
        auto v = M(t);
        v.push_back(r), v.push_back(h);
        Add("capsule", v);
    }
    void DrawCylinder(const float t[16], float r, float h) override {
        auto v = M(t);
        v.push_back(r), v.push_back(h);
        Add("cylinder", v);
    }
    void DrawEllipsoid(const float*, const float*) override { Add("ellipsoid", {}); }
    void DrawHemiSphere(const float t[16], const float o[4]) override {
        auto v = M(t);
        v.insert(v.end(), o, o + 4);
        Add("hemisphere", v);
    }
    // Transform, vertex count, index count, then the vertices (three floats each).
    void DrawTriangles(const float t[16], const float* vs, std::uint32_t vc, const std::uint32_t*,
                       std::uint32_t ic) override {
        auto v = M(t);
        // The counts sit at 16 and 17 and the vertices start at 18. With a null vertex pointer the
        // list ends after these 18 values.
        v.push_back(float(vc)), v.push_back(float(ic));
        if (vs) v.insert(v.end(), vs, vs + 3 * vc);
        Add("triangles", v);
    }
    void DrawWorldLine(const float*, const float*) override {}
    void DrawText(const float* p, const char* text) override {
        Add("text", {p[0], p[1], p[2]});
        // Texts are kept apart from the float values, so the n-th "text" call belongs to texts[n].
        texts.push_back(text);
    }
    void DrawScreenText(float, float, const char*) override {}
    void DrawLine2D(float, float, float, float) override {}
    void DrawRect2D(float, float, float, float, bool) override {}
    std::vector<Call> calls;
    std::vector<std::string> texts;
};

// The library on a counting allocator, with its handler and the engine log recorded; every
// block must be back when the test ends.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        K::SetMemoryAllocator(&allocator);
        K::SetMessageHandler(&handler);
        LogLines().clear();
        savedLog = Varn::Kiva::Engine::engineLogCallback;
        // A lambda without captures converts to a plain function pointer, so it reaches the lines
        // through LogLines and not through a member.
        Varn::Kiva::Engine::engineLogCallback = [](const char* text, int level) {
            LogLines().emplace_back(text, level);
            return 1;
        };
    }
    void TearDown() override {
        // Checked while the allocator is still installed; derived fixtures must free their own
        // objects before calling this. EXPECT lets the lines below run after a failure, so the
        // global settings are still put back.
        EXPECT_EQ(allocator.live.load(), 0) << "physics blocks left after the test";
        K::SetMemoryAllocator(nullptr);
        K::SetMessageHandler(nullptr);
        K::SetDebugRenderer(nullptr);
        Varn::Kiva::Engine::engineLogCallback = savedLog;
    }

    CountingAllocator allocator;
    RecordingHandler handler;
    Varn::Kiva::Engine::EngineLogFunction savedLog = nullptr;
};

// A world on the library fixture.
class WorldTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        world = new RD::World();
        // A failed ASSERT here skips the test body, but TearDown still runs and deletes the world.
        ASSERT_TRUE(world->Initialize());
    }
    void TearDown() override {
        // The world goes before the base TearDown, which would otherwise count its blocks as left
        // over.
        delete world;
        world = nullptr;
        LibraryTest::TearDown();
    }
    RD::Detail::WorldCore& Core() { return *world->GetCore(); }
    bool Logged(const std::string& prefix) const {
        // A reverse search from position 0 can match only at the start, so this tests a prefix
        // without scanning the line.
        for (const auto& line : LogLines())
            if (line.first.rfind(prefix, 0) == 0) return true;
        return false;
    }
    bool Said(const std::string& text) const {
        for (const auto& m : handler.messages)
            if (m.first == text) return true;
        return false;
    }

    RD::World* world = nullptr;
};

// A world whose test makes its bodies through Body(); they go with ClearBodies or the test.
class BodiesWorldTest : public WorldTest {
protected:
    void TearDown() override {
        // Bodies are deleted while their world still exists.
        ClearBodies();
        WorldTest::TearDown();
    }
    RD::RigidBody* Body(const Vector& at) {
        // The fixture owns the body from here on. A test that deletes one itself leaves a dangling
        // pointer for ClearBodies to delete again.
        bodies.push_back(world->CreateRigidBody());
        bodies.back()->SetPosition(at);
        return bodies.back();
    }
    void ClearBodies() {
        for (RD::RigidBody* b : bodies) delete b;
        bodies.clear();
    }

    std::vector<RD::RigidBody*> bodies;
};

}  // namespace phytest
