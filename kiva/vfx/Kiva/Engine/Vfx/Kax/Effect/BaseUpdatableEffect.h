// One playing effect, the engine's implementation of IVfxObject::IEffect: its state words
// (the frame's view in `state`, the operations' in `state2`), listeners, actor table, child
// effects, timers and, when made from a leaf, its unit tree; one list node per context list
// and the per-frame operations the context's passes call. Without a leaf the operations answer as an effect without units does. Allocated
// through the effects memory (category 1); `delete` frees the unit tree and the children,
// leaves every list of the context and tells the listeners the effect was released.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/IActor.h>
#include <Kiva/Engine/Vfx/IVfxObject/IEffect.h>
#include <Kiva/Engine/Vfx/IVfxObject/IEffectListener.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GenesisBuffer.h>
#include <Kiva/Engine/Vfx/Kax/List/ListTTT.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax {

class Context;
class Leaf;
namespace Data {
class BaseLeaf;
class Effect;
class UnitData;
class UnitInstance;
}
namespace Unit {
class UnitNode;
}
namespace Draw {
class EffectCullingObject;
class EffectDrawableObject;
}
namespace Control {
struct EffectDrawDestructor;
}
}  // namespace Varn::Kiva::Engine::Vfx::Kax
namespace Varn::Kiva::Engine::Vfx::Common::Camera {
class D2Camera;
}
namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawTag;
}
namespace Varn::Kiva::Engine::Vfx::Kax {

// The context lists an effect can be in.
enum EffectList : std::uint32_t {
    kListAll = 0,
    kListException = 1,
    kListRoot = 2,
    kListCalc = 3,
    kListPreDraw = 4,
    kListUnused = 5,  // the context keeps no list 5: the node links the effect to its parent's children
    kListAnimation = 6,
    kListPreDrawRequest = 7,
    kListCount = 8,
};

// State bits (both state words use them).
enum EffectState : std::uint32_t {
    kStateAlive = 1u << 0,
    kStateSuspended = 1u << 1,
    kStateStarted = 1u << 2,
    kStatePlaying = 1u << 3,
    kStateDrawing = 1u << 4,
    kStateLifeEnded = 1u << 6,
    kStateEnded = 1u << 7,
    kStatePositioned2D = 1u << 8,
    kStateDrawRegistered = 1u << 9,
    kStateQueuedForRemoval = 1u << 10,
    kStateSpeedScaled = 1u << 11,
    kStateRestarted = 1u << 12,
    kStateFinishing = 1u << 13,
    kStateHidden = 1u << 14,
    kStateCullingRegistered = 1u << 15,
    kStateUnitEnded = 1u << 16,
    kStateWaitingFirstStart = 1u << 17,
    kStateReleased = 1u << 18,
    kStateEmptiedPending = 1u << 19,  // emptied
    kStateCulled = 1u << 21,
    kStateOutsideDuration = 1u << 22,
    kStateDestructing = 1u << 20,
    kStateHas2DCamera = 1u << 23,
    kStateReserved24 = 1u << 24,
    kStateSuspendRefused = 1u << 26,
    kStateRootOncePending = 1u << 27,
    kStateLoop = 1u << 30,
    // Both words of a new effect: alive, registered for drawing, waiting for its first start.
    kStateInitial = 0x1020201u,
    // Kept from the interface state at each frame start.
    kStateFrameMask = 0xCF9EFFFFu,
    // An effect the waiting pass leaves alone.
    kStateHeldBack = 0x404C2u,
};

// Invisibility word bits.
enum EffectInvisibility : std::uint16_t {
    kInvisibleWaiting = 1u << 0,
    kInvisibleCulled = 1u << 1,
    kInvisibleApplyNow = 1u << 7,
    kInvisibleHidden = 1u << 8,
};

// Results of the time and unit steps.
enum EffectStepResult : std::int32_t { kStepFine = 0, kStepLifeOver = 1, kStepMemoryDrain = 3 };

class BaseUpdatableEffect : public IVfxObject::IEffect, public Common::Object, public IVfxObject::IActorListener {
public:
    using Tag = List::Tag<BaseUpdatableEffect>;
    using IEffectListener = IVfxObject::IEffectListener;
    using IActor = IVfxObject::IActor;
    static constexpr std::uint32_t kMaxNotifiedListeners = 255;

