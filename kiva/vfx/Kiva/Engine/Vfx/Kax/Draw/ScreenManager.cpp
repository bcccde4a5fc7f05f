/*
 * Keeps up to kMaxScreens screen items sorted by id, each with a pair of cameras, and one dummy
 * item outside that list. BeginFrame brings the engine's or the debug camera's matrices into the
 * active screens, and SelectScreenItem makes one screen current and points the shared draw camera
 * at it. Modifier slots are claimed for all screens together: the manager holds the table, and
 * each item's first camera carries the matching bits.
 */
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>
#include <Kiva/Engine/Vfx/Kax/Draw/DummyScreenItem.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Debug/StateManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Manager.h>

#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Draw {
namespace {

namespace Scene = ::Varn::Kiva::Engine::Common::ISceneObject;
using Common::Camera::BaseCamera;
using Common::Camera::CameraModifier;

constexpr std::uint32_t kCameraCategory = 1;
constexpr std::uint32_t kItemCategory = 72;

template <class T, class... Args>
T* Make(std::uint32_t category, const char* site, Args&&... args) {
    // The memory comes from the effects allocator, so such an object has to go back through Unmake
    // and not through delete. A failed allocation gives null, which the callers test.
    void* block = Common::Memory::Malloc(sizeof(T), category, 16, site);
    return block ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}
template <class T>
void Unmake(T* object) {
    if (!object) return;
    object->~T();
    Common::Memory::Free(object);
}

}  // namespace

// ---- ScreenItem ----

ScreenItem::ScreenItem(ScreenManager* manager, std::int32_t id) : manager_(manager), id_(id) {
    BaseCamera* first = Make<BaseCamera>(kCameraCategory, "Varn::Kiva::Engine::Vfx::Kax::Draw::ScreenItem::ScreenItem",
                                         static_cast<IVfxObject::ICameraSet*>(this), 0u, std::uint8_t(16));
    BaseCamera* second = Make<BaseCamera>(kCameraCategory, "Varn::Kiva::Engine::Vfx::Kax::Draw::ScreenItem::ScreenItem",
                                          static_cast<IVfxObject::ICameraSet*>(this), 1u, std::uint8_t(0));
    if (!first || !second) Common::Io::StopProgram("[ScreenItem] camera allocation failed: out of effects memory");
    second->CopyFrom(*first);
    // From here on both cameras use the first one's modifiers, so the slot code in this class and
    // the manager touches camera 0 only.
    second->ShareModifiers(*first);
    // Both buffer halves point to the same two cameras, so switching the buffer index changes the
    // entry but not the object found. It is also why the destructor frees entries 0 and 1 only;
    // freeing all four would free each camera twice.
    cameras_[0] = cameras_[2] = first;
    cameras_[1] = cameras_[3] = second;
    // A screen added late has to agree with slots claimed before it existed; AllocModifierSlot
    // only reaches the items present at the time.
    for (std::uint32_t s = 0; s < ScreenManager::kModifierSlots; ++s) {
        if (manager && manager->IsModifierSlotClaimed(s))
            first->ClearModifierBits(CameraModifier::kUnclaimed, s);
        else
            first->SetModifierBits(CameraModifier::kUnclaimed, s);
    }
}

ScreenItem::~ScreenItem() {
    // The second camera borrows the first one's modifiers: it goes first.
    Unmake(cameras_[1]);
    Unmake(cameras_[0]);
}

IVfxObject::ICamera* ScreenItem::GetCamera(std::uint32_t index) {
    return index < 2 ? cameras_[bufferIndex_ * 2 + index] : nullptr;
}

IVfxObject::ICamera* ScreenItem::GetOtherCamera(std::uint32_t index) {
    // The exclusive or picks the other half: buffer 0 with index 1 reads entry 3, buffer 1 with
    // index 1 reads entry 1.
    return index < 2 ? cameras_[(bufferIndex_ ^ 1) * 2 + index] : nullptr;
}

BaseCamera* ScreenItem::GetBaseCamera(std::uint32_t index) { return index < 2 ? cameras_[index] : nullptr; }

void ScreenItem::SetNear(float value) {
    cameras_[0]->SetNearDirect(this, value);
    cameras_[1]->SetNearDirect(this, value);
}

