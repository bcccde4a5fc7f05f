// What the Prisma translation reads of the game's state, installed by the application: the
// sound layer sits below the database, the field and the menus. A source not installed
// answers none (an empty name, -1) and says so once.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::sound {

struct PrismaGameState {
    // The current party leader's name; false when there is none.
    bool (*partyLeaderName)(FixedName* out) = nullptr;
    // The battle scene number of the field-battle information; -1 for none.
    std::int32_t (*battleSceneNumber)() = nullptr;
    // The field player controller's mode word; -1 for none.
    std::int32_t (*fieldPlayerMode)() = nullptr;
    // The selection id the main-menu state keeps; -1 for none.
    std::int32_t (*menuSelectionId)() = nullptr;
};

// Replaces every source at once (a default-made state removes them all).
void setPrismaGameState(const PrismaGameState& state);

// The sources as installed, each answering none when absent.
bool prismaPartyLeaderName(FixedName* out);
std::int32_t prismaBattleSceneNumber();
std::int32_t prismaFieldPlayerMode();
std::int32_t prismaMenuSelectionId();

}  // namespace vireo::sound
