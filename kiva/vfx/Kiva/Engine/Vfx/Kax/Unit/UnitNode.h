// One node of an effect's unit tree. A unit lives in one allocation laid out by its unit data:
// the node, one byte per generation key, its control nodes and their works. It keeps its own
// time in ticks, wraps its repeats, creates child units when its generation keys come due and
// runs its controls' handlers. Created by CreateUnitNode_Static, which reports failure through
// a unit-error code of the creating thread; freed by FreeUnitNode_Static after
// Clear_. Creation takes the context lock while effect threads run. A unit joins its effect's
// unit process lists; its drawable is made and released through the effect's hooks, and an
// effect that draws nothing leaves the unit without one.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/List/ListTTT.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitBounds.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
class Context;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Control {
class ControlNode;
struct LeafControlTable;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Graph {
class GraphSetInstance;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Data {
class ControlData;
class UnitData;
class UnitInstance;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Unit {

enum UnitError : std::int32_t { kUnitErrorNone = 0, kUnitErrorMemory = 1, kUnitErrorControl = 2 };
enum UpdateResult : std::int32_t { kUpdateRunning = 0, kUpdateEnded = 1, kUpdateFailed = 2 };

class UnitNode {
public:
    using Tag = List::Tag<UnitNode>;
    using ControlList = List::QueueListTTT<List::Tag<Control::ControlNode>>;
    using UnitList = List::QueueListTTT<Tag>;

    enum Flags : std::uint16_t {
        kCleared = 1u << 0,
        kNew = 1u << 1,
        kEnded = 1u << 2,
        kMayDrop = 1u << 3,
        kDrawRegistered = 1u << 4,
        kEffectDrawable = 1u << 5,
        kSpeedScaled = 1u << 6,
        kUnitCounted = 1u << 7,
        kControlsCounted = 1u << 8,
        kTreeParentNotRoot = 1u << 9,
        kCalcParentNotRoot = 1u << 10,
        kDrawEnabledRootOnce = 1u << 11,  // drawing enabled and, on the root, the root-once pass pending
        kDrawableTouched = 1u << 12,
        kGenerationPending = 1u << 14,
    };

    // Null on failure, with GetUnitError: 1 memory, 2 control construction (or records the
    // engine cannot run: a root from an instance of unit record other than 0). startOffset:
    // the time the unit must catch up, kept as its last step.
    static UnitNode* CreateUnitNode_Static(BaseUpdatableEffect* effect, UnitNode* parent,
                                           const Data::UnitInstance* instance, std::int32_t startOffset);
    // The child of the effect's instance whose unit data is unitData; an instance table without
    // one stops the program.
    static UnitNode* CreateChildUnit(BaseUpdatableEffect* effect, UnitNode* parent, const Data::UnitData* unitData,
                                     std::int32_t startOffset);
    static std::int32_t GetUnitError();
    // Destructs and frees a cleared unit (see Destruct).
    static void FreeUnitNode_Static(UnitNode* unit);

    UnitNode(const UnitNode&) = delete;
    UnitNode& operator=(const UnitNode&) = delete;

    // Once: destroys the control nodes, uncounts the unit, frees the children (all when
    // dropChildren, else those that may be dropped) and leaves the parent.
    void Clear_(bool dropChildren);
    // Stops with "[UnitNode::Destruct] not call Clear_()." when Clear_ did not run.
    void Destruct();

    // Creates the children of every key due by the unit's time; the unit-error code of a
    // failed creation (0 when all went well).
    std::int32_t GenerateKeys(bool initial);
    // kUpdateRunning, kUpdateEnded or kUpdateFailed (key generation failed).
    std::int32_t UpdateTime(std::int32_t step, bool unscaled, bool generate);
    // Steps the first-kind graph sets towards target, wrapping them with the unit's repeats.
    void CalcGraphs(std::int32_t step, bool unscaled, std::int32_t target);
    // The same for the second kind, under the context lock; then the births within the step
    // when generation is pending.
    void CalcGraphsAfter(std::int32_t step, bool unscaled, std::int32_t target);
    Graph::GraphSetInstance* GetGraphSet(std::uint32_t kind, std::uint32_t i) const;
    // The next free random source state of size bytes (zeroed, 16-byte aligned), or null when
    // the unit's room for them is used up.
    void* TakeSourceState(std::uint32_t size);
    void RunCalcHandlers(std::int32_t step, bool unscaled);
    void RunSecondPass();
    bool GenerationStep(std::int32_t step, bool unscaled, bool withinStep);
    void MarkEnded(bool move);

