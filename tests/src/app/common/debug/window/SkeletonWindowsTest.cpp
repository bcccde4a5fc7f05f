// The outliner's joint nodes and the skeleton and joint windows over a real model: one part
// of one mesh, written by the chunk writer, on a three-joint chain "trans", "sk", "muki" made
// by the skeleton writer.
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
namespace {

namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace DwR = ::Varn::Kiva::Engine::Dw::Renderer;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Common = ::Varn::Kiva::Engine::Common;
using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::MakeChunk;

Bytes Word(std::uint32_t v) {
    Bytes b;
    fixtures::PutU32(b, v);
    return b;
}

// A model of one part with one triangle mesh and one instance record on joint -1.
Bytes Model() {
    Bytes partHead(24, 0);
    const Bytes one = Word(1);
    std::copy(one.begin(), one.end(), partHead.begin() + 20);
    Chunk part = MakeChunk("MDL", {}, {MakeChunk("HEAD", partHead), MakeChunk("NAME", {'b', 'o', 'd', 'y', 0})});
    fixtures::MeshDescription m;
    m.vertexCount = 3;
    fixtures::Stream positions;
    positions.elements = {{0, 1, 3, 0, 0}};
    positions.count = 3;
    positions.stride = 12;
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
    mins.resize(36, 0);
    const std::int32_t none = -1;
    std::memcpy(&mins[32], &none, 4);
    Chunk mict = MakeChunk("MICT", Word(1));
    mict.children.push_back(
        MakeChunk("MINS", {}, {MakeChunk("HEAD", mins), MakeChunk("NAME", {'b', 'o', 'd', 'y', 0})}));
    return fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc, mict}));
}

// The three angles of a "X:%8.3f Y:%8.3f Z:%8.3f" text (a tiny negative shows as -0.000).
void ExpectAngles(const char* text, float x, float y, float z) {
    float a = 0, b = 0, c = 0;
    ASSERT_EQ(3, std::sscanf(text ? text : "", "X:%f Y:%f Z:%f", &a, &b, &c)) << text;
    EXPECT_NEAR(x, a, 1e-3f) << text;
    EXPECT_NEAR(y, b, 1e-3f) << text;
    EXPECT_NEAR(z, c, 1e-3f) << text;
}

class SkeletonWindowTest : public DebugWindowTest {
protected:
    void SetUp() override {
        DebugWindowTest::SetUp();
        DwR::CreateFixedMemoryContext();
        Alt::SetResourceSeparateHeap(heap_.Get());
        Common::SetTaskThreadCountForTesting(3);
        ASSERT_TRUE(scheduler_.Initialize(550, Mem::GetGlobalSpace(), Mem::GetGlobalSpace()));
        Common::SetTaskScheduler(&scheduler_);
        drawManager_ = new (Mem::MakeTag("Test")) DwR::DrawManager();
        drawManager_->AddDrawLayer("MODEL", 0);
        root_ = SG::ReferencePtr<Res::ResourceNode>(new (Mem::MakeTag("Test")) Res::ResourceRoot(Res::NameKey("hero")));
        const Bytes bytes = Model();
        store_.reset(new std::uint8_t[bytes.size() + 16]());
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store_.get()) + 15) &
                                                        ~std::uintptr_t(15));
        std::memcpy(aligned, bytes.data(), bytes.size());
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
        Res::SkeletonResourceNode* node =
            Res::SkeletonResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), "hero.skl");
        ASSERT_NE(nullptr, node);
        root_->AddChild(SG::ReferencePtr<SG::DagNode>(node));
        hero_ = AddActor("hero");
        ASSERT_TRUE(hero_->CreateModel(root_.Get(), false, false));
        skeleton_ = vireo::debug::actorSkeleton(hero_);
        ASSERT_NE(nullptr, skeleton_);
        ASSERT_EQ(3, skeleton_->GetJointCount());
    }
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

    memtest::SeparateHeap heap_{256 * 1024, 0, 64, 64};
    Common::TaskScheduler scheduler_;
    DwR::DrawManager* drawManager_ = nullptr;
    std::unique_ptr<std::uint8_t[]> store_;
    std::unique_ptr<Alt::Handle> handle_;
    SG::ReferencePtr<DwR::ModelResourceNode> model_;
    SG::ReferencePtr<Res::ResourceNode> root_;
    SO::Actor* hero_ = nullptr;
    SG::Skeleton* skeleton_ = nullptr;
};

