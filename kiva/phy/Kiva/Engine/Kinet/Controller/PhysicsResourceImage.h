// What a loaded physics resource (a PHB image in a scene-graph node) offers to the code that
// builds bodies from it without knowing the node's class: the image where it lies now and the
// resolver through which handles into it are kept, so the image may move between frames.
#pragma once
#include <cstddef>

#include <Kiva/Engine/Kinet/Controller/NodeMemoryPointer.h>

namespace Varn::Kiva::Engine::Kinet::Controller {

class IPhysicsResourceImage {
public:
    virtual ~IPhysicsResourceImage() = default;
    // Null while the node holds no data. The builders check and convert it in place.
    virtual void* GetPhysicsImage() = 0;
    virtual std::size_t GetPhysicsImageSize() = 0;
    // Null means plain addresses.
    virtual NodeMemoryPointer* GetPhysicsImagePointer() = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::Controller
