// The engine world and its camera container.
#include <gtest/gtest.h>

#include <Kiva/Engine/Fw/ApplicationConfiguration.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>
#include <Kiva/Engine/Memory/Space.h>

namespace {

namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
namespace Mem = Varn::Kiva::Engine::Memory;
using Varn::Kiva::Engine::Common::ISceneObject::ICamera;

// Priorities are signed in the interface but compared as unsigned, so -1 becomes 4294967295 and
// loses to 1000, while 0 wins over everything. On a tie the camera created later is active.
TEST(CameraContainer, TheSmallestUnsignedPriorityIsActiveAndTheLastOfEqualOnesWins) {
    struct Case {
        std::int32_t priorities[3];
        int count;
        int active;  // index of the expected active camera
    };
    const Case cases[] = {
        {{5, 3, 0}, 2, 1},        // 3 beats 5
        {{3, 3, 0}, 2, 1},        // equal: the later one
        {{-1, 1000, 0}, 2, 1},    // -1 is the largest unsigned value
        {{-1, -1, -1}, 3, 2},     // all unprioritised: the last one
        {{7, 0, 7}, 3, 1},        // 0 beats everything
        {{2, -5, 1}, 3, 2},       // -5 is huge unsigned
    };
    for (const Case& c : cases) {
        SO::CameraContainer container;
        ICamera* cameras[3] = {};
        for (int i = 0; i < c.count; ++i) {
            cameras[i] = container.CreateCamera(i == 0 ? "a" : i == 1 ? "b" : "c");
            ASSERT_NE(nullptr, cameras[i]);
            // Priorities are set after creation, so the container has to choose again each time;
            // the result is read once all of them are in place.
            cameras[i]->SetPriority(c.priorities[i]);
        }
        EXPECT_EQ(cameras[c.active], container.GetMainCamera()) << c.priorities[0] << " " << c.priorities[1];
        // The active camera holds index 0 whatever its place in creation order.
        EXPECT_EQ(0, cameras[c.active]->GetIndex());
    }
}

// Follows one container through changes of priority and removal. Ties go by creation order and not
// by which camera was set last.
TEST(CameraContainer, ReprioritisingAndDestroyingChooseAgain) {
    SO::CameraContainer container;
    ICamera* first = container.CreateCamera("first");
    ICamera* second = container.CreateCamera("second");
    first->SetPriority(3);
    second->SetPriority(5);
    EXPECT_EQ(first, container.GetMainCamera());
    second->SetPriority(3);  // equal and later: it takes over
    EXPECT_EQ(second, container.GetMainCamera());
    first->SetPriority(3);  // equal but earlier: no change
    EXPECT_EQ(second, container.GetMainCamera());

    // Removing the active camera makes the remaining one active again without another SetPriority
    // call.
    container.DestroyCamera(second);
    EXPECT_EQ(first, container.GetMainCamera());
    EXPECT_EQ(first, container.FindCamera("first"));
    EXPECT_EQ(nullptr, container.FindCamera("second"));
    // Names are compared whole; a prefix finds nothing.
    EXPECT_EQ(nullptr, container.FindCamera("firs"));
    container.DestroyCamera(first);
    EXPECT_EQ(nullptr, container.GetMainCamera());
    EXPECT_EQ(0u, container.GetCameraCount());
}

// The slave camera keeps index 1 even when alone, but the active count stays 0 until there is a
// main camera: 0 with the slave alone, 2 with both, 1 after the slave goes.
TEST(CameraContainer, SlaveCameraCountsOnlyBesideAnActiveOne) {
    SO::CameraContainer container;
    ICamera* slave = container.CreateSlaveCamera();
    ASSERT_NE(nullptr, slave);
    EXPECT_STREQ("SlaveCamera", slave->GetName());
    EXPECT_EQ(0, container.GetActiveCameraCount());
    EXPECT_EQ(1, slave->GetIndex());
    ICamera* main = container.CreateCamera("main");
    EXPECT_EQ(2, container.GetActiveCameraCount());
    EXPECT_EQ(main, container.GetActiveCamera(0));
    EXPECT_EQ(slave, container.GetActiveCamera(1));
    EXPECT_EQ(nullptr, container.GetActiveCamera(2));
    container.DestroySlaveCamera();
    EXPECT_EQ(1, container.GetActiveCameraCount());
    // `slave` has been destroyed and serves as a mere address to search for; an unknown camera
    // gives -1.
    EXPECT_EQ(-1, container.GetCameraIndex(slave));
}

// The scene objects' own space while it lives, so their blocks can be counted.
class SceneObjectSpace {
public:
    SceneObjectSpace() : space_(Mem::CreateSpace(Mem::kComplexLink, sizeof region_, region_, "SceneObjects")) {
        if (space_) SO::MemorySpace(space_);
    }
    // The global space is put back first, so scene objects made later don't allocate from a space
    // that is about to be destroyed.
    ~SceneObjectSpace() {
        SO::MemorySpace(Mem::GetGlobalSpace());
        if (space_) Mem::DestroySpace(space_);
    }
    Mem::Space* get() { return space_; }

private:
    alignas(16) unsigned char region_[64 * 1024];
    // Null when the space couldn't be created; the constructor and destructor then leave it alone,
    // and the test asserts on get().
    Mem::Space* space_;
};

// Uses the space's free bytes as a leak check: a replaced slave camera must leave exactly as much
// room as a single one did.
TEST(CameraContainer, ASecondSlaveCameraReplacesTheFirstAndFreesIt) {
    SceneObjectSpace space;
    ASSERT_NE(nullptr, space.get());
    SO::CameraContainer container;
    ICamera* main = container.CreateCamera("main");
    // Measured with the main camera already allocated, so the differences below come from slave
    // cameras alone.
    const std::uint32_t withoutSlave = space.get()->GetFreeBytes();
    ASSERT_NE(nullptr, container.CreateSlaveCamera());
    const std::uint32_t withOneSlave = space.get()->GetFreeBytes();
    EXPECT_LT(withOneSlave, withoutSlave);
    ICamera* second = container.CreateSlaveCamera();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(withOneSlave, space.get()->GetFreeBytes());  // the first one's block was given back
    EXPECT_EQ(2, container.GetActiveCameraCount());
    EXPECT_EQ(main, container.GetActiveCamera(0));
    EXPECT_EQ(second, container.GetActiveCamera(1));
    container.DestroySlaveCamera();
    EXPECT_EQ(withoutSlave, space.get()->GetFreeBytes());
    container.DestroyCamera(main);
}

TEST(CameraContainer, MatrixCameraDefaultsAndSetters) {
    SO::CameraContainer container;
    auto* camera = static_cast<SO::MatrixCamera*>(container.CreateCamera("cam"));
    EXPECT_EQ(-1, camera->GetPriority());
    EXPECT_EQ(7.0f, camera->GetValue());
    EXPECT_FALSE(camera->MatricesSet());
    EXPECT_EQ(1.0f, camera->GetViewMatrix()[2].z);
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    // Puts distinct values in the last row, so that reading back y as 2 shows the matrix was
    // stored.
    m[3] = {1, 2, 3, 1};
    camera->SetProjectionMatrix(m);
    // Setting one of the matrices is enough to count as set.
    EXPECT_TRUE(camera->MatricesSet());
    EXPECT_EQ(2.0f, camera->GetProjectionMatrix()[3].y);
    EXPECT_EQ(&container, camera->GetContainer());
}

TEST(BaseWorld, OneCurrentWorldWithTheFrameworkConfiguration) {
    EXPECT_EQ(nullptr, SO::GetCurrentWorld());
    Varn::Kiva::Engine::Fw::Framework::ApplicationConfiguration configuration;
    // Set before the world is made, and cleared at the end because the configuration is a local
    // that would leave a dangling pointer behind.
    SO::SetWorldConfiguration(&configuration);
    {
        SO::BaseWorld world;
        EXPECT_EQ(&world, SO::GetCurrentWorld());
        EXPECT_EQ(&configuration, world.GetConfiguration());
        EXPECT_EQ(nullptr, world.GetCameraContainer());
        EXPECT_EQ(nullptr, world.GetResourceSceneGraph());
        EXPECT_EQ(0, world.Unused());
    }
    // The world withdraws itself as the current one when it is destroyed.
    EXPECT_EQ(nullptr, SO::GetCurrentWorld());
    SO::SetWorldConfiguration(nullptr);
}

// MemorySpace(nullptr) is a plain query, while a non-null argument replaces the space and is
// returned.
TEST(SceneObjectMemory, TheGlobalSpaceUntilReplaced) {
    EXPECT_EQ(Mem::GetGlobalSpace(), SO::MemorySpace(nullptr));
    alignas(16) static unsigned char region[64 * 1024];
    Mem::Space* space = Mem::CreateSpace(Mem::kComplexLink, sizeof region, region, "SceneObjects");
    ASSERT_NE(nullptr, space);
    EXPECT_EQ(space, SO::MemorySpace(space));
    EXPECT_EQ(space, SO::MemorySpace(nullptr));
    {
        // A plain new expression lands in the replaced space, under the scene objects' own label.
        SO::CameraContainer* container = new SO::CameraContainer();
        EXPECT_EQ(space, Mem::OwnerOf(container));
        EXPECT_STREQ("Kiva.Fw.SceneObject", space->GetBlockLabel(container));
        delete container;
    }
    SO::MemorySpace(Mem::GetGlobalSpace());
    Mem::DestroySpace(space);
}

}  // namespace
