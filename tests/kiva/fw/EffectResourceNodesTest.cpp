// Effect resource nodes in the framework's resource scene graph: a packed container of "veff"
// entries builds effect nodes through the factory table, their resources find each other
// through the bridge's fixed reference, and that reference's own rules (fixed lists, chained
// references first, held nodes, the world's graph, the root node hung under the graph).
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Fw/Memory/CompactionManager.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>
#include <Kiva/Engine/KivaVfx/Kax/Factory/EffectFactory.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaResourceReference.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/WorldRebuild.h>
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <writers/LeafBinaryWriter.h>
#include <writers/VeffWriter.h>
#include <writers/VmdlWriter.h>
#include <writers/VtexWriter.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ResourcePackageWriter.h"

namespace {

namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Sg = ::Varn::Kiva::Engine::KivaVfx::Kax::Sgnode;
namespace KR = ::Varn::Kiva::Engine::KivaVfx::Kax::Resource;
namespace X = ::Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace Kax = ::Varn::Kiva::Engine::Vfx::Kax;
namespace IV = ::Varn::Kiva::Engine::Vfx::IVfxObject;
namespace pack = ::vireo::pack;
using R::ResourceNode;
using SG::ReferencePtr;

constexpr Mem::AllocTag kTag = Mem::MakeTag("Test.EffectNodes");

// The smallest effect used here: the writer's defaults under a given id. It is enough for building
// nodes and looking them up, while making effects needs PlayableVeff.
std::vector<std::uint8_t> Veff(const char* rid) {
    fixtures::VeffDescription d;
    d.rid = rid;
    return fixtures::VeffWriter(d).Build();
}

// An effect whose root unit lists the three built-in controls, and leaf and leaf-instance
// binaries over it: one leaf, two instances of it and a group of both.
std::vector<std::uint8_t> PlayableVeff(const char* rid) {
    fixtures::VeffDescription d;
    d.rid = rid;
    for (const char* name : Kax::Context::kRootControlNames) d.moduleNames.push_back(name);
    // A row refers to a module name by index, so 0, 1 and 2 follow the order of kRootControlNames.
    // The control rows below use those module indices and add the ids -3, -1 and -2, which
    // BuiltInLeafTables repeats.
    d.modules = {{0, {}}, {1, {}}, {2, {}}};
    d.controls = {{{}, 0, -3}, {{}, 1, -1}, {{}, 2, -2}};
    d.units[0].controls = {0, 1, 2};
    return fixtures::VeffWriter(d).Build();
}
fixtures::LeafTables BuiltInLeafTables() {
    fixtures::LeafTables t;
    for (const char* name : Kax::Context::kRootControlNames) t.controlNames.push_back(name);
    t.controls = {{-3, 0, {}}, {-1, 1, {}}, {-2, 2, {}}};
    t.actorIndices = {0};
    return t;
}
// One function writes both kinds so that their ids stay in step: instances refer to "lf_set" by
// name and to its item 0x1, the id the leaf branch writes. The leaf item refers to "fx_spark", so
// a package that is to make effects needs an effect of that name.
std::vector<std::uint8_t> LeafBinary(bool instance, const char* rid) {
    fixtures::LeafBinaryDescription d;
    d.instance = instance;
    d.version = instance ? 8 : 7;
    d.rid = rid;
    d.names = BuiltInLeafTables();
    // The names are stored once for the whole binary, and the items hold indices. Their actor
    // index 0 means "hero", which the compaction test reads back.
    d.names.actorNames = {"hero"};
    auto item = [](std::uint32_t id, const char* reference, std::uint32_t leafItem) {
        fixtures::LeafBinaryDescription::Item i;
        i.binaryId = id;
        i.reference = reference;
        i.leafItem = leafItem;
        i.data = BuiltInLeafTables();
        return i;
    };
    if (instance) {
        d.items = {item(0x40001, "lf_set", 0x1), item(0x40002, "lf_set", 0x1)};
        // The group has an id of its own and lists both instances, which is why
        // GetActorIdCount(0x60001) must give 2.
        d.groups = {{0x60001, "both", {0x40001, 0x40002}}};
    } else {
        d.items = {item(0x1, "fx_spark", 0)};
    }
    return fixtures::LeafBinaryWriter(d).Build();
}

// Kept at namespace scope because the log callback is a plain function with no object to write to.
// The fixture empties it before each test.
std::vector<std::string> gLines;
// Copies the text into a string, so a line stays readable after the caller's buffer has changed.
int Capture(const char* text, int) {
    gLines.emplace_back(text);
    return 0;
}
bool Logged(const std::string& part) {
    for (const std::string& line : gLines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

class EffectResourceNodes : public ::testing::Test {
protected:
    // The order matters: log capture is installed first so that later steps are recorded, the heap
    // and async manager exist before the graph, and the reference is bound to the graph before it
    // becomes the default that new nodes pick up.
    void SetUp() override {
        saved_ = ::Varn::Kiva::Engine::engineLogCallback;
        gLines.clear();
        ::Varn::Kiva::Engine::engineLogCallback = &Capture;
        // The default is a global pointer to a fixture member, so TearDown has to clear it before
        // the member is destroyed.
        X::ExResourceManager::SetDefault(&resources_);
        effects_.CreateDefaultContext();
        effects_.SetMovableData(1);
        heap_ = Alt::createSystemHeapSpace("TestEffectNodeHeap");
        // Makes this heap the one used for resource blocks, which includes the copies that nodes
        // make of bytes given without a block.
        Alt::SetResourceSeparateHeap(heap_);
        manager_.reset(new (kTag) SG::ResourceAsyncManager());
        graph_.reset(new SO::ResourceSceneGraph());
        reference_ = std::make_unique<KR::KivaResourceReference>(true);
        reference_->SetResourceSceneGraph(graph_.get());
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(reference_.get());
    }
    void TearDown() override {
        // Cleared first, so that the global default does not point to the reference once it has
        // been released below.
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
        graph_.reset();
        reference_.reset();
        // The nodes built by Package are sub-handles of these blocks, so the blocks are freed
        // after the graph has let its nodes go.
        for (Alt::IHandle* block : blocks_) heap_->FreeHandle(block);
        R::DestroyResourceFactorySet();
        // The sweep runs after the graph is released and before the manager is destroyed, while
        // there is still a manager to clean up what the graph left behind.
        manager_->Sweep();
        manager_.reset();
        Alt::SetResourceSeparateHeap(nullptr);
        // The heap goes after the blocks and nodes that used it, and after the global pointer to
        // it has been cleared.
        Alt::destroyAlternativeSpace(heap_);
        X::ExResourceManager::SetDefault(nullptr);
        ::Varn::Kiva::Engine::engineLogCallback = saved_;
    }
    // The container in a block of the resource heap (its entries become sub-handles), or
    // copied from bytes.
    ResourceNode* Package(const std::vector<pack::ResourceEntry>& entries, const char* key, bool copied = false) {
        image_ = pack::buildResourcePackage(entries, {.rootType = pack::makeTypeCode("vfxp")});
        // On this path no block is recorded in blocks_, since the node makes and owns its copy and
        // gives it back itself.
        if (copied)
            return graph_->CreateNodeFromBytes(FixedName::fromText(key), key, image_.data(),
                                               std::uint32_t(image_.size()), nullptr);
        Alt::IHandle* block = heap_->AllocateHandle(image_.size(), 128, "container");
        std::memcpy(block->GetAddress(), image_.data(), image_.size());
        // Recorded before the tree is built, so the block is freed in TearDown whatever the build
        // answers.
        blocks_.push_back(block);
        ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData package(block, 0);
        return R::BuildResourceTree(graph_->GetRoot(), FixedName::fromText(key), &package);
    }
    // Starts from Entry to get the name and the id derived from it, then replaces type and data.
    // The effect bytes that Entry wrote are dropped.
    static pack::ResourceEntry Raw(const char* name, const char* type, std::vector<std::uint8_t> bytes) {
        pack::ResourceEntry entry = Entry(name);
        entry.type = pack::makeTypeCode(type);
        entry.data = std::move(bytes);
        return entry;
    }
    static pack::ResourceEntry Entry(const char* name, const char* type = "veff") {
        const pack::ResourceId id = pack::makeResourceIdFromName(name);
        std::uint64_t high = 0, low = 0;
        // Packs the 16 id bytes into two words with the first byte highest: id bytes 01 02 to 08
        // give high 0x0102030405060708, and bytes 8 to 15 fill low in the same way.
        for (int i = 0; i < 8; ++i) {
            high = high << 8 | id[std::size_t(i)];
            low = low << 8 | id[std::size_t(8 + i)];
        }
        fixtures::VtexDescription texture;
        texture.id = name;
        fixtures::VmdlDescription model;
        model.id = name;
        // Model entries name this one texture whatever their own name is, so a test that checks a
        // model's texture has to pack "tx_stone" as well.
        model.textures = {"tx_stone"};
        // A type other than vtex and vmdl gets effect bytes, so leaf and instance entries have to
        // be made with Raw.
        return {name, pack::makeTypeCode(type), high, low,
                std::strcmp(type, "vtex") == 0   ? fixtures::WriteVtex(texture)
                : std::strcmp(type, "vmdl") == 0 ? fixtures::WriteVmdl(model)
                                                 : Veff(name)};
    }

    ::Varn::Kiva::Engine::EngineLogFunction saved_ = nullptr;
    // Declared before effects_ and therefore destroyed after it.
    X::ExResourceManager resources_{nullptr, 16000};
    Kax::Manager effects_{nullptr};
    Alt::SystemHeapSpace* heap_ = nullptr;
    std::unique_ptr<SG::ResourceAsyncManager> manager_;
    std::unique_ptr<SO::ResourceSceneGraph> graph_;
    std::unique_ptr<KR::KivaResourceReference> reference_;
    // Overwritten by the next Package call. That does not disturb earlier trees, since their bytes
    // were copied into a heap block or into a block the node owns.
    std::vector<std::uint8_t> image_;
    std::vector<Alt::IHandle*> blocks_;
};

TEST_F(EffectResourceNodes, APackedContainerBuildsEffectNodesThroughTheFactoryTable) {
    // Asked before a package is built, so it covers what was logged while the graph was being set
    // up.
    EXPECT_FALSE(Logged("no node factory for \"veff\""));
    ResourceNode* tree = Package({Entry("fx_spark"), Entry("fx_smoke")}, "effects");
    ASSERT_NE(tree, nullptr);
    std::vector<ResourceNode*> found = tree->FindAllNodes(&IV::kResourceTypeVeff, true);
    ASSERT_EQ(found.size(), 2u);
    for (ResourceNode* n : found) {
        auto* node = SG::DownCast<Sg::EffectResourceSgnode>(n);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetErrorCode(), 0u);
        EXPECT_FALSE(node->OwnsData());  // the container's block, not a copy
        EXPECT_NE(node->GetRuntimeResource(), nullptr);
        // Package passes no reference, so this shows that the nodes took the default set in SetUp.
        EXPECT_EQ(node->GetReferenceResource(), reference_.get());
    }
    // Through the fixed reference the resources find each other in the world's graph.
    const FixedName smoke = FixedName::fromText("fx_smoke");
    ResourceNode* hit = reference_->FindResource(IV::kResourceTypeVeff, smoke);
    ASSERT_NE(hit, nullptr);
    auto* spark = SG::DownCast<Sg::EffectResourceSgnode>(found[0]);
    // The lookup starts at one effect's node and must arrive at the runtime resource of the node
    // the graph search found. It takes the raw id bytes, where the reference's own call takes a
    // FixedName.
    EXPECT_EQ(spark->FindResource(IV::kResourceTypeVeff, smoke.chars),
              SG::DownCast<Sg::EffectResourceSgnode>(hit)->GetRuntimeResource());
    // Bytes without a block are copied into a block the node owns.
    ResourceNode* copied = Package({Entry("fx_copy")}, "copied", true);
    ASSERT_NE(copied, nullptr);
    auto* copy = SG::DownCast<Sg::EffectResourceSgnode>(copied->FindNode(&IV::kResourceTypeVeff, true));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->OwnsData());
    EXPECT_EQ(copy->GetErrorCode(), 0u);
}

TEST_F(EffectResourceNodes, TextureEntriesBuildTextureNodesThroughTheFactoryTable) {
    ResourceNode* tree = Package({Entry("tx_stone", "vtex"), Entry("fx_spark")}, "textures");
    ASSERT_NE(tree, nullptr);
    std::vector<ResourceNode*> found = tree->FindAllNodes(&IV::kResourceTypeVtex, true);
    ASSERT_EQ(found.size(), 1u);
    auto* node = SG::DownCast<Sg::TextureResourceSgnode>(found[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetErrorCode(), 0u);
    EXPECT_FALSE(node->OwnsData());
    // The test makes no Build call, so a texture node is ready as soon as the tree has been built.
    // Leaf instances differ and need a separate step.
    EXPECT_TRUE(node->IsBuilt());
    auto* texture = static_cast<X::ExTextureResource*>(node->GetRuntimeResource());
    ASSERT_NE(texture->GetTexture(), nullptr);
    EXPECT_EQ(texture->GetTexture()->GetTextureKind(), 0u);
    // The effect finds the texture through the fixed reference.
    EXPECT_EQ(reference_->FindResource(IV::kResourceTypeVtex, FixedName::fromText("tx_stone")), node);
    EXPECT_FALSE(Logged("no node factory for \"vtex\""));
}

TEST_F(EffectResourceNodes, ModelEntriesBuildModelNodesWhoseResourcesFindTheirTextures) {
    // The packed model is written without a model file, so Build has to fall back to the dummy.
    // The dummy must therefore exist beforehand.
    X::ExModelResource::CreateDummyExModelResource_Static();
    ResourceNode* tree = Package({Entry("tx_stone", "vtex"), Entry("md_rock", "vmdl")}, "models");
    ASSERT_NE(tree, nullptr);
    auto* node = SG::DownCast<Sg::ModelResourceSgnode>(tree->FindNode(&IV::kResourceTypeVmdl, true));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetErrorCode(), 0u);
    auto* model = static_cast<X::ExModelResource*>(node->GetRuntimeResource());
    // One reference, because Entry lists the single texture "tx_stone".
    ASSERT_EQ(model->GetReferenceCount(), 1u);
    auto* texture = SG::DownCast<Sg::TextureResourceSgnode>(tree->FindNode(&IV::kResourceTypeVtex, true));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(model->FindResource(IV::kResourceTypeVtex, FixedName::fromText("tx_stone").chars),
              texture->GetRuntimeResource());
    model->Build();
    // The fallback shares the dummy's model and does not copy it, and the node still counts as
    // built.
    EXPECT_EQ(model->GetModel(), X::ExModelResource::GetDummy()->GetModel());
    EXPECT_TRUE(node->IsBuilt());
    tree = nullptr;
    // The graph is released here and not in TearDown, because the model resource shows the dummy's
    // model and has to be gone before the dummy is deleted. TearDown then resets an empty pointer,
    // which does nothing.
    graph_.reset();
    X::ExModelResource::DeleteDummyExModelResource();
}

TEST_F(EffectResourceNodes, TheFixedReferenceKeepsItsListEmptyAndStillFindsThroughTheGraph) {
    ResourceNode* tree = Package({Entry("fx_spark")}, "effects");
    ASSERT_NE(tree, nullptr);
    // The reference was created as fixed, so adding is ignored and the count stays 0. Removing a
    // node that was not listed is harmless too, and lookups still work because they go to the
    // graph.
    reference_->AddReference(tree, 0);
    EXPECT_EQ(reference_->GetReferenceCount(), 0);
    reference_->RemoveReference(tree);
    EXPECT_NE(reference_->FindResource(IV::kResourceTypeVeff, FixedName::fromText("fx_spark")), nullptr);
    EXPECT_EQ(reference_->FindResource(IV::kResourceTypeVeff, FixedName::fromText("absent")), nullptr);
    const std::uint8_t id[16] = {'f', 'x', '_', 's', 'p', 'a', 'r', 'k'};
    // Through the effect side's interface the same object is asked with raw id bytes and answers
    // with a resource, not a node. The id is "fx_spark" padded with zeros to 16 bytes.
    IV::IResourceReference* effectsSide = reference_.get();
    ASSERT_NE(effectsSide->FindResource(IV::kResourceTypeVeff, id), nullptr);
    EXPECT_EQ(*effectsSide->FindResource(IV::kResourceTypeVeff, id)->GetResourceType(), IV::kResourceTypeVeff);
}

TEST_F(EffectResourceNodes, AHeldListTakesPositionsDropsEveryOccurrenceAndAnswersNullPastTheEnd) {
    // Passing false makes an ordinary reference, which keeps its own list and holds a count on the
    // nodes in it.
    KR::KivaResourceReference held(false);
    ReferencePtr<ResourceNode> a(new (kTag) R::ResourceRoot(FixedName::fromText("a")));
    ReferencePtr<ResourceNode> b(new (kTag) R::ResourceRoot(FixedName::fromText("b")));
    // The pointer a already holds the node, so the checks compare with this starting count and not
    // with a fixed number.
    const std::uint32_t before = a->GetRefCount();
    // The list goes from a to b, a when b is put in at 0, and then to b, a, a when position 9 is
    // clamped. Node a is therefore listed twice and counted twice.
    held.AddReference(a.Get(), 0);
    held.AddReference(b.Get(), 0);
    held.AddReference(a.Get(), 9);  // clamped to the back
    ASSERT_EQ(held.GetReferenceCount(), 3);
    EXPECT_EQ(held.GetReference(0), b.Get());
    EXPECT_EQ(held.GetReference(2), a.Get());
    EXPECT_EQ(held.GetReference(3), nullptr);
    EXPECT_EQ(held.GetReference(-1), nullptr);
    EXPECT_EQ(a->GetRefCount(), before + 2);
    // One call removes both entries of a and releases both counts, leaving b alone in the list.
    held.RemoveReference(a.Get());
    EXPECT_EQ(held.GetReferenceCount(), 1);
    EXPECT_EQ(a->GetRefCount(), before);
    // Held nodes are searched with their subtrees, the node itself included.
    EXPECT_EQ(held.FindResource(0, FixedName::fromText("b")), b.Get());
}

TEST_F(EffectResourceNodes, ChainedReferencesAnswerFirstAndLeaveWhenReleased) {
    KR::KivaResourceReference outer(false);
    // Both nodes carry the same name, so the pointer that comes back tells which list answered.
    ReferencePtr<ResourceNode> mine(new (kTag) R::ResourceRoot(FixedName::fromText("same")));
    ReferencePtr<ResourceNode> theirs(new (kTag) R::ResourceRoot(FixedName::fromText("same")));
    outer.AddReference(mine.Get(), 0);
    {
        KR::KivaResourceReference inner(false);
        inner.AddReference(theirs.Get(), 0);
        // The outer reference does not keep the inner one alive. When the inner scope ends, its
        // destructor has to take it off the chain, and the next lookup then falls back to the
        // outer list.
        outer.AddChainedReference(&inner);
        EXPECT_EQ(outer.FindResource(0, FixedName::fromText("same")), theirs.Get());
    }
    EXPECT_EQ(outer.FindResource(0, FixedName::fromText("same")), mine.Get());
}

TEST_F(EffectResourceNodes, TheRootNodeHangsUnderTheGraphsRootAndNodesForgetAReleasedReference) {
    ASSERT_TRUE(reference_->CreateRootNode());
    ResourceNode* root = reference_->GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetResourceType(), Sg::kTypeRootResource);
    EXPECT_EQ(root->GetParent(), graph_->GetRoot());
    ResourceNode* tree = Package({Entry("fx_spark")}, "effects");
    auto* node = SG::DownCast<Sg::EffectResourceSgnode>(tree->FindNode(&IV::kResourceTypeVeff, true));
    ASSERT_NE(node, nullptr);
    // The default is cleared before the reference is released, so that no node created later can
    // pick up a dead pointer.
    Sg::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
    reference_.reset();
    // The graph and its nodes outlive the reference here, so the reference must tell the nodes
    // that it is going. Without that they would keep a dangling pointer.
    EXPECT_EQ(node->GetReferenceResource(), nullptr);
    const std::uint8_t id[16] = {'f', 'x'};
    // A node without a reference answers null to a lookup instead of following the pointer.
    EXPECT_EQ(node->FindResource(IV::kResourceTypeVeff, id), nullptr);
}

