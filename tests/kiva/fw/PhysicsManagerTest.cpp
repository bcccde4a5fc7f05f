/*
 * Checks that a physics manager brings the Kinet context up and down with it, and that its
 * renderer turns plane, capsule, text and half-sphere calls into the expected debug primitives.
 * The fixture installs an allocator and a log callback globally and empties the primitive list, so
 * the drawing tests can read results back by index in drawing order. Managers live inside the test
 * bodies and are gone before the fixture takes its allocator away.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Fw/Physics/PhysicsManager.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace {

namespace K = Varn::Kiva::Engine::Kinet;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
using Varn::Kiva::Engine::Fw::Framework::Physics::PhysicsManager;

// Kept at namespace level because the log callback captures nothing; each message is stored with
// its level, newest last.
std::vector<std::pair<std::string, int>> gLines;

struct MallocAllocator : K::Base::Memory::IMemoryAllocator {
    void* Allocate(std::size_t size) override { return std::malloc(size); }
    void* AllocateAligned(std::size_t, std::size_t size) override { return std::malloc(size); }
    void* AllocateAlignedSecondary(std::size_t, std::size_t size) override { return std::malloc(size); }
    void Free(void* block) override { std::free(block); }
};

struct RefusingAllocator : K::Base::Memory::IMemoryAllocator {
    void* Allocate(std::size_t) override { return nullptr; }
    void* AllocateAligned(std::size_t, std::size_t) override { return nullptr; }
    void* AllocateAlignedSecondary(std::size_t, std::size_t) override { return nullptr; }
    void Free(void*) override {}
};

struct PhysicsManagerTest : ::testing::Test {
    void SetUp() override {
        gLines.clear();
        saved = Varn::Kiva::Engine::engineLogCallback;
        Varn::Kiva::Engine::engineLogCallback = [](const char* text, int level) {
            gLines.emplace_back(text, level);
            return 1;
        };
        K::SetMemoryAllocator(&allocator);
        // Primitives are kept outside the fixture, so the counts and indexes in the tests hold
        // only if the list starts empty.
        RI::ClearDebugPrimitives();
    }
    void TearDown() override {
        K::SetMemoryAllocator(nullptr);
        Varn::Kiva::Engine::engineLogCallback = saved;
    }
    MallocAllocator allocator;
    Varn::Kiva::Engine::EngineLogFunction saved = nullptr;
};

TEST_F(PhysicsManagerTest, StartsTheContextWithRendererAndFilter) {
    {
        // The inner scope makes the manager's destructor run before the last two checks, which
        // want the renderer gone and the count back from 1 to 0.
        PhysicsManager manager;
        ASSERT_NE(manager.GetRenderer(), nullptr);
        EXPECT_EQ(K::GetDebugRenderer(), manager.GetRenderer());
        EXPECT_EQ(K::GetInitializeCount(), 1u);
        ASSERT_FALSE(gLines.empty());
        EXPECT_EQ(gLines.back(), (std::pair<std::string, int>{"KINET-ENGINE : Version 1.0.4\n", 5}));
        K::Base::Misc::IMessageHandler* handler = K::GetMessageHandler();
        ASSERT_NE(handler, nullptr);
        const struct {
            int type, level;
        } cases[] = {{1, 3}, {2, 4}, {5, 0}, {0, 0}};
        for (const auto& c : cases) {
            EXPECT_EQ(handler->Output("m", c.type), 1);
            EXPECT_EQ(gLines.back().second, c.level) << c.type;
        }
    }
    EXPECT_EQ(K::GetDebugRenderer(), nullptr);
    EXPECT_EQ(K::GetInitializeCount(), 0u);
}

TEST_F(PhysicsManagerTest, PlaneIsASlabUnderItsSurface) {
    PhysicsManager manager;
    PhysicsManager::PhysicsRenderer* r = manager.GetRenderer();
    r->SetColor(0.1f, 0.2f, 0.3f, 0.4f);
    r->SetShapeFlag(7);
    const float up[3] = {0, 1, 0};
    r->DrawPlane(up, 2.0f);
    ASSERT_EQ(RI::DebugPrimitiveCount(), 1u);
    const RI::DebugPrimitive* p = RI::GetDebugPrimitive(0);
    EXPECT_EQ(p->shape, RI::DebugShape::Box);
    EXPECT_EQ(p->mode, 7);
    EXPECT_FLOAT_EQ(p->color[1], 0.7f);  // its own colour, not the renderer's
    // Applies the transform by hand: elements from 0, 4 and 8 hold the box's axes, and from 12 the
    // translation. For the upward plane at 2, y runs from -8 to 2, so the slab is 10 thick and
    // stops at the surface.
    auto corner = [&](const float c[3], int axis) {
        return c[0] * p->transform[axis] + c[1] * p->transform[4 + axis] + c[2] * p->transform[8 + axis] +
               p->transform[12 + axis];
    };
    const float expectedMin[3] = {-10000, -8, -10000}, expectedMax[3] = {10000, 2, 10000};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(corner(p->a, axis), expectedMin[axis], 1e-3f);
        EXPECT_NEAR(corner(p->b, axis), expectedMax[axis], 1e-3f);
    }
    // A tilted plane puts the slab's top face through normal x distance.
    const float x[3] = {1, 0, 0};
    r->DrawPlane(x, 3.0f);
    const RI::DebugPrimitive* q = RI::GetDebugPrimitive(1);
    const float top[3] = {0, 0, 0};
    float at[3];
    for (int axis = 0; axis < 3; ++axis)
        at[axis] = top[0] * q->transform[axis] + top[1] * q->transform[4 + axis] + top[2] * q->transform[8 + axis] +
                   q->transform[12 + axis];
    EXPECT_NEAR(at[0], 3.0f, 1e-5f);
    // The slab's up axis maps onto the normal.
    EXPECT_NEAR(q->transform[4], 1.0f, 1e-5f);
    // Upright capsules run along the transform's vertical.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    // Length 4 is split evenly about the pose's origin, giving y -2 and 2. The ends already
    // include the pose's translation, hence x = 5.
    r->DrawCapsule(identity, 0.5f, 4.0f);
    const RI::DebugPrimitive* c = RI::GetDebugPrimitive(2);
    EXPECT_EQ(c->shape, RI::DebugShape::Capsule);
    EXPECT_FLOAT_EQ(c->a[1], -2.0f);
    EXPECT_FLOAT_EQ(c->b[1], 2.0f);
    EXPECT_FLOAT_EQ(c->a[0], 5.0f);
    const float pos[3] = {0, 0, 0};
    r->DrawText(pos, "hit");
    // Channels are scaled by 255 and cut off, not rounded, with the first in the top byte: 0.1
    // gives 25.5 and so 25, 0.3 gives 76.5 and so 76.
    EXPECT_EQ(RI::GetDebugPrimitive(3)->packedColor, (25u << 24) | (51u << 16) | (76u << 8) | 102u);
}

TEST_F(PhysicsManagerTest, AHalfSphereIsAUnitSphereAboutItsBaseOffset) {
    PhysicsManager manager;
    PhysicsManager::PhysicsRenderer* r = manager.GetRenderer();
    // A pose scaled by radii (2, 4, 2) at (1, 0, 0): the offset moves along the scaled y axis.
    const float pose[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1};
    const float base[4] = {0, -0.375f, 0, 1};
    r->DrawHemiSphere(pose, base);
    ASSERT_EQ(RI::DebugPrimitiveCount(), 1u);
    const RI::DebugPrimitive* p = RI::GetDebugPrimitive(0);
    EXPECT_EQ(p->shape, RI::DebugShape::Sphere);
    EXPECT_FLOAT_EQ(p->radius, 1.0f);
    EXPECT_FLOAT_EQ(p->transform[5], 4.0f);
    EXPECT_FLOAT_EQ(p->transform[12], 1.0f);
    // An offset of -0.375 along an axis scaled by 4 moves the centre by -1.5; the radius stays 1
    // because the scale remains in the transform.
    EXPECT_FLOAT_EQ(p->transform[13], -1.5f);
}

TEST_F(PhysicsManagerTest, AnExhaustedAllocatorLeavesNoRenderer) {
    // Declared before the manager so that it outlives it; it replaces the fixture's allocator
    // until TearDown clears the setting.
    RefusingAllocator refusing;
    K::SetMemoryAllocator(&refusing);
    PhysicsManager manager;
    EXPECT_EQ(manager.GetRenderer(), nullptr);
    EXPECT_EQ(K::GetDebugRenderer(), nullptr);
}

}  // namespace
