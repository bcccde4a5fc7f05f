// The battle result screen "#BattleResult": the latest battle's result on two pages that slide
// in one after the other (the summary: difficulty, battle name, time, points counting up, the
// rank as stars, best points; the rewards: GP and Dovin counting up and ten drop slots), then
// notice banners for every monster made extinct and every key item obtained. Mode 0 follows a
// battle (opened by the GUI manager's result sequence), modes 1 and 2 replay a stored score
// (2 a boss, whose summary asks whether to fight again). Built from the manager's "gr_result";
// a part the resource lacks stands as an empty frame so the flow runs all the same. GUI thread,
// under the GUI lock like every screen.
#pragma once
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>
#include <deque>

namespace vireo::gui {

class GuiMessageWindow;
class ShopBgInfo;

class GuiBattleResult : public GuiProduct {
public:
    // The picture set behind the result pages.
    static constexpr std::int32_t kBackgroundKind = 1;
    static constexpr std::int32_t kSummaryComponents = 7;
    static constexpr std::int32_t kRewardsComponents = 5;
    static constexpr std::int32_t kStars = 5;
    static constexpr std::int32_t kDropSlots = 10;
    static constexpr std::int32_t kItemNotices = 10;
    static constexpr std::int32_t kCounters = 6;
    static constexpr std::int32_t kFlagRetry = 1, kFlagShareOpened = 2;
    // Placeholders of a battle without a stored result.
    static constexpr std::int32_t kInvalidShareValue = 9999;
    static constexpr std::int32_t kInvalidPoints = 999999;
    static constexpr std::int32_t kInvalidGp = 2147483647;
    static constexpr std::int32_t kInvalidDovin = 12345;

    struct Counter {
        std::int32_t start = 0;
        std::int32_t target = 0;
        float elapsed = 0.0f;  // ms; negative while the row is still to appear
        float duration = 1000.0f;
    };
    struct ItemNotice {
        char text[64] = {};
        FixedName item{};
        std::int32_t count = 0;
    };

    class HidListener final : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    // Given to the retry question: decide and cancel both report the window's answer.
    class BossBattleCommandListener final : public GuiProduct::CommandListener {
    public:
        std::int32_t onDecide(GuiProduct* screen) override;
        std::int32_t onCancel(GuiProduct* screen) override;
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }
    };

    // mode 0 after a battle, 1 and 2 from the score list; others read as 0.
    explicit GuiBattleResult(std::int32_t mode = 0);
    ~GuiBattleResult() override;

    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessBattleResult ? this : nullptr; }

    // Reads the latest result, builds both pages, rests closed and queues itself with the
    // manager; the creator has set the resource and opens it afterwards.
    void build();
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void update(float ms) override;
    void updateActive(float ms) override;

    void onDecide();
    void onCancel();
    void advance();
    void openSnsMenu();
    void onRetryAnswered(GuiMessageWindow* window);

    // "%02d:%02d:%02d"; 0 and 356,400,000 ms or more read 00:00:00 and 99:59:59.
    static void formatTime(char* out, std::size_t size, std::int32_t ms);
    // Row 0 the GP figure in hundredths ("%0.2f"), row 1 "%d", other rows empty.
    static void formatRowValue(char* out, std::size_t size, std::int32_t row, std::int32_t value);
    // kind 1 '+', 0 'x', with one decimal and the bonus text of the kind.
    static void formatBonusText(char* out, std::size_t size, std::int32_t kind, float value);
    // start until the counter is due, then start to target over its duration: computed in
    // double, the target itself once the time has run, and kept within the int range.
    static std::int32_t counterValue(const Counter& counter);
    // Scoring is off in mode 0 when configuration flag 22 is set.
    bool isScoringOff() const;

    std::int32_t mode() const { return mode_; }
    std::int32_t flowState() const { return flow_; }
    std::int32_t pageIndex() const { return page_; }
    std::int32_t progress(std::int32_t page) const { return progress_[page & 1]; }
    bool isBuilt() const { return built_; }
    bool isResultValid() const { return valid_; }
    std::uint32_t resultFlags() const { return flags_; }
    // The re-fight answer as the retry question would leave it (the score list reads it).
    void setRetryChosen(bool on) { flags_ = on ? flags_ | kFlagRetry : flags_ & ~std::uint32_t(kFlagRetry); }
    std::int32_t tier() const { return tier_; }
    std::int32_t starCount() const { return stars_; }
    const Counter& counter(std::int32_t index) const { return counters_[index]; }
    std::int32_t retryWindowId() const { return retryId_; }
    GuiProduct* shareMenu() const { return shareMenu_; }
    std::int32_t itemNoticeCount() const { return itemNoticeCount_; }
    const ItemNotice& itemNotice(std::int32_t index) const { return itemNotices_[index]; }
    std::int32_t extinctCount() const { return extinctCount_; }
    std::int32_t shareTimeMs() const { return shareTime_; }
    std::int32_t sharePoints() const { return sharePoints_; }
    const char* shareName() const { return shareName_.text() ? shareName_.text() : ""; }
    // The components as built, for tests and the flow: page 0 the seven summary components,
    // page 1 the five rewards components.
    GuiComponent* pageComponent(std::int32_t page, std::int32_t index) const;
    GuiComponent* summaryFrame() const { return summaryFrame_; }
    GuiComponent* rewardsFrame() const { return rewardsFrame_; }
    GuiComponent* star(std::int32_t i) const { return starParts_[i]; }
    GuiComponent* starBase(std::int32_t i) const { return starBases_[i]; }
    GuiComponent* dropSlot(std::int32_t k) const { return dropSlots_[k]; }
    GuiComponent* figureRow(std::int32_t row) const { return rows_[row]; }
    GuiLabel* pointsLabel() const { return pointsLabel_; }
    GuiLabel* bestPointsLabel() const { return bestLabel_; }
    GuiLabel* summaryButtonLabel() const { return buttonLabel_; }
    GuiComponent* newRecordPanel() const { return newRecord_; }

    static HidListener& hidListener();