// A world whose only answer is its resource scene graph.
class GraphWorld final : public ::Varn::Kiva::Engine::Common::ISceneObject::IWorld {
public:
    explicit GraphWorld(SO::ResourceSceneGraph* graph) : graph_(graph) {}
    ::Varn::Kiva::Engine::Common::ISceneObject::IActorContainer* GetActorContainer() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph* GetResourceSceneGraph() override { return graph_; }
    ::Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* GetCameraContainer() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration* GetConfiguration() override {
        return nullptr;
    }
    ::Varn::Kiva::Engine::Common::ISceneObject::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IDrawManager* GetDrawManager() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IBGLayoutController* GetBGLayoutController() override {
        return nullptr;
    }
    std::int32_t Unused() override { return 0; }
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }

private:
    // Borrowed: the graph has to outlive the world, so the tests declare it first.
    SO::ResourceSceneGraph* graph_;
};

// Does its own heap and resource set-up and does not use the fixture, because the manager itself
// must create the fixed reference and install it as the default.
TEST(EffectResourceNodeBridge, BindingTheWorldGivesContextAndNodesTheFixedReferenceUntilTerminate) {
    Alt::SystemHeapSpace* heap = Alt::createSystemHeapSpace("TestBridgeHeap");
    Alt::SetResourceSeparateHeap(heap);
    X::ExResourceManager resources(nullptr, 16000);
    X::ExResourceManager::SetDefault(&resources);
    {
        SO::ResourceSceneGraph graph;
        GraphWorld world(&graph);
        ::Varn::Kiva::Engine::KivaVfx::Kax::KivaManager manager(nullptr);
        // Creates the fixed reference, hands it to the default context and to the nodes' default,
        // and hangs the root node under the world's graph. Effects loaded into that graph
        // afterwards are bound to it.
        manager.InitializeAfterWorld(&world);
        KR::KivaResourceReference* reference = manager.GetResourceReference();
        ASSERT_NE(reference, nullptr);
        EXPECT_TRUE(reference->IsFixed());
        EXPECT_EQ(manager.GetDefaultContext()->GetResourceReference(), static_cast<IV::IResourceReference*>(reference));
        EXPECT_EQ(Sg::BaseResourceSgnode::GetDefaultReferenceResource(), reference);
        ASSERT_NE(reference->GetRootNode(), nullptr);
        EXPECT_EQ(reference->GetRootNode()->GetParent(), graph.GetRoot());
        const std::vector<std::uint8_t> image = pack::buildResourcePackage(
            {{"fx_bound", pack::makeTypeCode("veff"), 0, 0, Veff("fx_bound")}}, {.rootType = pack::makeTypeCode("vfxp")});
        ResourceNode* tree = graph.CreateNodeFromBytes(FixedName::fromText("bound"), "bound", image.data(),
                                                       std::uint32_t(image.size()), nullptr);
        ASSERT_NE(tree, nullptr);
        auto* effect = SG::DownCast<Sg::EffectResourceSgnode>(tree->FindNode(&IV::kResourceTypeVeff, true));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetReferenceResource(), reference);
        // The tree is still alive in the graph, so Terminate has to reach nodes that exist already
        // as well as clear the default.
        manager.Terminate();
        EXPECT_EQ(manager.GetResourceReference(), nullptr);
        EXPECT_EQ(Sg::BaseResourceSgnode::GetDefaultReferenceResource(), nullptr);
        EXPECT_EQ(effect->GetReferenceResource(), nullptr);
    }
    // The manager, the world and the graph are gone once the scope above has closed, so the
    // factory set, the default pointer and the heap can follow in that order.
    R::DestroyResourceFactorySet();
    X::ExResourceManager::SetDefault(nullptr);
    Alt::SetResourceSeparateHeap(nullptr);
    Alt::destroyAlternativeSpace(heap);
}

