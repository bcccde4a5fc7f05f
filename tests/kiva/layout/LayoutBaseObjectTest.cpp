// The common base-object operations, the generic creator and the resource request.
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <gtest/gtest.h>

#include <vector>

#include "LayoutDoubles.h"
#include "LayoutTestSupport.h"
#include <writers/LybWriter.h>

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;

constexpr const char* kTriggerPath = "BaseObjects/TriggerBox/TriggerBoxBaseObject";

class ITestBaseObject : public L::ILayoutBaseObject {};

class TestBaseObject : public L::LayoutBaseObject<ITestBaseObject> {
public:
    std::int32_t GetType() override { return 8; }
    // Sends a fixed request of two keys. `results` is emptied again before returning, so the nodes
    // are copied to `seen` for the test; when the request is not made, `seen` keeps what the
    // previous call left.
    void Setup(const L::LayoutSetupContext& context) override {
        L::LayoutResourceKey keys[2] = {{0x76696E73u, nullptr}, {0x6C656166u, nullptr}};
        requested = RequestResources(context, keys, 2, &results);
        if (requested) seen.assign(results.GetData(), results.GetData() + results.GetCount());
        results.Reset();
    }
    // Binds nothing and never touches its argument, so a test can pass null just to trigger a walk
    // over the listeners.
    bool BindResources(L::ILayoutResourceBindInfo*) override {
        core_.Notify(&L::ILayoutBaseObjectListener::OnBaseObjectNotify1);
        return true;
    }
    L::LayoutResourceResults results;
    std::vector<Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode*> seen;
    bool requested = false;

protected:
    // Matches the position 28 at which the record test below writes its type-data pointer; the two
    // must change together.
    std::uint32_t TypeDataField() override { return 28; }
};

class TestCreator : public L::LayoutBaseObjectCreator {
public:
    TestCreator() : LayoutBaseObjectCreator(8, kTriggerPath) {}
    L::ILayoutBaseObject* CreateBaseObject() override {
        return new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) TestBaseObject;
    }
};

class Listener : public L::ILayoutBaseObjectListener {
public:
    void OnBaseObjectNotify0(L::ILayoutBaseObject**) override {}
    // With removeSelf set, the listener list changes while the object is still walking it, which
    // is the case the listener test is after.
    void OnBaseObjectNotify1(L::ILayoutBaseObject** owner) override {
        ++bound;
        if (removeSelf) (*owner)->RemoveListener(this);
    }
    void OnBaseObjectNotify2(L::ILayoutBaseObject**) override {}
    bool IsInstanceObjectListener() override { return false; }
    L::ILayoutInstanceObject* GetInstanceObject() override { return nullptr; }
    int bound = 0;
    bool removeSelf = false;
};

