/*
 * Puts a hull back to the empty state that the constructor also starts from, with both bounds
 * collapsed onto the origin.
 */
#include <Kiva/Engine/Kinet/Collision/Convex/ConvexObject.h>

namespace Varn::Kiva::Engine::Kinet::Collision::Convex {

void ConvexObject::Reset() {
    matrix.setIdentity();
    vertices.Release();
    faceIndices.Release();
    facePlanes.Release();
    faceStarts.Release();
    boundsMin = Vector(0, 0, 0, 1);
    boundsMax = Vector(0, 0, 0, 1);
    index = -1;
    word = 0;
}

}  // namespace Varn::Kiva::Engine::Kinet::Collision::Convex
