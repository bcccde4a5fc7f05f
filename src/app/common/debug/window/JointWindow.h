// One joint of one actor ("<actor>の<joint>"): its bind, pre-rotation, local and world values
// under their headings, read again each update. It closes itself in the first update that
// cannot find the actor in the world or the joint in its skeleton.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/debug/window/DebugWindowWorld.h>
#include <kiva/util/chervil/Controls.h>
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

    // A joint's values as both joint windows show them; rotations in degrees (w 0), the
    // pre-rotation's four components in degrees.
    struct Values {
        ::Varn::Kiva::Engine::Math::Vector bindTranslation, bindRotation, bindScale, local, localRotation, pre,
            global, globalRotation;
    };
    static Values Read(EngineActor* actor, ::Varn::Kiva::Engine::Dw::SceneGraph::Detail::Joint& joint);

    EngineActor* actor;  // not owned
    std::int32_t index;
    ::Varn::Kiva::Util::Chervil::Text values[kValues];
    ::Varn::Kiva::Util::Chervil::Text headings[kValues];
};

}  // namespace vireo::debug
