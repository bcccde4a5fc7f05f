// The physics, path, light-probe and attribute resource nodes: copies through the physics
// allocator's two spaces, nodes over movable blocks that follow compaction, their memory
// pointers, the factories and the resource scene graph's registration of the four kinds.
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../memory/MovableTestSupport.h"

namespace {

namespace C = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Kinet = ::Varn::Kiva::Engine::Kinet;

// Records which of its two spaces each block came from; installed for one test.
class TwoSpaceAllocator final : public Kinet::Base::Memory::IMemoryAllocator {
public:
    // Plain allocations are served from the first space at 16-byte alignment, so they land in
    // `first` like any aligned request.
    void* Allocate(std::size_t size) override { return AllocateAligned(16, size); }
    void* AllocateAligned(std::size_t alignment, std::size_t size) override { return Take(alignment, size, first); }
    void* AllocateAlignedSecondary(std::size_t alignment, std::size_t size) override {
        return noSecond ? nullptr : Take(alignment, size, second);
    }
    // The block's space isn't known here, so it is erased from both sets; erasing an absent key
    // does nothing. Its address stays in `freed` after the memory is gone, to be compared but
    // never read through.
    void Free(void* block) override {
        if (!block) return;
        first.erase(block);
        second.erase(block);
        freed.push_back(block);
        std::free(block);
    }
    void* Take(std::size_t alignment, std::size_t size, std::set<void*>& into) {
        if (refuse) return nullptr;
        alignments.push_back(alignment);
        // std::aligned_alloc wants a size that is a multiple of the alignment, so the size is
        // rounded up and one more alignment unit is added. 40 bytes at alignment 64 become (40 +
        // 63) / 64 * 64 + 64 = 128.
        void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment + alignment);
        into.insert(block);
        return block;
    }
    std::set<void*> first, second;
    // Addresses in the order they were freed, so back() is the latest one.
    std::vector<void*> freed;
    std::vector<std::size_t> alignments;
    // Makes all three allocation calls return null, whichever space they ask for.
    bool refuse = false;
    bool noSecond = false;  // as the game runs outside its one mode with a second space
};

// Installs allocator_ as the physics allocator for one test. The installation is global and ends
// in TearDown, which runs after the test body, so nodes held by locals of a test free their copies
// while allocator_ is still in place.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override { Kinet::SetMemoryAllocator(&allocator_); }
    void TearDown() override { Kinet::SetMemoryAllocator(nullptr); }

    // Sums the listeners over every block of heap_. First() restarts the walk, so it can be called
    // repeatedly; the tests take the count before and after a step and compare the difference,
    // since other blocks may have listeners too.
    std::uint32_t Listeners() {
        std::uint32_t count = 0;
        Alt::IDebugSpace* walk = heap_->GetDebugSpace();
        for (Alt::IDebugBlock* b = walk->First(); b; b = walk->Next()) count += b->GetListenerCount();
        return count;
    }

    TwoSpaceAllocator allocator_;
    // Supplies the movable blocks behind handles. They don't come from allocator_, so freeing or
    // compacting them leaves allocator_'s records untouched.
    memtest::SeparateHeap heap_{8192, 0, 16, 16};
};

// The factories take the address of a type code, so the codes need storage of their own; one test
// also tells its two kinds apart by these addresses.
const std::uint32_t kPhb = R::MakeTypeCode("phb");
const std::uint32_t kFab = R::MakeTypeCode("fab");

