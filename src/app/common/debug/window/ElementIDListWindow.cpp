/*
 * Lists the element ids of an actor's drawing and lets a choice restrict drawing to one element.
 * The constructor stores one entry per line, and OnAction uses the chosen value as an index into
 * those entries. A choice switches its entry, writes the drawing's drawnElement and then works out
 * the element filter, which is shared by all drawings, from every actor in the world.
 */
#include <app/common/debug/window/ElementIDListWindow.h>

#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>

namespace vireo::debug::dw {

namespace Chervil = ::Varn::Kiva::Util::Chervil;
namespace CS = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace DwR = ::Varn::Kiva::Engine::Dw::Renderer;

ElementIDListWindow::ElementIDListWindow(EngineActor* actor) : ActorListWindow(actor, "ElementID List") {
    auto* model = actor ? actor->GetModelObject() : nullptr;
    const DwR::DrawableObject* drawing = model ? model->GetDrawable() : nullptr;
    // An actor without a model or drawable counts as having no elements, so the window opens with
    // an empty list.
    const std::int32_t count = drawing ? drawing->GetElementIdCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const char* name = drawing->GetElementIdName(i);
        Chervil::Text* line = box.AddItem(name ? name : "", i);
        // Stopping at the first refused line keeps lines and entries in step, so that line i
        // always belongs to entries[i].
        if (!line) break;
        entries.push_back({line, model, drawing->FindElementNumber(name), 0});
    }
}

void ElementIDListWindow::OnAction(Chervil::Component* source, std::int32_t value) {
    if (source != &box || value < 0 || std::size_t(value) >= entries.size()) return;
    // A choice handled earlier in this toolkit update may come after the actor left the world.
    if (!isActorInWorld(actor)) return;
    Entry& entry = entries[std::size_t(value)];
    const bool wasOn = entry.on != 0;
    entry.on = wasOn ? 0 : 1;
    // The drawable is fetched again for each choice instead of being kept from the constructor.
    DwR::DrawableObject* drawing = actor->GetModelObject() ? actor->GetModelObject()->GetDrawable() : nullptr;
    // -1 stands for no chosen element; the search below counts values from 0 up as a choice.
    if (drawing) drawing->drawnElement = wasOn ? -1 : entry.element;
    bool filter = false;
    CS::IWorld* world = debugWindowWorld();
    CS::IActorContainer* actors = world ? world->GetActorContainer() : nullptr;
    // Switching off here must not end the filter for others: if another actor's drawing still has
    // drawnElement 3, the filter stays on. The first such drawing settles it and ends the loop;
    // without a world or container the filter goes off.
    for (std::int32_t i = 0; actors && i < actors->GetActorCount() && !filter; ++i) {
        auto* other = static_cast<EngineActor*>(actors->GetActor(i));
        auto* model = other ? other->GetModelObject() : nullptr;
        const DwR::DrawableObject* d = model ? model->GetDrawable() : nullptr;
        filter = d && d->drawnElement >= 0;
    }
    DwR::DrawableObject::SetElementFilter(filter);
}

}  // namespace vireo::debug::dw
