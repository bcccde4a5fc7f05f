// Graph sets: the keyframe graphs of one value type that a unit steps together. The set data
// (12 bytes: u8 type code, byte, u8 overflow id, byte, u32 graphs offset, u16 graph count)
// and its graph records (16 bytes: u32 key values offset, u32 key times offset, 4 bytes, u16
// key count) are read from loaded effect data, offsets from the block start. A layout is
// built once per set and answers false, with one level-1 line, for data the engine cannot
// step (256 or more graphs, lists outside the block, an unfilled type row, Polynomial keys
// that do not all share the first key's degree 0-2 and component count). A set instance
// places one state per graph in a block the unit provides and steps them by time.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphType.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Graph {

inline constexpr std::uint32_t kGraphSetRecordSize = 12;
inline constexpr std::uint32_t kGraphRecordSize = 16;
inline constexpr std::uint32_t kMaxGraphsPerSet = 255;
inline constexpr std::int32_t kTicksPerSixtieth = 5000;

class GraphSetInstance;

// One graph's run-time state; its work area follows the header (GetWork).
struct GraphState {
    GraphSetInstance* instance;
    const std::uint8_t* times;  // s32 ticks, ascending
    const std::uint8_t* values;
    std::int16_t stride;
    void* link;  // the bound random or base graph's state
    float timeInKey;
    std::int16_t currentKey;  // -1 not started
    std::int16_t keyCount;
    std::uint16_t keysPassed;
    std::uint8_t graphIndex;
    std::uint8_t flags;  // bit 0 extended header
    // Extended header only: the random binding (a null module: the graph is not stepped).
    struct RandomBinding {
        const void* sourceRow;
        void* sourceState;
        const void* module;
    };
    RandomBinding* Random() { return (flags & 1) ? reinterpret_cast<RandomBinding*>(this + 1) : nullptr; }
    void* GetWork();
    std::int32_t KeyTime(std::int32_t index) const;
    const void* KeyValue(std::int32_t index) const { return values + std::int64_t(index) * stride; }
};

inline constexpr std::uint32_t kStateHeaderSize = (sizeof(GraphState) + 15) & ~15u;
inline constexpr std::uint32_t kExtendedStateHeaderSize =
    (sizeof(GraphState) + sizeof(GraphState::RandomBinding) + 15) & ~15u;

class GraphSetLayout {
public:
    bool Build(const Data::RecordBlock& block, std::uint32_t setOffset, bool random);
    // The byte size Build would give, or 0 when the set would be refused.
    static std::uint32_t GetByteSize(const Data::RecordBlock& block, std::uint32_t setOffset, bool random);

    const GraphType* GetType() const { return type_; }
    std::uint32_t GetGraphCount() const { return graphCount_; }
    std::uint32_t GetByteSize() const { return byteSize_; }
    std::uint32_t GetFirstOffset() const { return firstOffset_; }
    std::int16_t GetStride(std::uint32_t graph) const { return strides_[graph]; }
    std::int16_t GetStateSize(std::uint32_t graph) const { return stateSizes_[graph]; }
    std::uint8_t GetOverflowId() const { return overflowId_; }
    bool IsExtended() const { return extended_; }
    const std::uint8_t* GraphTimes(std::uint32_t graph) const { return times_[graph]; }
    const std::uint8_t* GraphValues(std::uint32_t graph) const { return values_[graph]; }
    std::uint16_t GraphKeyCount(std::uint32_t graph) const { return keyCounts_[graph]; }
    std::uint32_t GetWorkSize(std::uint32_t graph) const;
    // The key data moved by delta bytes.
    void Relocate(std::intptr_t delta);

private:
    const GraphType* type_ = nullptr;
    bool extended_ = false;
    std::uint8_t overflowId_ = 0;
    std::uint32_t graphCount_ = 0;
    std::uint32_t byteSize_ = 0;
    std::uint32_t firstOffset_ = 0;
    std::int16_t strides_[kMaxGraphsPerSet] = {};
    std::int16_t stateSizes_[kMaxGraphsPerSet] = {};
    const std::uint8_t* times_[kMaxGraphsPerSet] = {};
    const std::uint8_t* values_[kMaxGraphsPerSet] = {};
    std::uint16_t keyCounts_[kMaxGraphsPerSet] = {};
};

class GraphSetInstance {
public:
    // base: layout.GetByteSize() bytes, 16-byte aligned, owned by the unit.
    void Build(void* unit, const GraphSetLayout* layout, void* base);

    // Advances every graph to currentTime (ticks); frameDelta is the step that got there.
    void Step(std::int32_t frameDelta, std::int32_t currentTime);
    // Rewinds every graph for a loop back to loopStart, keeping values continuous.
    void JoinLoop(std::int32_t loopStart, std::int32_t loopLength);
    // Follows a move of the key data by delta bytes.
    void Relocate(std::intptr_t delta);
    void SampleRate(std::uint32_t graph, float* out);
    // Where genesis sets record births (null: the owner's context's manager).
    void SetGenesisManager(GenesisManager* genesis) { context_.genesis = genesis; }

    GraphState* GetState(std::uint32_t graph) const { return graph < count_ ? states_[graph] : nullptr; }
    std::uint32_t GetGraphCount() const { return count_; }
    std::int32_t KeyCount(std::uint32_t graph) const;
    std::int32_t KeyTime(std::uint32_t graph, std::int32_t index) const;  // -1 past the keys
    const void* KeyValue(std::uint32_t graph, std::int32_t index) const;
    // Last key whose time is not later than time; -1 when the first key is later.
    std::int32_t LastKeyAtOrBefore(std::uint32_t graph, std::int32_t time) const;
    const GraphSetLayout* GetLayout() const { return layout_; }
    void* GetUnit() const { return unit_; }

private:
    void StepGenesis_(GraphState* state, std::int32_t frameDelta, std::int32_t currentTime);

    void* unit_ = nullptr;
    const GraphSetLayout* layout_ = nullptr;
    GraphState** states_ = nullptr;
    std::uint32_t count_ = 0;
    GraphContext context_;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph
