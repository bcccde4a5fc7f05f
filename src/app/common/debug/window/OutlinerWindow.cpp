/*
 * Mirrors the world's actors as a tree that is matched against the world in each update and
 * unfolded on demand. Update pairs root nodes with actors, appends a node for each actor without
 * one and removes the nodes left over. An actor node holds one skeleton node, and every joint node
 * starts with a placeholder child that OnExpand replaces with the real children. Activating a node
 * opens an ActorWindow or a JointWindow on the desktop.
 */
#include <app/common/debug/window/OutlinerWindow.h>
#include <app/common/debug_draw/ShiftJisText.h>

#include <app/common/debug/window/ActorWindow.h>
#include <app/common/debug/window/JointWindow.h>
#include <kiva/util/chervil/Desktop.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <kiva/util/chervil/Layout.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo::debug {

namespace Chervil = ::Varn::Kiva::Util::Chervil;
namespace CS = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

namespace {
// The text that marks a node as not yet unfolded; the constructor of JointNode plants it and
// OnExpand looks for it.
constexpr const char kPlaceholder[] = "DUMMY";

void AppendChild(Chervil::TreeNode& parent, Chervil::TreeNode* child) {
    // A child the list refuses still belongs to the caller, so it is deleted here.
    if (child && !parent.children.Append(child)) delete child;
}
}  // namespace

OutlinerWindow::ActorRootNode::ActorRootNode(EngineActor* actor) : actor(actor) {
    SetText(actor ? actor->GetName() : "");
    AppendChild(*this, new JointNode(actor, -1));
}

void OutlinerWindow::ActorRootNode::OnActivate() {
    if (!isActorInWorld(actor)) return;
    auto* window = new dw::ActorWindow(actor);
    if (window && !Chervil::AddWindow(window)) delete window;
}

OutlinerWindow::JointNode::JointNode(EngineActor* actor, std::int32_t index) : actor(actor), index(index) {
    SG::Skeleton* skeleton = actorSkeleton(actor);
    if (index < 0) {
        char text[32];
        // The count is taken once, when the node is made; an actor without a skeleton reads
        // "skeleton(0)".
        std::snprintf(text, sizeof text, "skeleton(%d)", skeleton ? skeleton->GetJointCount() : 0);
        SetText(text);
    } else {
        SetText(skeleton && index < skeleton->GetJointCount() ? skeleton->GetJoint(index)->GetName() : "");
    }
    // The placeholder gives each node something to expand, leaf joints included, without walking
    // the whole hierarchy up front.
    AppendChild(*this, new Chervil::TreeNode(kPlaceholder));
}

void OutlinerWindow::JointNode::OnActivate() {
    // The skeleton node (-1) stands for no single joint, so activating it opens nothing.
    if (index < 0 || !isActorInWorld(actor)) return;
    auto* window = new JointWindow(actor, index);
    if (window && !Chervil::AddWindow(window)) delete window;
}

void OutlinerWindow::JointNode::OnExpand() {
    Chervil::TreeNode* only = children.Count() == 1 ? children.At(0) : nullptr;
    // Filling happens once: after it the placeholder is gone, and a later expansion returns here
    // with the children kept.
    if (!only || std::strcmp(only->text.Data(), kPlaceholder) != 0) return;
    children.Remove(only);
    // The actor may have left the world since the node was made.
    SG::Skeleton* skeleton = isActorInWorld(actor) ? actorSkeleton(actor) : nullptr;
    // Every joint whose parent equals this node's index becomes a child, so -1 picks the roots.
    // With parents {-1, 0, 0, 1}, the skeleton node gets joint 0, joint 0 gets 1 and 2, and joint
    // 1 gets 3. If the actor is gone the count is 0 and the node stays empty.
    const std::int32_t count = skeleton ? skeleton->GetJointCount() : 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (skeleton->GetPose(i)->parent == index) AppendChild(*this, new JointNode(actor, i));
    // Without children the view draws no expander.
}

OutlinerWindow::OutlinerWindow() {
    SetTitle(shiftJis("アウトライナー"));
    SetLayout(Chervil::BorderLayout(4));
    tree.region = Chervil::kCentre;
    client.Add(&tree);
    SetSize(250, 500);
}

void OutlinerWindow::Update() {
    // All roots start out as stale and each one matched to an actor is struck off. With no world
    // or no container nothing matches, so the whole tree is emptied.
    std::vector<Chervil::TreeNode*> stale;
    for (std::int32_t i = 0; i < tree.roots.Count(); ++i) stale.push_back(tree.roots.At(i));
    CS::IWorld* world = debugWindowWorld();
    CS::IActorContainer* actors = world ? world->GetActorContainer() : nullptr;
    const std::int32_t count = actors ? actors->GetActorCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        auto* actor = static_cast<EngineActor*>(actors->GetActor(i));
        if (!actor) continue;
        bool found = false;
        for (auto it = stale.begin(); it != stale.end(); ++it) {
            // A new actor may take a freed actor's address: the name tells them apart.
            if (static_cast<ActorRootNode*>(*it)->actor == actor && (*it)->text.Equals(actor->GetName())) {
                // Striking the node off lets it answer for one actor only. The erase invalidates
                // the iterator, so the loop must end here.
                stale.erase(it);
                found = true;
                break;
            }
        }
        if (found) continue;
        auto* node = new ActorRootNode(actor);
        if (node && !tree.roots.Append(node)) delete node;
    }
    // The leftovers go before the base update runs, so that update works on a tree without nodes
    // of departed actors.
    for (Chervil::TreeNode* node : stale) tree.roots.Remove(node);
    Window::Update();
}

}  // namespace vireo::debug
