/*
 * Joins the effects engine's effects to the engine interface: each bridge class inherits an engine
 * effect and a SceneEffect that points back at it, so calls go down through that pointer and
 * lifecycle hooks come up to the listeners. In the started, ended and released hooks the listeners
 * are told first and the engine's own handling follows. The ended round is guarded most, because a
 * listener may release or delete the effect while it runs; a per-thread chain of watches carries
 * that news back. Casts between the two sides check the effect kind and then use dynamic_cast.
 */
#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>

#include <Kiva/Engine/Common/ISceneObject/IVfxActor.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leafins.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace {

namespace Vfx = ::Varn::Kiva::Engine::Vfx;
namespace Memory = ::Varn::Kiva::Engine::Vfx::Common::Memory;
namespace Io = ::Varn::Kiva::Engine::Vfx::Common::Io;
using IActor = Vfx::IVfxObject::IActor;

Io::Printer* Out() { return Io::Printer::GetInstance(); }

// A cross cast: the two actor interfaces are unrelated and meet only in an object that inherits
// both, such as KivaActor. Null or any other actor gives null.
IActor* EffectsActor(SceneEffect::IVfxActor* actor) { return dynamic_cast<IActor*>(actor); }

// An ended round that watches its effect: the effect's deletion marks it, so the round knows
// to touch nothing more. Listeners run on the effect's thread, so each thread keeps its own.
struct EndedWatch {
    const SceneEffect* effect;
    bool deleted;
    // The round that was already running when this one began. Rounds nest when a listener ends
    // another effect from inside its callback.
    EndedWatch* next;
};
thread_local EndedWatch* gWatches = nullptr;

// The records live on the stack of NotifyEnded_, so each must be unlinked before that call returns
// or the chain would point into a dead frame.
void Unwatch(EndedWatch* watch) {
    for (EndedWatch** at = &gWatches; *at; at = &(*at)->next) {
        if (*at != watch) continue;
        *at = watch->next;
        return;
    }
}

std::uint32_t CategoryOf(const Vfx::Kax::Leaf* resolver) {
    return resolver ? resolver->GetMemoryCategory() : Memory::kCategoryKax;
}

// Allocates in the category and constructs; null with the class's level-1 lines when either
// fails.
template <class T, class... Args>
SceneIEffect* Create(const char* name, std::uint32_t category, Args... args) {
    void* block = Memory::Malloc(sizeof(T), category, 16, "Varn::Kiva::Engine::KivaVfx::Kax::CreateEffect_Static_",
                                 __FILE__, __LINE__);
    if (!block) {
        Out()->Print(1, "[%s][CreateEffect_Static_] can't allocate memory error", name);
        return nullptr;
    }
    T* effect = ::new (block) T(args...);
    // A constructor cannot return a failure, so the error is asked for right after it. The delete
    // then runs the full destructor, teardown included, on the effect that failed.
    if (EngineEffect::HasConstructionError()) {
        delete effect;
        Out()->Print(1, "[%s][CreateEffect_Static_] construct error.", name);
        return nullptr;
    }
    return effect;
}

}  // namespace

// ---- The engine interface ----

SceneEffect::~SceneEffect() {
    // The whole chain is walked without stopping at the first match, because nested rounds may
    // watch the same effect. This runs after the derived destructor's body, so the listener list
    // is still there for the released notification sent from the teardown.
    for (EndedWatch* w = gWatches; w; w = w->next)
        if (w->effect == this) w->deleted = true;
    Memory::Free(listeners_);
}

bool SceneEffect::SetActor(IVfxActor* actor, const char* name, std::uint32_t length) {
    return effect_->SetActor(name, length, EffectsActor(actor));
}

bool SceneEffect::SetActor(IVfxActor* actor, std::uint32_t code) { return effect_->SetActor(code, EffectsActor(actor)); }

bool SceneEffect::SetActorByIndex(IVfxActor* actor, std::uint32_t index) {
    return effect_->SetActorByIndex(index, EffectsActor(actor));
}

SceneEffect::IVfxActor* SceneEffect::GetActor(std::uint32_t index) const {
    return dynamic_cast<IVfxActor*>(effect_->GetActor(index));
}