// A node of the leaf-instance type over an effect resource: what the passes look for.
class InstanceNode final : public Sg::EffectResourceSgnode {
protected:
    // The changed type code is what makes the passes pick the node up, while its data and building
    // remain those of an effect. That spares the test 300 real instance binaries.
    std::uint32_t TypeCode_() const override { return IV::kResourceTypeVins; }
};

// Hands out its instance nodes a page at a time, -1 while more remain after the page.
class PagedGraph final : public SO::ResourceSceneGraph {
public:
    std::vector<ResourceNode*> instances;
    // Records the start of each request, so a test can check which pages were asked for.
    std::vector<std::int32_t> starts;
    std::int32_t GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind, std::int32_t start) override {
        starts.push_back(start);
        if (kind != IV::kResourceTypeVins) return 0;
        std::int32_t n = 0;
        for (std::size_t i = std::size_t(start); i < instances.size() && n < max; ++i) out[n++] = instances[i];
        // With 300 nodes and room for 256, start 0 fills the page and gives -1 because 256 is
        // below 300. Start 256 copies the last 44 and gives 44, which ends the walk.
        return std::size_t(start) + std::size_t(n) < instances.size() ? -1 : n;
    }
};

TEST_F(EffectResourceNodes, TheWorldPassesVisitEveryInstanceNodePageByPageUntilAllHaveBuilt) {
    // Takes the place of the fixture's smaller manager for 300 resources. The default is switched
    // back at the end of the test, before this object is destroyed.
    X::ExResourceManager big(nullptr, 1000000);
    X::ExResourceManager::SetDefault(&big);
    {
        PagedGraph graph;
        GraphWorld world(&graph);
        // With no instance nodes there is nothing to wait for, so the world already counts as
        // rebuilt.
        EXPECT_TRUE(::Varn::Kiva::Engine::KivaVfx::isWorldRebuilt(&world));  // no nodes
        // The graph's list holds bare pointers, so these references are what keeps the nodes alive
        // for the test.
        std::vector<ReferencePtr<ResourceNode>> held;
        const std::vector<std::uint8_t> bytes = Veff("fx_vins");
        for (int i = 0; i < 300; ++i) {
            auto* node = new (kTag) InstanceNode();
            node->InitializeFromData(bytes.data(), std::uint32_t(bytes.size()), nullptr);
            ASSERT_EQ(node->GetResourceType(), IV::kResourceTypeVins);
            held.emplace_back(node);
            graph.instances.push_back(node);
        }
        // Drops the starts recorded by the earlier query, so the next check sees the requests of
        // beginWorldRebuild alone.
        graph.starts.clear();
        ::Varn::Kiva::Engine::KivaVfx::beginWorldRebuild(&world);
        EXPECT_EQ(graph.starts, (std::vector<std::int32_t>{0, 256}));
        // The builds were queued but not run yet, since the queue advances in ManualUpdate below.
        EXPECT_FALSE(::Varn::Kiva::Engine::KivaVfx::isWorldRebuilt(&world));
        // The round limit turns a queue that does not drain into a failed check instead of an
        // endless loop.
        for (int round = 0; round < 1000 && !big.IsQueueEmpty(); ++round) big.ManualUpdate();
        EXPECT_TRUE(::Varn::Kiva::Engine::KivaVfx::isWorldRebuilt(&world));
        for (ResourceNode* n : graph.instances)
            EXPECT_TRUE(SG::DownCast<Sg::BaseResourceSgnode>(n)->IsResourceActive());
        // A null world is accepted and counts as rebuilt.
        EXPECT_TRUE(::Varn::Kiva::Engine::KivaVfx::isWorldRebuilt(nullptr));
    }
    X::ExResourceManager::SetDefault(&resources_);
}

