// The credit roll "#CreditRoll": a text with a small markup scrolled up line by line (a title
// line, "<" headings, "<name.dds" pictures, tab lines of names in one to four columns, "::"
// paragraph blocks), one line every interval; once the last line has left the screen it shows
// the maker logo and the second logo in turn and closes (the settings page's roll shows none
// and closes at once). Without a text of its own the roll reads the file "staff" of the "pack"
// texture pack, which its opening asks the GUI loads for. It takes no input. Main thread,
// under the GUI manager's lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
#include <app/common/gui/core/GuiProduct.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui {

struct GuiLoadRequest;

// How the roll reads its text: lines of at most 255 characters, the markup of each line and
// the area's code conversions. One emission is one row of up to four items.
class GuiCreditMarkup {
public:
    static constexpr std::size_t kLineSize = 256;
    static constexpr std::size_t kBlockSize = 4096;
    static constexpr std::int32_t kMaxItems = 4;
    enum Kind : std::int32_t { kEnd, kEmpty, kItems, kBlockOpen, kBlockClose };
    struct Item {
        char text[kLineSize];
        std::int32_t layout;
        std::int32_t colour;
        float scale;
        bool picture;
        bool blockFont;
    };
    struct Row {
        Kind kind = kEnd;
        std::int32_t count = 0;
        Item items[kMaxItems];
    };

    GuiCreditMarkup() = default;
    void reset(const char* text, std::int32_t area, std::int32_t language);
    // The next row; a block's opening row holds its text in blockText() (cut to 4095
    // characters with one report).
    Row next();
    const char* blockText() const { return block_; }
    std::int32_t columns() const { return columns_; }
    bool inBlock() const { return blockMode_; }
    bool atEnd() const { return !cursor_ || !*cursor_; }

    // One line from the cursor (carriage returns skipped, a leading "|" dropped, codes
    // converted); false at the end.
    bool readLine(char (&out)[kLineSize]);

private:
    void convert(char* line) const;
    bool isGroupStop(const char* afterTab) const;
    std::int32_t leadByte() const;
    void readBlock();

    const char* cursor_ = nullptr;
    std::int32_t area_ = 0;
    std::int32_t language_ = 0;
    std::int32_t columns_ = 1;
    bool blockMode_ = false;
    char block_[kBlockSize] = {};
};

// A text line of the roll: it owns its text.
class GuiCreditText : public GuiPrimitiveText {
public:
    GuiCreditText(const char* text, const GuiFont& font, std::uint32_t colour, float scale);
    float width() const { return width_; }
    float scale() const { return scaleX; }
    void setScale(float scale) { scaleX = scaleY = scale; }

private:
    char text_[GuiCreditMarkup::kLineSize];
    float width_ = 0.0f;
};

// A picture of the roll: a GUI texture of the "pack" group at its own size.
class GuiCreditPicture : public GuiPrimitiveRectangle {
public:
    explicit GuiCreditPicture(const char* name);
    float pictureWidth() const { return float(width); }
    float pictureHeight() const { return float(height); }

private:
    std::uint8_t image_[64] = {};
    std::uint8_t source_[16] = {};
};

// The scrolling holder of the roll's items: every item rises 42 / divisor pixels a
// millisecond and goes once it has left the top.
class GuiCreditRollList : public GuiComponent {
public:
    static constexpr float kRise = 42.0f;
    static constexpr std::uint32_t kColours[3] = {0xffffffffu, 0xffecc46cu, 0xffd8d7a0u};
    explicit GuiCreditRollList(float divisor) : divisor_(divisor > 0.0f ? divisor : 1.0f) {}
    void update(float ms) override;
    bool empty() const { return getFirstChild() == nullptr; }
    float divisor() const { return divisor_; }

private:
    float divisor_;
};

class GuiCreditRoll : public GuiProduct {
public:
    static constexpr const char* kName = "#CreditRoll";
    static constexpr const char* kStaffFile = "staff";
    static constexpr const char* kPackName = "pack";
    static constexpr const char* kMakerLogo = "varn";
    static constexpr const char* kSecondLogo = "Pervanlogo";
    static constexpr float kDefaultInterval = 500.0f, kBlockInterval = 250.0f;
    static constexpr float kEntryY = 760.0f, kLogoStopY = 360.0f;
    static constexpr std::int32_t kBlockLayout = 10;

    // The GUI pack of the credits and the letter of the interval record, by area and language.
    static std::int32_t packNumber(std::int32_t area, std::int32_t language);
    static char intervalLetter(std::int32_t area, std::int32_t language);
    // A text item's x and scale at a layout (0-10) for its width and scale.
    static void placeText(std::int32_t layout, float width, float scale, float blockWidth, float* x,
                          float* scaleOut);
    static float pictureX(float width) { return (1088.0f - width) / 2.0f + 96.0f; }

    // Null: the staff file of the pack. The text stays the caller's while the roll lives.
    explicit GuiCreditRoll(const char* text = nullptr);
    ~GuiCreditRoll() override;

    void open(bool immediate, bool withInput) override;
    void updateOpening(float ms) override;
    void update(float ms) override;

    // The settings page's roll has no end logos.
    void setShowEndLogos(bool on) { showEndLogos_ = on; }
    bool showEndLogos() const { return showEndLogos_; }
    const char* text() const { return text_; }
    float interval() const { return interval_; }
    std::int32_t endPhase() const { return endPhase_; }
    float endTimer() const { return endTimer_; }
    GuiCreditRollList* list() const { return list_; }
    GuiActionObject* endLogo() const { return endLogo_; }
    std::int32_t packStep() const { return packStep_; }
    // Emits the next line at the offset (what the update does each interval).
    void emitLine(float offset);

private:
    void startText();
    static void setPrototypeMenuFlag(bool on);
    GuiActionObject* makeLogo(const char* name, float y);

    GuiCreditRollList* list_ = nullptr;
    GuiLoadRequest* packRequest_ = nullptr;
    const char* text_ = nullptr;
    char* ownedText_ = nullptr;
    GuiCreditMarkup markup_;
    GuiActionObject* endLogo_ = nullptr;
    float endTimer_ = -1.0f;
    float interval_ = kDefaultInterval;
    float savedInterval_ = kDefaultInterval;
    float blockWidth_ = 0.0f;
    std::int32_t endPhase_ = 0;
    std::int32_t packStep_ = 0;
    bool showEndLogos_ = true;
    float elapsed_ = 0.0f;
};

}  // namespace vireo::gui
