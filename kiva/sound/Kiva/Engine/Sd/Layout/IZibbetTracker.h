// What a point sound with the Zibbet flag tells the fly-by manager above the layout: its
// position each frame and its end. The layout declares it so that it never calls the Zibbet
// manager itself; the manager implements it and the sound system hands it over at start-up.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

class IZibbetTracker {
public:
    virtual void ReportPositionWithRange(const Math::Vector& position, std::int32_t id, float range, float reach) = 0;
    virtual void Release(std::int32_t id) = 0;

protected:
    ~IZibbetTracker() = default;
};

// Null (the start value): point sounds report to nobody. Borrowed until replaced.
void SetZibbetTracker(IZibbetTracker* tracker);
IZibbetTracker* GetZibbetTracker();

}  // namespace Varn::Kiva::Engine::Sd::Layout