// Builds a physics node per name and looks its data pointer up in the allocator's two sets. The
// space is picked by the name alone, as the bytes are the same in every case.
TEST_F(NodeTest, PhysicsCopiesTakeTheSecondSpaceForNamesBeginningBLo) {
    // 40 bytes is deliberately no multiple of 64: the copy must start on a 64-byte boundary, yet
    // the node must still report 40 as its size.
    const unsigned char bytes[40] = {'V', 'R', 'K', 'T', 'P', 'H', 'B', 0, 1, 2, 3};
    struct Case {
        const char* name;
        bool second;
    };
    // The prefix is the four characters "b_lo". Exactly those are enough, "b_l" is one short, and
    // a different first letter or an upper-case B doesn't match.
    const Case cases[] = {{"b_lodA", true}, {"b_lo", true}, {"b_l", false}, {"a_lo", false}, {"B_lo", false}};
    C::PhysicsResourceNodeFactory factory;
    for (const Case& c : cases) {
        SG::ReferencePtr<R::ResourceNode> out;
        factory.CreateNodeFromMemory(out, &kPhb, c.name, bytes, sizeof bytes, 0);
        // DownCast checks the node's class and yields null for another one, which the later cast
        // to AttributeResourceNode relies on.
        auto* node = SG::DownCast<C::PhysicsResourceNode>(out.Get());
        ASSERT_NE(nullptr, node) << c.name;
        EXPECT_STREQ(c.name, node->GetName());
        EXPECT_EQ(kPhb, node->GetResourceType());
        EXPECT_TRUE(node->OwnsData());
        EXPECT_EQ(nullptr, node->GetHandle());
        void* data = const_cast<void*>(node->GetData());
        // The two checks are complementary: the copy has to be in the expected set and absent from
        // the other.
        EXPECT_EQ(c.second, allocator_.second.count(data) == 1) << c.name;
        EXPECT_EQ(!c.second, allocator_.first.count(data) == 1) << c.name;
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(data) % 64);
        EXPECT_EQ(0, std::memcmp(bytes, data, sizeof bytes));
        EXPECT_EQ(sizeof bytes, node->GetDataSize());
        EXPECT_EQ(nullptr, SG::DownCast<C::AttributeResourceNode>(out.Get()));
        // Destruction frees the copy through the physics allocator.
        out.Reset();
        // `data` dangles from here on, so just its address is compared. The emptiness check has to
        // come first because back() on an empty vector is undefined.
        ASSERT_FALSE(allocator_.freed.empty());
        EXPECT_EQ(data, allocator_.freed.back());
    }
}

// Without a second space a block's floor ("b_loc...") and attribute data still build, their
// copies from the first space; a refused first space still makes no node.
TEST_F(NodeTest, WithoutASecondSpaceSecondSpaceCopiesComeFromTheFirst) {
    const unsigned char bytes[40] = {'V', 'R', 'K', 'T', 'P', 'H', 'B', 0, 1, 2, 3};
    // The secondary call now answers null while the first space still works, so a copy can succeed
    // only by falling back.
    allocator_.noSecond = true;
    C::PhysicsResourceNodeFactory physics;
    C::AttributeResourceNodeFactory attributes;
    // The loop variable points at kPhb or kFab themselves, which is why comparing addresses below
    // is enough to choose the factory.
    for (const std::uint32_t* kind : {&kPhb, &kFab}) {
        SG::ReferencePtr<R::ResourceNode> out;
        if (kind == &kPhb)
            physics.CreateNodeFromMemory(out, kind, "b_loc001_f000", bytes, sizeof bytes, 0);
        else
            attributes.CreateNodeFromMemory(out, kind, "a_loc001_000", bytes, sizeof bytes, 0);
        ASSERT_NE(nullptr, out.Get());
        const void* data = kind == &kPhb ? SG::DownCast<C::PhysicsResourceNode>(out.Get())->GetData()
                                         : SG::DownCast<C::AttributeResourceNode>(out.Get())->GetData();
        EXPECT_EQ(1u, allocator_.first.count(const_cast<void*>(data)));
        EXPECT_TRUE(allocator_.second.empty());
        EXPECT_EQ(0, std::memcmp(bytes, data, sizeof bytes));
        out.Reset();
        EXPECT_EQ(data, allocator_.freed.back());
    }
    // Both names that ask for the second space fall back to the first, so refusing that one as
    // well leaves nowhere to copy to, and `out` stays empty.
    allocator_.refuse = true;
    SG::ReferencePtr<R::ResourceNode> out;
    physics.CreateNodeFromMemory(out, &kPhb, "b_loc001_f000", bytes, sizeof bytes, 0);
    EXPECT_EQ(nullptr, out.Get());
}

