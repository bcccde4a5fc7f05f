/*
 * Builds the base screen item, puts a separately allocated camera in its first entry for the
 * item's lifetime, and undoes the swap on destruction.
 */
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Draw/DummyScreenItem.h>

#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Draw {

DummyScreenItem::DummyScreenItem(ScreenManager* manager) : ScreenItem(manager, -1) {
    setAside_ = FirstCameraEntry_();
    void* block =
        Common::Memory::Malloc(sizeof(Common::Camera::BaseCamera), 1, 16,
                               "Varn::Kiva::Engine::Vfx::Kax::Draw::DummyScreenItem::DummyScreenItem");
    own_ = block ? new (block) Common::Camera::BaseCamera() : nullptr;
    FirstCameraEntry_() = own_;
}

DummyScreenItem::~DummyScreenItem() {
    if (own_) {
        own_->~BaseCamera();
        Common::Memory::Free(own_);
    }
    own_ = nullptr;
    // Has to happen before the base destructor runs, which frees the camera in this entry.
    FirstCameraEntry_() = setAside_;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Draw
