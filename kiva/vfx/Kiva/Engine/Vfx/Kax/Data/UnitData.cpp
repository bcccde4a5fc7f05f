/*
 * Checks the control, unit and unit instance records of an effect and works out the memory layout
 * of a running unit. UnitData::Build turns one record into a single block size plus the offsets of
 * its parts, and stores in each control where its work lies. The order is fixed: controls are
 * built before the unit data that lists them, and unit data before the unit instances that refer
 * to it. The results keep pointers into the caller's arrays, which must therefore stay in place.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Graph/RandomSource.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// The alignment must be a power of two for the mask to work: 20 to 16 gives 32, and 32 stays 32.
std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

}  // namespace

bool ControlData::Build(const RecordBlock& block, std::uint32_t recordOffset, const Control::ControlModule* module,
                        std::int16_t controlId) {
    module_ = module;
    controlId_ = controlId;
    if (!record_.Read(block, recordOffset)) {
        Out()->Print(1, "[Data::ControlData] record outside the data (offset %u)", recordOffset);
        return false;
    }
    if (!module) {
        Out()->Print(1, "[Data::ControlData] no control module");
        return false;
    }
    // A block laid out for another size of the module's parameters would be misread field by field.
    if (record_.parameterSize && record_.parameterSize != module->version.version) {
        Out()->Print(1, "[compliance] control version error !!! name(%s)", module->name ? module->name : "");
        return false;
    }
    return true;
}

// One control has one work place, so a control listed twice, in one unit or in two, stops the
// program here.
void ControlData::SetWorkOffset(std::uint32_t offset) {
    if (workSet_) Common::Io::StopProgram("[Data::ControlData] work offset set twice");
    workOffset_ = offset;
    workSet_ = true;
}

std::uint32_t ControlData::GetWorkOffset() const {
    if (!workSet_) Common::Io::StopProgram("[Data::ControlData] work offset read before the unit data was laid out");
    return workOffset_;
}

void ControlData::SetStaticWorkOffset(std::uint32_t offset) {
    if (staticWorkSet_) Common::Io::StopProgram("[Data::ControlData] static work offset set twice");
    staticWorkOffset_ = offset;
    staticWorkSet_ = true;
}

std::uint32_t ControlData::GetStaticWorkOffset() const {
    if (!staticWorkSet_) Common::Io::StopProgram("[Data::ControlData] static work offset read before it was set");
    return staticWorkOffset_;
}

// Checks counts, graph references and key times first, then lays the block out in this order: unit
// node, one byte per generation key, control nodes, control work, graph instances of kind 0 and of
// kind 1, random source states. A failure in the control loop leaves earlier controls with their
// work offset set, so a second Build over the same controls would stop the program.
bool UnitData::Build(const UnitDataSource& source, std::uint32_t recordOffset, ControlData** controlSlots,
                     std::uint32_t slotCapacity) {
    if (!record_.Read(source.block, recordOffset))
        return Out()->Print(1, "[Data::UnitData] record outside the data (offset %u)", recordOffset), false;
    // The unit's control count is a byte: data with more controls cannot run.
    if (record_.controlCount > kMaxControlsPerUnit) return Out()->Print(1, "byte over."), false;
    if (record_.keyCount > kMaxGenerationKeys)
        return Out()->Print(1, "[UnitNode] generate key over. %u keys.", record_.keyCount), false;
    if (!controlSlots && record_.controlCount) return Out()->Print(1, "[Data::UnitData] error."), false;
    if (slotCapacity < record_.controlCount) return Out()->Print(1, "[Data::UnitData] error."), false;
    for (std::uint32_t kind = 0; kind < 2; ++kind)
        for (std::uint32_t i = 0; i < record_.graphCount[kind]; ++i) {
            // These checks must come before the layout, which follows the same references through
            // GetGraphSet without testing them.
            const GraphReference reference = record_.Graph(kind, i);
            if (reference.graphSet >= source.graphSetCount) return Out()->Print(1, "[Data::UnitData] error."), false;
            if (!source.graphSets[reference.graphSet].GetGraphCount())
                return Out()->Print(1, "[Data::UnitData] unknown random graph module."), false;
        }
    // Equal times are allowed; only a step back in time is refused.
    for (std::uint32_t i = 1; i < record_.keyCount; ++i)
        if (record_.Key(i).time < record_.Key(i - 1).time)
            return Out()->Print(1, "[Data::UnitData] generation keys out of time order"), false;

    controls_ = controlSlots;
    flags_ = 0;
    // Summed in 64 bits, so the limit check at the end sees the true total. Offsets only grow, so
    // once that check passes, none of the 32-bit casts on the way has lost bits.
    std::uint64_t at = sizeof(Unit::UnitNode);
    keyBytesOffset_ = static_cast<std::uint32_t>(at);
    at += record_.keyCount;
    at = AlignUp(at, alignof(Control::ControlNode));
    controlNodesOffset_ = static_cast<std::uint32_t>(at);
    at += std::uint64_t(record_.controlCount) * sizeof(Control::ControlNode);
    for (std::uint32_t i = 0; i < record_.controlCount; ++i) {
        const std::uint16_t index = record_.Control(i);
        if (index >= source.controlCount) return Out()->Print(1, "[Data::UnitData] error."), false;
        ControlData* control = &source.controls[index];
        const Control::ControlModule* module = control->Module();
        if (!module) return Out()->Print(1, "[Data::UnitData] error."), false;
        const std::uint32_t alignment = module->workAlignment >= 16 ? 16 : 8;
        // The start is aligned to 8 or 16 and the size rounded up to 16. With a work size of 40
        // (above the header size), a start at 1000 ends at 1048, and a following 16-aligned work
        // starts at 1056.
        at = AlignUp(at, alignment);
        control->SetWorkOffset(static_cast<std::uint32_t>(at));
        const std::uint32_t size = module->workSize > kWorkHeaderSize ? module->workSize : kWorkHeaderSize;
        at += AlignUp(size, 16);
        controls_[i] = control;
        // The unit carries the union of its modules' flags.
        flags_ |= module->flags;
    }
    // Must be set before the loops below, as GetGraphSet reads it.
    sets_ = source.graphSets;
    for (std::uint32_t kind = 0; kind < 2; ++kind) {
        at = AlignUp(at, 16);
        graphOffsets_[kind] = static_cast<std::uint32_t>(at);
        for (std::uint32_t i = 0; i < record_.graphCount[kind]; ++i)
            at += GraphInstanceHeaderSize() + AlignUp(GetGraphSet(kind, i)->GetByteSize(), 16);
    }
    at = AlignUp(at, 16);
    sourceStatesOffset_ = static_cast<std::uint32_t>(at);
    // Each graph of an extended set gets a state of the largest size: references to extended sets
    // with 2 and 3 graphs reserve 5 states. A set referenced twice counts twice, since each
    // reference has its own instance.
    std::uint64_t randomGraphs = 0;
    for (std::uint32_t kind = 0; kind < 2; ++kind)
        for (std::uint32_t i = 0; i < record_.graphCount[kind]; ++i)
            if (GetGraphSet(kind, i)->IsExtended()) randomGraphs += GetGraphSet(kind, i)->GetGraphCount();
    at += randomGraphs * Graph::kMaxSourceStateSize;
    sourceStatesSize_ = static_cast<std::uint32_t>(randomGraphs * Graph::kMaxSourceStateSize);
    if (at > 0x7FFFFFFF) return Out()->Print(1, "[Data::UnitData] unit block too large"), false;
    blockSize_ = static_cast<std::uint32_t>(at);
    return true;
}

const Graph::GraphSetLayout* UnitData::GetGraphSet(std::uint32_t kind, std::uint32_t i) const {
    return sets_ + record_.Graph(kind, i).graphSet;
}

std::uint32_t UnitData::GraphInstanceHeaderSize() {
    return static_cast<std::uint32_t>(AlignUp(sizeof(Graph::GraphSetInstance), 16));
}

bool UnitInstance::Build(const RecordBlock& block, std::uint32_t recordOffset, UnitData* unitData,
                         std::uint32_t unitDataCount) {
    if (!record_.Read(block, recordOffset))
        return Out()->Print(1, "[Data::UnitInstance] record outside the data (offset %u)", recordOffset), false;
    if (record_.unitRecord >= unitDataCount)
        return Out()->Print(1, "[Data::UnitInstance] unit record %u out of range", record_.unitRecord), false;
    // Points into the caller's array. The unit data must already be built, as its repeat length is
    // read below.
    unitData_ = &unitData[record_.unitRecord];
    for (int i = 0; i < 7; ++i) drawSettings_.bytes[i] = record_.drawSettings[i];
    switch (record_.orderingType) {
    case 0: drawOrder_ = 0; break;  // the layer's default order: layers own it
    case 1: drawOrder_ = 0; break;
    // Only types 2 and 3 take the order from the record; for 0 and 1 the record's value is
    // ignored.
    case 2:
    case 3: drawOrder_ = record_.order; break;
    default: return Out()->Print(1, "unknown ot type.(type=%d)", record_.orderingType), false;
    }
    if (record_.randomLifeType > 2)
        return Out()->Print(1, "unknown random life type.(type=%d)", record_.randomLifeType), false;
    // A repeat of no length would wrap for ever (and divide by zero).
    if (record_.Repeats() && unitData_->Record().repeatLength <= 0)
        return Out()->Print(1, "[Data::UnitInstance] repeating unit without a repeat length (%d)",
                            unitData_->Record().repeatLength),
               false;
    return true;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
