// Occluders: the draw bridge makes one per instance, one-sided unless the record says two,
// placed by the instance's scale, rotation and translation under its parent; a rebuild makes
// the new occluder before it lets the old one go; the default bridge makes none and the
// failure is logged at level 1.
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Calyra/Layout/OcclusionBaseObject.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "BoxPlacementSupport.h"

namespace {

using namespace boxtest;
namespace CE = Lay::External;

// Gives the box a fixed id, which the expected error line shows between the angle brackets.
class NamedBox : public PlacedBox {
public:
    const char* GetId() override { return "occ01"; }
};

// A host bridge that makes occluders with rising ids and records what it is asked.
struct HostDraw : Lay::LayoutMemoryObject, CE::ILayDrawManager {
    std::int32_t CreateOcclusionObject(bool oneSided) override {
        // The line is written before next goes up, so it shows the id that is returned: 5 for the
        // first occluder, then 6 and 7.
        calls.push_back("create " + std::to_string(next) + (oneSided ? " one" : " two"));
        return next++;
    }
    bool ReleaseOcclusionObject(std::int32_t id) override {
        calls.push_back("release " + std::to_string(id));
        return true;
    }
    void SetObjectMatrix(std::int32_t id, const Matrix44& m) override {
        calls.push_back("matrix " + std::to_string(id));
        // Only the latest matrix of each id is kept here, while calls keeps the order of all
        // requests.
        matrices[id] = m;
    }
    void Reset() override {}
    std::int32_t next = 5;
    std::vector<std::string> calls;
    std::map<std::int32_t, Matrix44> matrices;
};

// Builds occluder bases from written records and places named instances on them. A test that needs
// real ids installs HostDraw first; without it the default bridge answers.
class OccluderTest : public BoxFixture {
protected:
    L::OcclusionBaseObject* Occluder(std::uint8_t twoSided) {
        const std::uint32_t typeData = writer.Alloc(8);
        const std::uint32_t record = BoxRecord(L::kClassOcclusion, {{17, twoSided}});
        writer.Pointer(record, 48, 28, typeData);
        // The record has just been added to the writer, so whatever an earlier call left in built
        // is dropped before Base is asked for the object.
        built = {};
        auto* o = static_cast<L::OcclusionBaseObject*>(Base(L::kOcclusionBaseType, record));
        // Kept so that a test can compare it with what GetTypeData returns.
        typeData_ = typeData;
        return o;
    }
    NamedBox* PlaceNamed(L::ILayoutBaseObject* base, Vector scale, Vector at, Vector angles) {
        auto* instance = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) NamedBox;
        instance->scale = scale;
        instance->translation = at;
        instance->rotation = angles;
        // Scale, position and rotation are set before the base object is attached, so they are
        // already in place when the instance gets its base.
        instance->SetBaseObject(base);
        instances.push_back(instance);
        return instance;
    }
    HostDraw* InstallHost() {
        auto* host = new (Lay::LayTag("Kiva.Lay.Extrn.Dw")) HostDraw;
        DE::testing::InstallExternalManagers(host, nullptr, nullptr, nullptr);
        // The raw pointer is returned so that the test can read the recorded calls while the
        // layout code uses the same object.
        return host;
    }
    static L::OcclusionInstanceObjectProperty* Prop(L::ILayoutInstanceObject* i) {
        // The cast is unchecked, so this is only for instances whose base is an occlusion base.
        return static_cast<L::OcclusionInstanceObjectProperty*>(i->GetProperty());
    }
    std::uint32_t typeData_ = 0;
};

TEST_F(OccluderTest, TheDefaultBridgeMakesNoneAndTheFailureIsLoggedAtLevelOne) {
    L::OcclusionBaseObject* occ = Occluder(0);
    EXPECT_EQ(10, occ->GetType());
    EXPECT_EQ(typeData_, occ->GetTypeData());
    EXPECT_EQ(0u, occ->GetResourceTypeCode(0));
    auto* creator = Lay::GetLayoutObjectFactory()->FindCreator(10);
    ASSERT_NE(nullptr, creator);
    EXPECT_TRUE(creator->IsTypeName("BaseObjects/OcclusionCulling/OcclusionCullingBaseObject"));
    NamedBox* instance = PlaceNamed(occ, Vector(1, 1, 1, 0), Vector(0, 0, 0, 1), Vector(0, 0, 0, 0));
    ASSERT_NE(nullptr, Prop(instance));
    // -1 stands for no occluder. The property itself exists as soon as the base is set, before any
    // occluder is made.
    EXPECT_EQ(-1, Prop(instance)->GetOccluderId());
    // Earlier lines are dropped, so the count below covers the failed initialisation alone.
    quiet.Clear();
    EXPECT_FALSE(instance->InitializeTypeSpec());
    // Lines are matched by level and full text, so other messages do not matter, but the error
    // must appear exactly once.
    int found = 0;
    for (const auto& l : quiet.Lines())
        found += l.first == 1 &&
                 l.second == "[ERROR] OcclusionBaseObject<occ01>エラー：Occluder生成失敗！Layoutデータ設定を見直して下さい！\n";
    EXPECT_EQ(1, found);
    EXPECT_EQ(-1, Prop(instance)->GetOccluderId());
    EXPECT_EQ(0, occ->CreateOccluder(nullptr, nullptr));
}

