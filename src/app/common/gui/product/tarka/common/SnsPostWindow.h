// "#SnsPostWindow": one social-network post as the player sees it: its picture (the photograph
// just taken, or a picture loaded by number), the subject, the title, caption and message as a
// scrolling list of lines, the category icon and the attached item with its price. The SNS
// menu composes its own post in it; the post-reading menu shows a read post. Created closed
// and registered; its owner opens, fills and destroys it. GUI thread, under the manager's lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {
class GuiLabel;
class GuiMainScrollBar;
struct GuiLoadRequest;
}  // namespace vireo::gui

namespace vireo::gui::tarka::common {

// The lines of one text wrapped for its style label; the style is owned and deleted with the
// block. A longer text keeps its first maxLines lines.
class SnsTextBlock {
public:
    explicit SnsTextBlock(std::uint32_t maxLines);
    ~SnsTextBlock();
    SnsTextBlock(const SnsTextBlock&) = delete;
    SnsTextBlock& operator=(const SnsTextBlock&) = delete;

    // Takes the label over (the previous style is deleted).
    void setStyle(GuiLabel* style);
    GuiLabel* style() const { return style_; }
    // Wraps text into lines no wider than width pixels over the style's horizontal scale.
    void setText(const char* text, float width);
    const char* line(std::uint32_t index) const;
    std::uint32_t lineCount() const { return count_; }
    std::uint32_t maxLines() const { return max_; }

private:
    GuiString* lines_ = nullptr;
    std::uint32_t max_;
    std::uint32_t count_ = 0;
    GuiLabel* style_ = nullptr;
};

// The text list's rows: the title (2 lines), caption (2) and message (32) one after the other.
class SnsTextListImpl {
public:
    static constexpr std::uint32_t kVisibleRows = 9;
    static constexpr std::int32_t kRowHeight = 23;
    static constexpr float kListWidth = 440.0f;
    enum Block : std::uint32_t { kTitle, kCaption, kMessage, kBlockCount };

    SnsTextListImpl();
    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const;
    // The row shows the line in its block's style, or the empty text past the last line.
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {0.0f, 12.0f, 0.0f, 0.0f}; }
    // The line of the list's index and the block it stands in; null past the last line.
    const char* lineAt(std::uint32_t index, const SnsTextBlock** block) const;

    SnsTextBlock blocks[kBlockCount];
};

class SnsPostWindow : public GuiProduct {
public:
    using TextList = GuiVirtualListBox<SnsTextListImpl>;
    static constexpr std::int32_t kRootPart = 2025, kFramePart = 2027, kSubjectPart = 2028;
    static constexpr std::int32_t kTitleStylePart = 2029, kCaptionStylePart = 2030, kMessageStylePart = 2031;
    static constexpr std::int32_t kItemPart = 2040, kHeadingPart = 2410, kExtraPart = 2539, kPricePart = 2576;
    static constexpr float kSubjectWidth = 982.0f;
    static constexpr float kRestX = 97.0f, kRestY = 294.0f, kUpY = 194.0f;
    static constexpr float kSlideMs = 250.0f;
    static constexpr std::int32_t kScrollBarX = 1157;
    static constexpr std::int32_t kCategoryCount = 9;
    // The icon part of each category, -1 for none.
    static const std::int32_t kCategoryIconParts[kCategoryCount];

    // A negative number shows the photograph just taken; any other the SNS picture of the
    // number once its load request reports it loaded.
    explicit SnsPostWindow(std::int32_t pictureNumber);
    ~SnsPostWindow() override;

    void update(float ms) override;

    void setSubject(const char* text);
    void setTitle(const char* text);
    void setCaption(const char* text);
    void setMessage(const char* text);
    const char* getSubject() const { return subject_.text(); }
    const char* getTitle() const { return title_.text(); }
    const char* getCaption() const { return caption_.text(); }
    const char* getMessage() const { return message_.text(); }
    // The item line "$f_sns_09" with the item's icon and name ("$f_sns_26" for none); with
    // showPrice and an item, the price line "$f_sns_53".
    void setItem(const FixedName& id, bool showPrice);
    const FixedName& getItemId() const { return itemId_; }
    // 0 to 8: the category's icon alone; the extra part only for 3.
    void setCategory(std::int32_t category);
    void slideUp();
    void slideDown();
    // In photo mode: the picture shows the GUI texture "#backup".
    void usePhotoTexture();
    // In photo mode: the picture made again and updated once.
    void refreshPhoto();
    void scrollUp();
    void scrollDown();

    void setInputEnabled(bool on) { inputEnabled_ = on; }
    void setMenuMode(bool on) { menuMode_ = on; }
    bool photoMode() const { return photoMode_; }

    GuiLabel* subjectLabel() const { return subjectLabel_; }
    GuiLabel* itemLabel() const { return itemLabel_; }
    GuiLabel* priceLabel() const { return priceLabel_; }
    TextList* textList() const { return list_; }
    GuiMainScrollBar* scrollBar() const { return scrollBar_; }
    GuiActionObject* picture() const { return picture_; }
    GuiActionObject* categoryIcon(std::int32_t category) const;
    GuiActionObject* extraPart() const { return extraPart_; }
    GuiLoadRequest* pictureRequest() const { return request_; }
    // The list's scroll position in rows: the animated offset while it scrolls, else its top.
    float scrollRow() const;

private:
    void setBlockText(GuiString& string, SnsTextListImpl::Block block, const char* text);
    void createPicture();
    void placeRoot();

    struct Slide {
        float fromX = 0.0f, fromY = 0.0f, toX = 0.0f, toY = 0.0f;
        float elapsed = 0.0f;
        bool running = false;
    };

    bool photoMode_;
    GuiLabel* subjectLabel_ = nullptr;
    GuiString subject_;
    TextList* list_ = nullptr;
    GuiMainScrollBar* scrollBar_ = nullptr;
    bool inputEnabled_ = false;
    bool menuMode_ = false;
    GuiString title_, caption_, message_;
    GuiLabel* itemLabel_ = nullptr;
    GuiLabel* priceLabel_ = nullptr;
    FixedName itemId_{};
    GuiActionObject* picture_ = nullptr;
    Slide slide_;
    GuiActionObject* icons_[kCategoryCount] = {};
    float subjectScale_[2] = {1.0f, 1.0f};
    GuiActionObject* extraPart_ = nullptr;
    GuiLoadRequest* request_ = nullptr;
    char itemText_[256] = {};
    char priceText_[128] = {};
};

}  // namespace vireo::gui::tarka::common
