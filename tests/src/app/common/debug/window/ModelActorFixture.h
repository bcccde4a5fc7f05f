// A world whose actor "hero" has a real model: one part "body" of one triangle mesh, written by
// the chunk writer, on a three-joint chain "trans", "sk", "muki" made by the skeleton writer.
#pragma once
#include "DebugWindowFixture.h"

#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/debug/window/JointWindow.h>
#include <app/common/debug/window/OutlinerWindow.h>
#include <app/common/debug/window/SkeletonWindow.h>
#include <writers/SkeletonWriter.h>
#include <writers/StreamWriter.h>

#include <cstdio>
#include <cstring>

#include "../../../../../kiva/memory/MovableTestSupport.h"

namespace debug_window_test {

namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace DwR = ::Varn::Kiva::Engine::Dw::Renderer;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Common = ::Varn::Kiva::Engine::Common;
using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::MakeChunk;

// One 32-bit word as four bytes, the unit from which the chunk data below is put together.
inline Bytes Word(std::uint32_t v) {
    Bytes b;
    fixtures::PutU32(b, v);
    return b;
}

// A model of one part with one triangle mesh and one instance record on joint -1.
inline Bytes Model() {
    Bytes partHead(24, 0);
    const Bytes one = Word(1);
    // The 24-byte part header is zero except for a 1 in its last word, at offset 20.
    std::copy(one.begin(), one.end(), partHead.begin() + 20);
    Chunk part = MakeChunk("MDL", {}, {MakeChunk("HEAD", partHead), MakeChunk("NAME", {'b', 'o', 'd', 'y', 0})});
    fixtures::MeshDescription m;
    m.vertexCount = 3;
    fixtures::Stream positions;
    positions.elements = {{0, 1, 3, 0, 0}};
    positions.count = 3;
    positions.stride = 12;
    // Three vertices of 12 bytes each make 36. They are all zero, so the triangle has no area; the
    // tests need a mesh to exist, not to be seen.
    positions.data.assign(36, 0);
    m.streams = {fixtures::IndexStream({0, 1, 2}), positions};
    part.children.push_back(fixtures::MeshChunk(m));
    Bytes head(28, 0);
    std::copy(one.begin(), one.end(), head.begin() + 20);
    head[24] = 1;
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", head), part});
    Bytes mins = Word(0xFFFFFFFFu);
    const Bytes zero = Word(0);
    mins.insert(mins.end(), zero.begin(), zero.end());
    mins.insert(mins.end(), {7, 1, 0, 0, 0, 1, 2, 3});
    // The record has 16 bytes so far: two words and eight single bytes. It must grow to 36 before
    // the copy below, which writes -1 into bytes 32 to 35.
    mins.resize(36, 0);
    const std::int32_t none = -1;
    std::memcpy(&mins[32], &none, 4);
    Chunk mict = MakeChunk("MICT", Word(1));
    // The instance carries the same name, "body", as the part.
    mict.children.push_back(
        MakeChunk("MINS", {}, {MakeChunk("HEAD", mins), MakeChunk("NAME", {'b', 'o', 'd', 'y', 0})}));
    return fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc, mict}));
}

