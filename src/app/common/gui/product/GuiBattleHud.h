// The battle head-up display's screens as far as the GUI manager and the facade drive them:
// the chain window, the character
// information number, the enemy information, the arts name, the formation effect and the
// cinematic command texts. Each keeps what it is given and answers the queries asked of it,
// opening and closing through the screen base; their own parts and drawing are not built yet.
#pragma once
#include <app/common/gui/product/GuiFieldHud.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/product/GuiMessageWindow.h>

#include <cstdint>

namespace vireo::gui {

class GuiLabel;
class GuiResourceProvider;

// The chain window "#BtlChain": nine values, the target word and its second word, the
// gauge's hidden bit and the target's screen position (x, y, w).
class GuiBattleChainInfo : public GuiHudScreen {
public:
    static constexpr std::int32_t kAccessor = 36;
    GuiBattleChainInfo(GuiResourceProvider* resource, GuiResourceProvider* font);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }
    GuiResourceProvider* font() const { return font_; }
    // Values 0-7 and the target's battle handle: a valid handle shows her name (with her
    // letter); an invalid one keeps the text.
    void setValues(const std::int32_t values[9]);
    std::int32_t value(std::int32_t i) const { return i >= 0 && i < 9 ? values_[i] : 0; }
    const char* nameText() const { return name_; }
    GuiLabel* nameLabel() const { return label_; }
    void setTargetWord(std::int32_t value) {
        targetWord_ = value;
        secondWord_ = 0;
    }
    std::int32_t targetWord() const { return targetWord_; }
    std::int32_t secondWord() const { return secondWord_; }
    void setSecondWord(std::int32_t value) { secondWord_ = value; }
    void setGaugeHidden(bool hidden) { gaugeHidden_ = hidden; }
    bool isGaugeHidden() const { return gaugeHidden_; }
    void setTargetPosition(float x, float y, float w) {
        target_[0] = x;
        target_[1] = y;
        target_[2] = w;
    }
    const float* targetPosition() const { return target_; }

private:
    GuiResourceProvider* font_;
    GuiLabel* label_ = nullptr;
    char name_[64] = {};
    std::int32_t values_[9] = {};
    std::int32_t targetWord_ = 0;
    std::int32_t secondWord_ = 0;
    bool gaugeHidden_ = false;
    float target_[3] = {0.0f, 0.0f, 1.0f};
};

// A character information number: the value as "%d" in its label, the root placed at
// (x - 256, y - 32) of the position.
class GuiBattleCharaInfo : public GuiHudScreen {
public:
    static constexpr std::int32_t kAccessor = 51;
    explicit GuiBattleCharaInfo(GuiResourceProvider* resource);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }
    void showNumber(const Vector& position, const Vector& position2, std::int32_t value);
    const char* label() const { return label_; }

private:
    char label_[16] = {};
};

// The enemy information "#Augur": the enemy and value it was made for, its two resources and
// the last entry the battle pushed for a character. Its layout and entries are not drawn yet:
// an entry is kept (code, handle and the enemy's name id) for the screen to show.
class GuiAugur : public GuiHudScreen {
public:
    GuiAugur(const void* enemy, std::int32_t value, GuiResourceProvider* resource, GuiResourceProvider* parts);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessAugur ? this : nullptr; }
    const void* enemy() const { return enemy_; }
    std::int32_t getValue() const { return value_; }
    GuiResourceProvider* parts() const { return parts_; }
    // Nothing for handle -1 or any handle the battle does not resolve to a character (a
    // stale one has no information to read).
    void setEntryForChara(std::int32_t code, std::int32_t handle);
    std::int32_t info(std::int32_t i) const { return i == 0 || i == 1 ? info_[i] : 0; }
    const FixedName& enemyId() const { return enemyId_; }

private:
    const void* enemy_;
    std::int32_t value_;
    GuiResourceProvider* parts_;
    std::int32_t info_[2] = {};
    FixedName enemyId_{};
};

// The battle arts name: a message window showing the name, with its set-up values and the
// owner reference its caller clears before letting it go.
class GuiBattleArtsName : public GuiMessageWindow {
public:
    // The stamp a battle parts resource must pass to serve the arts name.
    static constexpr std::int32_t kPartsStamp = 2009061900;
    // The creator gives it its resource and sets it up from the name's text.
    GuiBattleArtsName(std::int32_t value, std::int32_t a, std::int32_t b, void* owner);
    GuiProduct* getAccessor(std::int32_t slot) override {
        return slot == kAccessArtsName || slot == kAccessMessageWindow ? this : nullptr;
    }
    // The battle parts when they are there and newer than the stamp, else the fallback.
    static GuiResourceProvider* chooseResource(GuiResourceProvider* battleParts, GuiResourceProvider* fallback);
    std::int32_t value(std::int32_t i) const { return i >= 0 && i < 3 ? values_[i] : 0; }
    // Follows the combatant (values 0 and 2: her battle handle and joint) inside the safe frame,
    // or closes once active when she is gone.
    void update(float ms) override;
    void* owner() const { return owner_; }
    void clearOwner() { owner_ = nullptr; }

private:
    std::int32_t values_[3];
    void* owner_;
};

// The banner "$role_change" in the middle of the screen while the battle plays the Vantor
// change (parts 1515 of the battle parts; without them it shows nothing but still opens and
// closes). It keeps updating while ordinary screens are held, never takes the input focus,
// and moves to draw layer 4 while the battle is held, unless the battle's social-network menu
// is open. Its owner closes it; it is destroyed when closed.
class GuiBattleVantorEffect : public GuiHudScreen {
public:
    static constexpr std::int32_t kAccessor = 32;
    static constexpr std::int32_t kBannerParts = 1515;
    explicit GuiBattleVantorEffect(GuiResourceProvider* resource);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }
    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    // Registers it closed.
    void build();
    GuiActionObject* banner() const { return banner_; }

private:
    GuiActionObject* banner_ = nullptr;  // the tree's
    GuiString text_;
    std::uint8_t seenState_ = kConstructed;
};

// A cinematic command's text: the command, its value and whether it was told to finish.
class GuiBattleCinematicCommandText : public GuiHudScreen {
public:
    static constexpr std::int32_t kAccessor = 61;
    GuiBattleCinematicCommandText(const char* name, std::int32_t command, std::int32_t value,
                                  GuiResourceProvider* resource);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }
    std::int32_t command() const { return command_; }
    std::int32_t getValue() const { return value_; }
    void setValue(std::int32_t value) { value_ = value; }
    // Closes it for destruction.
    void finish();
    bool isFinished() const { return finished_; }

private:
    std::int32_t command_;
    std::int32_t value_;
    bool finished_ = false;
};

}  // namespace vireo::gui