void ScreenItem::SetFar(float value) {
    cameras_[0]->SetFarDirect(this, value);
    cameras_[1]->SetFarDirect(this, value);
}

Scene::ICamera* ScreenItem::EngineCamera_() {
    // An engine camera set on the item itself wins. Otherwise the screen id serves as the index
    // among the world's active cameras, and an id outside their range gives null.
    if (source_) return source_;
    return manager_ ? manager_->WorldCamera_(id_) : nullptr;
}

void ScreenItem::UpdateFromEngine() {
    Manager* effects = Manager::GetInstance();
    Debug::StateManager* debug = effects ? effects->GetStateManager() : nullptr;
    // The free camera comes before the engine's. With neither in effect the matrices stay as they
    // are, but Update still runs on both cameras.
    for (std::uint32_t i = 0; i < 2; ++i) {
        BaseCamera* camera = cameras_[i];
        if (debug && debug->IsFreeCameraOn()) {
            // The developer flies the debug camera: every screen looks through it.
            camera->SetViewMatrix(*debug->GetFreeCameraView());
            // Only camera 0 takes over the projection; camera 1 follows the view and keeps its own
            // projection.
            if (i == 0) camera->SetProjectionMatrix(*debug->GetFreeCameraProjection());
        } else if (manager_ && (manager_->cameraMode_ & 1)) {
            if (Scene::ICamera* engine = EngineCamera_()) {
                camera->SetViewMatrix(engine->GetViewMatrix());
                if (i == 0) camera->SetProjectionMatrix(engine->GetProjectionMatrix());
            }
        }
        camera->Update();
    }
}

void ScreenItem::PushToEngine() {
    // Bit 1 of the mode sends matrices to the engine, bit 0 lets UpdateFromEngine fetch them. Mode
    // 1 only reads, mode 2 only writes, and mode 3 allows both.
    if (!manager_ || !(manager_->cameraMode_ & 2)) return;
    if (Scene::ICamera* engine = EngineCamera_()) {
        engine->SetViewMatrix(*cameras_[0]->GetViewMatrix());
        engine->SetProjectionMatrix(*cameras_[0]->GetProjectionMatrix());
    }
}

void ScreenItem::ApplyToEngine(std::uint32_t index) {
    // Goes through the virtual getter, so a derived item can answer with another camera. An index
    // above 1 gives null and leaves the engine's transforms alone.
    IVfxObject::ICamera* camera = GetCamera(index);
    if (!camera) return;
    ::Varn::Kiva::Engine::Dw::RenderInterface::renderSetTransform(1, *camera->GetViewMatrix());
    ::Varn::Kiva::Engine::Dw::RenderInterface::renderSetTransform(2, *camera->GetProjectionMatrix());
}

void ScreenItem::ApplyToRenderer(std::uint32_t index) {
    IVfxObject::ICamera* camera = GetCamera(index);
    if (!camera) return;
    // Writes into the shared draw camera, unlike ApplyToEngine, which sets the engine's render
    // transforms.
    Common::Camera::SetDrawCameraMatrices(Common::Camera::CurrentDrawCamera(), *camera->GetViewMatrix(),
                                          *camera->GetProjectionMatrix());
}

// ---- ScreenManager ----

ScreenManager::ScreenManager(Context* context) : context_(context) {
    // The item's constructor calls back into this half-built manager through
    // IsModifierSlotClaimed, so slots_ must already have its initial values when this body starts.
    dummy_ = Make<DummyScreenItem>(kCameraCategory, "Varn::Kiva::Engine::Vfx::Kax::Draw::ScreenManager::ScreenManager",
                                   this);
    if (!dummy_) Common::Io::StopProgram("[ScreenManager] dummy screen item allocation failed");
}

ScreenManager::~ScreenManager() {
    for (std::int32_t i = 0; i < count_; ++i) Unmake(items_[i]);
    count_ = 0;
    // The draw camera may still point into a screen just destroyed, or into the dummy that goes
    // next.
    if (Common::Camera::CurrentDrawCamera().camera) Common::Camera::CurrentDrawCamera().camera = nullptr;
    Unmake(dummy_);
}

