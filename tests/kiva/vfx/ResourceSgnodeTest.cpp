// Effect resource nodes over writer-built "veff" binaries in a movable heap: names and types,
// errors and their texts, look-ups through the reference resource, compaction moves passed
// on to the effects handle, replacement of the data, and the factory's two roads.
#include "LogCapture.h"

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/KivaVfx/Kax/Factory/ResourceNodeFactories.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource.h>
#include <writers/LeafBinaryWriter.h>
#include <writers/VeffWriter.h>
#include <writers/VtexWriter.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

namespace Sg = Varn::Kiva::Engine::KivaVfx::Kax::Sgnode;
namespace F = Varn::Kiva::Engine::KivaVfx::Kax::Factory;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace VM = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
namespace alt = Varn::Kiva::Engine::Memory::Alternative;
namespace mem = Varn::Kiva::Engine::Memory;
namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
using fixtures::VeffDescription;
using fixtures::VeffWriter;
using Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource;
using Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener;

std::vector<std::uint8_t> Veff(const char* rid) {
    VeffDescription d;
    d.rid = rid;
    return VeffWriter(d).Build();
}

// Finds nodes by name among those it was given; counts its listeners.
class Nodes : public IReferenceResource {
public:
    // Plain pointers that keep no node alive. A test must hold a node for as long as it may be
    // looked up here.
    std::map<std::string, ResourceNode*> byName;
    std::vector<IReferenceResourceListener*> listeners;
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetReferenceCount() override { return 0; }
    ResourceNode* GetReference(std::int32_t) override { return nullptr; }
    // Ignores the type it is asked for, so a lookup for a texture can be answered by an effect
    // node. strnlen stops at 16 because a name that fills the field has no closing zero.
    ResourceNode* FindResource(std::uint32_t, const ::FixedName& name) override {
        auto it = byName.find(std::string(name.chars, strnlen(name.chars, 16)));
        return it == byName.end() ? nullptr : it->second;
    }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    void AddReference(ResourceNode*, std::int32_t) override {}
    void RemoveReference(ResourceNode*) override {}
    void ClearReferences() override {}
    // The list lets tests see whether a node registered itself, which it should do only when it
    // has a resource.
    bool AddListener(IReferenceResourceListener* l) override {
        listeners.push_back(l);
        return true;
    }
    bool RemoveListener(IReferenceResourceListener* l) override {
        std::erase(listeners, l);
        return true;
    }
};

// The effects managers, a 64 KiB movable heap for the copies (its first 4 KiB a hole the
// compaction closes) and the reference resource as the bridge's default.
class ResourceSgnodes : public ::testing::Test {
protected:
    // The managers come first because nodes need them as soon as they are made. The two record
    // allocators precede the heap, which takes them as arguments, and the hole is the heap's first
    // block, so that everything allocated later has free space below it once the hole is released.
    void SetUp() override {
        X::ExResourceManager::SetDefault(&resources);
        effects.CreateDefaultContext();
        effects.SetMovableData(1);
        parent = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "SgnodeParent");
        blocks = new alt::FixedAllocatorCompound(parent, mem::kBlockRecordSize, 64 * mem::kBlockRecordSize);
        records = new alt::FixedAllocatorCompound(parent, mem::kListenerRecordSize, 64 * mem::kListenerRecordSize);
        // aligned_alloc wants a size that is a multiple of the alignment, and 65536 is 512 * 128.
        memory = std::aligned_alloc(128, kHeapSize);
        heap = alt::createSeparateHeapSpace(kHeapSize, memory, parent, blocks, records, "SgnodeHeap");
        hole = heap->AllocateHandle(4096, 128, "hole");
        Sg::BaseResourceSgnode::SetCopySpace(heap);
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(&nodes);
    }
    // Undoes SetUp from the users down to the memory. The nodes go first, as they free their
    // copies in the heap and leave the reference resource. The heap is destroyed before its memory
    // and record allocators, and the parent space after all that was created in it.
    void TearDown() override {
        held.clear();
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
        Sg::BaseResourceSgnode::SetCopySpace(nullptr);
        alt::destroyAlternativeSpace(heap);
        std::free(memory);
        delete records;
        delete blocks;
        mem::DestroySpace(parent);
        X::ExResourceManager::SetDefault(nullptr);
    }
    // The null third argument makes the node fall back on the default reference resource. `held`
    // takes the reference, so the plain pointer returned stays valid until `held` is cleared.
    Sg::EffectResourceSgnode* Make(const std::vector<std::uint8_t>& bytes) {
        auto* node = new (mem::MakeTag("test")) Sg::EffectResourceSgnode();
        node->InitializeFromData(bytes.data(), std::uint32_t(bytes.size()), nullptr);
        held.emplace_back(node);
        return node;
    }
    static constexpr std::size_t kHeapSize = 65536;
    X::ExResourceManager resources{nullptr, 16000};
    Kax::Manager effects{nullptr};
    mem::Space* parent = nullptr;
    alt::FixedAllocatorCompound* blocks = nullptr;
    alt::FixedAllocatorCompound* records = nullptr;
    void* memory = nullptr;
    alt::SeparateHeapSpace* heap = nullptr;
    alt::IHandle* hole = nullptr;
    Nodes nodes;
    std::vector<SG::ReferencePtr<R::ResourceNode>> held;
};

