// Effect data of units, instances and controls for unit tests: modules whose handlers count
// their calls, an effect over the fixture's instance table, and the record builder's block.
#pragma once
#include "UnitRecordBuilder.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace vfxtest {

namespace Kax = ::Varn::Kiva::Engine::Vfx::Kax;
namespace Control = ::Varn::Kiva::Engine::Vfx::Kax::Control;
namespace Data = ::Varn::Kiva::Engine::Vfx::Kax::Data;
namespace Graph = ::Varn::Kiva::Engine::Vfx::Kax::Graph;
namespace Unit = ::Varn::Kiva::Engine::Vfx::Kax::Unit;

// Handler calls, by kind, across every test module.
struct Calls {
    // One set of counters serves all modules made by CountingModule, and UnitTree never clears it,
    // so a test that compares absolute counts has to reset calls itself first. constructAnswer is
    // an input rather than a count: it is what the construct handler returns.
    int construct = 0, destruct = 0, leaf = 0, calc = 0, repeat = 0, second = 0, event = 0, byKax = 0;
    std::int32_t lastRepeat = 0, lastCalc = 0;
    bool constructAnswer = true;
};
// Being an inline variable, this is one object across all the test sources that include the
// header.
inline Calls calls;

// The handlers are lambdas without captures, so whatever they record has to go through the global
// calls; two modules made here cannot be told apart by their counts.
inline Control::ControlModule CountingModule(const char* name) {
    Control::ControlModule module;
    module.name = name;
    // Asks for 16 bytes of work space beyond the header, unlike the plain module of UnitTree,
    // which asks for the header alone.
    module.workSize = Data::kWorkHeaderSize + 16;
    // The comma counts the call before the answer is read, so a construct that is refused through
    // constructAnswer is counted too.
    module.handlers.construct = [](void*) { return ++calls.construct, calls.constructAnswer; };
    module.handlers.destruct = [](void*) { ++calls.destruct; };
    module.handlers.leafConstruct = [](void*, const void*) { return ++calls.leaf, true; };
    // The comma operator stores the step and then yields true, so the handler's answer does not
    // depend on the step; a step of 0 still returns true.
    module.handlers.calc = [](void*, std::int32_t step) { return ++calls.calc, calls.lastCalc = step, true; };
    module.handlers.repeat = [](void*, std::int32_t length) { ++calls.repeat, calls.lastRepeat = length; };
    module.handlers.secondPass = [](void*) { ++calls.second; };
    module.handlers.event = [](void*, const void*) { ++calls.event; };
    // Adds the comparison result, so a command 5 adds 1 and other commands add 0 without a trace.
    module.handlers.byKax = [](void*, Control::ControlCommand* c) { calls.byKax += c->command == 5; };
    // Sets bit 3 alone, which gives a mask of 8.
    module.eventMask = 1u << 3;
    return module;
}

// An effect whose data is the fixture's instance table.
class UnitEffect : public Kax::BaseUpdatableEffect {
public:
    UnitEffect() : BaseUpdatableEffect(nullptr) {}
    const Data::UnitInstance* GetUnitInstance(std::uint32_t i) const override {
        // An index past the end gives null rather than a fault, so with two instances index 1
        // answers and index 2 does not.
        return i < instances.size() ? &instances[i] : nullptr;
    }
    std::uint32_t GetUnitInstanceCount() const override { return static_cast<std::uint32_t>(instances.size()); }
    // Without a test's own tree in root the base class answers, so setting root back to null
    // restores the ordinary behaviour.
    Unit::UnitNode* GetRootUnit() const override { return root ? root : BaseUpdatableEffect::GetRootUnit(); }
    Unit::UnitNode* root = nullptr;  // a test's tree, when it wants the effect to see one
    const Data::UnitData* GetUnitData(std::uint32_t i) const override { return i < unitCount ? units + i : nullptr; }
    // A deque keeps the addresses of its elements when more are added at the back, so pointers
    // handed out by GetUnitInstance stay good while Build is still appending.
    std::deque<Data::UnitInstance> instances;
    // Borrowed from the units array of UnitTree and bounded by unitCount; the two are set together
    // in Build.
    const Data::UnitData* units = nullptr;
    std::uint32_t unitCount = 0;
};

