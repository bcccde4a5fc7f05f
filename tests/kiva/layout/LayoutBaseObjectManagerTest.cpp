// The base-object manager over base objects whose records come from a writer-built chunk.
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "LayoutTestSupport.h"
#include <writers/LybWriter.h>

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;

class IProbe : public L::ILayoutBaseObject {};

// Type 5 or 8; on its last release it may ask its manager for another base object.
template <int Type>
class Probe : public L::LayoutBaseObject<IProbe> {
public:
    // The request is made from inside the destructor, so it reaches the manager while that manager
    // is still in the middle of destroying this object.
    ~Probe() override {
        if (createOnRelease && manager) created = manager->CreateBaseObject(Type);
    }
    std::int32_t GetType() override { return Type; }
    // These are static because the creator passes no arguments and the result must outlive the
    // object that produced it. Each Type has its own copies, so setting Probe<8>::manager leaves
    // Probe<5> alone.
    static inline L::ILayoutBaseObjectManager* manager = nullptr;
    static inline bool createOnRelease = false;
    // Starts as a non-null marker: finding null afterwards proves that a creation was attempted
    // and refused, not that it never happened.
    static inline L::ILayoutBaseObject* created = reinterpret_cast<L::ILayoutBaseObject*>(1);
};

// Ties a type number to the class path that the records name: 5 gives "Probe/Five", any other
// number "Probe/Eight".
template <int Type>
class ProbeCreator : public L::LayoutBaseObjectCreator {
public:
    ProbeCreator() : LayoutBaseObjectCreator(Type, Type == 5 ? "Probe/Five" : "Probe/Eight") {}
    L::ILayoutBaseObject* CreateBaseObject() override {
        return new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) Probe<Type>;
    }
};

