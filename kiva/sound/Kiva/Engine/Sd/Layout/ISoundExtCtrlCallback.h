// The game's receiver of the extension controllers' values: the layout manager holds at most
// one and forwards each value with the controller's object id and function number.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

class ISoundExtCtrlCallback {
public:
    virtual ~ISoundExtCtrlCallback() = default;
    virtual void Callback(std::int32_t objectId, std::int32_t funcNo, float* value) = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