    explicit BaseUpdatableEffect(Context* context);
    // From a leaf (or leaf instance), under the context lock: the effect holds a use of the
    // leaf's data, binds the actors the resolver names (none without one), starts its root unit
    // from the leaf's unit instance and, below a parent (the context's root effect when none is
    // given), waits in "Exception". Failures set the construction-error flag.
    BaseUpdatableEffect(const Data::BaseLeaf* leaf, BaseUpdatableEffect* parent, std::uint32_t category,
                        std::uint32_t callerWord, Leaf* resolver = nullptr);
    ~BaseUpdatableEffect() override;  // leaves every list of its context
    BaseUpdatableEffect(const BaseUpdatableEffect&) = delete;
    BaseUpdatableEffect& operator=(const BaseUpdatableEffect&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* block);
    // Null when the effects memory has no room; the creator reports it.
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

    // The effect's own operations (owners and the context). "Alive" operations do nothing
    // (or answer false) once the effect is released.
    void AddListener(IEffectListener* listener) override;
    void RemoveListener(IEffectListener* listener) override;
    std::int32_t GetEffectKind() const override { return 1; }
    // Queues the effect for deletion by the context's end-of-frame pass; immediate also drops
    // its units at once.
    void Release(bool immediate) override;
    void Play() override;
    void Stop() override;
    void Restart() override;
    bool IsPlaying() const override { return ((state | state2) & kStatePlaying) != 0; }
    void Suspend() override;
    void Resume() override;
    bool IsPlayingNow() const override { return Has(kStatePlaying); }
    bool HasStartDelay() const override { return startDelay != 0; }
    bool IsEnded() const override { return Has(kStateEnded); }
    // Applied at the next frame start.
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return (invisibility[1] & kInvisibleHidden) == 0; }
    // Bit 0 (finish) newly set marks the effect finishing and restarts its elapsed time.
    void AddUpdateFlags(std::uint32_t bits) override;
    bool TestUpdateFlags(std::uint32_t bits) const override { return (updateFlags & bits) != 0; }
    // Commands to the root unit's colour control; (1, 1, 1, 1) when it answers null.
    void SetColor(const Math::Vector& colour) override;
    Math::Vector GetColor() const override;
    Math::Vector GetResultColor() const override;
    // Commands to the root unit's matrix control; the identity when it answers null.
    void SetMatrix(const Math::Matrix44& matrix) override;
    void SetPosition(const Math::Matrix44& matrix) override;
    // Sets the matrix at once and tells the units how it moved (event 3).
    void MoveMatrix(const Math::Matrix44& matrix) override;
    Math::Matrix44 GetMatrix() const override;
    Math::Matrix44 GetLocalMatrix() const override;
    Math::Matrix44 GetResultMatrix() const override;
    // Effects that place themselves on the screen override these; here (0, 0, 0, 1), kept.
    const Math::Vector& Get2DPosition() const override;
    void Set2DPosition(const Math::Vector&) override {}
    // The pixel camera of screen-space units, made when the effect data asks for one; else null.
    Common::Camera::D2Camera* Get2DCamera() const { return camera2D_; }
    // With a 2-D camera: places it at (0, 0) and updates it.
    virtual void Update2DCamera_();
    // The context camera its world-space units draw with: 1 and 2 are cameras 0 and 1 of the
    // context's current screen, 0 none (the view in place when the unit draws).
    std::uint8_t GetCameraIndex() const { return cameraIndex_; }
    void SetCameraIndex(std::uint8_t index) { cameraIndex_ = index; }
    // Commands to the root unit's life control (mode 0 without one).
    void SetTimeControlMode(std::uint32_t mode) override;
    void SetTimeControlStart(std::int32_t ticks) override;
    void SetTimeControlEnd(std::int32_t ticks) override;
    std::uint8_t GetTimeControlMode() const override;
    // Through the leaf's actor names (or codes, four bytes low first): binds and sends event 0.
    bool SetActor(const char* name, std::uint32_t length, IActor* actor) override;
    bool SetActor(std::uint32_t code, IActor* actor) override;
    // Grows the actor table to index + 1 when needed and binds the actor (event 0).
    bool SetActorByIndex(std::uint32_t index, IActor* actor) override;
    // The bound actor, else the manager's default actor (null without a manager).
    IActor* GetActor(std::uint32_t index) const override;
    // The leaf's frame time (0 without a leaf).
    std::uint32_t GetFrameTime() const override;
    void AddFrameTime(std::int32_t ticks) override;
    // No start delay; the frame-time offset becomes what is left of the data's length.
    void ResetFrameTime() override;
    void AddStartDelay(std::int32_t ticks) override;
    // Marks the effect finishing and restarts its elapsed time, leaving the update flags.
    void SetTimeControlFromNow(std::int32_t end) override;
    void SetSpeedScale(float scale) override;
    float GetSpeedScale() const { return speedScale; }
    // Modes 0-3 (bits above 2 ignored); 4-7 stop the program.
    void SetCullingMode(std::uint32_t mode) override;
    std::uint8_t GetCullingMode() const { return cullingMode; }
    void SetUserData(std::uint32_t word) override { userData = word; }
    std::uint32_t GetUserData() const override { return userData; }
    void SetTag(std::uintptr_t word) override { tag = word; }
    std::uintptr_t GetTag() const override { return tag; }
    virtual bool Query49() const { return false; }
    // Leaves (or rejoins) the renderer's own drawing: an owner that draws the effect itself
    // detaches it. The effect drawables leave (rejoin) the renderer's lists and the unit
    // drawables are unregistered (registered).
    virtual void DetachDraw_();
    virtual void AttachDraw_();
    // While detached: the effect drawables, then the units' own drawables in draw-tag order
    // (or the units' from the end backwards, then the effect drawables), the first skip left
    // out, at most capacity; the number written. 0 while registered.
    virtual std::int32_t GetDrawObjects_(void** out, std::int32_t capacity, std::int32_t skip) const;
    virtual std::int32_t GetDrawObjectsUnitsFirst_(void** out, std::int32_t capacity, std::int32_t skip) const;
    // The draw tag of one of those draw objects, for an owner that hands them to a draw
    // controller: an effect drawable's or a unit drawable's own tag.
    virtual Dw::Renderer::DrawTag* GetDrawObjectTag_(void* drawObject);
    // The control the effect data's name table names gets (a, b) through its module's
    // parameter handler; false when no such control or handler.
    bool SetUnitParameterByName(const char* name, std::uintptr_t a, std::uintptr_t b) override;