// Effect data of units, instances and controls, laid out by the builder and then built.
class UnitTree {
public:
    // Data goes in from the inside out, because Bytes returns the offset that the enclosing record
    // has to store: the values and times first, then the graph that holds their two offsets, then
    // the set that holds the graph's offset.
    UnitTree() {
        // Set 0: one Immediate Float32 graph, keys 1 at 0 and 3 at 5,000; set 1: no graphs.
        const float values[] = {1, 3};
        const std::uint32_t valuesAt = builder.Bytes(values, sizeof values, 16);
        const std::int32_t times[] = {0, 5000};
        const std::uint32_t timesAt = builder.Bytes(times, sizeof times);
        std::uint8_t graph[16] = {};
        std::memcpy(graph, &valuesAt, 4);
        std::memcpy(graph + 4, &timesAt, 4);
        graph[12] = 2;
        const std::uint32_t graphAt = builder.Bytes(graph, sizeof graph);
        std::uint8_t set[12] = {0x01, 0, 0, 0};
        std::memcpy(set + 4, &graphAt, 4);
        set[8] = 1;
        // The position in setRecords becomes the index of the set in sets, so this push has to
        // come before that of the empty set for the numbering 0 and 1 to hold.
        setRecords.push_back(builder.Bytes(set, sizeof set));
        std::uint8_t empty[12] = {0x01};
        setRecords.push_back(builder.Bytes(empty, sizeof empty));
        module = CountingModule("test/Counting");
        plain.name = "test/Plain";
        plain.workSize = Data::kWorkHeaderSize;
    }
    // Writes the record now but makes no ControlData; that happens in Build, at the same index as
    // the one returned here. The module pointer is kept as it is, so the module has to live at
    // least until Build has run.
    std::uint32_t AddControl(const Control::ControlModule* m, std::int16_t rootOnly = 0, std::int16_t id = 0) {
        controlRecords.push_back({builder.Control(0, rootOnly), m, id});
        return static_cast<std::uint32_t>(controlRecords.size() - 1);
    }
    // Returns the unit's index in the later units array. Indices are 16 bits wide, so a tree has
    // to stay below 65,536 units for them to be distinct.
    std::uint16_t AddUnit(const UnitFields& f) {
        unitRecords.push_back(builder.Unit(f));
        return static_cast<std::uint16_t>(unitRecords.size() - 1);
    }
    std::uint16_t AddInstance(const InstanceFields& f) {
        instanceRecords.push_back(builder.Instance(f));
        return static_cast<std::uint16_t>(instanceRecords.size() - 1);
    }
    // False when any record is refused.
    bool Build() {
        // The block is taken once, here, so all Add calls have to come before Build. Call Build
        // once per tree: it appends to effect.instances, whereas it replaces the other tables.
        const Data::RecordBlock block = builder.Block();
        sets = std::make_unique<Graph::GraphSetLayout[]>(setRecords.size());
        // randomSets may be shorter than setRecords, and a set without an entry is not random. To
        // make set 1 random and leave set 0 alone, a test assigns {false, true}.
        for (std::size_t i = 0; i < setRecords.size(); ++i)
            if (!sets[i].Build(block, setRecords[i], i < randomSets.size() && randomSets[i])) return false;
        // The array has one element more than there are records. The extra one is never built, and
        // the count passed on in source leaves it out.
        controls = std::make_unique<Data::ControlData[]>(controlRecords.size() + 1);
        for (std::size_t i = 0; i < controlRecords.size(); ++i)
            if (!controls[i].Build(block, controlRecords[i].offset, controlRecords[i].module, controlRecords[i].id))
                return false;
        units = std::make_unique<Data::UnitData[]>(unitRecords.size() + 1);
        effect.units = units.get();
        effect.unitCount = static_cast<std::uint32_t>(unitRecords.size());
        // Each unit gets its own row of 255 control pointers, the same number that is passed as
        // the limit below. The rows are a member and are not resized afterwards, so the pointers
        // given to the units stay valid as long as the tree.
        slots.assign(unitRecords.size(), std::vector<Data::ControlData*>(255));
        // Units are built against the finished controls and sets, and instances against the
        // finished units, which fixes the order of the loops.
        Data::UnitDataSource source{block, controls.get(), static_cast<std::uint32_t>(controlRecords.size()),
                                    sets.get(), static_cast<std::uint32_t>(setRecords.size())};
        for (std::size_t i = 0; i < unitRecords.size(); ++i)
            if (!units[i].Build(source, unitRecords[i], slots[i].data(), 255)) return false;
        for (std::uint32_t at : instanceRecords) {
            // The instance is added first and built in place, so its address is already final. One
            // that is refused remains as the last element when Build returns false.
            effect.instances.emplace_back();
            if (!effect.instances.back().Build(block, at, units.get(), static_cast<std::uint32_t>(unitRecords.size())))
                return false;
        }
        return true;
    }
    // Needs a successful Build with at least one instance, since it takes instance 0 without a
    // check. The caller owns the returned node and gives it back through Free.
    Unit::UnitNode* Root(std::int32_t offset = 0) {
        return Unit::UnitNode::CreateUnitNode_Static(&effect, nullptr, &effect.instances[0], offset);
    }
    // The node is cleared before it is freed, and the pointer must not be used afterwards.
    static void Free(Unit::UnitNode* unit) {
        unit->Clear_(true);
        Unit::UnitNode::FreeUnitNode_Static(unit);
    }

    struct ControlRecordAt {
        std::uint32_t offset;
        const Control::ControlModule* module;
        std::int16_t id;
    };
    Control::ControlModule module, plain;
    UnitRecordBuilder builder;
    std::vector<ControlRecordAt> controlRecords;
    std::vector<std::uint32_t> unitRecords, instanceRecords;
    std::vector<std::uint32_t> setRecords;
    std::vector<bool> randomSets;  // by set record: built as a Random set
    std::unique_ptr<Graph::GraphSetLayout[]> sets;
    std::unique_ptr<Data::ControlData[]> controls;
    std::unique_ptr<Data::UnitData[]> units;
    std::vector<std::vector<Data::ControlData*>> slots;
    // Declared last and therefore destroyed first, while the units array it points into still
    // exists.
    UnitEffect effect;
};

}  // namespace vfxtest
