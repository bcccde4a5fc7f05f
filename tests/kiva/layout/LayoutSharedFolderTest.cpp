// Shared folders: references of instances and child folders, listeners on release, the
// folder record's fields and the world-wide flagged base-object query.
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceSharedFolder.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>

#include <vector>

#include "LayoutBuildSupport.h"
#include "LayoutDoubles.h"
#include <writers/LybWriter.h>

namespace {

namespace L = laytest::L;
using laytest::LybWriter;

// Keeps the address of a released folder in call order, once per call, so a test can count how
// often it was told. The stored pointers are for counting or comparing only, since the folder is
// destroyed after the call.
class FolderListener : public L::ILayoutInstanceSharedFolderListener {
public:
    void OnSharedFolderReleased(L::ILayoutInstanceSharedFolder* folder) override { seen.push_back(folder); }
    std::vector<L::ILayoutInstanceSharedFolder*> seen;
};

class LayoutSharedFolderTest : public laytest::FactoryFixture {
protected:
    void TearDown() override {
        // Both counts are checked before the base fixture takes the factory down, so a test that
        // misses a Release on a folder or an instance fails here.
        EXPECT_EQ(Live("SharedFolder"), 0);
        EXPECT_EQ(Live("InstObj"), 0);
        FactoryFixture::TearDown();
    }
    L::ILayoutInstanceSharedFolder* Folder() { return factory_->CreateSharedFolder(); }
};

TEST_F(LayoutSharedFolderTest, InstancesAreHeldOnceEach) {
    L::ILayoutInstanceSharedFolder* folder = Folder();
    laytest::PlacedInstance* a = Instance(0, 0, 0);
    laytest::PlacedInstance* b = Instance(0, 0, 0);
    EXPECT_TRUE(folder->AddInstanceObject(a));
    EXPECT_FALSE(folder->AddInstanceObject(a));
    EXPECT_FALSE(folder->AddInstanceObject(nullptr));
    // One reference belongs to the test and one to the folder. The refused second add took none,
    // or the count would be 3.
    EXPECT_EQ(a->GetRefCount(), 2u);
    EXPECT_TRUE(folder->AddInstanceObject(b));
    EXPECT_TRUE(folder->ContainsInstanceObject(b));
    EXPECT_FALSE(folder->ContainsInstanceObject(nullptr));

    L::ILayoutInstanceSharedFolder::InstanceList list;
    laytest::PlacedInstance* other = Instance(0, 0, 0);
    // The list is filled with three foreign entries, more than the two the folder holds. A collect
    // that appended would give 5, and one that only overwrote from the front would leave 3.
    list.PushBack(other);
    list.PushBack(other);
    list.PushBack(other);
    folder->CollectInstanceObjects(&list);
    ASSERT_EQ(list.GetCount(), 2u) << "the list's contents are replaced";
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[1], b);
    other->Release();

    EXPECT_TRUE(folder->RemoveInstanceObject(a));
    EXPECT_FALSE(folder->RemoveInstanceObject(a));
    EXPECT_EQ(a->GetRefCount(), 1u);
    // Removing a closes the gap, so b moves from index 1 to index 0.
    EXPECT_EQ(folder->GetInstanceObject(0), b);

    FolderListener first, second;
    folder->AddListener(&first);
    folder->AddListener(&second);
    // Listeners, unlike instances, may be entered twice. The entries are first, second, second,
    // and one removal takes out a single entry of second, which leaves 2 and still gets second
    // told exactly once.
    folder->AddListener(&second);
    folder->RemoveListener(&second);
    EXPECT_EQ(folder->GetListenerCount(), 2u);
    folder->Release();  // from 1: told, destroyed, its instances lose one reference
    EXPECT_EQ(first.seen.size(), 1u);
    EXPECT_EQ(second.seen.size(), 1u);
    EXPECT_EQ(b->GetRefCount(), 1u);
    a->Release();
    b->Release();
}