    // A screen saw the effect this frame (clears frame-state bit 22).
    void MarkSeen() { Clear(kStateOutsideDuration); }
    // Drawing switched on or off (bit 0 of the current and requested draw-state bytes); alive only.
    void SetDrawEnabled(bool on);
    // Effect event type (value 0) to every control of the unit tree that asks for it.
    void BroadcastEvent(std::uint32_t type);
    // The leaf's secondary id name (not terminated: GetLeaf()->GetSecondaryIdInfo gives its
    // length); null past the table or without a leaf.
    const char* GetSecondaryName(std::uint32_t index) const;
    // The debug state manager's view of the unit tree: its size, the unit at a depth-first
    // index (null past the end), a unit's index (-1 when not in the tree) and the bytes of the
    // effect object and its unit data blocks.
    std::uint32_t CountUnits() const;
    Unit::UnitNode* GetUnitAt(std::uint32_t index) const;
    std::int32_t GetUnitIndex(const Unit::UnitNode* unit) const;
    std::uint32_t GetMemorySize() const;

    // Binds without the table growing; false for an index past the table.
    bool SetActorAt(std::uint32_t index, IActor* actor, bool notify);
    std::uint32_t GetActorCount() const { return actorCount_; }
    std::uint16_t GetActorCapabilities() const { return capabilities_; }
    void OnActorReleased(IActor* actor) override;
    std::uint32_t GetListenerCount() const { return listenerCount_; }
    bool IsAlive() const { return (state2 & kStateAlive) != 0; }
    // The interface state (state holds the frame's view).
    bool HasState(std::uint32_t bits) const { return (state2 & bits) != 0; }
    void SetBoth(std::uint32_t bits) { state |= bits, state2 |= bits; }
    void ClearBoth(std::uint32_t bits) { state &= ~bits, state2 &= ~bits; }

