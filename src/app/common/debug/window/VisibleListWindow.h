// "Visible List": an actor model's mesh groups, each followed by its meshes with their name,
// format, size, visibility and count. Every mesh starts visible. Choosing a hidden mesh
// shows it and moves the highlight to it; choosing anything else (a visible mesh, a group)
// switches it off and takes the highlight away. A group entry only reads on or off: its
// meshes are not touched.
#pragma once
#include <app/common/debug/window/ActorListWindow.h>

#include <cstddef>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {
class MeshDrawTag;
}

namespace vireo::debug::dw {

class VisibleListWindow final : public ActorListWindow {
public:
    struct Entry {
        ::Varn::Kiva::Util::Chervil::Text* line;  // owned by the list
        std::int32_t group;  // a group entry's group, -1 for a mesh entry
        ::Varn::Kiva::Engine::Dw::Renderer::MeshDrawTag* mesh;  // a mesh entry's mesh, else null
        std::int32_t number;  // the mesh's number within its group
        std::uint8_t on;
    };

    explicit VisibleListWindow(EngineActor* actor);
    // A chosen entry, by its index.
    void OnAction(::Varn::Kiva::Util::Chervil::Component* source, std::int32_t value) override;
    // Marks the entry and writes its text; a mesh takes the value as its visible flag.
    void Switch(Entry& entry, bool on);

    std::vector<Entry> entries;
    ::Varn::Kiva::Engine::Dw::Renderer::MeshDrawTag* highlighted = nullptr;  // not owned

private:
    const char* GroupName(std::int32_t group) const;
    void Describe(const Entry& entry, bool on, char* text, std::size_t size) const;
};

}  // namespace vireo::debug::dw
