// A context's resource and shader manager: the shader manager every draw of the context shares,
// made with the context. The bridge puts a manager of its own in its place.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Resource/Shader/ShaderManager.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Resource {

class Manager : public Shader::ShaderManager {
public:
    explicit Manager(Context* context);
    ~Manager() override;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource
