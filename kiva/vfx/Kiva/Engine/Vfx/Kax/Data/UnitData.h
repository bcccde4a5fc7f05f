// Run-time unit data built from the records of effect data: per control record a ControlData
// (its module and where its work sits in a unit-node block), per unit record a UnitData (the
// unit-node block layout and the unit flags, the OR of its modules' flag bits), per
// unit-instance record a UnitInstance. Every Build answers false, with one level-1 line, for
// record values the engine cannot run (too many controls or keys, a graph reference out of
// range or to an empty set, a repeating instance without a positive repeat length, unknown
// ordering or random life types); the effect data then refuses the whole block. The owner
// keeps the objects (and the arrays handed to Build) alive as long as units use them.
#pragma once
#include <Kiva/Engine/Vfx/IVfxObject/IDrawableObject.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {
struct ControlModule;
struct GraphBinding;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Graph {
class GraphSetLayout;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

// Size of a control's work header on this build: {control node, marker, module, two bytes}
// needs more than 16 bytes once pointers are 8, so links point 32 bytes into a work.
inline constexpr std::uint32_t kWorkHeaderSize = sizeof(void*) == 4 ? 16 : 32;

class ControlData {
public:
    // False when the record or its parameter block leaves the block, the module is null, or a
    // parameter block's size is not the one the module declares (compliance). controlId: the id leaf
    // tables and links name the control by (-1, -2, -3 for the built-in root controls), as the
    // effect data gives it.
    bool Build(const RecordBlock& block, std::uint32_t recordOffset, const Control::ControlModule* module,
               std::int16_t controlId = 0);
    std::int16_t GetControlId() const { return controlId_; }
    // The control's link codes as the effect data gives them (borrowed; null for none):
    // static links (kind in bits 28-31) and expression links, resolved when a unit is created.
    void SetLinks(const std::uint32_t* staticLinks, std::uint32_t staticCount, const std::uint32_t* expressionLinks,
                  std::uint32_t expressionCount) {
        staticLinks_ = staticLinks, staticLinkCount_ = staticCount;
        expressionLinks_ = expressionLinks, expressionLinkCount_ = expressionCount;
    }
    const std::uint32_t* GetStaticLinks() const { return staticLinks_; }
    std::uint32_t GetStaticLinkCount() const { return staticLinkCount_; }
    const std::uint32_t* GetExpressionLinks() const { return expressionLinks_; }
    std::uint32_t GetExpressionLinkCount() const { return expressionLinkCount_; }
    // The graphs the control's parameters follow (borrowed; null for none), bound when a unit
    // is created; the first outputCount fill the module's parameter table.
    void SetGraphBindings(const Control::GraphBinding* bindings, std::uint32_t count, std::uint32_t outputCount) {
        bindings_ = bindings, bindingCount_ = count, outputCount_ = outputCount;
    }
    const Control::GraphBinding* GetGraphBindings() const { return bindings_; }
    std::uint32_t GetGraphBindingCount() const { return bindingCount_; }
    std::uint32_t GetOutputCount() const { return outputCount_; }

    const ControlRecord& Record() const { return record_; }
    const Control::ControlModule* Module() const { return module_; }
    // The parameter block the effect data gives the control, read-only (null, size 0: none).
    const std::uint8_t* GetParameterBlock(std::uint32_t* size) const {
        if (size) *size = record_.parameterSize;
        return record_.parameters;
    }
    // Set once while the unit data is laid out; a second set or a read before it stops.
    void SetWorkOffset(std::uint32_t offset);
    std::uint32_t GetWorkOffset() const;
    void SetStaticWorkOffset(std::uint32_t offset);
    std::uint32_t GetStaticWorkOffset() const;
    bool IsRootOnly() const { return record_.rootOnly > 0; }
    // The data block moved by delta bytes (the links are the owner's and stay).
    void Relocate(std::intptr_t delta) { record_.Relocate(delta); }

private:
    ControlRecord record_;
    const Control::ControlModule* module_ = nullptr;
    std::int16_t controlId_ = 0;
    const std::uint32_t* staticLinks_ = nullptr;
    std::uint32_t staticLinkCount_ = 0;
    const std::uint32_t* expressionLinks_ = nullptr;
    std::uint32_t expressionLinkCount_ = 0;
    const Control::GraphBinding* bindings_ = nullptr;
    std::uint32_t bindingCount_ = 0;
    std::uint32_t outputCount_ = 0;
    std::uint32_t workOffset_ = 0;
    std::uint32_t staticWorkOffset_ = 0;
    bool workSet_ = false;
    bool staticWorkSet_ = false;
};

// What a unit data needs of its effect data.
struct UnitDataSource {
    RecordBlock block;
    ControlData* controls = nullptr;  // one per control record
    std::uint32_t controlCount = 0;
    const Graph::GraphSetLayout* graphSets = nullptr;  // the effect's graph sets, built
    std::uint32_t graphSetCount = 0;
};

class UnitData {
public:
    // controlSlots: room for the record's first-list length (at most 255) control pointers.
    bool Build(const UnitDataSource& source, std::uint32_t recordOffset, ControlData** controlSlots,
               std::uint32_t slotCapacity);

    const UnitRecord& Record() const { return record_; }
    std::uint32_t GetFlags() const { return flags_; }
    std::uint32_t GetBlockSize() const { return blockSize_; }
    std::uint32_t GetKeyBytesOffset() const { return keyBytesOffset_; }
    std::uint32_t GetControlNodesOffset() const { return controlNodesOffset_; }
    // Graph set instances of a kind: each an instance object followed by its state area.
    std::uint32_t GetGraphInstancesOffset(std::uint32_t kind) const { return graphOffsets_[kind]; }
    std::uint32_t GetGraphSetCount(std::uint32_t kind) const { return record_.graphCount[kind]; }
    const Graph::GraphSetLayout* GetGraphSet(std::uint32_t kind, std::uint32_t i) const;
    // Bytes of one graph set instance object (its state area follows, 16-byte aligned).
    static std::uint32_t GraphInstanceHeaderSize();
    // The random source states of the unit's random graphs: room for the largest state per
    // graph of every random set.
    std::uint32_t GetSourceStatesOffset() const { return sourceStatesOffset_; }
    std::uint32_t GetSourceStatesSize() const { return sourceStatesSize_; }
    std::uint32_t GetControlCount() const { return record_.controlCount; }
    ControlData* GetControl(std::uint32_t i) const { return i < record_.controlCount ? controls_[i] : nullptr; }
    bool IsRepeatable() const { return record_.repeatLength > 0; }
    void Relocate(std::intptr_t delta) { record_.Relocate(delta); }

private:
    UnitRecord record_;
    ControlData** controls_ = nullptr;
    const Graph::GraphSetLayout* sets_ = nullptr;
    std::uint32_t flags_ = 0;
    std::uint32_t blockSize_ = 0;
    std::uint32_t keyBytesOffset_ = 0;
    std::uint32_t controlNodesOffset_ = 0;
    std::uint32_t graphOffsets_[2] = {};
    std::uint32_t sourceStatesOffset_ = 0;
    std::uint32_t sourceStatesSize_ = 0;
};

// Draw order of each ordering type: 0 the layer's default, 1 order 0, 2 and 3 the record's
// order (3 also fixed).
class UnitInstance {
public:
    bool Build(const RecordBlock& block, std::uint32_t recordOffset, UnitData* unitData, std::uint32_t unitDataCount);

    const UnitInstanceRecord& Record() const { return record_; }
    UnitData* GetUnitData() const { return unitData_; }
    std::uint16_t GetDrawOrder() const { return drawOrder_; }
    bool IsFixedOrder() const { return record_.orderingType == 3; }
    // The record's draw settings, kept here so drawables can hold them.
    const IVfxObject::DrawSettings& GetDrawSettings() const { return drawSettings_; }
    bool Repeats() const { return record_.Repeats(); }
    void Relocate(std::intptr_t delta) { record_.Relocate(delta); }

private:
    UnitInstanceRecord record_;
    UnitData* unitData_ = nullptr;
    std::uint16_t drawOrder_ = 0;
    IVfxObject::DrawSettings drawSettings_{};
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