TEST_F(NodeTest, AttributeCopiesAlwaysTakeTheSecondSpaceAndAFailedCopyMakesNoNode) {
    const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    C::AttributeResourceNodeFactory factory;
    SG::ReferencePtr<R::ResourceNode> out;
    // "b_l" sends a physics copy to the first space, as the prefix test shows; the same name here
    // shows that attribute nodes don't look at the name.
    factory.CreateNodeFromMemory(out, &kFab, "b_l", bytes, sizeof bytes, 0);
    auto* node = SG::DownCast<C::AttributeResourceNode>(out.Get());
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(1u, allocator_.second.count(const_cast<void*>(node->GetData())));
    EXPECT_TRUE(allocator_.first.empty());

    allocator_.refuse = true;
    // `out` still holds the node made above. A failed creation has to leave it empty instead of
    // keeping the earlier node, or a caller would take the old resource for the new one.
    factory.CreateNodeFromMemory(out, &kFab, "none", bytes, sizeof bytes, 0);
    EXPECT_FALSE(out);
    C::PhysicsResourceNodeFactory physics;
    physics.CreateNodeFromMemory(out, &kPhb, "none", bytes, sizeof bytes, 0);
    EXPECT_FALSE(out);
}

// Runs the same life cycle through all four factories: wrap a handle, move its block, read through
// the node's pointer, then drop the node and check that its listener went with it.
TEST_F(NodeTest, HandleNodesFollowTheirBlockAndTheirPointersReadTheCurrentAddress) {
    C::PhysicsResourceNodeFactory physics;
    C::PathResourceNodeFactory path;
    C::LightProbResourceNodeFactory light;
    C::AttributeResourceNodeFactory attribute;
    R::IResourceNodeFactory* factories[] = {&physics, &path, &light, &attribute};
    for (R::IResourceNodeFactory* factory : factories) {
        EXPECT_TRUE(factory->TakesHandle());
        // The filler is allocated first so that freeing it later opens a 1024-byte hole, which
        // gives CompactLow room to move the data block.
        Alt::IHandle* filler = heap_->AllocateHandle(1024, 16, "filler");
        Alt::IHandle* handle = heap_->AllocateHandle(256, 16, "data");
        ASSERT_NE(nullptr, handle);
        std::memset(handle->GetAddress(), 0x5a, 256);
        // One byte differs from the 0x5a fill, at offset 17, so that a read through a stale or
        // shifted address would show.
        static_cast<unsigned char*>(handle->GetAddress())[17] = 0x77;
        // Taken before the node exists, so the rise of one below is the node's own listener.
        const std::uint32_t listenersBefore = Listeners();
        {
            // All four factories accept the "phb" code here, and the result is used through the
            // base class SceneObjectDataNode, which holds the handle logic they share. The
            // holder's scope ends the node before the handle is freed.
            SG::ReferencePtr<R::ResourceNode> holder(factory->CreateNode(&kPhb, "over", handle, 0));
            auto* node = static_cast<C::SceneObjectDataNode*>(holder.Get());
            ASSERT_NE(nullptr, node);
            EXPECT_FALSE(node->OwnsData());
            EXPECT_EQ(handle, node->GetHandle());
            EXPECT_NE(nullptr, node->GetListenerId());
            EXPECT_EQ(listenersBefore + 1, Listeners());
            Kinet::Controller::NodeMemoryPointer* pointer = node->GetMemoryPointer();
            const void* before = pointer->ToPointer(0);
            EXPECT_EQ(handle->GetAddress(), before);
            // Converts an address to an offset before the move. 17 remains valid afterwards
            // because it is relative to the block's start and not to memory.
            const auto offset = pointer->ToOffset(static_cast<const unsigned char*>(before) + 17);
            EXPECT_EQ(17u, offset);

            heap_->FreeHandle(filler);
            heap_->CompactLow();
            // Without an actual move the checks after this one would prove nothing, so the test
            // stops here if the address stayed the same.
            ASSERT_NE(before, handle->GetAddress());
            EXPECT_EQ(handle->GetAddress(), node->GetData());
            EXPECT_EQ(handle->GetAddress(), pointer->ToPointer(0));
            EXPECT_EQ(0x77, *static_cast<const unsigned char*>(pointer->ToPointer(offset)));
        }
        // The node is gone and stopped listening; nothing freed is reached by the next move.
        EXPECT_EQ(listenersBefore, Listeners());
        Alt::IHandle* second = heap_->AllocateHandle(512, 16, "second");
        heap_->FreeHandle(handle);
        heap_->FreeHandle(second);
        heap_->CompactLow();
        // A node over a handle doesn't own its data, so ending it must not pass the block to the
        // physics allocator; the heap frees it instead.
        EXPECT_TRUE(allocator_.freed.empty());
    }
}