public:
    ShopBgInfo* background() const { return background_; }

private:
    GuiComponent* addPart(GuiComponent* parent, std::int32_t partId, float x, float y);
    GuiLabel* setLabel(GuiActionObject* within, std::int32_t labelPart, const char* text);
    GuiComponent* buildTitle(GuiComponent* parent, const char* title, std::int32_t difficulty);
    GuiComponent* buildButtonBar(GuiComponent* parent, const char* text, GuiLabel** label);
    void readResult(db::DatabaseBattleResult* result);
    void buildSummary(const db::DatabaseBattleResult& result);
    void buildRewards(const db::DatabaseBattleResult& result);
    void buildDropSlots(const db::DatabaseBattleResult& result);
    void slideSummary(bool in);
    void slideRewards();
    void playSlideAction(bool in, GuiActionObject* component, float delayFrames);
    void updateCounters(float ms);
    void updateFlow();
    void updateStars();
    bool isSummaryAppearing() const;
    bool canOpenSubWindow() const;
    bool hpWindowGone() const;
    void closeHpWindow();
    void hideComponents();
    void finishCounters(std::int32_t first, std::int32_t second);
    void setCounterLabel(std::int32_t index);

    std::int32_t mode_ = 0;
    bool built_ = false;
    bool valid_ = false;
    std::int32_t page_ = 0;
    std::int32_t progress_[2] = {-1, -1};
    std::int32_t flow_ = 0;
    std::uint32_t flags_ = 0;
    std::int32_t retryId_ = -1;
    GuiProduct* shareMenu_ = nullptr;
    GuiLabel* buttonLabel_ = nullptr;
    GuiComponent* summaryFrame_ = nullptr;
    ShopBgInfo* background_ = nullptr;
    GuiComponent* summary_[kSummaryComponents] = {};
    GuiLabel* pointsLabel_ = nullptr;
    GuiLabel* bestLabel_ = nullptr;
    GuiComponent* starParts_[kStars] = {};
    GuiComponent* starBases_[kStars] = {};
    GuiComponent* rewardsFrame_ = nullptr;
    GuiComponent* rewards_[kRewardsComponents] = {};
    GuiComponent* rows_[2] = {};
    GuiLabel* rowLabels_[2] = {};
    GuiComponent* dropSlots_[kDropSlots] = {};
    GuiComponent* newRecord_ = nullptr;
    std::int32_t tier_ = 0;
    std::int32_t stars_ = 0;
    bool revealed_[kStars] = {};
    bool looping_[kStars] = {};
    Counter counters_[kCounters];
    GuiLabel* counterLabels_[kCounters] = {};
    GuiString counterTexts_[kCounters];
    std::int32_t shareTime_ = 0;
    std::int32_t sharePoints_ = 0;
    GuiString shareName_;
    std::int32_t extinctCount_ = 0;
    std::int32_t extinctIndex_ = 0;
    std::int32_t itemNoticeCount_ = 0;
    std::int32_t itemNoticeIndex_ = 0;
    ItemNotice itemNotices_[kItemNotices];
    std::deque<GuiString> texts_;  // the labels' texts; a deque keeps them in place
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