// A child has one reference from its creator and one from the parent, however often it is added.
// Reset and the parent's destruction each give that reference back, so the child is added again
// after Reset to try the second way.
TEST_F(LayoutSharedFolderTest, ChildFoldersAreCountedAndReleasedWithTheirParent) {
    L::ILayoutInstanceSharedFolder* parent = Folder();
    L::ILayoutInstanceSharedFolder* child = Folder();
    L::ILayoutInstanceSharedFolder* stranger = Folder();
    parent->AddChildFolder(child);
    parent->AddChildFolder(child);
    parent->AddChildFolder(nullptr);
    EXPECT_EQ(parent->GetChildFolderCount(), 1u);
    EXPECT_EQ(child->GetRefCount(), 2);
    // Removing a folder that is not a child must not release it. A blind Release would take the
    // stranger from 1 to 0 and destroy it while the test still uses it.
    parent->RemoveChildFolder(stranger);
    EXPECT_EQ(stranger->GetRefCount(), 1);
    EXPECT_EQ(child->GetRefCount(), 2);
    laytest::PlacedInstance* a = Instance(0, 0, 0);
    parent->AddInstanceObject(a);
    parent->Reset();
    EXPECT_EQ(parent->GetChildFolderCount(), 0u);
    EXPECT_EQ(parent->GetInstanceObjectCount(), 0u);
    EXPECT_EQ(child->GetRefCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 1u);
    parent->AddChildFolder(child);
    parent->Release();
    EXPECT_EQ(child->GetRefCount(), 1) << "a destroyed parent gives its child back";
    child->Release();
    stranger->Release();
    a->Release();
}

// The folder record is 40 bytes: a pointer to the member list at +20, the member count at +24 and
// the attribute at +32. The list holds one 4-byte pointer per member, and each 8-byte entry has
// its value at +4, so index 1 reads 100 + 1 = 101.
TEST_F(LayoutSharedFolderTest, RecordFieldsAndIdLookUp) {
    LybWriter w;
    const std::uint32_t folderRecord = w.Record({"RefObjects/SharedFolder/SharedFolderObject"}, "Folder", 40);
    const std::uint32_t list = w.Alloc(8);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::uint32_t entry = w.Alloc(8);
        w.U32(entry + 4, 100 + i);
        w.Pointer(list, 8, 4 * i, entry);
    }
    w.Pointer(folderRecord, 40, 20, list);
    w.U32(folderRecord + 24, 2);
    w.U32(folderRecord + 32, 0xA5);
    const std::uint32_t inst = w.Instance("Named", 0, {}, 0);
    auto built = w.Build(0);
    const L::ChunkView chunk = L::OpenLayoutChunk(built.image.data(), std::uint32_t(built.image.size()), "t");
    ASSERT_FALSE(chunk.IsEmpty());
    L::ILayoutInstanceSharedFolder* folder = Folder();
    EXPECT_EQ(folder->GetBinaryAttribute(), 0u) << "no record";
    folder->SetBinary({chunk, folderRecord});
    EXPECT_EQ(folder->GetBinaryAttribute(), 0xA5u);
    EXPECT_EQ(folder->GetBinaryMemberCount(), 2u);
    EXPECT_EQ(folder->GetBinaryMemberValue(1), 101u);
    // Index 2 is one past the count of 2 and is answered with 0 instead of reading beyond the
    // list.
    EXPECT_EQ(folder->GetBinaryMemberValue(2), 0u);
    laytest::PlacedInstance* named = Instance(0, 0, 0);
    // An instance's id comes from its record, so the look-up by "Named" works only once both the
    // chunk and the record's offset are set.
    named->SetChunk(chunk);
    named->SetBinary(inst);
    folder->AddInstanceObject(named);
    EXPECT_EQ(folder->FindInstanceObjectById("Named"), named);
    EXPECT_EQ(folder->FindInstanceObjectById("Other"), nullptr);
    folder->SetName("Folder");
    laytest::Lines lines;
    folder->Dump(&lines);
    EXPECT_TRUE(lines.Has("Folder Name: Folder"));
    EXPECT_TRUE(lines.Has("InstObj Count: 1"));
    named->Release();
    folder->Release();
}

}  // namespace