// Returns all 16 bytes, zeros included, so a comparison also covers the padding after the name.
std::string Name(const R::ResourceNode* node) {
    return std::string(node->GetResourceId().chars, 16);
}

TEST_F(ResourceSgnodes, ANodeFromDataCopiesItAndIsNamedAfterTheResource) {
    const std::vector<std::uint8_t> bytes = Veff("spark");
    Sg::EffectResourceSgnode* node = Make(bytes);
    ASSERT_NE(node->GetRuntimeResource(), nullptr);
    EXPECT_EQ(node->GetResourceType(), IV::kResourceTypeVeff);
    EXPECT_EQ(Name(node), std::string("spark\0\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_TRUE(node->OwnsData());
    EXPECT_EQ(node->GetDataAddress(), node->GetDataBlock()->GetAddress());
    EXPECT_NE(node->GetDataAddress(), static_cast<const void*>(bytes.data()));
    // The address is known in three places, the node, the heap block and the effects handle, and
    // the three must agree. The move tests check the same thing after a compaction.
    EXPECT_EQ(node->GetEffectsHandle()->GetAddress(), node->GetDataAddress());
    EXPECT_EQ(node->GetErrorCode(), 0u);
    EXPECT_FALSE(node->HasBuildFailed());
    EXPECT_EQ(nodes.listeners.size(), 1u);
    // A node that has not been built yet is neither built nor failed, so callers have to ask both
    // questions to tell waiting from failure.
    EXPECT_FALSE(node->IsBuilt());
    EXPECT_FALSE(node->HasBuildFailed());
    // The loaders' build step builds the resource at once.
    EXPECT_TRUE(node->Build());
    EXPECT_NE(static_cast<X::ExEffectResource*>(node->GetRuntimeResource())->GetEffectData(), nullptr);
    EXPECT_TRUE(node->IsResourceActive());
    EXPECT_TRUE(node->IsBuilt());
}

// An empty binary still yields a usable node object that reports its error. The error number is
// kept in the upper 16 bits, so error 3 reads as 0x30000.
TEST_F(ResourceSgnodes, ZeroBytesKeepTheNodeWithErrorThreeUnderANameOfSpaces) {
    vfxtest::LogCapture log;
    Sg::EffectResourceSgnode* node = Make({});
    EXPECT_EQ(node->GetRuntimeResource(), nullptr);
    EXPECT_EQ(node->GetErrorCode(), 0x30000u);
    EXPECT_EQ(node->GetErrorLevel(0x30000u), 2u);
    // Failed already without any call to Build, since there is no resource that could be built.
    EXPECT_TRUE(node->HasBuildFailed());
    EXPECT_EQ(node->GetResourceType(), 0u);
    EXPECT_EQ(Name(node), std::string(16, ' '));
    char text[256];
    node->FormatError(node->GetErrorCode(), text, sizeof text);
    EXPECT_STREQ(text, "[rid(                )] zero byte binary.（この resource binary なんですか？）    \n");
    node->FormatError(0x70000u, text, sizeof text);
    EXPECT_STREQ(text, "[rid(                )] unknown error number.\n");
    // A number without a text of its own gets level 100 and the general message, so the error
    // functions can be called with any of these codes.
    EXPECT_EQ(node->GetErrorLevel(0x70000u), 100u);
    // Without a resource the node has nothing to look up, so it did not register with the
    // reference resource.
    EXPECT_TRUE(nodes.listeners.empty());
}

TEST_F(ResourceSgnodes, AGraverErrorIsNeverOverwrittenByALighterOne) {
    struct Case {
        // A lower level is graver: error 3 has level 2 and error 1 has level 1. Errors 1 and 2
        // replace each other, so neither outranks the other and the later one stays, while 3 gives
        // way to both and replaces neither.
        std::uint8_t first, second, kept;
    } cases[] = {{3, 1, 1}, {1, 3, 1}, {2, 3, 2}, {3, 2, 2}, {1, 2, 2}, {2, 1, 1}};
    for (const Case& c : cases) {
        // Error 3 is the lightest of the three, so starting with it does not stop `first` from
        // being set.
        Sg::EffectResourceSgnode* node = Make({});  // error 3 already
        node->SetError(c.first);
        node->SetError(c.second);
        EXPECT_EQ(node->GetErrorCode(), std::uint32_t(c.kept) << 16) << int(c.first) << " then " << int(c.second);
    }
}

int gFailFunction = 0;
// Refuses only requests whose function name contains EffectResourceSgnode, and only while the flag
// is set. The managers and everything else still get their memory, which leaves the creation of
// the resource as the single failure.
void* FailResource(std::size_t size, std::uint32_t, std::uint32_t, const char* function, const char*, std::int32_t) {
    if (function && std::strstr(function, "EffectResourceSgnode") && gFailFunction) return nullptr;
    // Rounds up to a multiple of 16 as aligned_alloc requires: 20 becomes 32, and 32 stays 32.
    return std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
}

TEST_F(ResourceSgnodes, ANodeWhoseResourceCannotBeMadeReportsTheFirstMemoryError) {
    gFailFunction = 1;
    VM::SetCallbacks(&FailResource, &std::free, nullptr, nullptr);
    Sg::EffectResourceSgnode* node = Make(Veff("spark"));
    // Cleared straight after the node is made, so the error text and the clean-up below run with
    // working memory.
    gFailFunction = 0;
    EXPECT_EQ(node->GetRuntimeResource(), nullptr);
    EXPECT_EQ(node->GetErrorCode(), 0x10000u);
    EXPECT_EQ(node->GetErrorLevel(0x10000u), 1u);
    EXPECT_EQ(Name(node), std::string(16, ' '));
    char text[256];
    node->FormatError(0x10000u, text, sizeof text);
    EXPECT_STREQ(text, "[rid(                )] not supplied with memory. not create ExResource. "
                       "(深刻なメモリ不足により一切何もできない)    \n");
    // The node must go while std::free is still the installed callback. What it got from
    // FailResource came from aligned_alloc and has to be returned the same way.
    held.clear();
    VM::ResetCallbacks();
}

TEST_F(ResourceSgnodes, TheResourcesLookUpsGoThroughTheReferenceResourceToOtherNodes) {
    Sg::EffectResourceSgnode* texture = Make(Veff("tex-a"));
    Sg::EffectResourceSgnode* effect = Make(Veff("fx"));
    // `effect` does not know `texture` directly. Its FindResource asks the reference resource for
    // a node of that name and then returns the runtime resource of the node found.
    nodes.byName["tex-a"] = texture;
    // The unnamed bytes of the array are zero, which gives the name the same padding as a
    // resource's own.
    const std::uint8_t id[16] = {'t', 'e', 'x', '-', 'a'};
    const std::uint8_t absent[16] = {'n', 'o', 'n', 'e'};
    EXPECT_EQ(effect->FindResource(IV::kResourceTypeVtex, id), texture->GetRuntimeResource());
    EXPECT_EQ(effect->FindResource(IV::kResourceTypeVtex, absent), nullptr);
    // A node of another class that has no runtime resource. It is found by its name, yet the
    // answer must be null and not a wrongly converted pointer.
    nodes.byName["plain"] = held.emplace_back(new (mem::MakeTag("test")) Sg::RootResourceSgnode()).Get();
    const std::uint8_t plain[16] = {'p', 'l', 'a', 'i', 'n'};
    EXPECT_EQ(effect->FindResource(0, plain), nullptr);  // a node without a resource
    // Once the reference resource is released the node looks up nothing.
    effect->OnReferenceResourceReleased(&nodes);
    EXPECT_EQ(effect->FindResource(IV::kResourceTypeVtex, id), nullptr);
}

// Records the moves an effects handle passes on.
struct MoveObserver : IV::ILinkHandleObserver {
    // The list of observers is chained through the observers themselves. With a single `next` an
    // observer can be in the list of one handle at a time.
    IV::ILinkHandleObserver* next = nullptr;
    std::vector<std::int32_t> moves;
    IV::ILinkHandleObserver* GetNextObserver(IV::ILinkHandle*) override { return next; }
    void SetNextObserver(IV::ILinkHandle*, IV::ILinkHandleObserver* n) override { next = n; }
    void OnLinkHandleDestroying(IV::ILinkHandle*) override {}
    void OnLinkHandleReleased(IV::ILinkHandle*) override {}
    // Keeps each distance separately and not their sum, so that a move reported twice can be told
    // from one larger move.
    void OnLinkHandleMoved(IV::ILinkHandle*, std::int32_t d) override { moves.push_back(d); }
};

TEST_F(ResourceSgnodes, ACompactionMoveReachesTheDataAddressAndEveryEffectsLinkOnce) {
    Sg::EffectResourceSgnode* node = Make(Veff("spark"));
    auto* before = static_cast<std::uint8_t*>(node->GetDataAddress());
    // A link 20 bytes into the data. It must keep that distance from the start when the block
    // moves.
    IV::ILinkHandle* link = node->GetEffectsHandle()->CreateLinkHandle(before + 20, 0);
    MoveObserver observer;
    link->AddObserver(&observer);
    // Freeing the 4096-byte hole opens a gap below the node's block, and CompactLow slides the
    // block down into it. From here `before` is an old address, good for arithmetic only.
    heap->FreeHandle(hole);
    heap->CompactLow();
    auto* after = static_cast<std::uint8_t*>(node->GetDataAddress());
    ASSERT_EQ(after, static_cast<std::uint8_t*>(node->GetDataBlock()->GetAddress()));
    EXPECT_LE(after - before, -4096);
    EXPECT_EQ(node->GetEffectsHandle()->GetAddress(), after);
    EXPECT_EQ(link->GetAddress(), after + 20);
    // Exactly one report, with the same signed distance by which the data moved. A second report
    // would shift everything that depends on the link twice.
    ASSERT_EQ(observer.moves.size(), 1u);
    EXPECT_EQ(observer.moves[0], std::int32_t(after - before));
    EXPECT_EQ(std::memcmp(after, Veff("spark").data(), 20), 0);
    // The observer is a local and the link belongs to the test, so both are detached before the
    // node and its handle go in TearDown.
    link->RemoveObserver(&observer);
    delete link;
}

TEST_F(ResourceSgnodes, WhileEffectDataMayNotMoveTheBlockStaysPinned) {
    // Must come before the node is made, since a node's data is placed under the setting that
    // applies then. The same hole and compaction as in the previous test now leave the block where
    // it is.
    effects.SetMovableData(0);
    Sg::EffectResourceSgnode* node = Make(Veff("spark"));
    void* before = node->GetDataAddress();
    heap->FreeHandle(hole);
    heap->CompactLow();
    EXPECT_EQ(node->GetDataAddress(), before);
    EXPECT_EQ(node->GetDataBlock()->GetAddress(), before);
}

TEST_F(ResourceSgnodes, ReplacingFromABinaryCopiesOnlyWhatItsSizeWordAndLengthAllow) {
    Sg::EffectResourceSgnode* node = Make(Veff("spark"));
    alt::IHandle* old = node->GetDataBlock();
    std::vector<std::uint8_t> next = Veff("spark");
    // A size word beyond the bytes given: refused, the old data kept.
    std::vector<std::uint8_t> lying = next;
    const std::uint32_t big = std::uint32_t(lying.size()) + 4096;
    std::memcpy(lying.data() + 16, &big, 4);
    node->ReplaceDataFromBinary(lying.data(), std::uint32_t(lying.size()));
    EXPECT_EQ(node->GetErrorCode(), 0x30000u);
    EXPECT_EQ(node->GetDataBlock(), old);
    // The size word takes bytes 16 to 19, so at least 20 bytes are needed before it can even be
    // read.
    node->ReplaceDataFromBinary(next.data(), 10);  // too short for a size word
    EXPECT_EQ(node->GetDataBlock(), old);
    // A size word too small to cover itself would leave a copy shorter than the word it is read from.
    std::vector<std::uint8_t> shortWord = next;
    // 12 lies within the input, but a copy of 12 bytes would end before the size word at 16.
    const std::uint32_t twelve = 12;
    std::memcpy(shortWord.data() + 16, &twelve, 4);
    node->ReplaceDataFromBinary(shortWord.data(), std::uint32_t(shortWord.size()));
    EXPECT_EQ(node->GetErrorCode(), 0x30000u);
    EXPECT_EQ(node->GetDataBlock(), old);
    // A sound one replaces the block and the handle.
    next.resize(next.size() + 64, 0xEE);  // bytes past the size word are not copied
    node->ReplaceDataFromBinary(next.data(), std::uint32_t(next.size()));
    EXPECT_NE(node->GetDataBlock(), old);
    EXPECT_TRUE(node->OwnsData());
    EXPECT_EQ(node->GetDataBlock()->GetSize(), next.size() - 64);
    EXPECT_EQ(node->GetEffectsHandle()->GetAddress(), node->GetDataAddress());
    // The runtime resource has to be switched to the new handle as well, otherwise it would go on
    // using the data that was replaced.
    EXPECT_EQ(node->GetRuntimeResource()->GetLinkHandle(), node->GetEffectsHandle());
}

TEST_F(ResourceSgnodes, ReplaceDataTakesTheGivenBlockAndLeavesItToItsOwner) {
    Sg::EffectResourceSgnode* node = Make(Veff("spark"));
    const std::vector<std::uint8_t> next = Veff("spark");
    alt::IHandle* block = heap->AllocateHandle(next.size(), 128, "given");
    std::memcpy(block->GetAddress(), next.data(), next.size());
    node->ReplaceData(block);
    EXPECT_EQ(node->GetDataBlock(), block);
    // A block that was handed over is used but not owned, unlike the copies made from bytes.
    // Ownership decides who frees it, here the test.
    EXPECT_FALSE(node->OwnsData());
    EXPECT_EQ(node->GetRuntimeResource()->GetLinkHandle(), node->GetEffectsHandle());
    // The node must be gone before its block is freed, as it still uses the data and listens for
    // moves.
    held.clear();
    heap->FreeHandle(block);  // still ours: the node did not free it
}

TEST_F(ResourceSgnodes, TheFactoryBuildsOnTheContainersBlockOrOnACopy) {
    F::EffectResourceNodeFactory factory;
    // Tells the loader that this factory can work directly on a container's block, the first of
    // the two ways tried below.
    EXPECT_TRUE(factory.TakesHandle());
    const std::vector<std::uint8_t> bytes = Veff("spark");
    alt::IHandle* block = heap->AllocateHandle(bytes.size(), 128, "container");
    std::memcpy(block->GetAddress(), bytes.data(), bytes.size());
    const std::uint32_t type = IV::kResourceTypeVeff;
    {
        // The scope ends both nodes before the container's block is freed. The first node reads
        // that block without owning it, the second has its own copy of the same bytes.
        SG::ReferencePtr<R::ResourceNode> onBlock(factory.CreateNode(&type, "spark", block, 0));
        auto* node = Varn::Kiva::Engine::Dw::SceneGraph::DownCast<Sg::EffectResourceSgnode>(onBlock.Get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetDataBlock(), block);
        EXPECT_FALSE(node->OwnsData());
        SG::ReferencePtr<R::ResourceNode> copy;
        factory.CreateNodeFromMemory(copy, &type, "spark", bytes.data(), std::uint32_t(bytes.size()), 0);
        ASSERT_NE(copy.Get(), nullptr);
        EXPECT_EQ(copy->GetResourceType(), IV::kResourceTypeVeff);
    }
    heap->FreeHandle(block);
    // Without a reference resource nothing is made, and it says so.
    vfxtest::LogCapture log;
    // The factory checks for a reference resource itself and returns an empty pointer with a
    // message. A node initialised directly without one ends the program instead, as the death test
    // below expects.
    Sg::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
    SG::ReferencePtr<R::ResourceNode> none;
    factory.CreateNodeFromMemory(none, &type, "spark", bytes.data(), std::uint32_t(bytes.size()), 0);
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_TRUE(log.Contains("[EffectResourceNodeFactory] no reference resource; \"spark\" not made."));
}

TEST_F(ResourceSgnodes, TextureNodesComeFromTheVtexFactoryAndTheirTextureFollowsAMove) {
    // The dummy texture has to exist before any texture node is made, because a record that cannot
    // be used falls back on it. It is deleted at the end, after the nodes that may point to it.
    X::ExTextureResource::CreateDummyExTextureResource_Static();
    F::EffectResourceNodeFactory factory(nullptr, IV::kResourceTypeVtex);
    fixtures::VtexDescription d;
    d.id = "stone";
    d.word = 77;
    const std::vector<std::uint8_t> bytes = fixtures::WriteVtex(d);
    const std::uint32_t type = IV::kResourceTypeVtex;
    SG::ReferencePtr<R::ResourceNode> made;
    factory.CreateNodeFromMemory(made, &type, "stone", bytes.data(), std::uint32_t(bytes.size()), 0);
    auto* node = Varn::Kiva::Engine::Dw::SceneGraph::DownCast<Sg::TextureResourceSgnode>(made.Get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetErrorCode(), 0u);
    EXPECT_EQ(node->GetResourceType(), IV::kResourceTypeVtex);
    EXPECT_EQ(Name(node), std::string("stone\0\0\0\0\0\0\0\0\0\0\0", 16));
    // No call to Build was needed here, in contrast to the effect node above: the texture exists
    // as soon as the factory returns.
    EXPECT_TRUE(node->IsBuilt());
    auto* resource = static_cast<X::ExTextureResource*>(node->GetRuntimeResource());
    ASSERT_NE(resource->GetTexture(), nullptr);
    EXPECT_EQ(resource->GetTexture()->GetTextureKind(), 0u);
    EXPECT_EQ(resource->GetTexture()->GetTextureWord(), 77u);
    auto* before = static_cast<std::uint8_t*>(node->GetDataAddress());
    heap->FreeHandle(hole);
    heap->CompactLow();
    auto* after = static_cast<std::uint8_t*>(node->GetDataAddress());
    EXPECT_LE(after - before, -4096);
    // The resource keeps a pointer into the data as well as the offset it came from. After a move
    // the pointer must equal the new start plus the unchanged offset.
    EXPECT_EQ(resource->GetBinary().image.Base(), after + resource->GetBinary().imageOffset);
    EXPECT_EQ(resource->GetTexture()->GetTextureWord(), 77u);
    // A record with a non-zero word at 36 gives a node over the dummy texture, no stop.
    d.word36 = 3;
    const std::vector<std::uint8_t> odd = fixtures::WriteVtex(d);
    SG::ReferencePtr<R::ResourceNode> second;
    factory.CreateNodeFromMemory(second, &type, "stone", odd.data(), std::uint32_t(odd.size()), 0);
    auto* oddNode = Varn::Kiva::Engine::Dw::SceneGraph::DownCast<Sg::TextureResourceSgnode>(second.Get());
    ASSERT_NE(oddNode, nullptr);
    EXPECT_EQ(static_cast<X::ExTextureResource*>(oddNode->GetRuntimeResource())->GetTexture(),
              X::ExTextureResource::GetDummy()->GetTexture());
    // Both references are dropped before the dummy is deleted, since the second node's resource
    // still shows the dummy's texture.
    made = nullptr;
    second = nullptr;
    X::ExTextureResource::DeleteDummyExTextureResource();
}

TEST_F(ResourceSgnodes, ATextureNodeMakesItsTextureFromASecondBlockAndFollowsBothBlocks) {
    X::ExTextureResource::CreateDummyExTextureResource_Static();
    F::EffectResourceNodeFactory factory(nullptr, IV::kResourceTypeVtex);
    fixtures::VtexDescription d;
    d.id = "stone";
    const std::vector<std::uint8_t> bytes = fixtures::WriteVtex(d);
    // The record and its image lie in two separate blocks that the heap can move independently, so
    // the node has to listen to both and tell them apart.
    alt::IHandle* block = heap->AllocateHandle(bytes.size(), 128, "container");
    std::memcpy(block->GetAddress(), bytes.data(), bytes.size());
    alt::IHandle* image = heap->AllocateHandle(512, 128, "image");
    std::memset(image->GetAddress(), 0x5A, 512);
    auto* imageAt = static_cast<std::uint8_t*>(image->GetAddress());
    {
        vfxtest::LogCapture log;
        // Both blocks remain the test's own. The node only uses them, and they are freed after the
        // scope has ended it.
        SG::ReferencePtr<R::ResourceNode> made(factory.CreateTextureNode("stone", block, image));
        auto* node = SG::DownCast<Sg::TextureResourceSgnode>(made.Get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetErrorCode(), 0u);
        EXPECT_EQ(node->GetImageBlock(), image);
        auto* resource = static_cast<X::ExTextureResource*>(node->GetRuntimeResource());
        ASSERT_NE(resource->GetTexture(), nullptr);
        EXPECT_EQ(resource->GetTexture()->GetEffectTexture()->GetImageSource(), imageAt)
            << "the texture is made from the image block's bytes";
        // Compaction moves both blocks: the main block re-bases the node, the image block
        // reaches the texture resource, and nothing stops.
        auto* before = static_cast<std::uint8_t*>(node->GetDataAddress());
        // With the hole gone both blocks slide down by at least 4096 bytes. `hole` is cleared so
        // that nothing uses the freed handle afterwards.
        heap->FreeHandle(hole);
        hole = nullptr;
        heap->CompactLow();
        EXPECT_LE(static_cast<std::uint8_t*>(node->GetDataAddress()) - before, -4096);
        EXPECT_LE(static_cast<std::uint8_t*>(image->GetAddress()) - imageAt, -4096);
        EXPECT_TRUE(log.Contains("gc.(image)."));
        // A space that tells of the image block's release: the node forgets that block only.
        node->OnHandleReleased(image, 0);
        EXPECT_EQ(node->GetImageBlock(), nullptr);
        EXPECT_EQ(node->GetDataBlock(), block);
    }
    heap->FreeHandle(image);
    // The node gone, the image block of a second node is no longer listened to by it: a move
    // after the node's release reaches nobody freed (AddressSanitizer).
    alt::IHandle* gap = heap->AllocateHandle(4096, 128, "gap");
    alt::IHandle* second = heap->AllocateHandle(512, 128, "image");
    {
        SG::ReferencePtr<R::ResourceNode> made(factory.CreateTextureNode("stone", block, second));
        ASSERT_NE(made.Get(), nullptr);
    }
    // Moves the blocks while no node exists. A listener left registered on one of them would be
    // called after its node was destroyed.
    heap->FreeHandle(gap);
    heap->CompactLow();
    heap->FreeHandle(second);
    // Without an image block the texture has no image source; other kinds make no such node.
    {
        SG::ReferencePtr<R::ResourceNode> plain(factory.CreateTextureNode("stone", block, nullptr));
        auto* node = SG::DownCast<Sg::TextureResourceSgnode>(plain.Get());
        ASSERT_NE(node, nullptr);
        auto* resource = static_cast<X::ExTextureResource*>(node->GetRuntimeResource());
        EXPECT_EQ(resource->GetTexture()->GetEffectTexture()->GetImageSource(), nullptr);
        // Built without arguments the factory makes effect nodes, so it has to answer null to a
        // request for a texture node.
        F::EffectResourceNodeFactory effects;
        EXPECT_EQ(effects.CreateTextureNode("stone", block, second), nullptr);
    }
    heap->FreeHandle(block);
    X::ExTextureResource::DeleteDummyExTextureResource();
}

// The name ending in DeathTest makes GoogleTest run this suite before the others, which is its
// convention for tests that start child processes.
class ResourceSgnodesDeathTest : public ResourceSgnodes {};

TEST_F(ResourceSgnodesDeathTest, WithoutAnyReferenceResourceANodeStopsTheProgram) {
    Sg::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
    const std::vector<std::uint8_t> bytes = Veff("spark");
    // The node is created inside the statement, so the stop happens in the child process and the
    // test program goes on.
    EXPECT_DEATH(
        {
            Sg::EffectResourceSgnode node;
            node.InitializeFromData(bytes.data(), std::uint32_t(bytes.size()), nullptr);
        },
        "ReferenceResource");
}

TEST_F(ResourceSgnodesDeathTest, ATextureNodeToldOfABlockItDoesNotHoldStops) {
    X::ExTextureResource::CreateDummyExTextureResource_Static();
    fixtures::VtexDescription d;
    d.id = "stone";
    const std::vector<std::uint8_t> bytes = fixtures::WriteVtex(d);
    alt::IHandle* other = heap->AllocateHandle(64, 128, "other");
    EXPECT_DEATH(
        {
            Sg::TextureResourceSgnode node;
            node.InitializeFromData(bytes.data(), std::uint32_t(bytes.size()), nullptr, nullptr);
            node.OnHandleMoved(other, 0, 16);
        },
        "unknown handle");
    // Only the child process ended, so in this process the block and the dummy texture still have
    // to be released.
    heap->FreeHandle(other);
    X::ExTextureResource::DeleteDummyExTextureResource();
}

}  // namespace

namespace {

// Leaf and leaf-instance nodes: named after their binaries, a refused binary reads as a failed
// build, the queries answer without a resource, and the destruct lines name the class.
TEST_F(ResourceSgnodes, LeafNodesAnswerTheirQueriesAndFrameTheirDestructionByClass) {
    fixtures::LeafBinaryDescription d;
    d.instance = true;
    d.version = 8;
    d.rid = "in_set";
    const std::vector<std::uint8_t> bytes = fixtures::LeafBinaryWriter(d).Build();
    auto* ins = new (mem::MakeTag("test")) Sg::LeafinsResourceSgnode();
    ins->InitializeFromData(bytes.data(), std::uint32_t(bytes.size()), nullptr);
    // This `held` is a single reference that hides the fixture's list, which lets the test decide
    // below when the node is destroyed.
    SG::ReferencePtr<R::ResourceNode> held(ins);
    EXPECT_EQ(ins->GetResourceType(), IV::kResourceTypeVins);
    EXPECT_EQ(Name(ins), std::string("in_set\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(ins->GetTypeCode(), IV::kResourceTypeVins);
    EXPECT_EQ(ins->GetErrorCode(), 0u);
    // With no leaf built the queries still give plain answers, a count of 0 and false, so callers
    // need not check for a built resource first.
    EXPECT_EQ(ins->GetActorIdCount(0x40001), 0u);
    EXPECT_FALSE(ins->InvalidateLeaf(0x1));

    fixtures::LeafBinaryDescription old;
    // A version the leaf resource refuses, while the instance above was accepted with version 8.
    old.version = 6;
    const std::vector<std::uint8_t> refused = fixtures::LeafBinaryWriter(old).Build();
    auto* leaf = new (mem::MakeTag("test")) Sg::LeafResourceSgnode();
    leaf->InitializeFromData(refused.data(), std::uint32_t(refused.size()), nullptr);
    SG::ReferencePtr<R::ResourceNode> second(leaf);
    // The refusal shows in the state and not as a stop: the node is not built, has failed, and its
    // error code is the resource's own version status.
    leaf->Build();
    EXPECT_FALSE(leaf->IsBuilt());
    EXPECT_TRUE(leaf->HasBuildFailed());
    EXPECT_EQ(leaf->GetErrorCode(), std::uint32_t(X::ExLeafResource::kStatusVersion));

    // The capture starts after both nodes were made, so the lines found below come from their
    // destruction. Setting the references to null destroys the nodes at that point.
    vfxtest::LogCapture log;
    held = nullptr;
    second = nullptr;
    EXPECT_TRUE(log.Contains("[LeafinsResourceSgnode(x"));
    EXPECT_TRUE(log.Contains("[LeafinsResourceSgnode(in_set)] destruct ... end."));
    // The refused binary still gave the node its name, although its version kept it from being
    // built.
    EXPECT_TRUE(log.Contains("[LeafResourceSgnode(leaves)] destruct ... end."));
}

}  // namespace
