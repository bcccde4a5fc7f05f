// The notice banner: a short-lived screen announcing an event (a battle's start, a new area,
// an item, a crafting result ...) by a title and a message on one part of a GUI resource,
// shown for a display time (-1: until dismissed or replaced) and then closed. Dismissable
// types (screen flag 0x20) close early on decide. Only the GUI manager's notice routine
// makes it, one of each name at a time.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiActionObject;

class GuiBattleStartMessage : public GuiProduct {
public:
    static constexpr std::int32_t kAccessor = 55;
    // Resource slots the banner builds from.
    static constexpr std::int32_t kBannerSlot = 19;    // "gr_btlparts01"
    static constexpr std::int32_t kCraftSlot = 26;     // the crafting results' parts
    static constexpr std::int32_t kDedicatedSlot = 41; // type 1's own resource

    // Decide ends the display time of the banner it is given.
    class HidListener final : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };

    GuiBattleStartMessage();
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }
    // The least form's set-up, kept for its callers: type, display time, name, text, extra.
    void setUp(std::int32_t type, std::int32_t value, const char name[16], const char* text, std::int32_t value2);
    // Builds the tree for the type from the manager's resources and registers it closed.
    // A null text takes the 16-byte name.
    void build(std::int32_t type, std::int32_t displayTime, const char name[16], const char* text, std::int32_t extra);
    void updateOpening(float ms) override;
    void updateActive(float ms) override;
    // The display time runs out at the next update.
    void expire() { elapsed_ = float(displayTime_); }

    // Whether a type takes decide, and the title text id of a type with its extra.
    static bool isDismissable(std::int32_t type);
    static const char* titleOf(std::int32_t type, std::int32_t extra);

    std::int32_t getType() const { return type_; }
    std::int32_t getValue() const { return displayTime_; }
    std::int32_t getValue2() const { return extra_; }
    std::int32_t displayTime() const { return displayTime_; }
    float elapsed() const { return elapsed_; }
    const char* text() const { return text_; }
    const char* titleText() const { return title_.text(); }
    const char* messageText() const { return message_.text(); }
    const char* countText() const { return count_; }
    GuiActionObject* part() const { return part_; }
    std::int32_t effectHandle() const { return effect_; }
    static HidListener& hidListener();

private:
    GuiActionObject* choosePart(GuiComponent* root);
    void placeTexts();

    std::int32_t type_ = -1;
    std::int32_t displayTime_ = 0;
    float elapsed_ = 0.0f;
    std::int32_t extra_ = 0;
    char name_[17] = {};
    char text_[256] = {};
    GuiString title_;
    GuiString message_;
    char count_[256] = {};
    GuiActionObject* part_ = nullptr;  // the tree's
    std::int32_t effect_ = -1;
};

}  // namespace vireo::gui
