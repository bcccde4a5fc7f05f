// The dramatic text "#dramatic": story text over the game in the subtitle font, without a
// window. Scrolling (languages 0, 8 and 10, and every zone outside 30-39): the text is cut into
// lines that enter at the bottom one after another, are revealed over 2000 ms and rise until
// they leave the top; the screen closes once the last is gone. Centred: a chain of field text
// records is joined into one passage shown in the middle until the next replaces it. Up to 128
// texts wait in the queue; the speed factor scales the whole screen's time.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vireo::gui {

class IGuiFieldInterface;

// The shown lines, each a text primitive child; they rise in scrolling mode.
class GuiDramaticTextList : public GuiComponent {
public:
    static constexpr float kRisePerMs = 0.021f;
    explicit GuiDramaticTextList(bool centred) : centred_(centred) {}
    void update(float ms) override;
    // The line is placed and appended; its text must outlive it (the list keeps it).
    GuiPrimitiveText* addLine(std::unique_ptr<char, void (*)(char*)> text);
    std::int32_t lineCount(const GuiActionObject* line) const;

private:
    struct Held {
        GuiActionObject* line;
        std::unique_ptr<char, void (*)(char*)> text;
        std::int32_t lines;
    };
    void forget(GuiActionObject* line);
    bool centred_;
    std::vector<Held> held_;
};

class GuiDramaticText : public GuiProduct {
public:
    static constexpr std::size_t kQueueSize = 128;
    static constexpr std::int32_t kMaxChainRecords = 128;
    static constexpr float kRevealMs = 2000.0f;

    // The way of showing from the language and the current zone.
    GuiDramaticText();
    explicit GuiDramaticText(bool centred);
    ~GuiDramaticText() override;

    // A factor of 0 or less (or no number) would stand the screen still for ever: it counts as 1.
    void setSpeed(float factor) { speed_ = factor > 0.0f && factor < 1.0e6f ? factor : 1.0f; }
    float speed() const { return speed_; }
    bool isCentred() const { return centred_; }
    static bool isScrollMode();
    // A text id (first 16 bytes): its lines queued, or in centred mode its chain's passage.
    void addText(const char* textId);
    void update(float ms) override;

    std::size_t queued() const { return queue_.size(); }
    const char* queuedText(std::size_t i) const { return i < queue_.size() ? queue_[i].get() : nullptr; }
    GuiDramaticTextList* list() const { return list_; }

    // The chain walks over the field's text records (key: a text id without its "$"). Both
    // stop at a key already visited or after 128 records, with one report.
    static bool isInChain(IGuiFieldInterface* field, const FixedName& from, const FixedName& key);
    // The texts of the chain from key joined with "@r", a GUI heap buffer; null when none.
    static char* joinChainText(IGuiFieldInterface* field, const FixedName& key);

private:
    using Text = std::unique_ptr<char, void (*)(char*)>;
    void queue(Text text, int line);
    float speed_ = 1.0f;
    bool centred_ = false;
    FixedName lastKey_{};
    std::vector<Text> queue_;
    GuiDramaticTextList* list_ = nullptr;
};

}  // namespace vireo::gui
