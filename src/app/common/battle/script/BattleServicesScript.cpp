// Damage-source scripts on the script machine: a script is the class named by its path, and
// each event is its static method of the event's name, given the source's handle and the
// row's two script arguments. An event the class does not have is skipped quietly.
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/VmContext.h>

namespace vireo::battle {

namespace {
const char* eventName(std::int32_t event) {
    switch (event) {
    case 2: return "OnInit";
    case 3: return "OnRelease";
    case 4: return "OnActivate";
    case 5: return "OnDeactivate";
    case 8: return "OnMain";
    default: return nullptr;
    }
}
}  // namespace

void BattleServices::sceneBridgeEvent(std::int32_t event) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return;
    switch (event) {
    case 7: battle->scriptBridge.onBattleEnd(); break;
    case 9: battle->scriptBridge.onEventStart(); break;
    case 10: battle->scriptBridge.onEventEnd(); break;
    default: break;
    }
}

bool BattleServices::damageSourceScriptExists(const char* path) {
    return path != nullptr && path[0] != '\0' && lang::java::JavaVm::classExists(path) != 0;
}

void BattleServices::callDamageSourceScript(const char* path, std::int32_t event, std::int32_t handle,
                                            const std::int32_t* args) {
    const char* method = eventName(event);
    if (method == nullptr || !damageSourceScriptExists(path)) return;
    const lang::java::VmHostArg hostArgs[3] = {
        {lang::java::kHostInt, static_cast<std::uint32_t>(handle), nullptr},
        {lang::java::kHostInt, static_cast<std::uint32_t>(args != nullptr ? args[0] : 0), nullptr},
        {lang::java::kHostInt, static_cast<std::uint32_t>(args != nullptr ? args[1] : 0), nullptr},
    };
    lang::java::JavaVm::callClassMethod(path, method, hostArgs, 3, nullptr, lang::java::kHostVoid);
}

}  // namespace vireo::battle
