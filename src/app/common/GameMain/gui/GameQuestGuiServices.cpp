// The quest screens' field and script answers: the player's main area, a bulletin-board
// quest's days left and script item name from the field, and the "#QuestWindow" script's
// static methods through the script machine.
#include <app/common/GameMain/gui/GameGuiHooks.h>

#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldQuestManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestList.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/lang/java/vm/VmRegion.h>

namespace vireo {

namespace {

constexpr std::int32_t kSheetQuestCtrl = 93;

std::int32_t mainArea() {
    field::PlayerController* player = field::PlayerController::getInstance();
    return player ? player->areaAttribute(field::PlayerController::kAreaMain) : 0;
}

std::int32_t remainingCount(std::int32_t number) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    field::FieldQuest* quest = objects ? objects->quests().findQuest(number) : nullptr;
    return quest ? quest->remainingDays() : 0;
}

FixedName scriptItemName(std::int32_t number) {
    return field::questNameOfNumber(db::getResidentDatasheet(kSheetQuestCtrl), number);
}

std::int32_t callScriptInt(const char* className, const char* method, std::int32_t value) {
    const lang::java::VmHostArg arg{lang::java::kHostInt, static_cast<std::uint32_t>(value), nullptr};
    lang::java::VmSlot result{};
    const int rc = lang::java::JavaVm::callClassMethod(className, method, &arg, 1, &result, lang::java::kHostInt);
    return rc == lang::java::kCallDone ? static_cast<std::int32_t>(result.value) : 0;
}

FixedName callScriptName(const char* className, const char* method, const FixedName& value) {
    const lang::java::VmHostArg arg{lang::java::kHostString, 0, value.c_str()};
    // The answer's text is copied while the call's context still holds it.
    char text[64] = {};
    if (!lang::java::JavaVm::callClassMethodForText(className, method, &arg, 1, text, sizeof text)) return FixedName{};
    return FixedName::fromText(text);
}

}  // namespace

void installQuestGuiServices() {
    static const gui::GuiQuestServices services{&mainArea, &remainingCount, &scriptItemName, &callScriptInt,
                                                &callScriptName};
    gui::setQuestServices(&services);
}

}  // namespace vireo
