// "ElementID List": the element ids of an actor's drawing data. Choosing an entry flips it:
// on, the model draws that element alone; off again, it draws all of them (other entries keep
// their flags). The world's element filter is on while any model of the world draws one
// element alone.
#pragma once
#include <app/common/debug/window/ActorListWindow.h>

#include <vector>

namespace Varn::Kiva::Engine::Fw::SceneObject {
class ModelObject;
}

namespace vireo::debug::dw {

class ElementIDListWindow final : public ActorListWindow {
public:
    struct Entry {
        ::Varn::Kiva::Util::Chervil::Text* line;  // owned by the list
        ::Varn::Kiva::Engine::Fw::SceneObject::ModelObject* model;  // not owned
        std::int32_t element;  // the drawing data's number for the entry's name
        std::uint8_t on;
    };

    explicit ElementIDListWindow(EngineActor* actor);
    // A chosen entry, by its index.
    void OnAction(::Varn::Kiva::Util::Chervil::Component* source, std::int32_t value) override;

    std::vector<Entry> entries;
};

}  // namespace vireo::debug::dw