// Builds the whole chain an actor needs for a model: memory, task scheduler, draw manager, then a
// resource root holding the model and the skeleton. A derived fixture can add resources of its own
// through AddResources.
class ModelActorTest : public DebugWindowTest {
protected:
    // More resources of the model's root, before the model is made.
    virtual void AddResources(Res::ResourceNode&) {}
    void SetUp() override {
        DebugWindowTest::SetUp();
        DwR::CreateFixedMemoryContext();
        Alt::SetResourceSeparateHeap(heap_.Get());
        // Set before Initialize, so that the scheduler starts with the test's thread count.
        Common::SetTaskThreadCountForTesting(3);
        ASSERT_TRUE(scheduler_.Initialize(550, Mem::GetGlobalSpace(), Mem::GetGlobalSpace()));
        Common::SetTaskScheduler(&scheduler_);
        drawManager_ = new (Mem::MakeTag("Test")) DwR::DrawManager();
        drawManager_->AddDrawLayer("MODEL", 0);
        root_ = SG::ReferencePtr<Res::ResourceNode>(new (Mem::MakeTag("Test")) Res::ResourceRoot(Res::NameKey("hero")));
        const Bytes bytes = Model();
        // The 16 spare bytes leave room to move the start up to the next multiple of 16. An
        // address ending in 8 moves up by 8, and the most it can move is 15, so the copy still
        // fits.
        store_.reset(new std::uint8_t[bytes.size() + 16]());
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store_.get()) + 15) &
                                                        ~std::uintptr_t(15));
        std::memcpy(aligned, bytes.data(), bytes.size());
        // The handle is made on memory inside store_, so store_ has to outlive it.
        handle_.reset(new (Mem::MakeTag("Test")) Alt::Handle(aligned, std::uint32_t(bytes.size())));
        const std::uint32_t type = DwR::kTypeModel;
        model_ = SG::ReferencePtr<DwR::ModelResourceNode>(
            DwR::ModelResourceNode::CreateOnHandle(&type, "hero.wrb", handle_.get(), nullptr));
        ASSERT_TRUE(model_.Get());
        root_->AddChild(SG::ReferencePtr<SG::DagNode>(model_.Get()));
        skltest::Skeleton s = skltest::Chain(3);
        s.nodes[0].name = "trans";
        s.nodes[1].name = "sk";
        s.nodes[2].name = "muki";
        const std::vector<unsigned char> bin = skltest::Write(s);
        // The bytes are in a local vector that ends with SetUp, unlike the model's in store_, so
        // the node needs its own copy.
        Res::SkeletonResourceNode* node =
            Res::SkeletonResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), "hero.skl");
        ASSERT_NE(nullptr, node);
        root_->AddChild(SG::ReferencePtr<SG::DagNode>(node));
        // The hook runs when the root already has the model and the skeleton, and before
        // CreateModel is given the root.
        AddResources(*root_);
        hero_ = AddActor("hero");
        ASSERT_TRUE(hero_->CreateModel(root_.Get(), false, false));
        skeleton_ = vireo::debug::actorSkeleton(hero_);
        ASSERT_NE(nullptr, skeleton_);
        ASSERT_EQ(3, skeleton_->GetJointCount());
    }
    // Takes things down roughly in reverse. The app goes first because its actor uses the model,
    // then the resources, the draw manager, the scheduler and the heaps. The scheduler is
    // unregistered before it shuts down. The base repeats ch::Shutdown and the reset of app_, so
    // both must bear a second call.
    void TearDown() override {
        ch::Shutdown();
        app_.reset();
        root_ = {};
        model_ = {};
        handle_.reset();
        delete drawManager_;
        Res::DestroyResourceFactorySet();
        Common::SetTaskScheduler(nullptr);
        scheduler_.Shutdown();
        Common::ResetTaskThreadCountForTesting();
        Alt::SetResourceSeparateHeap(nullptr);
        DwR::DestroyFixedMemoryContext();
        DebugWindowTest::TearDown();
    }

    // Declared first and so destroyed last, after every member that may have taken memory from it.
    memtest::SeparateHeap heap_{256 * 1024, 0, 64, 64};
    Common::TaskScheduler scheduler_;
    DwR::DrawManager* drawManager_ = nullptr;
    std::unique_ptr<std::uint8_t[]> store_;
    // Declared after store_, so it is destroyed before the bytes it was made on, even if TearDown
    // has not reset it.
    std::unique_ptr<Alt::Handle> handle_;
    SG::ReferencePtr<DwR::ModelResourceNode> model_;
    SG::ReferencePtr<Res::ResourceNode> root_;
    SO::Actor* hero_ = nullptr;
    // Borrowed from the actor, so not to be used once app_ is reset.
    SG::Skeleton* skeleton_ = nullptr;
};

}  // namespace debug_window_test
