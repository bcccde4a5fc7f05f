// What a field shutter (a door or gate that switches a block's light) tells the object bound to
// it: opened, closed, its switch finished, and the state it had when the object was bound.
#pragma once
#include <cstdint>

namespace vireo::field {

class IShutterOpenCloseListner {
public:
    virtual ~IShutterOpenCloseListner() = default;
    virtual void onShutterOpen(bool instant) = 0;
    virtual void onShutterClose(bool instant) = 0;
    virtual void onShutterFinish() = 0;
    // state 1: open.
    virtual void onShutterBind(std::int32_t state) = 0;
};

}  // namespace vireo::field
