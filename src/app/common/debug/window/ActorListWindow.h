// What the element-id and visible-list windows share: one engine actor (not owned), a
// 500 x 320 scroll box holding a text list as the window's content, and an update that
// closes the window once the actor left the world.
#pragma once
#include <app/common/debug/window/DebugWindowWorld.h>
#include <kiva/util/chervil/TextList.h>
#include <kiva/util/chervil/Window.h>

namespace vireo::debug::dw {

class ActorListWindow : public ::Varn::Kiva::Util::Chervil::Window, public ::Varn::Kiva::Util::Chervil::ActionEvent {
public:
    ActorListWindow(EngineActor* actor, const char* title);
    void Update() override;

    EngineActor* actor;  // not owned
    ::Varn::Kiva::Util::Chervil::ScrollTextListBox box;
};

}  // namespace vireo::debug::dw
