// Shared by the character proxy's source files only.
#pragma once
#include <app/common/scene/actor/SceneActorCharacterProxy.h>

namespace vireo::scene::proxydetail {

const FaceAttributeSource& faceAttributes();
// False (value 0) when the body has no attribute table or no source is installed.
bool faceAttribute(::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body, const char* name,
                   std::int32_t face, std::int32_t* value);

}  // namespace vireo::scene::proxydetail