// A listener already in the list is ignored. When the list cannot grow, the old one stays intact
// and the new listener is left out with a level-1 line.
void SceneEffect::AddListener(IEffectListener* listener) {
    for (std::uint32_t i = 0; i < count_; ++i)
        if (listeners_[i] == listener) return;
    if (count_ == capacity_) {
        // Grows by half, or by 4 when half is zero: from empty the capacity goes 0, 4, 6, 9, 13.
        const std::uint32_t grown = capacity_ + (capacity_ / 2 ? capacity_ / 2 : 4);
        auto** array = static_cast<IEffectListener**>(Memory::Malloc(
            sizeof *listeners_ * grown, Memory::kCategoryStl, 16,
            "Varn::Kiva::Engine::KivaVfx::Kax::SceneEffect::AddListener", __FILE__, __LINE__));
        if (!array) {
            Out()->Print(1, "[KivaEffect(x%08" PRIxPTR ")] no memory for a listener",
                         reinterpret_cast<std::uintptr_t>(this));
            return;
        }
        if (count_) std::memcpy(array, listeners_, sizeof *listeners_ * count_);
        Memory::Free(listeners_);
        listeners_ = array;
        capacity_ = grown;
    }
    listeners_[count_++] = listener;
}

void SceneEffect::RemoveListener(IEffectListener* listener) {
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (listeners_[i] != listener) continue;
        // Closing the gap keeps the order of notification. With 5 listeners and i = 1, the 3 after
        // it move down; for the last one nothing moves.
        std::memmove(listeners_ + i, listeners_ + i + 1, sizeof *listeners_ * (count_ - i - 1));
        --count_;
        return;
    }
}

void SceneEffect::SetDrawEnabled(bool on) {
    // The kind also decides which static_cast is valid: 1 is a single effect, 2 a group.
    switch (effect_->GetEffectKind()) {
    case 1: effect_->SetDrawEnabled(on); break;
    case 2: {
        auto* group = static_cast<Vfx::Kax::GroupEffect*>(effect_);
        if (!group->IsAlive()) return;
        for (std::uint16_t i = 0; i < group->GetChildCount(); ++i) group->GetChild(i)->SetDrawEnabled(on);
        break;
    }
    default: break;  // an unconformable effect draws nothing of its own
    }
}

bool SceneEffect::IsDrawEnabled() const {
    const EngineEffect* drawn = effect_;
    switch (effect_->GetEffectKind()) {
    case 1: break;
    case 2:
        drawn = static_cast<const Vfx::Kax::GroupEffect*>(effect_)->GetChild(0);
        if (!drawn) return true;
        break;
    default: return true;
    }
    // A set bit means drawing is off, so a value of 1 answers false and 0 answers true.
    return (drawn->drawState[1] & 1) == 0;
}

// Walks the live list and reads the count again at each step, so a listener added by a callback is
// told in this same round, unlike in the ended round.
void SceneEffect::NotifyStarted_() {
    for (std::uint32_t i = 0; i < count_; ++i) listeners_[i]->OnEffectEvent(this, 0);
}

bool SceneEffect::NotifyEnded_(bool checkAlive, const char* overflowMessage) {
    // Must come before the copy, which goes into a fixed array on the stack. The largest count
    // that passes is 255.
    if (count_ >= kMaxEndedListeners) Io::StopProgram(overflowMessage);
    IEffectListener* copy[kMaxEndedListeners];
    const std::uint32_t copied = count_;
    if (copied) std::memcpy(copy, listeners_, sizeof *copy * copied);
    EndedWatch watch{this, false, gWatches};
    gWatches = &watch;
    for (std::uint32_t i = 0; i < copied; ++i) {
        bool present = false;
        // Looks the copied pointer up in the current list before calling it. If A, B and C listen
        // and A removes B, the copy still holds B, but the search fails and only C is called next.
        // A listener added meanwhile is not in the copy and waits for a later round.
        for (std::uint32_t j = 0; j < count_ && !present; ++j) present = listeners_[j] == copy[i];
        if (!present) continue;
        copy[i]->OnEffectFinished(this);
        if (!checkAlive) continue;
        // Tested before the alive check, because effect_ is a member and cannot be read once the
        // object is gone. The watch is on this stack frame and stays readable.
        if (watch.deleted) {
            Unwatch(&watch);
            return false;
        }
        // Released by a listener but not yet deleted: the object can still be read, yet the
        // remaining listeners are not told.
        if (!effect_->IsAlive()) {
            Unwatch(&watch);
            return false;
        }
    }
    Unwatch(&watch);
    return true;
}

