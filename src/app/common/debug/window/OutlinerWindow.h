// The outliner ("アウトライナー"): a tree with one node per actor of the world, in container
// order; under each actor a skeleton node "skeleton(<joints>)" that unfolds into the joint
// hierarchy the first time it is expanded. Nodes hold engine actors they do not own: the
// window drops the nodes of actors that left the world in its next update, and every
// activation first checks that the actor is still there.
#pragma once
#include <app/common/debug/window/DebugWindowWorld.h>
#include <kiva/util/chervil/TreeView.h>
#include <kiva/util/chervil/Window.h>

namespace vireo::debug {

class OutlinerWindow : public ::Varn::Kiva::Util::Chervil::Window, public ::Varn::Kiva::Util::Chervil::ActionEvent {
public:
    class ActorRootNode : public ::Varn::Kiva::Util::Chervil::TreeNode {
    public:
        explicit ActorRootNode(EngineActor* actor);
        void OnActivate() override;
        EngineActor* actor;  // not owned
    };

    // Index -1 is the skeleton node; its children are the root joints.
    class JointNode : public ::Varn::Kiva::Util::Chervil::TreeNode {
    public:
        JointNode(EngineActor* actor, std::int32_t index);
        void OnActivate() override;
        void OnExpand() override;
        EngineActor* actor;  // not owned
        std::int32_t index;
    };

    OutlinerWindow();
    void Update() override;
    void OnAction(::Varn::Kiva::Util::Chervil::Component*, std::int32_t) override {}

    ::Varn::Kiva::Util::Chervil::TreeView tree;
};

}  // namespace vireo::debug
