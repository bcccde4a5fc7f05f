// A list screen's hold on the item sort menu: open makes the menu (closing one still open),
// places it at an anchor, becomes its input listener and destroys it once closed; after each
// sort it tells the owner through IExecSortEvent. GUI thread.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainItemSortMenu;

class SortMenuInfo : public GuiProduct::HidListener {
public:
    class IExecSortEvent {
    public:
        virtual ~IExecSortEvent() = default;
        virtual void onSortExecuted() = 0;
    };

    explicit SortMenuInfo(IExecSortEvent* owner) : owner_(owner) {}
    ~SortMenuInfo() override;
    SortMenuInfo(const SortMenuInfo&) = delete;
    SortMenuInfo& operator=(const SortMenuInfo&) = delete;

    // anchor null: (425, 428). The menu's root goes to the anchor less (420, 312).
    void open(std::int32_t category, std::int32_t subKind, const GuiProduct::Vector* anchor);
    // Closes the menu at once when one is open.
    void close();
    // The open menu, null when there is none (or it has gone).
    GuiMainItemSortMenu* menu() const;
    std::int32_t category() const { return category_; }

    // Decide sorts and tells the owner; cancel closes (sound 3); held up and down move.
    void onInput(std::uint32_t hidId, GuiProduct* product) override;
    void onButtons(std::uint32_t pressed, std::uint32_t moves);

private:
    IExecSortEvent* owner_;
    std::int32_t menuId_ = -1;
    std::int32_t category_ = -1;
};

}  // namespace vireo::gui
