// One quest in detail ("#QuestWindow"): state glyph and title, for ordinary and bulletin-board
// quests an info, a reward and a requirement line, for bulletin-board quests the days left,
// and the texts of the quest's open steps broken into pages, turned page by page or step by
// step (pages in GuiMainQuestWindowPages.cpp). It changes nothing in the game. The lines are
// the labels of the common resource's page 1875; without that resource they are labels placed
// in code, so the window reads the same with or without it. GUI thread, under the lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tips/ClipPictureRequest.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <string>

namespace vireo::gui {

class GuiFont;

// One page of a step: its bytes with the style codes that open and close it.
struct QuestWindowPage {
    QuestWindowPage* previous = nullptr;
    QuestWindowPage* next = nullptr;
    std::string text;
    std::int32_t pageNumber = 0;   // within its step, from 0
    std::int32_t stepOrdinal = 0;  // among the open steps, from 0
    std::int32_t stepKind = 0;     // picks the step caption
};

namespace questlog {
// The caption of a step kind.
const char* stepCaption(std::int32_t kind);
// The colour-code lead and trail base of a language.
std::uint8_t colourLead(std::int32_t language);
std::uint8_t colourBase(std::int32_t language);
}  // namespace questlog

class GuiMainQuestWindow : public GuiProduct {
public:
    static constexpr std::int32_t kLineBufferSize = 16384;
    // The common resource's page of the window (its lines, plates and the picture's place).
    static constexpr std::int32_t kPagePart = 1875;
    // A done quest's marks: the stamp and the tag of the HUD resource (provider 19), the
    // title's plate of the common resource.
    static constexpr std::int32_t kHudResourceSlot = 19, kDoneStampPart = 2980, kDoneTagPart = 3004,
                                  kDonePlatePart = 2517;
    GuiMainQuestWindow(const FixedName& questName, std::int32_t kind, std::int32_t stage);
    ~GuiMainQuestWindow() override;

    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void onRefreshKeyGuide() override;  // header text
    void updateOpening(float ms) override;
    void updateClosing(float ms) override;

    // Pages.
    void buildStepPages();
    // Appends the pages of one step text and answers their number (0 for an empty text). The
    // font's metrics break the lines; the language picks the style codes.
    std::int32_t paginateStep(std::int32_t ordinal, std::int32_t kind, const char* text);
    std::int32_t paginateStep(std::int32_t ordinal, std::int32_t kind, const char* text, const GuiFont& font,
                              std::int32_t language);
    void showPage();
    void decidePage();
    void previousPage();
    void nextPage();
    void previousStep(bool toFirstPage);
    void nextStep();
    void handleButtons(std::uint32_t pressed);

    // Lines. buildItemText writes at most size - 1 bytes and a terminator, and answers the
    // bytes written (0 when the item or its sheet is missing).
    bool buildRequirementText(GuiLabel* label, const std::uint8_t* record);
    bool buildRewardText(GuiLabel* label, bool completed);
    static std::int32_t buildItemText(char* buffer, std::int32_t size, const FixedName& itemName,
                                      std::int32_t count, bool withOwned, bool firstItem);
    static void fitLabelToWidth(GuiLabel* label, const char* text, float width);
    static void replaceFadeActions(GuiActionObject* object);

    // Seen by tests.
    std::int32_t kind() const { return kind_; }
    std::int32_t stage() const { return stage_; }
    std::int32_t pageCount() const { return pageCount_; }
    std::int32_t pageIndex() const { return pageIndex_; }
    std::int32_t openStepCount() const { return openStepCount_; }
    std::int32_t stepPages(std::int32_t ordinal) const { return ordinal >= 0 && ordinal < 8 ? stepPages_[ordinal] : 0; }
    const QuestWindowPage* firstPage() const { return first_; }
    const QuestWindowPage* currentPage() const { return current_; }
    bool turning() const { return turning_; }
    const std::uint8_t* questRecord() const { return record_; }
    GuiLabel* line(std::int32_t which) const { return which >= 0 && which < kLineCount ? lines_[which] : nullptr; }
    GuiTextLabel* bodyText() const { return body_; }
    GuiActionObject* partsTree() const { return partsTree_; }
    bool builtFromParts() const { return fromParts_; }
    // The stamp, plate and tag (null each when not shown).
    GuiActionObject* doneMark(std::int32_t which) const { return which >= 0 && which < 3 ? doneMarks_[which] : nullptr; }
    GuiLabel* stepCaptionLabel() const { return caption_; }
    const char* pageCounterText() const { return pageCounter_; }
    const char* stepCounterText() const { return stepCounter_; }
    const char* headerText() const { return header_.c_str(); }
    const char* lineText(std::int32_t which) const {
        return which >= 0 && which < kLineCount ? lineTexts_[which].c_str() : "";
    }

    enum Line : std::int32_t {
        kStateLine,
        kTitleLine,
        kInfoCaption,
        kInfoLine,
        kRewardCaption,
        kRewardLine,
        kRequirementCaption,
        kRequirementLine,
        kRemainingCaption,
        kRemainingLine,
        kIconLine,
        kIconCaption,
        kLineCount,
    };

private:
    class Listener : public HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    void appendPage(const char* start, const char* end, std::uint32_t startStyle, std::uint32_t endStyle,
                    std::int32_t pageNumber, std::int32_t ordinal, std::int32_t kind, std::int32_t language);
    void setLine(std::int32_t which, const char* text);
    void pageTurn();
    // A line's label: the page part's label (null when the part is missing) or, without the
    // page parts, a label placed in code.
    GuiLabel* lineLabel(std::int32_t partsId, float x, float y, std::int32_t box);
    float captionRoom(std::int32_t captionId, std::int32_t lineId) const;
    static void fadeWithWindow(GuiLabel* label);
    void hidePart(GuiActionObject* part);

    Listener listener_;
    QuestWindowPage* first_ = nullptr;
    QuestWindowPage* last_ = nullptr;
    QuestWindowPage* current_ = nullptr;
    std::int32_t pageCount_ = 0;
    GuiLabel* lines_[kLineCount] = {};
    std::string lineTexts_[kLineCount];
    GuiLabel* pageCounterLabel_ = nullptr;
    GuiLabel* stepCounterLabel_ = nullptr;
    GuiLabel* caption_ = nullptr;
    GuiActionObject* partsTree_ = nullptr;
    bool fromParts_ = false;
    GuiActionObject* doneMarks_[3] = {};
    GuiTextLabel* body_ = nullptr;
    GuiAutoClipPicture* picture_ = nullptr;
    const std::uint8_t* record_ = nullptr;
    FixedName questName_{};
    ClipPictureRequest pictureRequest_;
    std::int32_t pageIndex_ = 0;
    std::int32_t stage_;
    std::int32_t stepPages_[8] = {};
    std::int32_t openStepCount_ = 0;
    bool turning_ = false;
    std::int32_t kind_;
    std::uint8_t openingState_ = 0;
    std::uint8_t lastState_ = kConstructed;
    char pageCounter_[16] = {};
    char stepCounter_[16] = {};
    std::string header_;
    std::string captionText_;
};

}  // namespace vireo::gui
