// "#MonsterList" in its least form: the monsters of one type, for now only its title. While
// it is up the menu layers behind it are hidden through the subtype list; cancel closes it
// and shows them again. Opened with the auto-destroy flag by the subtype list. GUI thread.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainMonsterSubtypeList;

class GuiMainMonsterList : public GuiProduct {
public:
    GuiMainMonsterList(const char* title, std::int32_t type, GuiMainMonsterSubtypeList* owner);

    void update(float ms) override;
    void close(bool immediate) override;
    void handleInput(std::uint32_t pressed);
    std::int32_t type() const { return type_; }

private:
    GuiMainMonsterSubtypeList* owner_;
    std::int32_t type_;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
