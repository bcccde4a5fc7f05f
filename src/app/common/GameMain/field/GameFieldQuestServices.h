// The field's quests as the running game answers them: the quest-control sheet, the quests'
// scripts by script id (the quest's name as the caller), the party manager's field quest
// record (active bits and activation days by slot) and quest marks, and the item bag. The
// quest window and notice keep the field's absent answers: the GUI opens no screen by a
// quest's window name.
#pragma once
#include <app/common/field/FieldQuestManager.h>

namespace vireo {

class GameFieldQuestServices : public field::IFieldQuestServices {
public:
    const ds::Datasheet* questSheet() override;
    // 0 when the script id is unknown or the call does not complete.
    std::int32_t callScript(const FixedName& quest, const FixedName& method, std::int32_t value) override;
    // Without the party manager: inactive, never activated, unmarked, and nothing is stored.
    bool questActive(std::int32_t slot) override;
    void setQuestActive(std::int32_t slot, bool on) override;
    std::int8_t activationDay(std::int32_t slot) override;
    void setActivationDay(std::int32_t slot, std::int8_t day) override;
    bool questMark(std::int32_t table, std::int32_t kind, std::int32_t bit) override;
    void setQuestMark(std::int32_t table, std::int32_t kind, std::int32_t bit, bool on) override;
    std::int32_t itemCount(const FixedName& item) override;
    void takeItem(const FixedName& item, std::int32_t count) override;
};

GameFieldQuestServices* gameFieldQuestServices();

}  // namespace vireo