// Offsets are 32 bits wide, so an address below the data or 4 GiB and more above it has none. The
// addresses are computed and converted, not read by the test.
TEST_F(NodeTest, PointerRefusesAddressesWithoutA32BitOffset) {
    const unsigned char bytes[16] = {};
    SG::ReferencePtr<C::PhysicsResourceNode> node(C::PhysicsResourceNode::CreateFromBytes(kPhb, "p", bytes, 16));
    ASSERT_TRUE(node);
    auto* pointer = node->GetMemoryPointer();
    const auto* data = static_cast<const unsigned char*>(node->GetData());
    memtest::LogCapture log;
    EXPECT_EQ(C::SceneObjectDataNode::DataPointer::kNoOffset, pointer->ToOffset(data - 1));
    EXPECT_EQ(C::SceneObjectDataNode::DataPointer::kNoOffset, pointer->ToOffset(data + 0x100000000ull));
    // One log line for each of the two refusals.
    EXPECT_EQ(2u, log.Lines().size());
    // The range isn't limited to the 16 bytes the node holds: a distance of 0xfffffffe still comes
    // back as that offset.
    EXPECT_EQ(0xfffffffeu, pointer->ToOffset(data + 0xfffffffeull));
}

// The node already listens to its handle for its own data pointer. A further listener is attached
// beside it and must hear the same move without replacing the node's own.
TEST_F(NodeTest, LightProbeExtraListenersHearTheSameMovesAndGoByTheirId) {
    Alt::IHandle* filler = heap_->AllocateHandle(1024, 16, "filler");
    Alt::IHandle* handle = heap_->AllocateHandle(128, 16, "probe");
    const std::uint32_t kBsb = R::MakeTypeCode("bsb");
    SG::ReferencePtr<C::LightProbResourceNode> node(C::LightProbResourceNode::CreateFromHandle(kBsb, "probe", handle));
    ASSERT_TRUE(node);
    memtest::RecordingListener extra;
    // The node is already built, so its own listener is part of this count, and the later return
    // to it shows that removing by id took away the extra one alone.
    const std::uint32_t before = Listeners();
    C::SceneObjectDataNode::ListenerId id = node->AddHandleListener(&extra);
    ASSERT_NE(nullptr, id);
    EXPECT_EQ(before + 1, Listeners());
    heap_->FreeHandle(filler);
    heap_->CompactLow();
    // One compaction gives one notice. The assertion also guards the index into `moves` on the
    // next line.
    ASSERT_EQ(1u, extra.moves.size());
    EXPECT_EQ(handle, extra.moves[0].handle);
    EXPECT_EQ(handle->GetAddress(), node->GetData());
    node->RemoveHandleListener(id);
    EXPECT_EQ(before, Listeners());
    // The node goes first, while the handle it listens to is still there.
    node.Reset();
    heap_->FreeHandle(handle);
}

TEST_F(NodeTest, AReleasedHandleLeavesTheNodeWithoutDataAndItsEndTouchesNothing) {
    Alt::IHandle* handle = heap_->AllocateHandle(128, 16, "gone");
    SG::ReferencePtr<C::PathResourceNode> node(C::PathResourceNode::CreateFromHandle(R::MakeTypeCode("pab"), "p", handle));
    ASSERT_TRUE(node);
    // The notice is delivered by hand, with the handle still allocated, to look at the node's
    // state between the release and its own end.
    node->OnHandleReleased(handle, 0);
    EXPECT_EQ(nullptr, node->GetData());
    EXPECT_EQ(nullptr, node->GetHandle());
    // An offset of 4 is used because null plus 4 would be a non-null address: without data the
    // pointer has to answer null whatever the offset.
    EXPECT_EQ(nullptr, node->GetMemoryPointer()->ToPointer(4));
    heap_->FreeHandle(handle);
    node.Reset();  // must not reach the freed handle (AddressSanitizer)
}

