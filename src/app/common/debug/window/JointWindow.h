// One joint of one actor ("<actor>の<joint>"): its bind, pre-rotation, local and world values
// under their headings, read again each update. It closes itself in the first update that
// cannot find the actor in the world or the joint in its skeleton.
#pragma once
#include <app/common/debug/window/DebugWindowWorld.h>
#include <kiva/util/chervil/Controls.h>
#include <kiva/util/chervil/TextList.h>
#include <kiva/util/chervil/Window.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Detail {
class Joint;
}

namespace vireo::debug {

class JointWindow : public ::Varn::Kiva::Util::Chervil::Window, public ::Varn::Kiva::Util::Chervil::ActionEvent {
public:
    static constexpr std::int32_t kValues = 8;
    static const char* const kHeadings[kValues];

    JointWindow(EngineActor* actor, std::int32_t index);
    void Update() override;
    void OnAction(::Varn::Kiva::Util::Chervil::Component*, std::int32_t) override {}
    // The joint: null unless the actor is in the world with a model, drawable and skeleton
    // holding joint index.
    static ::Varn::Kiva::Engine::Dw::SceneGraph::Detail::Joint* findJoint(EngineActor* actor, std::int32_t index);

    EngineActor* actor;  // not owned
    std::int32_t index;
    ::Varn::Kiva::Util::Chervil::Text values[kValues];
    ::Varn::Kiva::Util::Chervil::Text headings[kValues];
};

// Every joint of an actor's skeleton ("Skeleton [<actor>]") with the values of the one
// selected; "--" everywhere while none is. Closes itself once the actor left the world.
class SkeletonWindow : public ::Varn::Kiva::Util::Chervil::Window, public ::Varn::Kiva::Util::Chervil::ActionEvent {
public:
    // bind translation, rotation, scaling; local translation, rotation; pre-rotation; global
    // translation, rotation.
    static constexpr std::int32_t kValues = 8;

    explicit SkeletonWindow(EngineActor* actor);
    void Update() override;
    void OnAction(::Varn::Kiva::Util::Chervil::Component*, std::int32_t) override {}

    EngineActor* actor;  // not owned
    ::Varn::Kiva::Util::Chervil::ScrollTextListBox joints;
    ::Varn::Kiva::Util::Chervil::Text values[kValues];
    ::Varn::Kiva::Util::Chervil::Text bindHeading, localHeading, preHeading, globalHeading;
};

}  // namespace vireo::debug
