// The game's control module table: 127 modules and 7 families in a fixed order, handed to the
// effects engine once at start-up after the engine's own table. A module's index is its
// position here. Controls that are written fill their row through the list in ControlTable.cpp
// (one describe function per control); a row not filled keeps its name, id, base and default
// sizes with null slots, which the engine never calls.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
class Context;
}

namespace vireo::effect::KaxControl::Controls {

using ControlModule = Varn::Kiva::Engine::Vfx::Kax::Control::ControlModule;
using FamilyControlInfo = Varn::Kiva::Engine::Vfx::Kax::Control::FamilyControlInfo;

#define VIREO_CONTROL_PREFIX "vireo/effect/KaxControl/Controls/"
inline constexpr const char* kControlPrefix = VIREO_CONTROL_PREFIX;
inline constexpr std::uint32_t kGameModuleCount = 127;
inline constexpr std::uint32_t kGameFamilyCount = 7;
inline constexpr std::uint32_t kControlFormat = 3;

// Module indices other code names.
enum GameModule : std::uint32_t {
    kModuleAbstractGenerate = 0,
    kModuleWind = 2,
    kModuleGenerateAnchor = 41,
    kModuleGenerateTime = 44,
    kModuleManyGenerateDraw = 52,
    kModuleManyGenerateUnitDistance = 70,
    kModuleManyGenerateUnitTime = 71,
    kModuleActorElementMatrixLinkEx = 106,
};

// One family as the game declares it: the name effect data may use, its default member and
// that member's id, the family's older single-module name (null when none) and its id.
struct GameFamily {
    const char* name;
    const char* memberName;
    std::uint32_t memberId;
    const char* alternativeName;
    std::uint32_t alternativeId;
};

// The registration record the resident initialiser hands to the engine.
struct ControlModuleSet {
    ControlModule* modules;
    std::uint32_t moduleCount;
    const FamilyControlInfo* families;
    std::uint32_t familyCount;
};

// The table, built on first use (every row described, controls filled).
ControlModuleSet gameControlModuleSet();
const GameFamily* gameFamilies();
// The row whose name (without the prefix) is shortName; null when none.
const ControlModule* findGameModule(const char* shortName);

// Appends the game's modules and families to the context (the engine's table must be there
// first, or bases naming engine modules stay unresolved) and rebuilds its root effect. The
// application does this once; a second call appends a second time, as the engine does.
void installGameControlModules(Varn::Kiva::Engine::Vfx::Kax::Context& context);

// The construct slot of the abstract and test modules: nothing to set up.
bool sharedConstruct(void* work);

// Signature bytes of a row from its numbers: format 3, static link count, 0, generation kind,
// and the parameter block size.
void setControlSignature(ControlModule& module, std::uint8_t staticLinks, std::uint8_t generationKind,
                         std::uint16_t parameterSize);

// A leaf control's row: a 16-aligned work of workSize with no parameters and no links, a
// leaf record of recordSize at the alignment, no events and the plain signature.
void describeLeafModule(ControlModule& module, std::uint32_t workSize, std::uint32_t recordSize,
                        std::uint32_t recordAlignment);

}  // namespace vireo::effect::KaxControl::Controls
