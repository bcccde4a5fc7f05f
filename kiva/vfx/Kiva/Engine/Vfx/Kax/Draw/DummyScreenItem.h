// The screen item of no engine screen: the screen manager's stand-in (id -1) when no screen is
// current. It draws with a free-standing effects camera of its own, answered for every camera
// index, and ignores the engine: its engine and renderer coupling operations do nothing.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Draw {

class DummyScreenItem final : public ScreenItem {
public:
    // A failed camera allocation leaves the first camera entry null.
    explicit DummyScreenItem(ScreenManager* manager);
    // The own camera goes; the item's first camera comes back for the item's destruction.
    ~DummyScreenItem() override;

    IVfxObject::ICamera* GetCamera(std::uint32_t) override { return own_; }
    IVfxObject::ICamera* GetOtherCamera(std::uint32_t) override { return own_; }
    void UpdateFromEngine() override {}
    void PushToEngine() override {}
    void ApplyToEngine(std::uint32_t) override {}
    void ApplyToRenderer(std::uint32_t) override {}
    IVfxObject::ICamera* GetCameraOfBuffer(std::uint32_t index) override {
        return ScreenItem::GetCamera(index);
    }

private:
    Common::Camera::BaseCamera* own_ = nullptr;
    Common::Camera::BaseCamera* setAside_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Draw