    Control::ControlNode* FindControl(const Data::ControlData* data, bool searchChildren) const;
    // The control of that id: the built-in ids (-1, -2, -3) in this unit only, others here and,
    // when asked, in the children depth first. Null when none.
    Control::ControlNode* FindControlById(std::int16_t id, bool searchChildren) const;
    // Registers (or unregisters) the unit's own drawable with the renderer through the
    // effect; unit flag 4 follows what the effect answers.
    void SetDrawRegistered(bool on, bool recurse);
    void BindLeafParameters(const Control::LeafControlTable* table);
    void DestructControls();
    void ReconstructControls();
    void RequestRootOncePass();
    void RunRootOncePass();
    bool DrawConstructControls();
    // Runs the debug-draw handlers of the controls to be shown (all of a unit whose instance
    // asks for it, else those the installed debug selection names), then of the children,
    // depth first.
    void DebugDrawControls();
    // The debug state manager's selection, installed by it; none: nothing is selected.
    using DebugSelection = bool (*)(const Control::ControlNode* node);
    static void SetDebugSelection(DebugSelection selection);
    // Hands the event to every control whose module's event mask has bit type.
    void BroadcastEvent(std::uint32_t type, const void* eventRecord, bool recurse);
    bool IsReadyToDrop(bool recurse) const;
    // Once after the root unit is created: the colour control's first two static links get
    // the life and matrix controls' works (just past their headers). When one of the three is
    // missing the colour control gets the abstract modules' default works instead, with one
    // level-1 line. context: where the abstract modules are found.
    void LinkRootControls(const Context* context);
    // Follows a move of the effect data by delta bytes (graph keys), through the children.
    void Relocate(std::intptr_t delta, bool recurse);
    void FreeChildren(bool all);

    // The scaled step: step x speed, truncated and saturated, when the speed flag is set.
    std::int32_t ScaleStep(std::int32_t step, bool unscaled) const;

    BaseUpdatableEffect* GetEffect() const { return effect_; }
    UnitNode* GetParent() const { return parent_; }
    const Data::UnitInstance* GetInstance() const { return instance_; }
    const Data::UnitData* GetUnitData() const { return unitData_; }
    std::uint32_t GetMemoryCategory() const;
    const UnitList& GetChildren() const { return children_; }
    const ControlList& GetControlList(std::uint32_t i) const { return controlLists_[i]; }
    Control::ControlNode* GetControlNode(std::uint32_t i) const { return i < controlCount_ ? controls_ + i : nullptr; }
    std::uint32_t GetControlCount() const { return controlCount_; }
    std::int32_t GetTime() const { return time_; }
    void SetTime(std::int32_t time) { time_ = time; }
    std::int32_t GetLastStep() const { return lastStep_; }
    float GetSpeed() const { return speed_; }
    std::uint16_t GetFlags() const { return flags_; }
    void SetFlags(std::uint16_t bits) { flags_ |= bits; }
    void ClearFlags(std::uint16_t bits) { flags_ = std::uint16_t(flags_ & ~bits); }
    std::int16_t GetNextKey() const { return nextKey_; }
    std::uint8_t GetLoopsDone() const { return loopsDone_; }
    std::uint8_t GetDepth() const { return depth_; }
    std::uint16_t GetDrawOrder() const { return drawOrder_; }
    std::uint32_t GetEventMask() const { return eventMask_; }
    // The unit this one depends on for its calc (its tree parent while in the calc pass), and
    // the units that depend on it.
    UnitNode* GetCalcParent() const { return calcParent_; }
    const UnitList& GetDependents() const { return dependents_; }
    std::uint16_t GetDependentCount() const { return dependentCount_; }
    std::uint16_t sharedSlotCount = 0;  // a unit holding shared control slots is never dropped
    std::uint8_t endRequest = 0;

    Tag childTag{this};
    Tag processTags[8];  // one per unit process list of the effect
    Tag dependentTag{this};
    List::BothTag<UnitNode> drawTag{this};  // in the effect's draw-tag list
    void* drawable = nullptr;               // the unit's own drawable, the effect's business
    UnitBounds bounds;                      // recomputed after the calc handlers

private:
    friend class ::Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect;
    UnitNode(BaseUpdatableEffect* effect, UnitNode* parent, const Data::UnitInstance* instance);
    ~UnitNode() = default;
    void SetSpeed_();
    void StepGraphs_(std::uint32_t kind, std::int32_t step, std::int32_t target);
    void JoinGraphs_(std::uint32_t kind);
    void CalcGraphsOfKind_(std::uint32_t kind, std::int32_t step, bool unscaled, std::int32_t target);

    BaseUpdatableEffect* effect_;
    UnitNode* parent_;
    const Data::UnitInstance* instance_;
    const Data::UnitData* unitData_;
    std::uint32_t eventMask_ = 0;
    UnitList children_;
    Control::ControlNode* controls_ = nullptr;
    ControlList controlLists_[3];
    std::int32_t time_ = 0;
    std::int32_t lastStep_ = 0;
    float speed_ = 1.0f;
    std::uint16_t flags_ = 0x802;
    std::int16_t nextKey_ = -1;
    std::uint8_t controlCount_ = 0;
    std::uint8_t loopsDone_ = 0;
    std::uint8_t depth_ = 0;
    std::uint16_t drawOrder_ = 0;
    std::uint32_t sourceStatesUsed_ = 0;
    UnitNode* calcParent_ = nullptr;
    UnitList dependents_;
    std::uint16_t dependentCount_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Unit
