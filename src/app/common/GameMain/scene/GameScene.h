// The game's scene set-up: installs the scene factory the actor interface makes the scene
// with, the scene's task id server over the script task ids (kind 6) and the scene's script
// caller over the script machine. Call before the actor interface is made.
#pragma once

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
class ICameraContainer;
}
namespace Varn::Kiva::Engine::Math {
struct Matrix44;
}
struct FixedName;

namespace vireo::scene {
struct FsmScriptValue;
struct MapLoadZoneSlot;
struct PhysicsRayHit;
}  // namespace vireo::scene

namespace vireo::zone {
struct ZoneDescription;
}

namespace vireo::loader {
class AsyncLoader;
}

namespace vireo {

void installGameScene();
// The running application's first asynchronous loader, which the scene, the data sheet's map
// services and the field's sound banks queue on; null without an application or its loaders.
loader::AsyncLoader* defaultLoader();
// A static script method without arguments, over the script machine: its 32-bit result.
std::int32_t callSceneScript(const char* className, const char* methodName);
// The scene's evaluated camera as the world's camera "scene_view" (made on first use), which
// the renderer draws through while it is the world's active camera. False without a container.
bool placeSceneViewCamera(Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* cameras,
                          const Varn::Kiva::Engine::Math::Matrix44& view,
                          const Varn::Kiva::Engine::Math::Matrix44& projection);
// Whether "scene_view" drives the view above the cameras the cutscenes' schedules place in the
// world (their own priorities), or takes its place among them again. False without a container.
bool setSceneViewDrives(Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* cameras, bool drives);
// What the map load takes from the current zone's slot: the zone number as the scene number
// and the 11-bit location, sign-extended, as the map-block code. The map numbers stay the
// loader's (-1).
scene::MapLoadZoneSlot mapLoadZoneSlotOf(const zone::ZoneDescription& slot);
// The actors' state-machine calls of static script methods with integer arguments, over the
// script machine (installGameScene installs it).
void invokeFsmScript(const char* className, const char* methodName, const scene::FsmScriptValue* args, int count,
                     scene::FsmScriptValue* result);
// The scene's resident rows (installGameScene installs it): the row of resident sheet number
// sheet (the database's numbering) by name, its first word as a float and its second word as
// an integer; false when the sheet is not loaded, the row is missing or the sheet's records
// are shorter than two words.
bool residentRowFirstWords(std::int32_t sheet, const FixedName& row, float* firstFloat,
                           std::int32_t* secondWord);
// The scene's character-spec sizes (installGameScene installs it): field 60 the proxy radius,
// field 64 its height (the words at bytes 60 and 64 that hold them), raw signed sixteenths of
// the "r_charaspec" row named spec; false for another field, an unloaded sheet or a missing
// row.
bool charaSpecProxyField(const FixedName& spec, std::int32_t field, std::int32_t* value);
// The application world's physics world becomes the scene's (call before the actor
// interface initialises the scene, whose resident set-up makes bodies in it); null or a
// world without physics leaves the scene without one.
void installScenePhysicsWorld(Varn::Kiva::Engine::Common::ISceneObject::IWorld* world);
// After the scene exists: its IK ray cast and the game's physics groups (switch 1); the
// background's collision queries and the scene's ground probe then cast in that world.
void setupScenePhysics();
// Takes the physics world from the scene again, with the casts in it; call before the
// application world goes.
void releaseScenePhysicsWorld();
// The scene's physics world: a ray from origin along a unit direction over length under the
// collision mask; false without a world or a body hit. The scene's casts and the effects'
// ground rays share it.
bool castScenePhysicsRay(const float origin[4], const float direction[4], float length, std::uint32_t mask,
                         scene::PhysicsRayHit* out);

}  // namespace vireo