bool ScreenManager::AddScreen(std::int32_t id) {
    // A duplicate id stops the program even when the table is full, since it is tested first; a
    // full table merely returns false.
    if (GetScreenItem(id)) Common::Io::StopProgram("[ScreenManager] add same id error.");
    if (count_ >= kMaxScreens) return false;
    ScreenItem* item =
        Make<ScreenItem>(kItemCategory, "Varn::Kiva::Engine::Vfx::Kax::Draw::ScreenManager::AddScreen", this, id);
    if (!item) return false;
    std::int32_t at = count_;
    // Shifts greater ids up by one to keep the list sorted: adding 1 to 0, 3 moves 3 along and
    // gives 0, 1, 3.
    while (at > 0 && items_[at - 1]->GetScreenId() > id) {
        items_[at] = items_[at - 1];
        --at;
    }
    items_[at] = item;
    ++count_;
    // The first screen becomes current at once, but the draw camera is not set until a screen is
    // selected.
    if (!current_) current_ = item;
    return true;
}

void ScreenManager::RemoveScreen(std::int32_t id) {
    std::int32_t at = 0;
    while (at < count_ && items_[at]->GetScreenId() != id) ++at;
    if (at == count_) return;
    ScreenItem* item = items_[at];
    // Closing the gap in order keeps the list sorted and free of holes, which the loops up to
    // count_ rely on.
    for (std::int32_t i = at; i + 1 < count_; ++i) items_[i] = items_[i + 1];
    items_[--count_] = nullptr;
    if (current_ == item) {
        current_ = nullptr;
        // Compared while the item still exists, and cleared before Unmake frees the camera.
        if (Common::Camera::CurrentDrawCamera().camera == item->GetOtherCamera(0))
            Common::Camera::CurrentDrawCamera().camera = nullptr;
    }
    Unmake(item);
    // The 0 is a screen id and not a position. With no such screen the call returns false and
    // changes nothing.
    if (count_ > 0) SelectScreen(0, false);
}

bool ScreenManager::SelectScreen(std::int32_t id, bool full) { return SelectScreenItem(GetScreenItem(id), full); }

// A selection that is not full only switches the current item and the draw camera. A full one also
// applies the matrices to engine and renderer and may start the context's later calculation.
bool ScreenManager::SelectScreenItem(ScreenItem* item, bool full) {
    if (!item) return false;
    current_ = item;
    if (full) {
        item->ApplyToEngine(0);
        item->ApplyToRenderer(0);
        for (std::uint32_t i = 0; i < 2; ++i)
            if (IVfxObject::ICamera* camera = item->GetCamera(i); camera && camera->IsDirty()) camera->Update();
        item->SetBufferIndex(item->GetBufferIndex());
    }
    Common::Camera::CurrentDrawCamera().camera = item->GetOtherCamera(0);
    if (!full) return true;
    const std::uint8_t force = context_ ? context_->GetScreenForce() : 0;
    if (force > 1) Common::Io::StopProgram("[ScreenManager] force byte error.");
    // Screen 0 goes without this step unless the context's force byte is 1; other screens run it
    // with either value.
    if (context_ && (force == 1 || item->GetScreenId() != 0)) context_->UpdateCalcAfter();
    return true;
}

void ScreenManager::CopyScreenCameras(std::int32_t destinationId, std::int32_t sourceId) {
    ScreenItem* destination = GetScreenItem(destinationId);
    ScreenItem* source = GetScreenItem(sourceId);
    // An unknown id or a copy onto itself is passed over silently.
    if (!destination || !source || destination == source) return;
    for (std::uint32_t i = 0; i < 2; ++i) destination->GetBaseCamera(i)->CopyFrom(*source->GetBaseCamera(i));
}

ScreenItem* ScreenManager::GetScreenItem(std::int32_t id) {
    for (std::int32_t i = 0; i < count_; ++i)
        if (items_[i]->GetScreenId() == id) return items_[i];
    return nullptr;
}

ScreenItem* ScreenManager::GetScreenItemAt(std::int32_t index) {
    // Takes a position in the sorted list, not an id: with screens 0 and 3, position 1 is screen
    // 3.
    return index >= 0 && index < count_ ? items_[index] : nullptr;
}