class LayoutBaseObjectManagerTest : public laytest::LayMemoryFixture {
protected:
    // Builds a private factory with both probe creators, then a manager from it, then a chunk
    // holding the records the tests bind. The creators go in before the manager is asked for any
    // object.
    void SetUp() override {
        LayMemoryFixture::SetUp();
        ASSERT_EQ(Lay::GetLayoutObjectFactory(), nullptr);
        auto* factory = new (Lay::LayTag("Kiva.Lay.Factory")) L::LayoutObjectFactory;
        ASSERT_NE(factory, nullptr);
        laytest::ReplaceCreator(factory, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr")) ProbeCreator<5>);
        laytest::ReplaceCreator(factory, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr")) ProbeCreator<8>);
        Lay::SetLayoutObjectFactory(factory);
        manager_ = factory->CreateBaseObjectManager();
        ASSERT_NE(manager_, nullptr);
        for (const char* id : {"plumless", "buckeroo", "twin", "other"})
            records_[id] = writer_.Record({"Probe/Eight", "BaseObjects/BaseObject"}, id, 40);
        // "twin2" is only the map key. The record's own id is "twin", which gives two records at
        // different addresses with the same id.
        records_["twin2"] = writer_.Record({"Probe/Eight", "BaseObjects/BaseObject"}, "twin", 40);
        built_ = writer_.Build(0);
        // built_ is a member declared before chunk_, so the image bytes outlive the view opened on
        // them.
        chunk_ = L::OpenLayoutChunk(built_.image.data(), std::uint32_t(built_.image.size()), "t");
        ASSERT_FALSE(chunk_.IsEmpty());
    }
    // The manager goes first, while the factory that destroys it is still installed. A test that
    // destroyed the manager itself leaves manager_ null here. The probe statics outlive the
    // fixture and are cleared so that nothing leaks into the next test.
    void TearDown() override {
        Lay::GetLayoutObjectFactory()->DestroyBaseObjectManager(manager_);
        Probe<5>::createOnRelease = Probe<8>::createOnRelease = false;
        Probe<5>::manager = Probe<8>::manager = nullptr;
        Lay::SetLayoutObjectFactory(nullptr);
        LayMemoryFixture::TearDown();
    }
    // A type-8 object bound to the record named key and registered at its address.
    L::ILayoutBaseObject* Registered(const char* key) {
        L::ILayoutBaseObject* object = manager_->CreateBaseObject(8);
        // The data must be set before registration, because the address used as the key comes from
        // the bound record.
        object->SetData(chunk_, records_.at(key));
        manager_->RegisterBaseObject(L::GetBaseObjectAddress(object), object);
        object->Release();  // the creation reference goes to the registry
        // The caller gets a borrowed pointer: the registry's reference is the only one left, so
        // the object lives until it is unregistered or destroyed.
        return object;
    }
    L::ILayoutBaseObjectManager* manager_ = nullptr;
    laytest::LybWriter writer_;
    laytest::LybWriter::Built built_;
    L::ChunkView chunk_;
    std::map<std::string, std::uint32_t> records_;
};

// "plumless" and "buckeroo" are a known CRC-32 collision. Asserting it first keeps the test
// meaningful, since with different checksums the later checks would pass without comparing text.
TEST_F(LayoutBaseObjectManagerTest, EqualCrcIdsAreTellApartByText) {
    ASSERT_EQ(laytest::LybWriter::Crc32("plumless"), laytest::LybWriter::Crc32("buckeroo"));
    L::ILayoutBaseObject* plumless = Registered("plumless");
    // Only "plumless" is registered so far; a lookup by checksum alone would return it here.
    EXPECT_EQ(manager_->FindBaseObjectById("buckeroo"), nullptr);
    L::ILayoutBaseObject* buckeroo = Registered("buckeroo");
    EXPECT_EQ(manager_->FindBaseObjectById("plumless"), plumless);
    EXPECT_EQ(manager_->FindBaseObjectById("buckeroo"), buckeroo);
    EXPECT_EQ(manager_->FindBaseObjectOfTypeById(8, "buckeroo"), buckeroo);
    EXPECT_EQ(manager_->FindBaseObjectOfTypeById(5, "buckeroo"), nullptr);
    EXPECT_EQ(plumless->GetUserData(), reinterpret_cast<std::uintptr_t>(manager_));
    EXPECT_EQ(plumless->GetRefCount(), 1) << "registration holds a reference";
    manager_->DestroyBaseObject(buckeroo);
    EXPECT_EQ(manager_->FindBaseObjectById("buckeroo"), nullptr);
    // Destroying one of the colliding objects must not take the other's entry with it.
    EXPECT_EQ(manager_->FindBaseObjectById("plumless"), plumless);
}

TEST_F(LayoutBaseObjectManagerTest, SameIdGivesTheFirstRegisteredAndAUsedAddressAnswersTheEarlierObject) {
    L::ILayoutBaseObject* first = Registered("twin");
    L::ILayoutBaseObject* second = Registered("twin2");
    EXPECT_EQ(manager_->FindBaseObjectById("twin"), first);
    // Drops the reference that kept `first` alive, so the pointer is not used again below.
    manager_->UnregisterBaseObject(L::GetBaseObjectAddress(first), first);
    EXPECT_EQ(manager_->FindBaseObjectById("twin"), second);

    L::ILayoutBaseObject* other = manager_->CreateBaseObject(8);
    other->SetData(chunk_, records_.at("other"));
    const Lay::TLayAddress_ address = L::GetBaseObjectAddress(second);
    // Registering at an occupied address returns the previous occupant, yet the new object takes
    // the place: the lookup two lines down answers `other`.
    EXPECT_EQ(manager_->RegisterBaseObject(address, other), second);
    other->Release();
    EXPECT_EQ(manager_->FindBaseObjectByAddress(address), other);
    EXPECT_EQ(manager_->FindBaseObjectByAddress(address + 1), nullptr);
}

// DestroyAllBaseObjects deletes the probe, whose destructor calls CreateBaseObject(8) on the same
// manager. That nested call must return null and log one line rather than add to the arrays being
// emptied.
TEST_F(LayoutBaseObjectManagerTest, CreationDuringDestroyAllIsSkippedWithAReport) {
    Probe<8>::manager = manager_;
    Probe<8>::createOnRelease = true;
    manager_->CreateBaseObject(8);
    // Capture starts after the setup calls, so the comparison with the full text also proves that
    // nothing else was logged.
    memtest::LogCapture log;
    manager_->DestroyAllBaseObjects();
    EXPECT_EQ(Probe<8>::created, nullptr);
    EXPECT_EQ(log.Text(), "[Lay] BaseObjMgrで全削除中にBaseObjectをCreateしようとしましたがスキップ\n");
    ASSERT_NE(manager_->GetBaseObjectsOfType(8), nullptr) << "an emptied type keeps its array";
    EXPECT_EQ(manager_->GetBaseObjectsOfType(8)->GetCount(), 0u);
    // No type-5 object was ever made, so there is no array at all, unlike the empty one kept for
    // type 8.
    EXPECT_EQ(manager_->GetBaseObjectsOfType(5), nullptr);
    EXPECT_EQ(manager_->GetBaseObjectCount(), 0u);
    Probe<8>::createOnRelease = false;
}

// The type-8 object is created first on purpose: the expected order five, five2, eight shows
// sorting by type, with creation order kept inside a type.
TEST_F(LayoutBaseObjectManagerTest, CollectsInAscendingTypeOrderAndDestroysEverythingItMade) {
    const int label = Lay::LayMemoryLabelIndex("Kiva.Lay.Layout.BaseObj");
    L::ILayoutBaseObject* eight = manager_->CreateBaseObject(8);
    L::ILayoutBaseObject* five = manager_->CreateBaseObject(5);
    L::ILayoutBaseObject* five2 = manager_->CreateBaseObject(5);
    L::LayoutBaseObjectArray all;
    manager_->CollectBaseObjects(&all);
    ASSERT_EQ(all.GetCount(), 3u);
    EXPECT_EQ(all[0], five);
    EXPECT_EQ(all[1], five2);
    EXPECT_EQ(all[2], eight);
    EXPECT_EQ(manager_->GetBaseObjectCount(), 3u);
    manager_->DestroyBaseObject(five);
    EXPECT_EQ(manager_->GetBaseObjectsOfType(5)->GetCount(), 1u);
    // `five2` and `eight` are still alive at this point, so zero live bytes afterwards shows that
    // the manager destroys what it still holds.
    Lay::GetLayoutObjectFactory()->DestroyBaseObjectManager(manager_);
    // Keeps TearDown from destroying the same manager twice.
    manager_ = nullptr;
    EXPECT_EQ(Label(label).liveBytes, 0u) << "base objects and the manager are gone";
}

}  // namespace