    // Frame operations of the passes.
    virtual void BeginFrame_();
    virtual std::int32_t UpdateTime_(std::int32_t) { return kStepFine; }
    // Reset_, then Play unless looping; the Reset_ answer.
    virtual void Rewind_(std::int32_t loop);
    virtual bool IsLooping() const { return Has(kStateLoop); }
    // Drops the unit tree's contents under the context lock: the root's children (all when
    // keep, else those ready to be dropped) and its generation. Once only unless keep. Without
    // keep, the draw data that drawing may still read is first built in the manager's temporal
    // buffer (when it fits) and kept as the effect's draw destructor; keep drops the one kept.
    virtual void Empty_(bool keep);
    const Control::EffectDrawDestructor* GetDrawDestructor() const { return drawDestructor_; }
    virtual void OnStarted_();
    virtual void OnReleased_();
    // Back to the state of a new effect (playing again when looping); false when its units
    // could not be rebuilt.
    bool Reset_(bool loop);
    virtual void UndoLastStep_() {}
    virtual void CalcAfterRoot_(std::int32_t) {}
    virtual std::int32_t UpdateUnits_() { return kStepFine; }
    virtual void CalcAfterUnits_() {}
    // The graph pass: every unit of process list 3 steps its first-kind graphs by the last
    // step up to last step + its time, so the values its controls read follow the unit.
    virtual void CalcUnits_(std::int32_t);
    virtual bool PreDraw_() { return true; }
    // The effect's debug drawing (the context's debug phase); then its children's.
    virtual void DrawConstruct_();
    virtual void FreeEndedUnits_() {}
    virtual void PrepareUnits_() {}
    virtual bool AreUnitsHeld() const { return false; }
    // The first start: the elapsed time begins at start (zero or less); the effect shows.
    virtual void RestartRootUnit_(std::int32_t start);
    virtual void UpdateUnitTime_(std::int32_t) {}
    virtual void NotifyRootUnitEnded_() {}
    // Tells each listener the effect ended (at most 255 at once); a listener may release the
    // effect, which ends the round.
    virtual void OnEnded_();
    virtual void AttachDrawables_(bool) {}
    virtual bool HasCulling() const { return culling_ != nullptr; }
    virtual bool IsSeen() const { return true; }
    // The culling object screens test (null without culling); its refresh places the effect
    // data's bounds under the result matrix.
    Draw::EffectCullingObject* GetCullingObject() const { return culling_; }
    void RefreshCullingBounds();

    // Unit drawables (effect drawing). Each answers 1 done, 0 failed (the unit's creation then
    // fails with unit-error 1) or -1 absent: this effect draws nothing and the unit runs
    // without a drawable. A unit whose instance shares an effect drawable joins the one of its
    // draw settings and sort key (made, listed and registered for culling when there is none)
    // by its draw priority; the last unit to leave releases it.
    virtual bool IsServedByEffectDrawable_(const Unit::UnitNode* unit) const;
    virtual std::int32_t AttachToEffectDrawable_(Unit::UnitNode* unit);
    virtual void DetachFromEffectDrawable_(Unit::UnitNode* unit);
    // The effect's drawables in the order they were made (null-ended list through their link).
    Draw::EffectDrawableObject* GetEffectDrawables() const { return drawables_; }
    std::uint32_t CountEffectDrawables() const;
    // The render-state table the effect's units draw with (draw-settings byte 2 picks an
    // entry; the first 16 bytes of each 28 are the state); none until something fills it.
    static constexpr std::uint32_t kRenderStateEntrySize = 28;
    void SetRenderStateTable(const std::uint8_t* entries, std::uint32_t count) {
        renderStates_ = entries, renderStateCount_ = entries ? count : 0;
    }
    const std::uint8_t* GetRenderStateTable(std::uint32_t* count) const {
        *count = renderStateCount_;
        return renderStates_;
    }
    // The effect data's sort-class flag (the drawables' sort-class term besides the units').
    bool HasSortClassFlag() const;
    // Makes the unit's own drawable (UnitNode::drawable, a Node::KaxDrawableObject) and
    // registers it when the effect is registered for drawing (unit flag 4).
    virtual std::int32_t CreateUnitDrawable_(Unit::UnitNode* unit);
    virtual void ReleaseUnitDrawable_(Unit::UnitNode* unit);
    // Whether the unit's own drawable is now registered with the renderer as asked (listed in
    // the renderer's draw layer of its draw-settings byte 1, or taken out).
    virtual bool RegisterUnitDrawable_(Unit::UnitNode* unit, bool on);