::Varn::Kiva::Engine::Common::ISceneObject::ICamera* ScreenManager::WorldCamera_(std::int32_t index) {
    auto* world = context_ ? static_cast<Scene::IWorld*>(context_->GetWorld()) : nullptr;
    Scene::ICameraContainer* cameras = world ? world->GetCameraContainer() : nullptr;
    // The range is tested before the container is asked, which also covers the dummy's id of -1.
    if (!cameras || index < 0 || index >= cameras->GetActiveCameraCount()) return nullptr;
    return cameras->GetActiveCamera(index);
}

IVfxObject::ICamera* ScreenManager::FindCameraOfWorldCamera(const Scene::ICamera* camera) {
    auto* world = context_ ? static_cast<Scene::IWorld*>(context_->GetWorld()) : nullptr;
    Scene::ICameraContainer* cameras = world ? world->GetCameraContainer() : nullptr;
    if (!cameras || !camera) return nullptr;
    // The engine's camera index is used as a list position; one beyond the screens gives null.
    ScreenItem* item = GetScreenItemAt(cameras->GetCameraIndex(camera));
    return item ? item->GetCamera(0) : nullptr;
}

void ScreenManager::BeginFrame() {
    // The dummy is not in the list, so it is not updated here.
    for (std::int32_t i = 0; i < count_; ++i)
        if (items_[i]->IsActive()) items_[i]->UpdateFromEngine();
}

bool ScreenManager::HasScreenPass() const {
    return context_ && context_->GetResourceManager() && Resource::Shader::ShaderManager::IsRadialBlurActive();
}

void ScreenManager::DrawScreenPass(void* destination, void* source) {
    // Does not test whether the blur is active; HasScreenPass answers that.
    if (Resource::Manager* resources = context_ ? context_->GetResourceManager() : nullptr)
        resources->DrawRadialBlur(destination, source);
}

// Hands out the lowest free slot: with 0 and 2 taken it returns 1. The unclaimed bit goes from the
// dummy as well as from the screens, so the slot is open whichever item is in use.
std::uint8_t ScreenManager::AllocModifierSlot() {
    for (std::uint32_t s = 0; s < kModifierSlots; ++s) {
        if (slots_[s]) continue;
        slots_[s] = 1;
        for (std::int32_t i = 0; i < count_; ++i)
            items_[i]->GetBaseCamera(0)->ClearModifierBits(CameraModifier::kUnclaimed, s);
        dummy_->GetBaseCamera(0)->ClearModifierBits(CameraModifier::kUnclaimed, s);
        return std::uint8_t(s);
    }
    return kNoSlot;
}

void ScreenManager::FreeModifierSlot(std::uint32_t slot) {
    // Also takes in kNoSlot as long as that lies past the table, so a slot number needs no test
    // before being given back.
    if (slot >= kModifierSlots) return;
    for (std::int32_t i = 0; i < count_; ++i)
        items_[i]->GetBaseCamera(0)->SetModifierBits(CameraModifier::kUnclaimed, slot);
    dummy_->GetBaseCamera(0)->SetModifierBits(CameraModifier::kUnclaimed, slot);
    slots_[slot] = 0;
}

// Slots past the table count as unclaimed: the table has 16 entries.
bool ScreenManager::IsModifierSlotClaimed(std::uint32_t slot) const {
    return slot < kModifierSlots && slots_[slot] != 0;
}

Common::Camera::CameraModifier* ScreenManager::GetModifier(std::uint32_t slot, std::int32_t screenPosition) {
    // An unclaimed slot gives null even though the camera may hold a modifier there.
    if (!IsModifierSlotClaimed(slot)) return nullptr;
    ScreenItem* item = GetScreenItemAt(screenPosition);
    return item ? item->GetBaseCamera(0)->GetModifier(slot) : nullptr;
}

void ScreenManager::LockModifier(std::uint32_t slot) {
    if (slot >= kModifierSlots) return;
    // Reaches the listed screens only; the dummy's modifier is not locked.
    for (std::int32_t i = 0; i < count_; ++i) items_[i]->GetBaseCamera(0)->LockModifier(slot);
}

void ScreenManager::UnlockModifier(std::uint32_t slot) {
    if (slot >= kModifierSlots) return;
    for (std::int32_t i = 0; i < count_; ++i) items_[i]->GetBaseCamera(0)->UnlockModifier(slot);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Draw