TEST_F(OccluderTest, AHostMakesOccludersPlacedUnderTheParentAndRebuildsBeforeReleasing) {
    HostDraw* host = InstallHost();
    L::OcclusionBaseObject* occ = Occluder(0);
    const float quarter = float(M_PI / 2);
    NamedBox* instance = PlaceNamed(occ, Vector(2, 3, 4, 0), Vector(1, 0, 0, 1), Vector(0, quarter, 0, 0));
    Matrix44 parent;
    Matrix44::makeTranslation(parent, Vector(10, 20, 30, 1));
    // With no occluder there is nothing to send, yet the parent is not lost: the matrix sent at
    // initialisation below already contains it.
    Prop(instance)->UpdateWorldMatrix(parent, instance);
    EXPECT_TRUE(host->calls.empty()) << "no occluder yet";
    ASSERT_TRUE(instance->InitializeTypeSpec());
    EXPECT_EQ(5, Prop(instance)->GetOccluderId());
    EXPECT_EQ((std::vector<std::string>{"create 5 one", "matrix 5"}), host->calls);
    // The x axis, scaled by 2, is turned onto -z; the origin lands at translation + parent.
    const Matrix44& m = host->matrices[5];
    // The quarter turn is about y, so the y axis keeps its direction and is just scaled by 3. The
    // last row is (1, 0, 0) + (10, 20, 30) = (11, 20, 30).
    ExpectNear(m[0], 0, 0, -2);
    ExpectNear(m[1], 0, 3, 0);
    ExpectNear(m[3], 11, 20, 30);

    host->calls.clear();
    EXPECT_TRUE(Prop(instance)->RebuildOccluder());
    // The new occluder is made and placed before number 5 is released, so there is no moment
    // without one.
    EXPECT_EQ((std::vector<std::string>{"create 6 one", "matrix 6", "release 5"}), host->calls);
    EXPECT_EQ(6, Prop(instance)->GetOccluderId());

    host->calls.clear();
    Prop(instance)->UpdateWorldMatrix(parent, instance);
    // Moving an instance that has an occluder only sends a new matrix; the id stays 6.
    EXPECT_EQ((std::vector<std::string>{"matrix 6"}), host->calls);

    host->calls.clear();
    instance->TerminateTypeSpec();
    EXPECT_EQ((std::vector<std::string>{"release 6"}), host->calls);
    // The id goes back to -1, which is what makes the second termination below release nothing.
    EXPECT_EQ(-1, Prop(instance)->GetOccluderId());
    host->calls.clear();
    instance->TerminateTypeSpec();
    EXPECT_TRUE(host->calls.empty()) << "nothing held";

    // A two-sided record asks for a two-sided occluder; destruction releases it.
    L::OcclusionBaseObject* both = Occluder(1);
    EXPECT_TRUE(both->IsTwoSided());
    NamedBox* second = PlaceNamed(both, Vector(1, 1, 1, 0), Vector(0, 0, 0, 1), Vector(0, 0, 0, 0));
    host->calls.clear();
    ASSERT_TRUE(second->InitializeTypeSpec());
    // The host's numbering goes on from the first instance, which used up 5 and 6.
    EXPECT_EQ("create 7 two", host->calls[0]);
    host->calls.clear();
    // The instance is taken off the fixture's list before it is deleted here, so the list keeps no
    // pointer to a dead object.
    instances.pop_back();
    // TerminateTypeSpec is not called first: the release of 7 has to come from destruction itself.
    delete second;
    EXPECT_EQ((std::vector<std::string>{"release 7"}), host->calls);

    // A property without a base object cannot rebuild.
    L::OcclusionInstanceObjectProperty lone;
    EXPECT_FALSE(lone.RebuildOccluder());
}

}  // namespace
