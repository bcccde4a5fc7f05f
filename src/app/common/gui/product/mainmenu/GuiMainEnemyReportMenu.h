// The archive's enemy report: no list of its own. It holds "book", creates the monster type
// list once "book" has loaded, keeps the clock the type lists blink on, and closes when the
// player closes the type list. When "book" ends without loading it says so once and closes,
// so that the archive gets the focus back. GUI thread.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>

#include <cstdint>

namespace vireo::gui {

class GuiComponent;
class GuiMainMonsterTypeList;

class GuiMainEnemyReportMenu : public GuiProduct {
public:
    explicit GuiMainEnemyReportMenu(GuiComponent* ownerRoot);
    ~GuiMainEnemyReportMenu() override;

    void update(float ms) override;
    void updateOpening(float ms) override;
    void updateClosing(float ms) override;

    GuiMainMonsterTypeList* typeList() const;
    std::int32_t typeListsCreated() const { return created_; }
    const GuiBookRequest& book() const { return book_; }
    GuiComponent* reportPanel() const { return reportPanel_; }
    float clock() const { return clock_; }

private:
    GuiComponent* ownerRoot_;
    GuiComponent* reportPanel_ = nullptr;
    std::int32_t typeListId_ = -1;
    std::int32_t created_ = 0;
    GuiBookRequest book_;
    float clock_ = 0.0f;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
