#include <app/common/GameMain/gui/GameGuiFieldInterface.h>

#include <app/common/GameMain/AbsentOnce.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldQuest.h>
#include <app/common/field/FieldQuestManager.h>
#include <app/common/gui/GuiFieldInterface.h>
#include <app/common/gui/GuiInterface.h>
#include <app/common/gui/GuiScriptCalls.h>
#include <app/common/lang/java/JavaInterface.h>

#include <cstring>

namespace vireo {
namespace {

constexpr std::int32_t kQuestTitleWord = 7;

AbsentOnce g_absent("[GameGuiFieldInterface]");

class GameGuiFieldInterface : public gui::IGuiFieldInterface {
public:
    // The field's menu pause and its restart rule have no owner in the field yet.
    void notify(std::int32_t) override { g_absent.say("the field's GUI notifications"); }
    bool isRestartAllowed() override {
        g_absent.say("the field's restart rule");
        return false;
    }
    void beginMenuPause() override { g_absent.say("the field's menu pause"); }
    void endMenuPause() override { g_absent.say("the field's menu pause"); }

    bool findQuestNameText(std::int32_t questId, char* textId16) override {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        field::FieldQuest* quest = objects ? objects->quests().findQuest(questId) : nullptr;
        if (quest == nullptr || !quest->holds()) return false;
        const char* text = quest->text(kQuestTitleWord);
        std::memset(textId16, 0, FixedName::kSize);
        std::memcpy(textId16, text, strnlen(text, FixedName::kSize - 1));
        return true;
    }
    bool readFieldGlobalInt(std::int32_t entry, std::int32_t* out) override {
        if (entry < 0 || entry >= field::kFieldGlobalParamCount) return false;
        *out = field::fieldGlobalParamInt(entry);
        return true;
    }
};

FixedName nameOrEmpty(const char* text) { return FixedName::fromText(text ? text : ""); }

std::int32_t callWithValue(const char* firstName, const char* scriptId, std::int32_t value) {
    const FixedName first = nameOrEmpty(firstName), id = nameOrEmpty(scriptId);
    return lang::java::JavaVm::callStaticWithValue(&first, &id, value);
}

FixedName callForName(const char* firstName, const char* scriptId, const char* text) {
    const FixedName first = nameOrEmpty(firstName), id = nameOrEmpty(scriptId);
    return lang::java::JavaVm::callStaticForName(&first, &id, text);
}

}  // namespace

void installGuiFieldInterface(gui::GuiInterface* frame) {
    static GameGuiFieldInterface answers;
    if (frame) frame->fieldInterfaceB = &answers;
}

void installGuiScriptCalls() {
    gui::GuiScriptCalls calls;
    calls.callStaticWithValue = &callWithValue;
    calls.callStaticForName = &callForName;
    gui::setGuiScriptCalls(calls);
}

}  // namespace vireo