TEST_F(EffectResourceNodes, LeafAndInstanceEntriesBuildNodesWhoseInstancesMakeEffects) {
    Kax::Context* context = effects_.GetDefaultContext();
    // Making an effect needs the engine's control modules, which PlayableVeff names, and a factory
    // to create the effect object. Both are set before the creator is used.
    context->SetControlModuleTable(Kax::Control::Controls::GetEngineControlModuleTable());
    context->SetEffectFactory(::Varn::Kiva::Engine::KivaVfx::Kax::Factory::EffectFactory::Get());
    ResourceNode* tree = Package({Raw("fx_spark", "veff", PlayableVeff("fx_spark")),
                                  Raw("lf_set", "leaf", LeafBinary(false, "lf_set")),
                                  Raw("in_set", "vins", LeafBinary(true, "in_set"))},
                                 "leaves");
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(Logged("no node factory for \"leaf\""));
    EXPECT_FALSE(Logged("no node factory for \"vins\""));
    auto* effect = SG::DownCast<Sg::EffectResourceSgnode>(tree->FindNode(&IV::kResourceTypeVeff, true));
    auto* leaf = SG::DownCast<Sg::LeafResourceSgnode>(tree->FindNode(&IV::kResourceTypeLeaf, true));
    auto* ins = SG::DownCast<Sg::LeafinsResourceSgnode>(tree->FindNode(&IV::kResourceTypeVins, true));
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(ins, nullptr);
    // The two node classes are siblings for DownCast: a leaf node is refused as an instance node
    // and the answer is null.
    EXPECT_EQ(SG::DownCast<Sg::LeafinsResourceSgnode>(static_cast<ResourceNode*>(leaf)), nullptr);
    EXPECT_EQ(leaf->GetErrorCode(), 0u);
    EXPECT_EQ(ins->GetErrorCode(), 0u);
    EXPECT_EQ(leaf->GetTypeCode(), IV::kResourceTypeLeaf);
    EXPECT_EQ(ins->GetTypeCode(), IV::kResourceTypeVins);
    EXPECT_FALSE(ins->OwnsData());
    // Nothing is made before the builds: the instance node is neither built nor failed.
    EXPECT_FALSE(ins->IsBuilt());
    // Built and failed are separate states, so a node that is merely waiting can be told from one
    // that was refused. The damaged binary at the end of the test shows the second case.
    EXPECT_FALSE(ins->HasBuildFailed());
    // The effect is built before the leaf that refers to it, and both come before the instance
    // node that the world pass builds.
    effect->Build();
    leaf->Build();
    EXPECT_TRUE(leaf->IsBuilt());
    // The application's graph lists the instance nodes; the framework's base lists none.
    PagedGraph listing;
    // This graph serves just to list the node for the pass. The node itself stays in the fixture's
    // graph, where its leaf and effect are found by name.
    listing.instances = {ins};
    GraphWorld world(&listing);
    ::Varn::Kiva::Engine::KivaVfx::beginWorldRebuild(&world, true);
    EXPECT_TRUE(::Varn::Kiva::Engine::KivaVfx::isWorldRebuilt(&world));
    EXPECT_TRUE(ins->IsBuilt());
    // The group id counts both of its instances, with one actor apiece, while the single leaf item
    // counts one.
    EXPECT_EQ(ins->GetActorIdCount(0x60001), 2u);
    EXPECT_EQ(leaf->GetActorIdCount(0x1), 1u);
    // The creator makes effects through the instance node, then through the leaf node.
    {
        struct Creator final : ::Varn::Kiva::Engine::KivaVfx::Kax::EffectCreator {
            std::uint32_t GetKind() const override { return 0; }
        } creator;
        // With an instance node set, the creator accepts instance and group ids. An id that is not
        // in the binary, such as 0x40009, gives null.
        creator.SetLeafinsNode(ins);
        EXPECT_NE(creator.CreateEffect(std::uint32_t{0x40001}), nullptr);
        // Group effects are no top-level effects of the context: the test deletes its own.
        auto* group = creator.CreateEffect(std::uint32_t{0x60001});
        ASSERT_NE(group, nullptr);
        // CreateEffect answers with the scene-side interface, so it is turned back into the effect
        // object before it is deleted.
        delete ::Varn::Kiva::Engine::KivaVfx::Kax::FromSceneEffect(group);
        EXPECT_EQ(creator.CreateEffect(std::uint32_t{0x40009}), nullptr);
        std::vector<::Varn::Kiva::Engine::KivaVfx::Kax::EffectCreator::Id16> ids;
        EXPECT_TRUE(creator.CollectIds(0x40002, ids));
        ASSERT_EQ(ids.size(), 1u);
        // The collected id is the leaf that instance 0x40002 refers to. Six letters in 16 bytes
        // leave zeros behind them, and these end the string here.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ids[0].bytes)), "lf_set");
        // Switches the creator over to the leaf node. Leaf id 0x1 now makes an effect, and
        // CollectIds no longer answers for an instance id.
        creator.SetLeafNode(leaf);
        EXPECT_NE(creator.CreateEffect(std::uint32_t{0x1}), nullptr);
        EXPECT_FALSE(creator.CollectIds(0x40002, ids));
        context->DestroyAllEffects();
    }
    // A damaged instance binary makes a node whose build failed: the passes go over it.
    std::vector<std::uint8_t> damaged = LeafBinary(true, "in_bad");
    // The version word of the main record, the image's first element.
    damaged[fixtures::ResourceBinaryWriter::kImageOffset + fixtures::RelocationTableWriter::kHeaderSize + 28] = 6;
    // Built from copied bytes, so the node owns its data and the test needs no heap block for it.
    ResourceNode* bad = Package({Raw("in_bad", "vins", damaged)}, "bad", true);
    ASSERT_NE(bad, nullptr);
    auto* refused = SG::DownCast<Sg::LeafinsResourceSgnode>(bad->FindNode(&IV::kResourceTypeVins, true));
    ASSERT_NE(refused, nullptr);
    // Nothing in the test asked this node to build, so the refusal happens while the node is
    // created from its data.
    EXPECT_TRUE(refused->HasBuildFailed());
    EXPECT_FALSE(refused->IsBuilt());
}


