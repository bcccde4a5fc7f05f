// Which motion layers of one skeleton play this frame, in which order and with which share of
// each track. Normal layers are weighed against each other by priority; additive layers are
// applied after them and take no part in coverage. Layers are not owned.
#pragma once
#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Animation {

class IMotionLayer;

struct LayerEntry {
    std::int32_t priority;
    IMotionLayer* layer;
    std::int32_t slot;
};

class MotionLayerStack {
public:
    MotionLayerStack();

    void AddLayer(IMotionLayer* layer, std::int32_t slot, std::uint8_t priority);
    void RemoveNormal(std::uint32_t index);    // index must be valid
    void RemoveAdditive(std::uint32_t index);  // index must be valid
    bool Contains(const IMotionLayer* layer, std::int32_t slot) const;
    std::int32_t FindPriority(const IMotionLayer* layer, std::int32_t slot) const;  // 0 when absent
    std::uint32_t GetSlots(std::int32_t* out, std::uint32_t max) const;

    // Turns the normal layers' fade records into their blend factors.
    void UpdateFades();
    // Sorts the normal layers, computes coverage, rescales, and builds the active list.
    void Resolve();

    std::uint32_t Count() const;
    IMotionLayer* const* GetLayerAt(std::uint32_t index) const;

    bool IsResolved() const { return resolved_ != 0; }
    bool IsFading() const { return fading_ != 0; }
    const std::vector<float>& GetCoverage() const { return coverage_; }
    const std::vector<LayerEntry>& GetNormal() const { return normal_; }
    const std::vector<LayerEntry>& GetAdditive() const { return additive_; }
    const std::vector<LayerEntry>& GetActive() const { return active_; }

private:
    const std::vector<LayerEntry>& Current() const { return resolved_ ? active_ : normal_; }

    std::vector<LayerEntry> normal_;
    std::vector<LayerEntry> additive_;
    std::vector<LayerEntry> active_;
    std::uint8_t resolved_ = 0;
    std::uint8_t fading_ = 0;
    std::vector<float> coverage_;
};

}  // namespace Varn::Kiva::Engine::Dw::Animation
