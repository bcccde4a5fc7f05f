// The screens of one effects context. Each screen item holds the two effect cameras of one
// engine screen (camera 0 with the 16 modifier slots, camera 1 sharing them), each entered in
// both buffer slots; the manager keeps the items ordered by id, selects the current one,
// takes the cameras from the engine each frame and hands out the 16 camera-modifier slots.
// The dummy item (id -1, outside the list) stands in when nothing else is current. Items and
// the manager live in the effects memory. Main thread only.
#pragma once
#include <Kiva/Engine/Vfx/Common/Camera/Camera.h>
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/ICamera.h>
#include <Kiva/Engine/Vfx/IVfxObject/IScreenManager.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
class Context;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Draw {

class ScreenManager;

class ScreenItem : public Common::Object, public IVfxObject::ICameraSet {
public:
    ScreenItem(ScreenManager* manager, std::int32_t id);
    ~ScreenItem() override;
    ScreenItem(const ScreenItem&) = delete;
    ScreenItem& operator=(const ScreenItem&) = delete;

    IVfxObject::ICamera* GetCamera(std::uint32_t index) override;  // 0 or 1; null otherwise
    void SetNear(float value) override;
    void SetFar(float value) override;
    // Camera mode bit 0: both cameras take the engine camera's view (camera 0 also its
    // projection); then both are updated.
    void UpdateFromEngine() override;
    // Camera mode bit 1: the engine camera takes camera 0's final matrices.
    void PushToEngine() override;
    // The camera's final matrices become the render interface's view and projection.
    void ApplyToEngine(std::uint32_t index) override;
    // The camera's final matrices become the effects renderer's current camera record.
    void ApplyToRenderer(std::uint32_t index) override;
    IVfxObject::ICamera* GetCameraOfBuffer(std::uint32_t index) override { return GetCamera(index); }
    IVfxObject::ICamera* GetOtherCamera(std::uint32_t index) override;
    bool IsActive() override { return active_ != 0; }
    void SetActive(bool on) override { active_ = on; }
    std::int32_t GetScreenId() override { return id_; }

    Common::Camera::BaseCamera* GetBaseCamera(std::uint32_t index);  // camera 0 or 1 itself
    std::uint32_t GetBufferIndex() const { return bufferIndex_; }
    void SetBufferIndex(std::uint32_t index) { bufferIndex_ = index & 1; }
    // An engine camera that overrides the world's camera of this screen (null: the world's).
    void SetCameraSource(::Varn::Kiva::Engine::Common::ISceneObject::ICamera* camera) { source_ = camera; }

protected:
    // The first camera entry (camera 0 of buffer 0), which the dummy item swaps for its own.
    Common::Camera::BaseCamera*& FirstCameraEntry_() { return cameras_[0]; }

private:
    ::Varn::Kiva::Engine::Common::ISceneObject::ICamera* EngineCamera_();

    ScreenManager* manager_;
    std::int32_t id_;
    std::uint8_t active_ = 1;
    Common::Camera::BaseCamera* cameras_[4] = {};
    std::uint32_t bufferIndex_ = 0;
    ::Varn::Kiva::Engine::Common::ISceneObject::ICamera* source_ = nullptr;
};

class ScreenManager : public Common::Object, public IVfxObject::IScreenManager {
public:
    static constexpr std::uint32_t kModifierSlots = 16;
    static constexpr std::uint8_t kNoSlot = 255;
    static constexpr std::int32_t kMaxScreens = 64;

    explicit ScreenManager(Context* context);
    ~ScreenManager() override;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    bool AddScreen(std::int32_t id) override;
    // When screens remain, screen 0 (if present) is selected without the camera steps.
    void RemoveScreen(std::int32_t id) override;
    bool SelectScreen(std::int32_t id, bool full) override;
    void CopyScreenCameras(std::int32_t destinationId, std::int32_t sourceId) override;
    void SetCameraMode(std::uint8_t mode) override { cameraMode_ = mode; }
    IVfxObject::ICamera* FindCameraOfWorldCamera(
        const ::Varn::Kiva::Engine::Common::ISceneObject::ICamera* camera) override;

    bool SelectScreenItem(ScreenItem* item, bool full);
    bool SelectDummy(bool full) { return SelectScreenItem(dummy_, full); }
    ScreenItem* GetScreenItem(std::int32_t id);
    ScreenItem* GetScreenItemAt(std::int32_t index);  // in id order; null past the end
    std::int32_t GetScreenCount() const { return count_; }
    ScreenItem* GetCurrentScreenItem() const { return current_; }
    ScreenItem* GetDummyScreenItem() const { return dummy_; }
    std::uint8_t GetCameraMode() const { return cameraMode_; }
    Context* GetContext() const { return context_; }
    // Every active item takes its cameras from the engine.
    void BeginFrame();

    // The effects' own screen pass (their radial blur): whether it draws this frame, and
    // drawing it over destination from source (render-interface render-target textures).
    bool HasScreenPass() const;
    void DrawScreenPass(void* destination, void* source);

    // The first unclaimed slot, claimed on camera 0 of every screen; 255 when all are taken.
    std::uint8_t AllocModifierSlot();
    // Slots above 15 (255 among them) are ignored, read as unclaimed and lock nothing.
    void FreeModifierSlot(std::uint32_t slot);
    bool IsModifierSlotClaimed(std::uint32_t slot) const;
    // Of camera 0 of the screen at the position; null for an unclaimed slot or position.
    Common::Camera::CameraModifier* GetModifier(std::uint32_t slot, std::int32_t screenPosition);
    void LockModifier(std::uint32_t slot);
    void UnlockModifier(std::uint32_t slot);

private:
    friend class ScreenItem;
    ::Varn::Kiva::Engine::Common::ISceneObject::ICamera* WorldCamera_(std::int32_t index);

    Context* context_;
    ScreenItem* items_[kMaxScreens] = {};  // ordered by id
    std::int32_t count_ = 0;
    ScreenItem* current_ = nullptr;
    std::uint8_t slots_[kModifierSlots] = {};
    ScreenItem* dummy_ = nullptr;
    std::uint8_t cameraMode_ = 3;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Draw
