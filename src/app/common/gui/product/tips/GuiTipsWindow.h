// The tips window "#TipsWin": one tip shown as pages of text with a page counter ("%d/%d",
// "%02d/%d" from ten pages), up to two pictures a page and a button guide. Left and right
// turn the pages (no wrapping, sound 29); decide goes on to the next page and closes on the
// last (sound 83); cancel closes only on the last page, or when there is a single page, or
// from any page when a main menu owns the window. The tip's row in the tips sheet gives its
// kind, read flag, body text (one text a picture set: the id's last character advanced by
// the set) and picture pack; texts given by the caller stand in for the body. The pages are
// cut when the window opens, once the pack has loaded: a page counts the pictures of its set
// the pack holds. The body and the guide are text labels of the main font: the body beside
// its picture layout, the guide right-aligned at the bottom (without a main menu). With
// "gr_mainmenu" loaded the window stands in its frame 1264 with the tip's title on its label
// 1281, the background 927, the page caption and counter in the glyph fonts, and (without a
// main menu) the header 740 and the guide's plate 948.
// The rules window that "_sns_rule" makes instead is its own screen (GuiSnsRuleWindow.h).
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tips/ClipPictureRequest.h>
#include <app/common/gui/product/tips/GuiSnsRuleWindow.h>
#include <app/common/gui/product/tips/GuiTipsText.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextFormat.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui {

class GuiFontLabel;
class GuiLabel;
class GuiTextLabel;

// The fields of a tip's row the window reads; texts of the sheet, null when empty.
struct TipsRecord {
    const char* title = nullptr;
    const char* body = nullptr;
    const char* pack = nullptr;
    std::int32_t kind = 0;       // 6: one picture a page, always from set 1
    std::int32_t flagIndex = 0;  // the read flag (kind, index)
};

// The record's body id for a picture set: copied within size, its last character advanced by
// set - 1 from set 2 on; empty without a body.
void makeTipsTextId(char* buffer, std::size_t size, const TipsRecord& record, std::int32_t pictureSet);

class GuiTipsWindow : public GuiProduct, private GuiProduct::HidListener {
public:
    static constexpr std::int32_t kMaxTexts = 16;
    // texts: null, one text, or with listFlag texts each ended by a zero byte (taken while
    // the next is at least two characters long).
    // owner: the main menu that opened it, or null.
    explicit GuiTipsWindow(const char* tipsName, const char* texts = nullptr, std::int32_t listFlag = 0,
                           GuiProduct* owner = nullptr);
    ~GuiTipsWindow() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void activate() override;
    void deactivate() override;
    void onRefreshKeyGuide() override;
    void updateOpening(float ms) override;
    void updateClosing(float ms) override;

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
    GuiTextLabel* guideLabel() const { return guide_; }  // null under a main menu
    GuiActionObject* framePart() const { return frame_; }
    GuiLabel* titleLabel() const { return title_; }
    GuiFontLabel* counterLabel() const { return counterLabel_; }
    bool hasRecord() const { return hasRecord_; }
    const TipsRecord& record() const { return record_; }
    const ClipPictureRequest& pictureRequest() const { return pictures_; }
    GuiAutoClipPicture* picture(std::int32_t index) const { return index == 0 || index == 1 ? picture_[index] : nullptr; }
    std::uint8_t openingStep() const { return openingStep_; }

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
    void setTitle(const char* text);
    void turnTo(TipsPage* page, std::int32_t index);
    void onInput(std::uint32_t hidId, GuiProduct* product) override;
    bool onLastPage() const { return page_ && page_->next == nullptr; }

    FixedName tipsName_;
    GuiProduct* owner_ = nullptr;
    TipsRecord record_;
    bool hasRecord_ = false;
    ClipPictureRequest pictures_;
    GuiAutoClipPicture* picture_[2] = {};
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
    GuiActionObject* frame_ = nullptr;
    GuiLabel* title_ = nullptr;
    GuiFontLabel* counterLabel_ = nullptr;
    char titleText_[16] = {};
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
