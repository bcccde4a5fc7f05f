/*
 * Passes the dismount control's script calls to the Java machine and reads option bits from the
 * given game, or from the running one when none was given.
 */
#include <app/common/GameMain/field/GameVehicleHost.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/lang/java/JavaInterface.h>

namespace vireo {

void GameVehicleHost::callScript(const char* function) {
    const FixedName defaultClass{};
    const FixedName id = FixedName::fromText(function);
    lang::java::JavaVm::callStatic(&defaultClass, &id, nullptr);
}

bool GameVehicleHost::applicationOption(std::int32_t bit) {
    const AppGame* game = game_ != nullptr ? game_ : getAppGame();
    // The range check keeps the shift within 32 bits.
    if (game == nullptr || bit < 0 || bit > 31) return false;
    return ((game->GetOptionFlags() >> bit) & 1u) != 0;
}

}  // namespace vireo
