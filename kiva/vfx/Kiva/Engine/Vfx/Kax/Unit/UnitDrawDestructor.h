// Draw data sets: what drawing may still read of the units an emptied effect drops. Each unit
// marked for draw destruction (unit flag "may drop" and the module flag of draw-destruct
// controls) gets a DrawDestructor holding a copy of every draw-destruct control's work as a
// ControlDrawDataSet. The sets are built in place in the manager's temporal buffer
// (UnitDrawDestructor), copied to the heap for the effect to keep (EffectDrawDestructor),
// executed once and destroyed. Laid out by our own sizes: 32-byte headers, data 16-aligned.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
namespace Unit {
class UnitNode;
}
}  // namespace Varn::Kiva::Engine::Vfx::Kax

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

class ControlNode;

// The module flag of units whose controls keep draw data past their destruction.
inline constexpr std::uint32_t kModuleFlagDrawDestruct = 1u << 26;

inline constexpr std::uint32_t kFlagOwned = 0x1, kFlagExecuted = 0x2;

struct ControlDrawDataSet {
    static constexpr std::uint32_t kHeaderSize = 32;
    ControlDrawDataSet* next;
    ControlNode* control;
    std::uint32_t flags;  // bit 0 owned
    std::uint32_t size;   // header and data, a multiple of 16
    std::uint8_t* Data() { return reinterpret_cast<std::uint8_t*>(this) + kHeaderSize; }
    // The header and the draw data rounded up to 16.
    static std::uint32_t SizeFor(std::uint32_t dataLength) { return kHeaderSize + ((dataLength + 15u) & ~15u); }
};

struct DrawDestructor {
    DrawDestructor* next;
    ControlDrawDataSet* sets;
    Unit::UnitNode* unit;
    std::uint32_t flags;  // bit 0 owned, bit 1 executed
    std::uint32_t size;   // itself and its sets
};
static_assert(sizeof(DrawDestructor) == 32, "a unit without draw-destruct controls needs 32 bytes");

// 32 + the sets of every control whose module has a draw-destruct function.
std::uint32_t DrawDestructorSize(const Unit::UnitNode* unit);

// The heap copy the effect keeps between two emptyings.
struct EffectDrawDestructor {
    std::uint32_t flags;  // bit 0 valid, bit 1 executed
    std::uint32_t count;
    DrawDestructor* first;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control

namespace Varn::Kiva::Engine::Vfx::Kax::Unit {

struct UnitDrawDestructor {
    static constexpr std::uint32_t kValid = 0x1;
    static constexpr std::uint32_t kHeaderSize = 32;
    std::uint32_t flags;
    std::uint32_t unitCount;
    BaseUpdatableEffect* effect;
    std::uint32_t capacity;  // bytes, the header included
    std::uint32_t used;
    Control::DrawDestructor* first;
};
static_assert(sizeof(UnitDrawDestructor) <= UnitDrawDestructor::kHeaderSize, "the header fits its 32 bytes");

// The units the effect drops when emptied are the root's children and theirs: 32 + each
// one's DrawDestructor size.
std::uint32_t MeasureUnitDrawData(const BaseUpdatableEffect* effect);
// In place at place (16-aligned, capacity bytes): depth first over the root's children, a
// unit not marked for draw destruction left out with its children. Valid unless the
// capacity ran out.
UnitDrawDestructor* BuildUnitDrawDestructor(void* place, BaseUpdatableEffect* effect, std::uint32_t capacity);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Unit

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

// Each DrawDestructor of a valid built set allocated on its own in category, with its sets;
// null for an invalid set or when an allocation fails (what was made is freed).
EffectDrawDestructor* CopyDrawDestructor(std::uint32_t category, const Unit::UnitDrawDestructor* built);
// Marks the set and each DrawDestructor executed; once.
void ExecuteDrawDestructor(EffectDrawDestructor* set);
// Frees every owned entry and the set; before ExecuteDrawDestructor it stops the program.
void DestroyDrawDestructor(EffectDrawDestructor* set);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
