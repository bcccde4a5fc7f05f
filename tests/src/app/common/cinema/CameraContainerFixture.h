// A world camera container for the camera listener tests: it makes, finds (by name) and
// destroys cameras of the test's own recording type and has no slave or active cameras.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace cliptest {

// Camera is made from its name.
template <class Camera>
class MadeCameras : public ::Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer {
public:
    using ICamera = ::Varn::Kiva::Engine::Common::ISceneObject::ICamera;

    ICamera* CreateCamera(const char* name) override {
        made.emplace_back(std::make_unique<Camera>(name));
        return made.back().get();
    }
    void DestroyCamera(ICamera* camera) override {
        for (auto it = made.begin(); it != made.end(); ++it)
            if (it->get() == camera) {
                made.erase(it);
                return;
            }
    }
    ICamera* CreateSlaveCamera() override { return nullptr; }
    void DestroySlaveCamera() override {}
    ICamera* FindCamera(const char* name) override {
        for (auto& c : made)
            if (std::strcmp(c->GetName(), name) == 0) return c.get();
        return nullptr;
    }
    std::int32_t GetActiveCameraCount() override { return 0; }
    std::int32_t GetCameraIndex(const ICamera*) override { return -1; }
    ICamera* GetActiveCamera(std::int32_t) override { return nullptr; }
    void SelectActiveCamera() override {}
    ICamera* GetMainCamera() override { return nullptr; }
    ICamera* GetSlaveCamera() override { return nullptr; }

    std::vector<std::unique_ptr<Camera>> made;
};

}  // namespace cliptest
