/*
 * Flattens the mesh groups of an actor's model into one list and turns each choice into a change
 * of mesh flags. An entry's position in entries is also its list id, so the value OnAction
 * receives leads straight to the entry. Switch changes an entry's state, its text and its mesh's
 * visible flag together, while OnAction alone handles the highlight and remembers its holder in
 * highlighted.
 */
#include <app/common/debug/window/VisibleListWindow.h>

#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>

#include <cstdio>

namespace vireo::debug::dw {

namespace Chervil = ::Varn::Kiva::Util::Chervil;
namespace DwR = ::Varn::Kiva::Engine::Dw::Renderer;

namespace {
DwR::DrawableObject* DrawingOf(EngineActor* actor) {
    auto* model = actor ? actor->GetModelObject() : nullptr;
    return model ? model->GetDrawable() : nullptr;
}
}  // namespace

VisibleListWindow::VisibleListWindow(EngineActor* actor) : ActorListWindow(actor, "Visible List") {
    const DwR::DrawableObject* drawing = DrawingOf(actor);
    const std::int32_t groups = drawing ? drawing->GetMeshGroupCount() : 0;
    // Two groups with two meshes and one mesh give five entries: group 0, its meshes 0 and 1,
    // group 1, its mesh 0. Mesh numbers start again in each group.
    for (std::int32_t g = 0; g < groups; ++g) {
        entries.push_back({nullptr, g, nullptr, 0, 0});
        for (std::int32_t m = 0; m < drawing->GetMeshCount(g); ++m) entries.push_back({nullptr, -1, drawing->GetMesh(g, m), m, 0});
    }
    // The list takes the width of its widest line as it is added: each line comes in with its
    // longer "off" text, then every entry is switched on.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        char text[256];
        Describe(entries[i], false, text, sizeof text);
        entries[i].line = box.AddItem(text, std::int32_t(i));
        if (!entries[i].line) {
            // Entries from the first refused line on are dropped, so every entry that remains has
            // a line; Switch writes to it without a test.
            entries.resize(i);
            break;
        }
    }
    for (Entry& entry : entries) Switch(entry, true);
}

const char* VisibleListWindow::GroupName(std::int32_t group) const {
    const DwR::DrawableObject* drawing = DrawingOf(actor);
    const char* name = drawing ? drawing->GetMeshGroupName(group) : nullptr;
    // An absent name becomes an empty string, since the result goes straight into a %s.
    return name ? name : "";
}

void VisibleListWindow::Describe(const Entry& entry, bool on, char* text, std::size_t size) const {
    if (!entry.mesh) {
        std::snprintf(text, size, "%s[%s]", GroupName(entry.group), on ? "on" : "off");
        return;
    }
    const DwR::Mesh* mesh = entry.mesh->mesh;
    // A missing mesh and a mesh without a name both read "none".
    const char* name = mesh && !mesh->name.empty() ? mesh->name.c_str() : "none";
    // The mesh's positions in 16-bit form.
    const bool sixteen = mesh && mesh->compressedPosition != 0;
    // Without a mesh the size comes from the draw tag's world box. Each extent is cut to a whole
    // number: from -0.9 to 0.9 is 1.8 and prints as 1.
    const auto& box = mesh ? mesh->box : entry.mesh->worldBox;
    std::snprintf(text, size, " -MeshTag%d_%s_[%s][Partition:%d][%d,%d,%d][%s][%d]", entry.number, name,
                  sixteen ? "16bit" : "", 0, int(box.max.x - box.min.x), int(box.max.y - box.min.y),
                  int(box.max.z - box.min.z), on ? "on" : "off", int(entry.mesh->drawWords[0]));
}

void VisibleListWindow::Switch(Entry& entry, bool on) {
    entry.on = on ? 1 : 0;
    char text[256];
    Describe(entry, on, text, sizeof text);
    // A group entry has no mesh, so only its mark and text change.
    if (entry.mesh) entry.mesh->visible = on ? 1 : 0;
    entry.line->SetText(text);
}

void VisibleListWindow::OnAction(Chervil::Component* source, std::int32_t value) {
    if (source != &box || value < 0 || std::size_t(value) >= entries.size()) return;
    // A choice handled earlier in this toolkit update may come after the actor left the world.
    if (!isActorInWorld(actor)) return;
    Entry& entry = entries[std::size_t(value)];
    // The old highlight goes first, whatever was chosen, so this window never leaves two meshes
    // highlighted. It must follow the actor check, because the pointer leads into the actor's
    // drawing data.
    if (highlighted) highlighted->highlight = 0;
    highlighted = nullptr;
    // The mesh's own flag decides, not entry.on, so a mesh hidden from elsewhere is shown by the
    // first choice. Choosing a visible mesh hides it without a highlight; choosing it again shows
    // and highlights it.
    if (entry.mesh && entry.mesh->visible == 0) {
        Switch(entry, true);
        entry.mesh->highlight = 1;
        highlighted = entry.mesh;
    } else {
        Switch(entry, false);
    }
}

}  // namespace vireo::debug::dw
