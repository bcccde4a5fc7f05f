// The base of every draw placed in the draw-tag queue: its state group, sort key, depth, the
// drawable whose lighting applies, the queue link, its translucent layer, its kind and
// whether it is enabled.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawableNode;

class DrawTag : public DwRendererMemoryObject {
public:
    enum Kind : std::int32_t { kOpaque = 0, kList1 = 1, kList2 = 2, kTranslucent = 3 };

    ~DrawTag() override = default;
    virtual void Draw() {}
    virtual ::Varn::Kiva::Engine::Math::Vector GetCenter() const = 0;

    std::uint32_t stateGroup = 0;
    std::int32_t sortKey = -1;
    float depth = 0.0f;
    DrawableNode* group = nullptr;
    DrawTag* next = nullptr;
    std::int32_t layer = -1;  // -1: the default layer
    std::int32_t kind = kOpaque;
    std::uint8_t enabled = 1;
    // Two draw parameter words a tag's maker may hand along (the effects' draw controller
    // copies its items' words here); the renderer does not read them.
    std::uint32_t drawWords[2] = {0, 0};
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