TEST_F(SkeletonWindowTest, TheSkeletonNodeUnfoldsTheChainOneJointAtATime) {
    auto* window = Open(new vireo::debug::OutlinerWindow());
    ASSERT_EQ(1, window->tree.roots.Count());
    using JointNode = vireo::debug::OutlinerWindow::JointNode;
    auto* skeletonNode = static_cast<JointNode*>(window->tree.roots.At(0)->children.At(0));
    EXPECT_STREQ("skeleton(3)", skeletonNode->text.Data());
    skeletonNode->Expand();
    ASSERT_EQ(1, skeletonNode->children.Count());
    auto* root = static_cast<JointNode*>(skeletonNode->children.At(0));
    EXPECT_STREQ("trans", root->text.Data());
    EXPECT_STREQ("DUMMY", root->children.At(0)->text.Data());
    root->Expand();
    ASSERT_EQ(1, root->children.Count());
    auto* second = static_cast<JointNode*>(root->children.At(0));
    EXPECT_STREQ("sk", second->text.Data());
    second->Expand();
    auto* last = static_cast<JointNode*>(second->children.At(0));
    ASSERT_NE(nullptr, last);
    EXPECT_STREQ("muki", last->text.Data());
    last->Expand();
    EXPECT_EQ(0, last->children.Count());  // no expander
    // A joint node opens the joint window titled with the actor and the joint.
    const std::int32_t windows = ch::desktop->GetChildCount();
    second->OnActivate();
    ASSERT_EQ(windows + 1, ch::desktop->GetChildCount());
    auto* joint = dynamic_cast<vireo::debug::JointWindow*>(ch::desktop->GetChild(windows));
    ASSERT_NE(nullptr, joint);
    EXPECT_STREQ("heroのsk", joint->title.GetText());
    // The actor leaves: its node goes and its window closes.
    RemoveActor(hero_);
    Step();
    EXPECT_EQ(0, window->tree.roots.Count());
    EXPECT_EQ(windows, ch::desktop->GetChildCount());
}

TEST_F(SkeletonWindowTest, TheWindowsShowTheOverrideAndTheLocalRotation) {
    SG::JointPose& pose = *skeleton_->GetPose(1);
    pose.flags |= SG::kPoseQuaternion;
    pose.orientation = {0, 0, 1.5707964f, 0};
    pose.rotation = {0, 0, 0, 1};
    pose.translation = {1, 2, 3, 1};
    auto* joint = Open(new vireo::debug::JointWindow(hero_, 1));
    ExpectAngles(joint->values[5].GetText(), 0, 0, 90);  // local rotation
    EXPECT_STREQ("X:   0.000 Y:   0.000 Z:  90.000", joint->values[3].GetText());  // pre-rotation
    EXPECT_STREQ("X:   1.000 Y:   2.000 Z:   3.000 W:   1.000", joint->values[4].GetText());
    auto* skeleton = Open(new vireo::debug::SkeletonWindow(hero_));
    ASSERT_EQ(3, skeleton->joints.list.GetItemCount());
    EXPECT_STREQ("[001] sk", skeleton->joints.list.GetItem(1)->GetText());
    skeleton->joints.list.SelectById(1);
    Step();
    EXPECT_STREQ("1.000000 2.000000 3.000000 1.000000", skeleton->values[3].GetText());
    pose.override = 1;
    pose.overrideTranslation = {4, 5, 6, 1};
    pose.overrideRotation = ::Varn::Kiva::Engine::Math::Quaternion::fromEuler(1.5707964f, 0, 0);
    Step();
    EXPECT_STREQ("X:   4.000 Y:   5.000 Z:   6.000 W:   1.000", joint->values[4].GetText());
    ExpectAngles(joint->values[5].GetText(), 90, 0, 0);
    EXPECT_STREQ("4.000000 5.000000 6.000000 1.000000", skeleton->values[3].GetText());
    skeleton->joints.list.ClearSelection();
    Step();
    for (const ch::Text& value : skeleton->values) EXPECT_STREQ("--", value.GetText());
}

}  // namespace
}  // namespace debug_window_test
