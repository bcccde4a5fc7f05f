// The wind that waving meshes sway in: a direction, at most one power set (three channels of
// a strength curve and a direction) and the values derived from both by Update: the channel
// directions turned from +z into the wind direction, the turn itself as a quaternion and the
// channel strengths. Each light set carries one. Main thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class WindPowerSet;

class WindParameter : public DwRendererMemoryObject {
public:
    WindParameter();
    ~WindParameter() override;  // deletes the held power set
    WindParameter(const WindParameter&) = delete;
    WindParameter& operator=(const WindParameter&) = delete;

    // Takes ownership; when a set is already held the offered one is deleted at once.
    void AddPowerSet(WindPowerSet* set);
    std::size_t GetPowerSetCount() const { return powerSets_.size(); }
    WindPowerSet* GetPowerSet(std::size_t index) const { return powerSets_[index]; }

    void SetDirection(const Math::Vector& direction) { direction_ = direction; }
    const Math::Vector& GetDirection() const { return direction_; }

    // Advances every power set by step ticks (fractions kept), then, with a set held, derives
    // the axes, the orientation and the powers. A direction of zero length keeps the previous
    // derived values; one along -z takes the half turn about y. Returns 0.
    std::int32_t Update(float step);

    // Rows 0-2 the turned channel directions (w 0), row 3 the orientation (x, y, z, w).
    const Math::Matrix44& GetWindMatrix() const { return windMatrix_; }
    const Math::Vector& GetAxis(int i) const { return windMatrix_[i]; }
    const Math::Vector& GetOrientation() const { return windMatrix_[3]; }
    // (strength 0, strength 1, strength 2, 0).
    const Math::Vector& GetPowers() const { return powers_; }

private:
    std::vector<WindPowerSet*> powerSets_;
    Math::Vector direction_;
    Math::Matrix44 windMatrix_;
    Math::Vector powers_;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
