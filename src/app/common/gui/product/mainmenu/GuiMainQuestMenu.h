// The first level of the main menu's quest log ("#QuestMenu"): the quest categories the game
// has made available (main, ordinary, bulletin-board quests), a news mark on a category not
// yet acknowledged, and the quest list of the picked category; with a party leader, the quest
// and growth status frames beside the rows. The rows are labels under the menu's own cursor.
// GUI thread, under the lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainQuestList;
class QuestStatusFrame;
class GrowUpStatusFrame;

class GuiMainQuestMenu : public GuiProduct {
public:
    static constexpr std::int32_t kMaxRows = 3;
    static constexpr float kFirstRowY = 128.0f, kRowPitch = 28.0f, kSlideMs = 166.66f;
    struct Entry {
        GuiComponent* part = nullptr;
        GuiTextLabel* nameLabel = nullptr;
        GuiTextLabel* markLabel = nullptr;
        std::int32_t category = 3;  // 3: a row not filled
    };

    GuiMainQuestMenu();
    void update(float ms) override;
    void activate() override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;         // help text
    void onRefreshKeyGuide() override;  // header text

    void handleButtons(std::uint32_t pressed, std::uint32_t repeated);
    void moveCursor(bool down);
    void decide();
    void cancel();

    std::int32_t entryCount() const { return count_; }
    std::int32_t cursor() const { return cursor_; }
    const Entry& entry(std::int32_t i) const { return entries_[i >= 0 && i < kMaxRows ? i : 0]; }
    // The open quest list, found by its id (null once it has closed and gone).
    GuiMainQuestList* childList() const;
    QuestStatusFrame* questFrame() const { return questFrame_; }
    GrowUpStatusFrame* growUpFrame() const { return growUpFrame_; }
    GuiComponent* statusContainer() const { return status_; }

private:
    class Listener : public HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    bool childOpen() const;
    void refreshMarks();
    void startSlide(float from, float to, float delay);

    Listener listener_;
    GuiComponent* list_ = nullptr;
    GuiComponent* status_ = nullptr;
    QuestStatusFrame* questFrame_ = nullptr;
    GrowUpStatusFrame* growUpFrame_ = nullptr;
    std::int32_t childId_ = -1;
    GuiTextLabel* cursorFrame_ = nullptr;
    Entry entries_[kMaxRows];
    std::int32_t count_ = 0;
    std::int32_t cursor_ = 0;
    float slideFrom_ = 0.0f, slideTo_ = 0.0f, slideEnd_ = 0.0f, slideElapsed_ = 0.0f, slideDuration_ = 0.0f;
    std::uint8_t lastState_ = kConstructed;
};

}  // namespace vireo::gui
