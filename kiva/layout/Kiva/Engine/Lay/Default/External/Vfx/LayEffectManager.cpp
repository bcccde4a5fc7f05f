/*
 * Hands out effect manipulators through a replaceable factory and lets each manipulator drive one
 * effect of the effects engine. Setup has to come first: it builds the leaf, which creates the
 * effects and resolves their bind targets by name. Create then makes an effect from a resource,
 * registers the manipulator as its listener and remembers the resource so that Restart can build
 * it again. Play, Stop and Resume act on that effect or only note a play state, and the finish
 * notice reads this state to decide what happens next.
 */
#include <Kiva/Engine/Lay/Default/External/Vfx/LayEffectManager.h>

#include <Kiva/Engine/Lay/Calyra/Display/LayoutDrawable.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Common/ISceneObject/IEffect.h>

#include <cstdio>
#include <new>

namespace Varn::Kiva::Engine::Lay::Default::External::Vfx {

namespace {

constexpr const char* kLabel = "Kiva.Lay.Extrn.Vfx";
namespace Kax = ::Varn::Kiva::Engine::KivaVfx::Kax;
namespace VfxMemory = ::Varn::Kiva::Engine::Vfx::Common::Memory;

// One bind-target line at level 1: the text (at most 1022 characters) and a line break.
void BindLine(const char* format, const char* id) {
    char line[1024];
    int n = std::snprintf(line, 1023, format, id);
    if (n < 0) return;
    // snprintf returns the length the full text would have had, not what it wrote. A text of 2000
    // characters gives n = 2000, cut to 1022, so the line break lands at index 1022 and the
    // terminator at 1023, the last byte of the buffer.
    if (n > 1022) n = 1022;
    line[n] = '\n';
    line[n + 1] = '\0';
    ::Varn::Kiva::Engine::EngineLog(line, 1);
}

}  // namespace

// ---- manager and factory ----

LayEffectManager::LayEffectManager() : factory_(new (Calyra::LayTag(kLabel)) _DefaultLayEffectManipulatorFactory) {}

LayEffectManager::~LayEffectManager() { delete factory_; }

void LayEffectManager::SetManipulatorFactory(CE::ILayEffectManipulatorFactory* factory) {
    // The manager owns its factory. Installing the one already held must not delete it, or the
    // next line would store a dangling pointer. Null is accepted and makes CreateManipulator
    // answer null.
    if (factory_ != factory) delete factory_;
    factory_ = factory;
}

CE::ILayEffectManipulator* LayEffectManager::CreateManipulator() {
    return factory_ ? factory_->CreateManipulator() : nullptr;
}

CE::ILayEffectManipulator* _DefaultLayEffectManipulatorFactory::CreateManipulator() {
    return new (Calyra::LayTag(kLabel)) LayEffectManipulator;
}

// ---- leaf ----

using ManipLeaf = LayEffectManipulator::LayEffectManipulatorLeaf;

ManipLeaf::LayEffectManipulatorLeaf(const CE::EffectBindRequest& request)
    : bindInstance_(request.instance), bindCompanion_(request.companion), targetFolder_(request.targetFolder) {
    Initialize(bindInstance_);
}

ManipLeaf* ManipLeaf::New(const CE::EffectBindRequest& request) {
    // The block comes from the effects engine's allocator and the leaf is built in place, so a
    // leaf may only be destroyed through Delete, which runs the destructor by hand and gives the
    // block back to the same allocator.
    void* block = VfxMemory::Malloc(sizeof(ManipLeaf), kCategory, kAlignment, "LayEffectManipulator::Setup");
    return block ? new (block) ManipLeaf(request) : nullptr;
}

void ManipLeaf::Delete(ManipLeaf* leaf) {
    if (!leaf) return;
    leaf->~LayEffectManipulatorLeaf();
    VfxMemory::Free(leaf);
}

::Varn::Kiva::Engine::Vfx::IVfxObject::IActor* ManipLeaf::GetActor(const char* targetId, std::int32_t) {
    if (!targetId) {
        BindLine("%s", "lay:vfx bind target id == NULL");
        return nullptr;
    }
    Calyra::Layout::ILayoutInstanceObject* instance =
        targetFolder_ ? targetFolder_->FindInstanceObjectByName(targetId) : nullptr;
    if (!instance) {
        BindLine("lay:vfx bind target not found [%s]", targetId);
        return nullptr;
    }
    Calyra::Layout::ILayoutInstanceObjectProperty* property = instance->GetProperty();
    if (!property) {
        BindLine("lay:vfx bind target no have property [%s]", targetId);
        return nullptr;
    }
    // Shape 0 may be asked for only once the count is known not to be zero; an instance without
    // shapes ends here with its own log line.
    if (property->GetShapeCount() == 0) {
        BindLine("lay:vfx bind target no have drawable [%s]", targetId);
        return nullptr;
    }
    Calyra::Display::ILayoutDrawable* drawable = property->GetShape(0);
    if (!drawable) {
        BindLine("lay:vfx bind target drawable == NULL [%s]", targetId);
        return nullptr;
    }
    return reinterpret_cast<::Varn::Kiva::Engine::Vfx::IVfxObject::IActor*>(drawable->GetActorValue());
}

// ---- manipulator ----

LayEffectManipulator::~LayEffectManipulator() {
    // The effect goes before the leaf, since the leaf created it and answers its bind target
    // lookups.
    DropEffect();
    ManipLeaf::Delete(leaf_);
    leaf_ = nullptr;
}

void LayEffectManipulator::DropEffect() {
    IEffect* effect = effect_;
    if (!effect) return;
    // Detaching comes first, while the effect is still held; after Release the pointer must not be
    // used.
    effect->RemoveListener(this);
    effect_ = nullptr;  // its release notice must not find it again
    effect->Release(false);
}

bool LayEffectManipulator::Setup(const CE::EffectBindRequest& request) {
    // A request without an instance is refused before anything is released, so the current leaf
    // and effect survive it. Past this check the old ones are gone, even if the new leaf cannot be
    // allocated. The remembered resource is kept, so Restart builds it again with the new leaf.
    if (!request.instance) return false;
    Release();
    leaf_ = ManipLeaf::New(request);
    return leaf_ != nullptr;
}

void LayEffectManipulator::Release() {
    DropEffect();
    ManipLeaf::Delete(leaf_);
    leaf_ = nullptr;
    playState_ = kIdle;
}

bool LayEffectManipulator::Restart() { return resource_ ? Create(true, resource_) : false; }

bool LayEffectManipulator::Create(bool play, const void* resource) {
    // Stored before any check: a Create that fails for lack of a leaf or an effect still leaves
    // its resource for a later Restart.
    resource_ = resource;
    Destroy();
    if (!leaf_) return false;
    IEffect* effect = leaf_->CreateEffect(resource);
    if (!effect) return false;
    effect_ = effect;
    // The hook, when one is installed, sees the new effect before the listener is attached and
    // before it plays.
    if (Kax::EffectCreationHook hook = Kax::GetEffectCreationHook()) hook(effect);
    effect->AddListener(this);
    if (play) Play();
    playState_ = kIdle;
    return true;
}

void LayEffectManipulator::Destroy() {
    Stop();
    DropEffect();
    playState_ = kIdle;
}

void LayEffectManipulator::Play() {
    if (!effect_) return;
    // A play that cannot start now is only noted, and the finish notice carries it out. For
    // example, SetEffectMode(1) sets state 3, Play turns it into 2 without starting the effect,
    // and OnEffectFinished then restarts the effect and returns to 0. State 3 holds back one Play
    // only: a second one, with time control mode 0, starts at once.
    if (effect_->GetTimeControlMode() != 0 || playState_ == kModeHeld) {
        playState_ = kHeld;
        return;
    }
    effect_->Play();
    playState_ = kIdle;
}

void LayEffectManipulator::Stop() {
    if (effect_) effect_->Stop();
    playState_ = kIdle;
}

// Without an effect this builds a new one from the last resource. Unlike Play it does not look for
// kModeHeld, so with time control mode 0 it restarts the effect even after SetEffectMode(1).
void LayEffectManipulator::Resume() {
    if (!effect_) {
        Restart();
        return;
    }
    if (effect_->GetTimeControlMode() != 0) {
        playState_ = kHeld;
    } else {
        effect_->Restart();
        playState_ = kIdle;
    }
}

bool LayEffectManipulator::Query9() { return effect_ ? effect_->IsPlaying() : false; }
bool LayEffectManipulator::Query10() { return effect_ ? effect_->HasStartDelay() : false; }
// No effect counts as ended, while the two queries above answer false for it.
bool LayEffectManipulator::Query11() { return effect_ ? effect_->IsEnded() : true; }

void LayEffectManipulator::SetWorldMatrix(const Math::Matrix44* source) {
    if (!effect_ || !source) return;
    const Math::Matrix44 copy = *source;
    effect_->SetMatrix(copy);
}

bool LayEffectManipulator::IsFinished() { return effect_ ? effect_->IsVisible() : false; }
void LayEffectManipulator::SetActive(std::int32_t value) {
    if (effect_) effect_->SetVisible(value != 0);
}

LayEffectManipulator::EffectVector LayEffectManipulator::Apply16(const EffectVector& vector) {
    // The colour slot answers nothing: the vector goes back as it came.
    if (effect_) effect_->SetColor(vector);
    return vector;
}

void LayEffectManipulator::Get17(EffectVector* out) {
    // Without an effect there is nothing to read; the caller's vector stays as it was.
    if (effect_ && out) *out = effect_->GetColor();
}

void LayEffectManipulator::SetEffectMode(std::int32_t mode) {
    // The mode is dropped when there is no effect, and Create sets the play state back to idle, so
    // this has to be called after Create.
    if (!effect_) return;
    if (mode == 1) playState_ = kModeHeld;
    effect_->AddUpdateFlags(static_cast<std::uint32_t>(mode));
}

void LayEffectManipulator::SetValue19(std::int32_t value) {
    if (effect_) effect_->SetTimeControlMode(static_cast<std::uint32_t>(value));
}
void LayEffectManipulator::SetValue20(std::int32_t value) {
    if (effect_) effect_->SetTimeControlStart(value);
}
void LayEffectManipulator::SetValue21(std::int32_t value) {
    if (effect_) effect_->SetTimeControlEnd(value);
}
void LayEffectManipulator::Action22() {
    if (effect_) effect_->ResetFrameTime();
}

void LayEffectManipulator::OnEffectFinished(IEffect* effect) {
    switch (playState_) {
        case 1:
            if (effect) effect->Play();
            break;
        case kHeld:
            if (effect) effect->Restart();
            break;
        case kIdle:
        case kModeHeld:
        case 4:
            // With the switch off, the finished effect stays held and can be played again.
            if (Kax::IsEffectAutoRelease()) Destroy();
            break;
        default:
            break;
    }
    // A noted play is used up by one notice; the next finish does not start the effect again.
    playState_ = kIdle;
}

void LayEffectManipulator::OnEffectDestroyed(IEffect* effect, std::int32_t) {
    playState_ = kIdle;
    // A notice for an effect that has since been replaced must not clear the pointer to the new
    // one.
    if (effect == effect_) effect_ = nullptr;
}

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Vfx