    // Whether the model a resource message names (four words) is ready: 1 ready, 0 not yet,
    // -1 absent (the effect data finds no models here).
    virtual std::int32_t IsModelReady_(const std::uint32_t*) const { return -1; }

    // The unit instances of the effect's data (null past the end; none without data).
    virtual const Data::UnitInstance* GetUnitInstance(std::uint32_t i) const;
    virtual std::uint32_t GetUnitInstanceCount() const;
    // The unit data numbered as in the effect data (null past the end), and the root unit.
    virtual const Data::UnitData* GetUnitData(std::uint32_t i) const;
    virtual Unit::UnitNode* GetRootUnit() const { return root_; }
    // The effect data the effect was made from (null: none); its moves reach the unit tree.
    virtual const Data::Effect* GetEffectData() const { return data_; }
    const Data::BaseLeaf* GetLeaf() const { return leaf_; }
    std::uint32_t GetCallerWord() const { return callerWord_; }
    // The data's file name for log lines.
    virtual const char* GetDataName() const { return ""; }

    // Effects made under this one: they play, stop, suspend and resume with it and go with it.
    using ChildList = List::QueueListTTT<Tag>;
    const ChildList& GetChildren() const { return children_; }

    Context* GetContext() const { return context_; }
    BaseUpdatableEffect* GetParent() const { return parent_; }
    void SetParent(BaseUpdatableEffect* parent) { parent_ = parent; }
    Tag* Node(std::uint32_t list) { return &nodes_[list]; }
    static BaseUpdatableEffect* FromNode(Tag* tag) { return tag ? tag->owner : nullptr; }
    Tag* GroupNode() { return &groupNode_; }

    std::uint32_t state = kStateInitial;   // as seen during the current frame
    std::uint32_t state2 = kStateInitial;  // as set through the operations
    std::uint32_t updateFlags = 0;
    Graph::GenesisTag genesisTag;  // the effect's birth chains in the context's genesis buffers
    std::uint32_t memoryCategory = 8;  // units and their control allocations
    std::int32_t threadIndex = -1;
    std::int32_t startDelay = 0;
    std::int32_t startOffset = 0;
    std::int32_t lag = 0;
    std::uint32_t previousState = 0;
    std::uint32_t frameScratch = 0;
    std::int32_t elapsedTime = 0;
    // Adds a step to the elapsed time, stopping at the 32-bit ends: the context's root effect
    // never restarts, so its clock reaches 2^31 ticks after about two hours.
    void AdvanceElapsed(std::int32_t step) {
        const std::int64_t sum = std::int64_t(elapsedTime) + step;
        elapsedTime = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : std::int32_t(sum);
    }
    std::int32_t frameTimeOffset = 0;
    std::int32_t lastStep = 0;
    float speedScale = 1.0f;
    std::uint32_t userData = 0;
    std::uintptr_t tag = 0;  // the renderer's "Alternative" light set at construction (0 without one)
    std::uint8_t cullingMode = 0;
    // Current, requested and previous.
    std::uint16_t invisibility[3] = {kInvisibleWaiting, kInvisibleWaiting, kInvisibleWaiting};
    // Current, requested, previous and the debug hide byte; bit 0 drawing switched off.
    std::uint8_t drawState[4] = {1, 1, 0, 0};
    float accumulatedAlpha = 0;
    std::uint8_t killReason = 0;
    bool preDrawHold = false;
    bool lastPreDrawHold = false;
    bool removalPending = false;  // asked for by the root walk, done once the walk is over
    std::uint16_t groupCount = 0;  // the group effects this effect belongs to

    // Unit, control and calc-unit counts of the unit tree; going above 65,535 or below 0 stops
    // ("unit count limit over." and so on).
    void AddUnitCount();
    void RemoveUnitCount();
    void AddControlCount(std::uint32_t n);
    void RemoveControlCount(std::uint32_t n);
    void AddCalcUnitCount();
    void RemoveCalcUnitCount();
    std::uint16_t GetUnitCount() const { return unitCount_; }
    std::uint16_t GetControlCount() const { return controlCount_; }
    std::uint16_t GetCalcUnitCount() const { return calcUnitCount_; }

