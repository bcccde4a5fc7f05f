// Animated material values, set by name from animation or game code and written over the
// material's stored values when a mesh draws. A name ending in one of the capitals X, Y, Z, W
// or R, G, B, A sets that component of the parameter named without it; any other name sets
// component 0 of the whole name. Built on the creating thread, applied on the drawing thread.
#pragma once
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/SceneGraph/TransformNode.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class Material;

class MaterialAnimationContainer : public DwRendererFixedMemoryObject, public SceneGraph::IAttributeAccessor {
public:
    static constexpr std::size_t kMaxNameLength = 31;

    struct Entry {
        std::string name;
        float value[4] = {0, 0, 0, 0};
        std::uint8_t set[4] = {0, 0, 0, 0};
    };

    // name: the material (or instance) it animates; null for none.
    explicit MaterialAnimationContainer(const char* name);
    ~MaterialAnimationContainer() override = default;

    const char* GetName() const override { return name_.c_str(); }
    bool GetAttribute(const char*, float*) const override { return false; }
    // False for a null name; a name of 0 or more than 31 characters is also reported.
    bool SetAttribute(const char* name, float value) override;

    // For each entry, each of the material's constants of that name: the entry's value with
    // unset components from the stored value, written at the register of that name in the
    // current vertex (kind 0) or pixel (kind 1) shader. A container with entries then makes
    // the next draw set its material states again.
    void Apply(const Material* material, bool vertexOn, bool pixelOn) const;

    const std::vector<Entry>& GetEntries() const { return entries_; }

private:
    std::string name_;
    std::vector<Entry> entries_;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
