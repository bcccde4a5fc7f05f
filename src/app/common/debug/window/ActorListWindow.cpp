/*
 * Fills the window's centre with the box and listens to its actions; each update checks the actor
 * first and skips the base update when it closes the window.
 */
#include <app/common/debug/window/ActorListWindow.h>

#include <kiva/util/chervil/Layout.h>

namespace vireo::debug::dw {

namespace Chervil = ::Varn::Kiva::Util::Chervil;

ActorListWindow::ActorListWindow(EngineActor* actor, const char* title) : actor(actor) {
    SetLayout(Chervil::BorderLayout(5));
    SetTitle(title);
    SetSize(500, 320);
    box.SetSize(500, 320);
    box.region = Chervil::kCentre;
    box.AddActionListener(this);
    client.Add(&box);
}

void ActorListWindow::Update() {
    if (!isActorInWorld(actor)) {
        Close();
        return;
    }
    Window::Update();
}

}  // namespace vireo::debug::dw
