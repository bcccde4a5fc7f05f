// The framework's draw manager: the drawing passes over the world. The renderer does not
// exist in this build yet: attaching and finalising do nothing and say so once in the log.
#pragma once

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
}

namespace Varn::Kiva::Engine::Fw::Framework::Draw {

class FrameworkDrawManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    void AttachWorld(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world);  // OnAttachWorldDraw
    void Finalize();
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Draw