    // The effect's unit process lists: 0 every unit, 1 new and ended units, 3 units in the calc
    // pass, 4 those of 3 whose data asks for the after-calc pass (entered and left with 3), 7
    // units waiting for draw construction. Index 4 or 5 stops ("error."), index 3 for a unit
    // without a parent too. A unit in list 3 depends on its tree parent for its calc; when it
    // leaves, its own dependents move to that parent (to the root unit when it has none).
    using UnitProcessList = List::QueueListTTT<List::Tag<Unit::UnitNode>>;
    static constexpr std::uint32_t kUnitProcessLists = 8;
    void AddUnitProcess(std::uint32_t index, Unit::UnitNode* unit);
    void RemoveUnitProcess(std::uint32_t index, Unit::UnitNode* unit);
    const UnitProcessList& GetUnitProcessList(std::uint32_t index) const { return unitProcess_[index]; }
    // Units with drawables of their own, by draw order (equal orders in arrival order).
    using DrawTagList = List::BothQueueListTTT<List::BothTag<Unit::UnitNode>>;
    void InsertDrawTagUnit(Unit::UnitNode* unit);
    void RemoveDrawTagUnit(Unit::UnitNode* unit);
    const DrawTagList& GetDrawTagUnits() const { return drawTagUnits_; }

    bool Has(std::uint32_t bits) const { return (state & bits) != 0; }
    void Set(std::uint32_t bits) { state |= bits; }
    void Clear(std::uint32_t bits) { state &= ~bits; }

    // Set by any failure of the construction running on this thread; creators test it.
    static bool HasConstructionError();
    static void SetConstructionError(bool on);

protected:
    // What the destructor does, once: the effect leaves its lists and its children go, and its
    // listeners hear it was released. A derived effect whose notifications replace the base's
    // runs it from its own destructor, so that its replacements are the ones called.
    void TearDown_();
    bool GrowActors_(std::uint32_t count);
    // Binds each actor the leaf names to what the resolver answers (logging the missing ones).
    void ResolveActors_(const Data::BaseLeaf& leaf, Leaf* resolver);
    // Frees the unit tree of a leaf-made effect and checks that nothing of it is left.
    void DestructUnits_();

    const Data::BaseLeaf* leaf_ = nullptr;
    Data::Effect* data_ = nullptr;  // one use held while the effect exists
    Unit::UnitNode* root_ = nullptr;
    std::uint32_t callerWord_ = 0;
    static void ClearUnitFlags_(Unit::UnitNode* unit, std::uint16_t bits);
    static void SetUnitTime_(Unit::UnitNode* unit, std::int32_t time);

private:
    enum : std::uint8_t { kTearDownNone, kTearDownRunning, kTearDownDone };
    std::uint8_t tearDown_ = kTearDownNone;
    bool GrowListeners_();
    bool GenerateInitialUnits_();

    Context* context_;
    ChildList children_;
    IEffectListener** listeners_ = nullptr;
    std::uint32_t listenerCount_ = 0;
    std::uint32_t listenerCapacity_ = 0;
    IActor** actors_ = nullptr;
    std::uint8_t actorCount_ = 0;
    std::uint16_t capabilities_ = 0;
    BaseUpdatableEffect* parent_ = nullptr;
    Tag nodes_[kListCount];
    Tag groupNode_;
    std::uint16_t unitCount_ = 0;
    std::uint16_t controlCount_ = 0;
    std::uint16_t calcUnitCount_ = 0;
    UnitProcessList unitProcess_[kUnitProcessLists];
    DrawTagList drawTagUnits_;
    Draw::EffectDrawableObject* drawables_ = nullptr;
    Control::EffectDrawDestructor* drawDestructor_ = nullptr;
    void DeleteDrawDestructor_();
    Common::Camera::D2Camera* camera2D_ = nullptr;
    Draw::EffectCullingObject* culling_ = nullptr;  // one reference held
    bool MakeCullingObject_();
    void DropCullingObject_();
    const std::uint8_t* renderStates_ = nullptr;
    std::uint32_t renderStateCount_ = 0;
    std::uint8_t cameraIndex_ = 0;
    void ReleaseEffectDrawables_();
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax
