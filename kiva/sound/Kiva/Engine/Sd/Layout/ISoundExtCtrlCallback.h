// The game's receiver of extension-controller values. The layout manager holds at most one
// and forwards every value to it; without one the value is dropped.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

class ISoundExtCtrlCallback {
public:
    virtual ~ISoundExtCtrlCallback() = default;
    virtual void Callback(std::int32_t objectId, std::int32_t functionNo, float* value) = 0;
};

// One value of an extension controller on its way to the callback.
struct SoundExtValue {
    std::int32_t objectId;
    std::int32_t functionNo;
    float value;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
