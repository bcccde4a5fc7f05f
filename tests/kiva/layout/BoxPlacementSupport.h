// Fixtures for placed boxes: a real physics world behind the layout system's default bridge
// managers, base-object records written with LybWriter, and instances whose transform a test
// sets directly.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/LayPhysicsManager.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>

#include "../memory/LogCapture.h"
#include <writers/LybWriter.h>
#include "NullWorld.h"

namespace boxtest {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace CK = Lay::External::Kinet;
namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
namespace Ctl = Varn::Kiva::Engine::Kinet::Controller;
namespace SO = Varn::Kiva::Engine::Common::ISceneObject;
namespace DE = Varn::Kiva::Engine::Lay::Default::External;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// Stands up a layout system over a live physics host, so that placement tests can drive real rigid
// bodies. A test writes records through the writer, turns them into base objects with Base, puts
// instances over those with Place and reads the resulting body back with BodyOf. Records have to
// be written before the first Base call, because that call builds the chunk image. The fixture
// keeps both the base objects and the instances, and teardown unwinds instances, bases, layout
// system and host in that order.
struct Scene : laytest::NullWorld {};

// An instance whose scale, rotation and translation the test sets.
class PlacedBox : public L::LayoutInstanceObject {
public:
    void GetLocalTranslation(Vector* out) override { *out = translation; }
    void GetLocalRotation(Vector* out) override { *out = rotation; }
    void GetLocalScale(Vector* out) override { *out = scale; }
    Vector translation{0, 0, 0, 1};
    // Angles in radians about each axis: (0, 1.5707964, 0) is a quarter turn about y.
    Vector rotation{0, 0, 0, 0};
    Vector scale{1, 1, 1, 0};
};

class BoxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<Ctl::PhysicsHost>();
        // A fatal failure leaves SetUp here, and gtest then skips the test body.
        ASSERT_TRUE(host->Initialize());
        // Set before the layout system is given the scene, so the scene already carries a running
        // host at that point.
        scene.host = host.get();
        ASSERT_EQ(0, Lay::InitializeLayoutSystem(&DE::SetupDefaultExternalManagers, nullptr));
        Lay::GetLayoutSystem()->Initialize(&scene, nullptr);
        ASSERT_NE(nullptr, Lay::GetLayoutObjectFactory());
    }
    void TearDown() override {
        for (auto* i : instances) delete i;
        for (auto* b : bases) b->Release();
        Lay::TerminateLayoutSystem(&DE::TerminateDefaultExternalManagers);
        host.reset();
    }
    RD::World* World() { return host->GetWorld(); }

    // A base-object record of the class with the bytes given at their offsets.
    std::uint32_t BoxRecord(const char* classPath, std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes,
                            std::uint32_t size = 48) {
        const std::uint32_t record = writer.Record({classPath, "BaseObjects/BaseObject"}, "Box01", size);
        // Offsets count from the record's start: {17, 3} stores 3 at record + 17.
        for (auto [at, v] : bytes) writer.U8(record + at, v);
        return record;
    }
    // Builds the chunk (once) and makes the base object of the type over the record.
    L::ILayoutBaseObject* Base(std::int32_t type, std::uint32_t record) {
        // An empty image stands for "not built yet". Later calls share the same chunk, which
        // leaves the memory behind views handed out earlier in place.
        if (built.image.empty()) built = writer.Build(0);
        L::ILayoutBaseObject* base = Lay::GetLayoutObjectFactory()->CreateBaseObject(type);
        // EXPECT with a null return, since ASSERT's bare return does not compile in a function
        // that returns a value.
        EXPECT_NE(nullptr, base);
        if (!base) return nullptr;
        base->SetData(L::ChunkView(built.Chunk(), built.ChunkLength()), record);
        bases.push_back(base);
        return base;
    }
    // The transform is set before the base object is attached. The test still has to call
    // InitializeTypeSpec or CreateRigidBody to get a body.
    PlacedBox* Place(L::ILayoutBaseObject* base, Vector scale = Vector(1, 1, 1, 0), Vector at = Vector(0, 0, 0, 1),
                     Vector angles = Vector(0, 0, 0, 0)) {
        auto* instance = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) PlacedBox;
        instance->scale = scale;
        instance->translation = at;
        instance->rotation = angles;
        instance->SetBaseObject(base);
        instances.push_back(instance);
        return instance;
    }
    // Gives null at the first missing link, so a marker without a property and a box without a
    // body both read as null.
    static RD::RigidBody* BodyOf(L::ILayoutInstanceObject* instance) {
        auto* p = instance->GetProperty();
        auto* m = p ? p->GetRigidBodyManipulator() : nullptr;
        return m ? m->GetBody() : nullptr;
    }

    // Declared first and so destroyed last: it is still there while the other members go.
    memtest::LogCapture quiet;
    Scene scene;
    std::unique_ptr<Ctl::PhysicsHost> host;
    laytest::LybWriter writer;
    laytest::LybWriter::Built built;
    std::vector<L::ILayoutBaseObject*> bases;
    std::vector<L::LayoutInstanceObject*> instances;
};

// Leaves w out; a test that needs it checks it separately.
inline void ExpectNear(const Vector& a, float x, float y, float z, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, x, eps);
    EXPECT_NEAR(a.y, y, eps);
    EXPECT_NEAR(a.z, z, eps);
}

}  // namespace boxtest