// These two kinds exist only over handles. Asked for a copy of plain bytes, they log one line
// naming the factory and the resource, and leave `out` empty.
TEST_F(NodeTest, PathAndLightProbeFactoriesMakeNothingFromBytes) {
    const unsigned char bytes[8] = {};
    C::PathResourceNodeFactory path;
    C::LightProbResourceNodeFactory light;
    const std::pair<R::IResourceNodeFactory*, const char*> factories[] = {
        {&path, "[PathResourceNodeFactory] "}, {&light, "[LightProbResourceNodeFactory] "}};
    for (auto [factory, label] : factories) {
        memtest::LogCapture log;
        SG::ReferencePtr<R::ResourceNode> out;
        factory->CreateNodeFromMemory(out, &kPhb, "bytes", bytes, sizeof bytes, 0);
        EXPECT_FALSE(out);
        ASSERT_EQ(1u, log.Lines().size());
        EXPECT_NE(std::string::npos, log.Text().find("\"bytes\""));
        EXPECT_NE(std::string::npos, log.Text().find(label));
    }
    // The refusal comes without an allocation, so there is no copy that would have to be freed.
    EXPECT_TRUE(allocator_.first.empty());
    EXPECT_TRUE(allocator_.second.empty());
}

TEST_F(NodeTest, TheSceneGraphRegistersTheFourKindsInItsTable) {
    Alt::ISpace* heap = Alt::createSystemHeapSpace("TestNodeResourceHeap");
    // The resource heap is set before the graph is built. The block below ends the graph's life
    // before the heap is withdrawn and destroyed.
    Alt::SetResourceSeparateHeap(heap);
    {
        SO::ResourceSceneGraph graph;
        // The set is fetched through the global getter, not from the graph, so the lookups show
        // what the graph's construction registered there. dynamic_cast then confirms the concrete
        // factory behind each code.
        R::ResourceFactorySet* set = R::GetResourceFactorySet();
        const std::uint32_t pab = R::MakeTypeCode("pab"), bsb = R::MakeTypeCode("bsb");
        EXPECT_NE(nullptr, dynamic_cast<C::PhysicsResourceNodeFactory*>(set->GetFactory(&kPhb)));
        EXPECT_NE(nullptr, dynamic_cast<C::PathResourceNodeFactory*>(set->GetFactory(&pab)));
        EXPECT_NE(nullptr, dynamic_cast<C::LightProbResourceNodeFactory*>(set->GetFactory(&bsb)));
        EXPECT_NE(nullptr, dynamic_cast<C::AttributeResourceNodeFactory*>(set->GetFactory(&kFab)));

        std::vector<unsigned char> block(32, 0);
        // No type code is passed to the graph; the eight signature bytes at the front select the
        // kind, which is why the node can be found under kPhb below.
        std::memcpy(block.data(), "VRKTPHB\0", 8);
        R::ResourceNode* made =
            graph.CreateNodeFromBytes(FixedName::fromText("b_lo_body"), "b_lo_body", block.data(), 32, nullptr);
        ASSERT_NE(nullptr, made);
        R::ResourceNode* found = graph.FindNodeBelow(FixedName::fromText("b_lo_body"), kPhb, nullptr);
        ASSERT_EQ(made, found);
        auto* node = SG::DownCast<C::PhysicsResourceNode>(found);
        ASSERT_NE(nullptr, node);
        // "b_lo_body" starts with "b_lo", so the choice of the second space also holds for nodes
        // made through the graph.
        EXPECT_EQ(1u, allocator_.second.count(const_cast<void*>(node->GetData())));
        EXPECT_EQ(0, std::memcmp(block.data(), node->GetData(), 32));

        // The same block with a path signature reaches the path factory, which makes nothing from
        // bytes: the graph returns null and one line is logged.
        std::memcpy(block.data(), "VRKTPAB\0", 8);
        memtest::LogCapture log;
        EXPECT_EQ(nullptr, graph.CreateNodeFromBytes(FixedName::fromText("path"), "path", block.data(), 32, nullptr));
        EXPECT_EQ(1u, log.Lines().size());
    }
    Alt::SetResourceSeparateHeap(nullptr);
    Alt::destroyAlternativeSpace(heap);
}

}  // namespace