void SceneEffect::NotifyReleased_() {
    // The offset tells a kill from a plain release: reason 0 gives 0, reason 3 gives 0x10003.
    const std::int32_t code = effect_->killReason ? 0x10000 + effect_->killReason : 0;
    for (std::uint32_t i = 0; i < count_; ++i) listeners_[i]->OnEffectDestroyed(this, code);
}

// ---- The three bridge effects ----

SceneIEffect* KivaEffect::CreateEffect_Static_(EngineEffect* parent, std::uint32_t callerWord,
                                               const Vfx::Kax::Data::BaseLeaf* leaf, Vfx::Kax::Leaf* resolver) {
    // Used twice: for the block that holds the effect, and as the category handed to the effect
    // itself.
    const std::uint32_t category = CategoryOf(resolver);
    return Create<KivaEffect>("KivaEffect", category, parent, category, callerWord, leaf, resolver);
}

// The engine effect is the first base, so it is already constructed when its address is given to
// SceneEffect.
KivaEffect::KivaEffect(EngineEffect* parent, std::uint32_t category, std::uint32_t callerWord,
                       const Vfx::Kax::Data::BaseLeaf* leaf, Vfx::Kax::Leaf* resolver)
    : Effect(leaf, parent, category, callerWord, resolver), SceneEffect(this) {}

// The teardown runs here so that the released notification is this class's.
KivaEffect::~KivaEffect() { TearDown_(); }

void KivaEffect::OnStarted_() {
    NotifyStarted_();
    Effect::OnStarted_();
}

void KivaEffect::OnEnded_() {
    // On false the effect may already be deleted, so the base's handling is skipped and no member
    // is touched.
    if (!NotifyEnded_(true, "[KivaEffect::OnEnded_] tmp buffer over.")) return;
    Effect::OnEnded_();
}

void KivaEffect::OnReleased_() {
    NotifyReleased_();
    Effect::OnReleased_();
}

SceneIEffect* KivaUnconformableEffect::CreateEffect_Static_(EngineEffect* parent, std::uint32_t callerWord,
                                                            const Vfx::Kax::Data::BaseLeaf* leaf,
                                                            Vfx::Kax::Leaf* resolver) {
    return Create<KivaUnconformableEffect>("KivaUnconformableEffect", Memory::kCategoryKax, parent,
                                           Memory::kCategoryKax, callerWord, leaf, resolver);
}

KivaUnconformableEffect::KivaUnconformableEffect(EngineEffect* parent, std::uint32_t category,
                                                 std::uint32_t callerWord, const Vfx::Kax::Data::BaseLeaf* leaf,
                                                 Vfx::Kax::Leaf* resolver)
    : UnconformableEffect(leaf, parent, category, callerWord, resolver), SceneEffect(this) {}

// In the base's destructor a virtual call would no longer reach this class's OnReleased_, and the
// listener list would already be freed, so the teardown is run here.
KivaUnconformableEffect::~KivaUnconformableEffect() { TearDown_(); }

void KivaUnconformableEffect::OnStarted_() {
    NotifyStarted_();
    UnconformableEffect::OnStarted_();
}

void KivaUnconformableEffect::OnEnded_() {
    if (!NotifyEnded_(true, "[KivaUnconformableEffect::OnEnded_] tmp buffer over.")) return;
    UnconformableEffect::OnEnded_();
}

void KivaUnconformableEffect::OnReleased_() {
    NotifyReleased_();
    UnconformableEffect::OnReleased_();
}

