// The effects' mirror of the framework's draw layers: one record per framework layer, then
// the aliases -1 ("EFF") and -2 ("3DMENU") at the end (number n < 0 at index count - n - 1).
// Built once at context start-up from the framework's draw-layer manager, then read only.
// A framework without either named layer stops the program.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject::DrawLayer {
class IDrawLayerManager;
}

namespace Varn::Kiva::Engine::Vfx::Kax::DrawLayer {

struct DrawLayerRecord {
    std::int8_t number = 0;
    std::uint8_t kind = 0;          // the framework layer's group byte
    std::uint8_t firstMaskBit = 0;  // lowest set bit 0-7 of the layer's mask, 8 when none
    std::uint8_t options[3] = {};   // 0 or 1; the first marks a screen-space layer
    std::uint8_t alias = 0;
    std::uint32_t passMasks[3] = {1, 1, 1};  // 1 << pass; pass 31 gives 1
    std::uint32_t value = 0;                 // the framework layer's index
    std::uint32_t screenWidth = 1280;
    std::uint32_t screenHeight = 720;
};

class DrawLayerManager : public Common::Object {
public:
    DrawLayerManager() = default;
    ~DrawLayerManager() override { Release(); }
    DrawLayerManager(const DrawLayerManager&) = delete;
    DrawLayerManager& operator=(const DrawLayerManager&) = delete;

    void Initialize(::Varn::Kiva::Engine::Common::ISceneObject::DrawLayer::IDrawLayerManager* framework);
    // Null for a number outside 0 .. count - 1, -1 and -2.
    const DrawLayerRecord* GetLayer(std::int32_t number) const;
    std::int32_t GetLayerCount() const { return count_; }
    void Release();

    static std::uint32_t PassMask(std::uint8_t pass) { return pass == 31 || pass > 31 ? 1u : 1u << pass; }

private:
    DrawLayerRecord* records_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::DrawLayer
