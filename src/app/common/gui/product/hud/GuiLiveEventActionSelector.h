// The live-event action selector "#livetrg": the screen dims, a title stage shows, then the
// event's message with up to four answers on the four places of a panel (from the event's
// "r_select" record, or five "$chpt_save_yes" answers without one), on "gr_live_trg". It keeps
// running while the game is paused for it.
//
// The GUI-wide choice word is -1 from its construction until the player confirms an answer. A
// direction picks the answer at that place of the panel (up, right, down, left: the answers of
// slot kinds 2, 0, 3 and 1), the decide button records the picked answer's kind and closes the
// selector for destruction; the script that showed it reads the word and ends the pause.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>
#include <string>

namespace vireo::gui {

class GuiActionObject;
class GuiFont;
class GuiFrame;
class GuiLabel;
class GuiPrimitiveText;

class GuiLiveEventActionSelector : public GuiProduct {
public:
    static constexpr std::int32_t kAccessor = 64;
    static constexpr std::int32_t kResource = 42;  // "gr_live_trg"
    static constexpr std::int32_t kSlots = 5;
    static constexpr std::int32_t kNoAnswerKind = 6;

    // data: the event's 16-character name (null: none); value: the mode (2 the quiz).
    GuiLiveEventActionSelector(const void* data, std::int32_t value);
    ~GuiLiveEventActionSelector() override;
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }
    const void* data() const { return data_; }
    std::int32_t getValue() const { return mode_; }

    // Fills the answers, builds both stages and registers the screen closed.
    void build();
    void open(bool immediate, bool withInput) override;
    void updateOpening(float ms) override;
    void update(float ms) override;

    // The entry of that value is confirmed: the choice word takes it.
    void confirm(std::int32_t entryValue);
    static std::int32_t choice();
    // Panel place 0-3 (up, right, down, left); others pick nothing.
    void pick(std::int32_t place);
    std::int32_t picked() const { return picked_; }
    // The slot kind of a panel place, -1 for none.
    static std::int32_t placeKind(std::int32_t place);
    // With an answer picked: its kind confirmed, the selector closed for destruction.
    void decide();

    const char* eventName() const { return name_; }
    std::int32_t slotKind(std::int32_t slot) const { return slot >= 0 && slot < kSlots ? slots_[slot].kind : -1; }
    const char* slotText(std::int32_t slot) const { return slot >= 0 && slot < kSlots ? slots_[slot].text : ""; }
    GuiFrame* titleStage() const { return title_; }
    GuiFrame* choiceStage() const { return choices_; }
    GuiActionObject* choicesPanel() const { return panel_; }
    GuiPrimitiveText* message() const { return message_; }
    std::int32_t openingPhase() const { return phase_; }

    // The label's scale for its laid-out width w: (s, s) while the maximum holds w x s, else
    // (maximum / w, s).
    static void fitLabelScale(GuiLabel* label, float s, std::int32_t maxWidth);
    // The wrap width for the message in lines of width pixels. A Japanese message of at most
    // two lines takes a line break after its first sentence when it still fits in two lines
    // (the message changes; its widest line answers); in languages 0, 9 and 10 a short last
    // line narrows the lines when that costs no line.
    static std::int32_t fitMessageWidth(const GuiFont& font, std::string& message, std::int32_t width,
                                        std::int32_t language);
    // The byte offset behind the first two-byte full stop, question or exclamation mark (and
    // a full-width space right after it) of a Japanese text; -1 for none.
    static std::int32_t findSentenceBreak(const char* text);

private:
    struct Slot {
        std::int32_t kind = 0;
        char text[16] = {};
    };
    void fillSlots();
    void buildTitle(GuiResourceProvider* provider, const char* titleText);
    void buildMessage(GuiResourceProvider* provider, const char* fallbackText, float s);
    void buildChoices(GuiResourceProvider* provider, float s);

    const void* data_;
    char name_[17] = {};
    std::int32_t mode_;
    Slot slots_[kSlots];
    bool recordFound_ = false;
    char messageId_[64] = {};
    GuiString answers_[kSlots];
    GuiString titleText_;
    GuiString messageSource_;
    std::string messageText_;  // what the message primitive shows
    GuiFrame* title_ = nullptr;
    GuiFrame* choices_ = nullptr;
    GuiActionObject* panel_ = nullptr;
    GuiPrimitiveText* message_ = nullptr;
    std::int32_t phase_ = 0;
    float phaseTimer_ = 0.0f;
    std::int32_t picked_ = -1;
    std::uint8_t seenState_ = 0xFF;
};

}  // namespace vireo::gui