TEST_F(EffectResourceNodes, CompactionMovesTheBlocksAndTheNodesResourcesAndLeavesFollow) {
    Kax::Context* context = effects_.GetDefaultContext();
    context->SetControlModuleTable(Kax::Control::Controls::GetEngineControlModuleTable());
    context->SetEffectFactory(::Varn::Kiva::Engine::KivaVfx::Kax::Factory::EffectFactory::Get());
    // A movable heap whose container block sits above a freed hole of 8 KiB.
    constexpr std::size_t kHeapSize = 1 << 20;
    // The pools for block and listener records draw on this space, so it is destroyed after the
    // scope below has released them.
    Mem::Space* parent = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "TestCompactionParent");
    {
        Alt::FixedAllocatorCompound records(parent, Mem::kBlockRecordSize, 64 * Mem::kBlockRecordSize);
        Alt::FixedAllocatorCompound listeners(parent, Mem::kListenerRecordSize, 256 * Mem::kListenerRecordSize);
        // The size is a multiple of 128, as aligned_alloc expects. The test keeps ownership of the
        // memory and frees it once the heap on top of it is gone.
        void* memory = std::aligned_alloc(128, kHeapSize);
        Alt::SeparateHeapSpace* space =
            Alt::createSeparateHeapSpace(kHeapSize, memory, parent, &records, &listeners, "TestMovableEffects");
        image_ = pack::buildResourcePackage({Raw("fx_spark", "veff", PlayableVeff("fx_spark")),
                                             Raw("lf_set", "leaf", LeafBinary(false, "lf_set")),
                                             Raw("in_set", "vins", LeafBinary(true, "in_set"))},
                                            {.rootType = pack::makeTypeCode("vfxp")});
        Alt::IHandle* hole = space->AllocateHandle(8192, 128, "hole");
        Alt::IHandle* block = space->AllocateHandle(std::uint32_t(image_.size()), 128, "container");
        std::memcpy(block->GetAddress(), image_.data(), image_.size());
        // Freed after the container has been placed above it, which leaves the gap that compaction
        // closes.
        space->FreeHandle(hole);
        {
            ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData package(block, 0);
            ResourceNode* tree = R::BuildResourceTree(graph_->GetRoot(), FixedName::fromText("moving"), &package);
            ASSERT_NE(tree, nullptr);
            auto* effect = SG::DownCast<Sg::EffectResourceSgnode>(tree->FindNode(&IV::kResourceTypeVeff, true));
            auto* leaf = SG::DownCast<Sg::LeafResourceSgnode>(tree->FindNode(&IV::kResourceTypeLeaf, true));
            auto* ins = SG::DownCast<Sg::LeafinsResourceSgnode>(tree->FindNode(&IV::kResourceTypeVins, true));
            ASSERT_NE(effect, nullptr);
            ASSERT_NE(leaf, nullptr);
            ASSERT_NE(ins, nullptr);
            effect->Build();
            leaf->Build();
            // The instance node is built last, since it refers to the leaf, which in turn refers
            // to the effect.
            ins->BuildResource();
            ASSERT_TRUE(ins->IsBuilt());
            const char* before = nullptr;
            // The answer is the length of "hero", and the pointer leads into the leaf's data. That
            // makes it a good probe for whether the leaf's internal pointers follow the block.
            ASSERT_EQ(leaf->GetActorIdInfo(0x1, 0, &before), 4u);
            // Taken from the instance node, while the name above comes from the leaf. Both are in
            // the same block, so they must move by the same distance.
            auto* const data = static_cast<std::uint8_t*>(ins->GetDataAddress());
            ::Varn::Kiva::Engine::Fw::Framework::Memory::CompactionManager compaction;
            compaction.AddHeap(space);
            // Runs the compaction task directly, with no framework loop around it.
            compaction.GetTaskNode().Invoke(nullptr);
            const std::ptrdiff_t moved = static_cast<std::uint8_t*>(ins->GetDataAddress()) - data;
            EXPECT_LE(moved, -4096);  // down over the hole
            const char* after = nullptr;
            // Asked again after the move, because the pointer obtained before it leads to the old
            // place.
            leaf->GetActorIdInfo(0x1, 0, &after);
            EXPECT_EQ(after - before, moved);
            // The length is given explicitly, so the comparison does not depend on a zero byte
            // after the name.
            EXPECT_EQ(std::string(after, 4), "hero");
            // The moved resources still make effects.
            struct Creator final : ::Varn::Kiva::Engine::KivaVfx::Kax::EffectCreator {
                std::uint32_t GetKind() const override { return 0; }
            } creator;
            creator.SetLeafinsNode(ins);
            // Makes the second instance after the move, so the path from instance to leaf to
            // effect has to work at the new addresses.
            EXPECT_NE(creator.CreateEffect(std::uint32_t{0x40002}), nullptr);
            // Effects are destroyed before their nodes, and the nodes before the block, the heap
            // and finally the memory beneath it.
            context->DestroyAllEffects();
            graph_->RemoveNode(tree);
        }
        space->FreeHandle(block);
        Alt::destroyAlternativeSpace(space);
        std::free(memory);
    }
    Mem::DestroySpace(parent);
}

}  // namespace
