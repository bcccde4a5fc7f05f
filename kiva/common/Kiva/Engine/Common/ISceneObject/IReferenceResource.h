// A list of referenced resource nodes through which an owner resolves its resources by type
// and name. The layout engine owns one per layout as its binder and deletes it through this
// interface; the framework's scene-object reference resource implements it. Its operations
// join here with that implementation.
#pragma once

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IReferenceResource {
public:
    virtual ~IReferenceResource() = default;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
