// The quest reward window "#QuestRwdInfo": page 1 the items, money and GP of a quest's first
// or repeat reward ("r_quest" and its chain in "r_treasurebox"), page 2 the growth of the
// heroine's parameters. Decide or cancel turns the page; the last press closes it. It changes
// no game state. The window has seven rows: a longer chain (or one whose next name leads back)
// is read for seven records at most, and rows past the seventh are dropped (reported once).
#pragma once
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tarka/field/FieldButtonInput.h>
#include <app/common/gui/util/GuiButtonUtil.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <string>

namespace vireo::gui {
class GuiLabel;
}

namespace vireo::gui::tarka::field {

class QuestRewardInfo : public GuiProduct, public IButtonEvent {
public:
    static constexpr std::int32_t kScreenKind = 17;
    static constexpr std::int32_t kResource = 19;  // "gr_btlparts01"
    static constexpr std::int32_t kRows = 7, kColumns = 5, kGrowths = 7;
    enum Column : std::int32_t { kCount, kItemName, kGrowthText, kValue, kCaption };
    enum State : std::int32_t { kStart, kTurning, kPage1, kPage2, kClose, kClosed };
    static constexpr std::int32_t kWindowParts = 2239, kTitleLabel = 2252;
    static constexpr std::int32_t kKeyGuideParts = 2958, kKeyGuideLabel = 2960;
    static constexpr float kKeyGuideX = 1024.0f, kKeyGuideY = 646.0f;
    static constexpr std::int64_t kGpCap = 999999999;
    static const std::int32_t kRowParts[kRows][kColumns];
    // The growth rows in display order: text id and the first-time and repeat record words.
    struct GrowthRow {
        const char* textId;
        std::int32_t firstWord, repeatWord;
    };
    static const GrowthRow kGrowthRows[kGrowths];

    // What the growth values are limited by.
    struct GrowthLimits {
        std::int32_t gpUnit = 2000;
        std::int32_t hpMax = 50000, qvtMax = 200, qvtSpeedMax = 200, atkPhyMax = 5000, atkMagMax = 5000;
        std::int32_t leaderHp = 0, leaderPhysical = 0, leaderMagic = 0;
        bool listed = false;  // the quest is in the database menu's four-entry list
    };
    // The seven values from the record's words (index = word, 18 words), each limited to its
    // cap, negatives 0; a GP word that is no multiple of the unit and a unit of 0 (taken as 1)
    // are reported.
    static void computeGrowth(const char* quest, const std::int32_t words[18], bool firstTime,
                              const GrowthLimits& limits, std::int32_t out[kGrowths]);
    // The limits as the database has them now.
    static GrowthLimits currentLimits(const FixedName& quest);
    // The GP row's value: word × 100 / unit in 64 bits, limited like the GP growth.
    static std::int32_t gpRowValue(std::int32_t word, std::int32_t gpUnit);

    // Builds and queues itself; an empty reward is reported and builds nothing (registered()
    // false: the creator drops it).
    QuestRewardInfo(GuiProduct* owner, const char* quest, bool firstTime, bool noKeyGuide);
    ~QuestRewardInfo() override;
    void update(float ms) override;
    void onButton5() override { press(); }
    void onButton6() override { press(); }

    bool registered() const { return registered_; }
    const FixedName& quest() const { return quest_; }
    bool firstTime() const { return firstTime_; }
    bool noKeyGuide() const { return noKeyGuide_; }
    bool hasGrowth() const { return hasGrowth_; }
    bool hasItems() const { return hasItems_; }
    std::int32_t state() const { return state_; }
    std::int32_t nextState() const { return nextState_; }
    // A row's text of a column ("" when nothing was written there).
    const std::string& rowText(std::int32_t row, std::int32_t column) const;
    std::int32_t itemRows() const { return itemRows_; }
    std::int32_t growthRows() const { return growthRows_; }
    // The key guide's text id for the current state ("" when none).
    const char* getKeyGuideText() const;

private:
    void press();
    void writeRow(std::int32_t row, std::int32_t column, const char* text);
    void showPage(bool first);
    void fillRows(const std::int32_t words[18], const FixedName& chain, const std::int32_t growth[kGrowths],
                  std::int32_t gpUnit);

    FieldButtonListener<QuestRewardInfo, kScreenKind> listener_;
    GuiProduct* owner_;
    FixedName quest_{};
    bool firstTime_;
    bool noKeyGuide_;
    bool hasGrowth_ = false;
    bool hasItems_ = false;
    bool registered_ = false;
    std::int32_t state_ = kStart;
    std::int32_t nextState_ = kStart;
    GuiActionObject* window_ = nullptr;
    GuiActionObject* keyGuide_ = nullptr;
    GuiLabel* keyGuideLabel_ = nullptr;
    GuiActionObject* cells_[kRows][kColumns] = {};
    std::string texts_[kRows][kColumns];
    std::string title_, keyGuideText_;
    const char* lastGuide_ = nullptr;
    std::int32_t itemRows_ = 0, growthRows_ = 0;
    std::uint8_t lastState_ = 0;
};

}  // namespace vireo::gui::tarka::field
