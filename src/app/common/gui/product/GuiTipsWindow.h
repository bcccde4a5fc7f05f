// The tips window "#TipsWin": one tip shown as pages of text with a page counter ("%d/%d",
// "%02d/%d" from ten pages) and a button guide. Left and right turn the pages (no wrapping,
// sound 29); decide goes on to the next page and closes on the last (sound 83); cancel closes
// only on the last page, or when there is a single page. The pages are cut when the window
// opens: from the texts it was given (one text, or a list of up to 16), else one empty page
// (the database keeps no tips records yet, so no tip brings a title, body or pictures).
// The body and the guide are text labels of the main font: the body at the left margin of
// its picture layout, the guide right-aligned at the bottom. Without "gr_mainmenu" parts the
// window has no frame, title, caption or counter label; the counter text is still kept.
// The social-network rule window is a tips window made with 1 over the rule text; the shared
// rule flag is 0 from the moment one is built and 1 once one has closed confirmed.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/product/GuiTipsText.h>
#include <app/common/gui/util/GuiTextFormat.h>

#include <cstdint>

namespace vireo::gui {

class GuiTextLabel;

class GuiTipsWindow : public GuiProduct, private GuiProduct::HidListener {
public:
    static constexpr std::int32_t kMaxTexts = 16;
    // texts: null, one text, or with listFlag texts each ended by a zero byte (taken while
    // the next is at least two characters long).
    explicit GuiTipsWindow(const char* tipsName, const char* texts = nullptr, std::int32_t listFlag = 0);
    ~GuiTipsWindow() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void activate() override;
    void deactivate() override;
    void onRefreshKeyGuide() override;
    void updateOpening(float ms) override;

    const FixedName& tipsName() const { return tipsName_; }
    std::int32_t textCount() const { return textCount_; }
    const char* text(std::int32_t index) const;
    std::int32_t pageCount() const { return pages_.count; }
    std::int32_t pageIndex() const { return pageIndex_; }
    const TipsPage* currentPage() const { return page_; }
    const TipsPage* firstPage() const { return pages_.first; }
    const char* pageCounterText() const { return counter_; }
    const char* keyGuideText() const { return keyGuide_.text(); }
    GuiTextLabel* bodyLabel() const { return body_; }
    GuiTextLabel* guideLabel() const { return guide_; }

    void previousPage();
    void nextPage();
    virtual void onDecide();
    virtual void onCancel();

protected:
    // Once the window has finished closing.
    virtual void onClosed() {}

private:
    void build(const char* texts, std::int32_t listFlag);
    void buildPages(std::int32_t pictureSet, const char* text);
    void refreshPage();
    void setKeyGuideText(const char* text);
    void turnTo(TipsPage* page, std::int32_t index);
    void onInput(std::uint32_t hidId, GuiProduct* product) override;
    bool onLastPage() const { return page_ && page_->next == nullptr; }

    FixedName tipsName_;
    GuiString texts_[kMaxTexts];
    std::int32_t textCount_ = 0;
    bool convert_ = true;
    TipsPageList pages_;
    TipsPage* page_ = nullptr;
    std::int32_t pageIndex_ = 0;
    std::uint8_t openingStep_ = 0;
    char counter_[16] = {};
    GuiTextBuffer keyGuide_;
    GuiTextLabel* body_ = nullptr;
    GuiTextLabel* guide_ = nullptr;
    std::uint8_t seenState_ = kConstructed;
};

class GuiSnsRuleWindow : public GuiTipsWindow {
public:
    explicit GuiSnsRuleWindow(std::int32_t value);
    std::int32_t value() const { return value_; }
    static std::int32_t ruleConfirmed;
    // Confirmed (true) or cancelled, as the pad does it; sounds 4 and 3.
    void answer(bool confirmed);
    bool isConfirmed() const { return confirmed_; }
    void onDecide() override { answer(true); }
    void onCancel() override { answer(false); }

private:
    void onClosed() override {
        if (confirmed_) ruleConfirmed = 1;
    }
    std::int32_t value_;
    bool confirmed_ = false;
    bool answered_ = false;
};

}  // namespace vireo::gui
