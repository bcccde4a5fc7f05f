// What the debug tool windows read of the running program: the application's world and its
// actors, and an engine actor's fat adjuster. The windows hold engine actors they do not own
// and only learn in their next update that one left the world, so every action first asks
// isActorInWorld. Main thread only (inside the toolkit's update).
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>

namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph {
class Skeleton;
}
namespace Varn::Kiva::Engine::Math {
struct Quaternion;
struct Matrix44;
struct Vector;
}  // namespace Varn::Kiva::Engine::Math
namespace vireo::animation {
class FatAdjuster;
}
namespace vireo::loader {
class BgAnimLoader;
}

namespace vireo::debug {

using EngineActor = ::Varn::Kiva::Engine::Fw::SceneObject::Actor;

// The application's world; null without an application or before it made one.
::Varn::Kiva::Engine::Common::ISceneObject::IWorld* debugWindowWorld();
// The actor is an entry of the world's actor container (false for null, no world, no container).
bool isActorInWorld(const EngineActor* actor);
// The fat adjuster of the action part 0 of the scene actor that plays on this engine actor;
// null when any link is missing (not a scene actor's, no part 0, no adjuster).
animation::FatAdjuster* findFatAdjuster(EngineActor* actor);

// The background-animation loader the windows list animations from; the application hands
// it over once it made it (null before, and after it is gone).
void setBgAnimLoader(loader::BgAnimLoader* loader);
loader::BgAnimLoader* bgAnimLoader();

// The skeleton of the actor's model's drawable; null when any of them is missing.
::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton* actorSkeleton(EngineActor* actor);
// Rotations as Euler angles in degrees (w 0): a quaternion through its matrix, a matrix
// straight.
::Varn::Kiva::Engine::Math::Vector rotationDegrees(const ::Varn::Kiva::Engine::Math::Quaternion& q);
::Varn::Kiva::Engine::Math::Vector rotationDegrees(const ::Varn::Kiva::Engine::Math::Matrix44& m);

}  // namespace vireo::debug
