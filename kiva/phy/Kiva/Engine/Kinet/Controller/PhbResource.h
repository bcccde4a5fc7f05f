// Physics resources (PHB images, layout in PhbFormat.txt beside this file): the check that
// every use runs first, with the in-place byte-order conversion of big-endian images, and the
// builders of rigid-body shapes and cloth collisions from an image's shape records. Images
// are used in place and stay owned by the resource that loaded them.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Kinet {
namespace RigidDynamics {
class RigidBody;
class Shape;
}  // namespace RigidDynamics
namespace ClothDynamics {
class ICollision;
}
}  // namespace Varn::Kiva::Engine::Kinet

namespace Varn::Kiva::Engine::Kinet::Controller {

class IJointObjectProxy;
class NodeMemoryPointer;

constexpr std::uint32_t kPhbOldestVersion = 280;
constexpr std::uint32_t kPhbNewestVersion = 288;
constexpr std::size_t kPhbHeaderSize = 68;

// Accepts an image of size bytes: its "VRKTPHB" start, its version (280 to 288), then its whole structure (every
// reference, list and record inside the image, no record reached twice, no nesting that
// repeats); a big-endian image is then converted in place, once. Returns the image, or null
// with one message (a refused image is left untouched). Run it before every use.
void* CheckPhbHeader(void* image, std::size_t size);

// Converts the whole image in place: direction 0 from big-endian to this machine's order,
// any other from this machine's order to big-endian. The image is walked and checked first;
// false (nothing changed) when it fails.
bool ConvertPhbByteOrder(void* image, std::size_t size, int direction);

// A shape on the body for a shape record of a checked image (types 1 sphere, 2 box, 3
// capsule, 4 cylinder, 7 plane, 10 triangle mesh), with the record's local pose; null for
// other types. scale (x, y, z, w) may be null for (1, 1, 1, 1): capsules take scale.x, a
// mesh takes the whole vector. With a resolver a mesh keeps its block as a handle.
RigidDynamics::Shape* CreateRigidShape(RigidDynamics::RigidBody* body, const void* shape, const Math::Vector* scale,
                                       NodeMemoryPointer* resolver);

// A cloth collision bound to the proxy's joints for a shape record of a checked image
// (types 1, 3, 5, 7, 8, 11, 12); other types are logged and give null. The caller owns the
// collision (delete).
ClothDynamics::ICollision* CreateClothCollision(IJointObjectProxy* proxy, const void* shape, float scale);

// A shape record's local pose: rotation from its angles (about x, then y, then z), its local
// position as row 3.
Math::Matrix44 ShapeLocalPose(const void* shape);

// The shape of the first enabled kind-1 object with a shape, made by CreateRigidShape; null
// when the image is refused or has none. A null resolver means the DumyPointer.
RigidDynamics::Shape* CreateShapeFromPhb(RigidDynamics::RigidBody* body, void* image, std::size_t size,
                                         const Math::Vector* scale, NodeMemoryPointer* resolver);

}  // namespace Varn::Kiva::Engine::Kinet::Controller