SceneIEffect* KivaGroupEffect::CreateEffect_Static_(Vfx::Kax::Data::Leafins* const* members, std::int32_t count,
                                                    Vfx::Kax::Leaf* resolver) {
    const std::uint32_t category = CategoryOf(resolver);
    // The first member has to exist because the group takes its context from it.
    if (count <= 0 || !members || !members[0]) return nullptr;
    void* block = Memory::Malloc(sizeof(KivaGroupEffect), category, 16,
                                 "Varn::Kiva::Engine::KivaVfx::Kax::KivaGroupEffect::CreateEffect_Static_", __FILE__,
                                 __LINE__);
    if (!block) {
        Out()->Print(2, "[KivaGroupEffect] create effect alloc error.");
        return nullptr;
    }
    auto* group = ::new (block) KivaGroupEffect(members[0]->GetContext(), category);
    for (std::int32_t i = 0; i < count; ++i) {
        const Vfx::Kax::Data::Leafins* member = members[i];
        if (!member || !member->IsValidChain()) {
            Out()->Print(3, "[GroupEffect(x%08" PRIxPTR ")] CreateEffect_Static_ invalid",
                         reinterpret_cast<std::uintptr_t>(group));
            continue;
        }
        const Vfx::Kax::Data::Effect* data = member->GetEffectData();
        // A member without effect data also becomes an unconformable effect. Children are made
        // without a parent and joined to the group afterwards.
        SceneIEffect* child = data && data->IsConformable()
                                  ? KivaEffect::CreateEffect_Static_(nullptr, 0, member, resolver)
                                  : KivaUnconformableEffect::CreateEffect_Static_(nullptr, 0, member, resolver);
        // A child that could not be made is left out and the loop goes on, so the group may have
        // fewer children than there are members.
        if (child) group->AddChild(FromSceneEffect(child));
    }
    return group;
}

KivaGroupEffect::KivaGroupEffect(Vfx::Kax::Context* context, std::uint32_t category)
    : GroupEffect(context, category), SceneEffect(this) {}

// The children go first, then the group's own teardown, whose released notification is this
// class's.
KivaGroupEffect::~KivaGroupEffect() {
    ReleaseChildren_();
    TearDown_();
}

void KivaGroupEffect::OnStarted_() {
    NotifyStarted_();
    GroupEffect::OnStarted_();
}

void KivaGroupEffect::OnEnded_() {
    // The result can be ignored: without the alive check the round always returns true, so the
    // group's own handling follows in each case.
    NotifyEnded_(false, "[KivaGroupEffect::OnEnded_] tmp buffer over.");
    GroupEffect::OnEnded_();
}

void KivaGroupEffect::OnReleased_() {
    NotifyReleased_();
    GroupEffect::OnReleased_();
}

// ---- Casts ----

SceneIEffect* ToSceneEffect(EngineEffect* effect) {
    if (!effect) return nullptr;
    const std::int32_t kind = effect->GetEffectKind();
    if (kind < 0 || kind > 2) Io::StopProgram("unhandled");
    return dynamic_cast<SceneEffect*>(effect);
}

// The missing manager or context is tested first, so -1 is returned even when the buffer is null
// or max is zero.
std::int32_t ListSceneEffects(SceneIEffect** out, std::int32_t max, std::int32_t skip) {
    Vfx::Kax::Manager* manager = Vfx::Kax::Manager::GetInstance();
    Vfx::Kax::Context* context = manager ? manager->GetCurrentContext() : nullptr;
    if (!context) return -1;
    if (!out || max <= 0) return 0;
    constexpr std::int32_t kBatch = 64;
    std::int32_t written = 0;
    while (written < max) {
        EngineEffect* listed[kBatch];
        // Fetches in batches through a small stack array. With max 150 and skip 10 it asks for 64,
        // 64 and 22 effects, starting at 10, 74 and 138.
        const std::int32_t want = std::min(kBatch, max - written);
        const std::int32_t n = context->GetEffects(listed, want, skip + written);
        // Null results keep their place and are counted, which keeps the next batch's start in
        // step with the context's own list.
        for (std::int32_t i = 0; i < n; ++i) out[written + i] = ToSceneEffect(listed[i]);
        written += n;
        // Fewer than asked for means the context's list has ended.
        if (n < want) break;
    }
    return written;
}

// The way back needs no cast to the engine type: SceneEffect already holds the pointer. Another
// implementation of the interface fails the dynamic_cast and gives null.
EngineEffect* FromSceneEffect(SceneIEffect* effect) {
    if (!effect) return nullptr;
    const std::int32_t kind = effect->GetEffectKind();
    if (kind < 0 || kind > 2) Io::StopProgram("unhandled");
    auto* face = dynamic_cast<SceneEffect*>(effect);
    return face ? face->GetEngineEffect() : nullptr;
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