// Installs a private factory whose type-8 creator is the one above, so objects are made and
// destroyed along the normal factory path and show up in its statistics.
class LayoutBaseObjectTest : public laytest::LayMemoryFixture {
protected:
    void SetUp() override {
        LayMemoryFixture::SetUp();
        ASSERT_EQ(Lay::GetLayoutObjectFactory(), nullptr);
        factory_ = new (Lay::LayTag("Kiva.Lay.Factory")) L::LayoutObjectFactory;
        ASSERT_NE(factory_, nullptr);
        ASSERT_TRUE(laytest::ReplaceCreator(factory_, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr")) TestCreator));
        Lay::SetLayoutObjectFactory(factory_);
    }
    void TearDown() override {
        Lay::SetLayoutObjectFactory(nullptr);  // deletes it
        LayMemoryFixture::TearDown();
    }
    // The cast holds because SetUp replaced the type-8 creator with TestCreator, which makes
    // nothing but TestBaseObject. The caller owns the creation reference and has to release it.
    TestBaseObject* Make() { return static_cast<TestBaseObject*>(factory_->CreateBaseObject(8)); }
    // Reads the factory's own count, so a destruction shows here only if it went through the
    // factory.
    std::uint32_t Destroyed() {
        L::LayoutFactoryStatistics s;
        factory_->GetStatistics("BaseObj", &s);
        return s.destructions;
    }
    L::LayoutObjectFactory* factory_ = nullptr;
};

// Checks that the text and checksum tests agree on the creator's path and on a near miss.
TEST_F(LayoutBaseObjectTest, CreatorAcceptsItsPathByTextAndByCrcOnly) {
    TestCreator creator;
    EXPECT_TRUE(creator.IsTypeName(kTriggerPath));
    EXPECT_TRUE(creator.IsTypeNameCrc(laytest::LybWriter::Crc32(kTriggerPath)));
    // Differs from the real path only in the case of its last letter, so a comparison that ignored
    // case or stopped early would wrongly accept it.
    const char* near = "BaseObjects/TriggerBox/TriggerBoxBaseObjecT";
    EXPECT_FALSE(creator.IsTypeName(near));
    EXPECT_FALSE(creator.IsTypeNameCrc(laytest::LybWriter::Crc32(near)));
    EXPECT_FALSE(creator.IsTypeName(nullptr));
    EXPECT_EQ(creator.CreateInstanceObjectProperty(), nullptr);
    // The base creator can be used directly for its name and type, but makes no object unless
    // CreateBaseObject is overridden.
    L::LayoutBaseObjectCreator generic(16, "BaseObjects/Null/NullBaseObject");
    EXPECT_EQ(generic.CreateBaseObject(), nullptr);
    EXPECT_EQ(factory_->FindCreatorForClassPath(kTriggerPath)->GetType(), 8);
}

// The count runs 1, 2, 1, 0. The statistics are read at 1 and again at 0, to show that only the
// last release destroys the object and that its memory is returned.
TEST_F(LayoutBaseObjectTest, ReleaseAtZeroDestroysThroughTheFactory) {
    const int label = Lay::LayMemoryLabelIndex("Kiva.Lay.Layout.BaseObj");
    TestBaseObject* object = Make();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->AddRef();
    object->Release();
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(Destroyed(), 0u);
    object->Release();
    EXPECT_EQ(Destroyed(), 1u);
    EXPECT_EQ(Label(label).liveBytes, 0u);
}

// The getters must work before any record is set, giving an empty id and zeros, and read from the
// record once SetData has run.
TEST_F(LayoutBaseObjectTest, FreshObjectAnswersNeutralValuesAndRecordFieldsReadThroughTheView) {
    TestBaseObject* object = Make();
    EXPECT_STREQ(object->GetId(), "");
    EXPECT_EQ(object->GetIdCrc(), 0u);
    EXPECT_EQ(object->GetParameterData(), 0u);
    EXPECT_EQ(object->GetTypeData(), 0u);
    EXPECT_EQ(object->GetUserData(), 0u);
    object->SetUserData(reinterpret_cast<std::uintptr_t>(this));
    EXPECT_EQ(object->GetUserData(), reinterpret_cast<std::uintptr_t>(this)) << "the word holds a pointer";

    laytest::LybWriter w;
    const std::uint32_t record = w.Record({kTriggerPath, "BaseObjects/BaseObject"}, "Box01", 40);
    const std::uint32_t parameters = w.Alloc(8);
    const std::uint32_t typeData = w.Alloc(8);
    // Position 24 is where GetParameterData looks, and 28 is the one TypeDataField names. Both
    // getters answer the offset inside the chunk, which is why they can be compared with the
    // values from Alloc.
    w.Pointer(record, 40, 24, parameters);
    w.Pointer(record, 40, 28, typeData);
    auto built = w.Build(0);
    L::ChunkView chunk = L::OpenLayoutChunk(built.image.data(), std::uint32_t(built.image.size()), "t");
    ASSERT_TRUE(object->SetData(chunk, record));
    EXPECT_STREQ(object->GetId(), "Box01");
    EXPECT_EQ(object->GetIdCrc(), laytest::LybWriter::Crc32("Box01"));
    EXPECT_EQ(object->GetParameterData(), parameters);
    EXPECT_EQ(object->GetTypeData(), typeData);
    // Released while `built` is still in scope, so the object does not outlive the image its
    // record is in.
    object->Release();
}

// Removal fills the gap with the last entry, so order is not kept: taking a out of [a, b, c]
// leaves [c, b].
TEST_F(LayoutBaseObjectTest, ListenersRemoveBySwappingTheLastAndMaySelfRemoveDuringNotification) {
    TestBaseObject* object = Make();
    Listener a, b, c;
    object->AddListener(&a);
    object->AddListener(&b);
    object->AddListener(&c);
    object->RemoveListener(&a);
    ASSERT_EQ(object->GetListenerCount(), 2u);
    EXPECT_EQ(object->GetListener(0), &c);
    object->RemoveListener(&a);  // absent: nothing
    EXPECT_EQ(object->GetListenerCount(), 2u);

    // c now sits in slot 0. When it removes itself during the call, b moves into slot 0 and the
    // count drops to 1, so the walk goes on to index 1 and ends.
    c.removeSelf = true;
    object->BindResources(nullptr);
    EXPECT_EQ(c.bound, 1);
    // The walk reads the count again and stops at it: the listener swapped into the freed
    // slot is passed over, and nothing past the array is read.
    EXPECT_EQ(b.bound, 0);
    EXPECT_EQ(object->GetListenerCount(), 1u);
    // Notifies the given listener directly: a was removed earlier and is still reached.
    object->NotifyBound(&a);
    EXPECT_EQ(a.bound, 1);
    // The listeners are locals of this test, so the object drops its pointers to them before it is
    // released.
    object->ClearListeners();
    EXPECT_EQ(object->GetListenerCount(), 0u);
    object->Release();
}

// 127 is the last valid key and 128 the first invalid one. Keys and values are passed by address,
// and a removed key is looked up as null again.
TEST_F(LayoutBaseObjectTest, PropertyKeysBelow128AreValidAndValuesAreKept) {
    TestBaseObject* object = Make();
    const std::uint32_t k127 = 127, k128 = 128, value = 42;
    EXPECT_TRUE(object->IsValidPropertyKey(&k127));
    EXPECT_FALSE(object->IsValidPropertyKey(&k128));
    object->SetPropertyValue(&k127, &value);
    ASSERT_NE(object->FindPropertyValue(&k127), nullptr);
    EXPECT_EQ(*object->FindPropertyValue(&k127), 42u);
    object->RemovePropertyValue(&k127);
    EXPECT_EQ(object->FindPropertyValue(&k127), nullptr);
    object->Release();
}

// Stands in for the side that answers a resource request. It notes the size of the result array on
// arrival and fills entry 1 only, so it needs a request with at least two keys.
class FillSecond : public L::ILayoutSetupListener {
public:
    void RequestResources(L::LayoutResourceRequest* request) override {
        count = request->results->GetCount();
        layoutId = request->layoutId;
        type = request->type;
        (*request->results)[1] = reinterpret_cast<Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode*>(&count);
    }
    void OnSettings(std::uint32_t, std::uint32_t) override {}
    Lay::Common::Chronograph* GetChronograph() override { return nullptr; }
    std::size_t count = 0;
    std::uint32_t layoutId = 0;
    std::int32_t type = 0;
};

// Gives the layout a recognizable id, so the test can follow 77 from the setup context into the
// request.
class IdLayout : public L::testdoubles::NullLayoutManager {
public:
    std::uint32_t GetLayoutId() override { return 77; }
};

// Two keys go in, so the listener must already find two entries. It writes only the second, which
// leaves the first to show what an unanswered key looks like.
TEST_F(LayoutBaseObjectTest, SetupSizesTheResultsToTheKeysAndLeavesUnfilledEntriesNull) {
    TestBaseObject* object = Make();
    FillSecond listener;
    IdLayout layout;
    object->Setup({&layout, &listener});
    ASSERT_TRUE(object->requested);
    EXPECT_EQ(listener.count, 2u);
    EXPECT_EQ(listener.layoutId, 77u);
    EXPECT_EQ(listener.type, 8);
    ASSERT_EQ(object->seen.size(), 2u);
    EXPECT_EQ(object->seen[0], nullptr);
    EXPECT_NE(object->seen[1], nullptr);

    // Without a listener nobody could answer, so the request reports false and `seen` is left as
    // it was.
    object->Setup({&layout, nullptr});
    EXPECT_FALSE(object->requested) << "no request without a listener";
    object->Release();
}

}  // namespace
