// Every joint of an actor's skeleton ("Skeleton [<name>]": the name of the scene object the
// actor plays for, else the actor's) with the values of the one selected; "--" everywhere
// while none is. Closes itself once the actor left the world.
#pragma once
#include <app/common/debug/window/DebugWindowWorld.h>
#include <kiva/util/chervil/Controls.h>
#include <kiva/util/chervil/TextList.h>
#include <kiva/util/chervil/Window.h>

namespace vireo::debug {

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
