/*
 * Keeps four function pointers and calls through them on request. Each is swapped atomically by
 * itself, so a reader during setPrismaGameState may meet old and new sources side by side.
 */
#include <app/common/sound/PrismaGameState.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::sound {
namespace {

std::atomic<bool (*)(FixedName*)> gLeader{nullptr};
std::atomic<std::int32_t (*)()> gBattleScene{nullptr};
std::atomic<std::int32_t (*)()> gFieldMode{nullptr};
std::atomic<std::int32_t (*)()> gMenuSelection{nullptr};
std::atomic<bool> gSaid[4] = {};

void sayAbsentOnce(int which, const char* what) {
    // exchange lets a single caller print even when threads arrive together. The flags are not
    // reset, so a source removed again later is not mentioned twice.
    if (!gSaid[which].exchange(true)) debugPrintf("[Sound] %s is not installed: it answers none\n", what);
}

std::int32_t numberOf(std::atomic<std::int32_t (*)()>& source, int which, const char* what) {
    // Loaded once into f: with a second load, a removal between the test and the call could leave
    // a null pointer to call.
    if (std::int32_t (*f)() = source.load()) return f();
    sayAbsentOnce(which, what);
    return -1;
}

}  // namespace

void setPrismaGameState(const PrismaGameState& state) {
    gLeader.store(state.partyLeaderName);
    gBattleScene.store(state.battleSceneNumber);
    gFieldMode.store(state.fieldPlayerMode);
    gMenuSelection.store(state.menuSelectionId);
}

bool prismaPartyLeaderName(FixedName* out) {
    *out = FixedName{};
    if (bool (*f)(FixedName*) = gLeader.load()) return f(out);
    sayAbsentOnce(0, "the party leader's name");
    return false;
}

std::int32_t prismaBattleSceneNumber() { return numberOf(gBattleScene, 1, "the field battle's scene number"); }
std::int32_t prismaFieldPlayerMode() { return numberOf(gFieldMode, 2, "the field player's mode word"); }
std::int32_t prismaMenuSelectionId() { return numberOf(gMenuSelection, 3, "the main menu's selection id"); }

}  // namespace vireo::sound
