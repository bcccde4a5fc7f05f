// The visible body of an actor as the libraries below the framework see it: its drawable
// (null until the model is built; valid until the model is deleted), its transform and its
// bounds. The framework's ModelObject implements it. The thread that updates the scene.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawableObject;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IModelObject {
public:
    virtual ~IModelObject() = default;
    virtual ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* GetDrawable() const = 0;
    // The drawable's local bounds through the model matrix.
    virtual void GetWorldBounds(::Varn::Kiva::Engine::Math::Aabb& out) = 0;
    virtual const ::Varn::Kiva::Engine::Math::Vector& GetPosition() const = 0;
    virtual const ::Varn::Kiva::Engine::Math::Vector& GetRotation() const = 0;  // Euler, radians
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
