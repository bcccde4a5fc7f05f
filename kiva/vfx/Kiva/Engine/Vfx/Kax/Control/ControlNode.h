// The run-time instance of one control of a unit: ties the control's module to its work area
// inside the unit-node block, guards the order of the module's life-cycle calls (a second
// construct, leaf construct, draw construct, destruct or draw destruct without its opposite
// in between stops the program), and gives the module a small allocation service that must
// be balanced by the time the node is destroyed. Lives inside its unit's block; the unit
// constructs and destroys it. Not locked: the unit's owner serialises the calls.
#pragma once
#include <Kiva/Engine/Vfx/Kax/List/ListTTT.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {
class ControlData;
class UnitData;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Unit {
class UnitNode;
}
namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

struct ControlModule;
class ControlNode;

inline constexpr std::uint32_t kWorkMarker = 0x6F790000u;

// One graph a control's parameters follow: a graph of one of the unit's graph sets and,
// optionally, the random graph (of a random set of the same kind list) that scales it.
struct GraphBinding {
    static constexpr std::uint16_t kNoRandom = 0xFFFF;
    std::uint8_t kind;  // 0 first-kind sets, 1 second-kind
    std::uint16_t set;
    std::uint16_t graph;
    std::uint16_t randomSet = kNoRandom;
    std::uint16_t randomGraph = 0;
    std::uint8_t sourceKind = 0;        // 0 drawn once, 1 per evaluation, 2 smooth wave
    const void* randomModule = nullptr;  // a Graph::RandomModule in the effect data
};

// The first bytes of every work area.
struct WorkHeader {
    ControlNode* node;
    std::uint32_t marker;         // kWorkMarker; bit 2 on the headers of sub-works
    const ControlModule* module;  // null on a single header; the sub-work's module otherwise
    std::uint8_t flags;           // bit 0: the node is being destroyed
    std::uint8_t subWorkOffset;   // offset / 16 of a sub-work
};

class ControlNode {
public:
    using Tag = List::Tag<ControlNode>;

    enum Flags : std::uint16_t {
        kConstructed = 1u << 0,
        kLeafConstructed = 1u << 1,
        kDrawConstructed = 1u << 2,
        kDestructed = 1u << 3,
        kDrawDestructed = 1u << 4,
        kConstructRunning = 1u << 8,
        kGenesisWaiting = 1u << 9,
        kRootOnceRequested = 1u << 11,
    };
    static constexpr std::uint32_t kMaxAllocations = 64;
    static constexpr std::uint8_t kNoSharedSlot = 255;

    // Writes the work headers; work is at least the header size and 16-byte aligned. The unit
    // hands over its effect and memory category, which do not change while the node lives.
    ControlNode(Unit::UnitNode* unit, BaseUpdatableEffect* effect, std::uint32_t memoryCategory,
                Data::ControlData* data, void* work);
    ControlNode(const ControlNode&) = delete;
    ControlNode& operator=(const ControlNode&) = delete;

    // The module's answer (true without a construct handler).
    bool RunConstruct();
    bool RunLeafConstruct(const void* parameter);
    bool RunDrawConstruct();
    void RunDestruct();
    void RunDrawDestruct();
    // Runs the destruct (and, when asked, the draw destruct); an unbalanced ControlsMalloc
    // count stops the program. Births of this control still listed are taken out.
    void DestroyControlNode(bool drawDestruct);

    // Hands the births the control's genesis graphs recorded to the module's generation
    // handler, each then taken out of its chain: with withinStep those of a positive age, at
    // time - age, else those of age 0 at time 0 (then the waiting bit clears). A handler that
    // calls StopBirths ends the walk and takes every entry of the effect out. False when a
    // handler answered false (that birth stays listed). Takes the context lock while effect
    // threads run.
    bool ProcessBirths(std::int32_t time, bool withinStep);
    // Called by a generation handler: no further births of the effect this walk.
    static void StopBirths();
    // Set by the genesis buffers when they record a birth of this control.
    void SetGenesisWaiting() { flags_ |= kGenesisWaiting; }

    // Linking, graph binding, NotifyResource and RequestRootOnce are defined with the unit.

    // Writes the control's static and expression link tables from its control data's codes.
    // False, with a level-2 line naming the code, for a link that does not resolve (the unit
    // then fails with unit-error 2): kind 3, an unfound kind 0, more than seven static links,
    // more links than the module's tables hold, or a slot past the target's work.
    bool ResolveLinks();
    // The unit of unitData nearest this control's unit: itself, its parent, then the subtrees
    // of the parent's children before this unit. Null when none.
    Unit::UnitNode* FindUnit(const Data::UnitData* unitData) const;
    static constexpr std::uint32_t kMaxStaticLinks = 7;

    using GraphBinding = Control::GraphBinding;
    // Gives each bound graph its context word (the binding's index), its owner (genesis
    // graphs) and its start from the first key; parameter slot i of the first outputCount
    // bindings gets the graph's work (the random graph's when random). A random binding links
    // the base and random states both ways and gives the random graph its source row and a
    // source state of the unit. False, with a level-2 line, for a binding outside the unit's
    // graphs, more outputs than the module's parameter table holds, a random set that is not
    // random or of another value kind, no random module, a source kind above 2, or no room
    // left for source states.
    bool BindGraphs(const GraphBinding* bindings, std::uint32_t count, std::uint32_t outputCount);

    // A runtime resource of type code (four characters, first in the high byte) announced by a
    // message of four words: for "vmdl" the effect looks the model up, and a ready model marks
    // the unit's drawable touched. True when it did.
    bool NotifyResource(const std::uint32_t* message, std::uint32_t typeCode);
    static constexpr std::uint32_t kTypeModel = 0x766D646Cu;  // "vmdl"

    void RequestRootOnce();  // stops when the module has no ByKax handler
    void RunRootOnce();

    // Null on failure (one line naming the effect); the block is the effect's category.
    void* ControlsMalloc(std::size_t size, std::uint32_t alignment, const char* name, const char* file,
                         std::int32_t line);
    void ControlsFree(void* block);

    // The node whose construct, destruct or draw (de)construct is running on this thread, else
    // null.
    static ControlNode* GetCurrent();
    // This thread's allocation record (64 {address, size} entries, written, never read here).
    struct AllocationRecord {
        void* address;
        std::size_t size;
    };
    static const AllocationRecord* GetAllocationRecord();

    void* GetWork() const { return work_; }
    Data::ControlData* GetControlData() const { return data_; }
    const ControlModule* GetModule() const { return module_; }
    Unit::UnitNode* GetUnit() const { return unit_; }
    std::uint16_t GetFlags() const { return flags_; }
    std::int8_t GetAllocationCount() const { return allocationCount_; }
    std::int32_t GetAllocatedBytes() const { return allocatedBytes_; }
    std::uint8_t GetSharedSlot() const { return sharedSlot_; }
    static ControlNode* FromWork(void* work) { return static_cast<WorkHeader*>(work)->node; }

    Tag lists[3];  // the unit's control lists 0-2

private:
    void* work_;
    Data::ControlData* data_;
    const ControlModule* module_;
    Unit::UnitNode* unit_;
    BaseUpdatableEffect* effect_;
    std::uint32_t memoryCategory_;
    std::int32_t allocatedBytes_ = 0;
    std::uint16_t flags_ = 0;
    std::int8_t allocationCount_ = 0;
    std::uint8_t fallbackMask_ = 0;
    std::uint8_t sharedSlot_ = kNoSharedSlot;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
