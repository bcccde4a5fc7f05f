// The background animations of the placed layout instance that shares an actor's name
// (titled with it): "<name> (<code>)" per animation the background-animation loader lists
// for the instance and its base object holds. The play button (or a double click on the
// list) plays the chosen one on the instance's drawable, looped while "loop" is ticked; the
// button reads "□" while it plays and "＞" after (in the debug font's Shift_JIS), and stops it when pressed then. The four
// skip buttons do nothing. The window closes itself once the actor left the world.
#pragma once
#include <app/common/debug/window/DebugWindowWorld.h>
#include <kiva/util/chervil/Controls.h>
#include <kiva/util/chervil/TextList.h>
#include <kiva/util/chervil/Window.h>

#include <utility>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace vireo::loader {
class BgAnimLoader;
}
namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutInstanceObject;
class IBGModelBaseObject;
}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
namespace Varn::Kiva::Engine::Lay::Calyra::Display {
class ILayoutDrawable;
struct MotionHandle;
}  // namespace Varn::Kiva::Engine::Lay::Calyra::Display

namespace vireo::debug {

class BgAnimeWindow : public ::Varn::Kiva::Util::Chervil::Window, public ::Varn::Kiva::Util::Chervil::ActionEvent {
public:
    explicit BgAnimeWindow(EngineActor* actor);
    void Update() override;
    void OnAction(::Varn::Kiva::Util::Chervil::Component* source, std::int32_t value) override;

    // A four-character code as text: its non-zero bytes from the most significant down.
    static void CodeText(std::uint32_t code, char out[5]);
    // Lists the animations the loader names for the instance: each index whose node the base
    // object holds (nodeOf answers null for one it does not) and whose name the loader knows.
    void ListAnimations(loader::BgAnimLoader& loader, const char* instanceName,
                        ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* (*nodeOf)(void*, std::int32_t),
                        void* context);

    EngineActor* actor;  // not owned
    ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutInstanceObject* instance = nullptr;  // not owned
    ::Varn::Kiva::Engine::Lay::Calyra::Display::ILayoutDrawable* player = nullptr;         // not owned
    ::Varn::Kiva::Engine::Lay::Calyra::Display::MotionHandle* playing = nullptr;  // the motion it started
    ::Varn::Kiva::Util::Chervil::Button first{"|<<"};
    ::Varn::Kiva::Util::Chervil::Button previous{"|<"};
    ::Varn::Kiva::Util::Chervil::Button play;
    ::Varn::Kiva::Util::Chervil::Button next{">|"};
    ::Varn::Kiva::Util::Chervil::Button last{">>|"};
    ::Varn::Kiva::Util::Chervil::CheckBox loop;
    ::Varn::Kiva::Util::Chervil::ScrollTextListBox animations;
    // The listed animations' nodes (not owned), by their index in the base object.
    std::vector<std::pair<std::int32_t, ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode*>> nodes;

private:
    void PlaySelected();
};

}  // namespace vireo::debug
