// The enemy information "#Augur": one enemy's name with its letter, level and HP, its
// category and class, five drops, ten status resistances, six element affinities and five
// breakable parts (three rows of them show at a time, paged up and down), beside a 3-D model of
// the enemy. An entry shows only once the enemy's information object has revealed it; until then
// a placeholder stands in. Built from its own resource ("gr_augur") and the battle parts. In
// battle it has a command listener: cancel answers through it, and the page buttons ask it for
// another enemy; the monster list shows a book entry without one and steers it itself.
// GUI thread, under the GUI lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <map>
#include <string>

namespace vireo::db {
class IAugurInfo;
}

namespace vireo::gui {

class GuiActionObject;
class GuiComponent;
class GuiLabel;
class GuiModelViewer;
class GuiPanel;
class GuiResourceProvider;

class GuiAugur;

// What the enemy information tells its owner: a command (GuiAugur::kCommand...) and a value (0).
class AugurCommandListener {
public:
    virtual ~AugurCommandListener() = default;
    virtual void onAugurCommand(GuiAugur* screen, std::int32_t command, std::int32_t value) = 0;
};

class GuiAugur : public GuiProduct {
public:
    static constexpr std::int32_t kPartRows = 5, kDropRows = 5, kStatusEntries = 10, kElementRows = 6;
    static constexpr std::int32_t kCodeCount = 64;
    // The command listener's commands: cancel, and the next and previous enemy.
    static constexpr std::int32_t kCommandCancel = 0, kCommandNext = 1, kCommandPrevious = 2;
    // The page buttons that ask for another enemy.
    static constexpr std::uint32_t kButtonPrevious = 0x100, kButtonNext = 0x800;

    class HidListener final : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    GuiAugur(AugurCommandListener* listener, bool switching);
    ~GuiAugur() override;
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessAugur ? this : nullptr; }

    // Registers it with the manager, builds the layout from its own resource and the second,
    // and rests closed.
    void build(GuiResourceProvider* second);
    // One entry of an enemy: code 0-63, its id (a chara spec's name), its information and its
    // battle handle (-1 for a book entry).
    void setEntry(std::int32_t code, const FixedName& id, const db::IAugurInfo* info, std::int32_t handle);
    // Nothing for handle -1 or any handle the battle does not resolve to a character.
    void setEntryForChara(std::int32_t code, std::int32_t handle);
    // Every entry of a monster-book key; nothing for an empty key or one without a spec.
    void showMonster(const FixedName& id);
    void clear();
    void setGuideText(const char* textId);
    void setPartScroll(std::int32_t index);
    bool previousPage();
    bool nextPage();
    // The monster list's own listener in place of the screen's.
    void replaceListener(GuiProduct::HidListener* listener) { override_ = listener; }
    void setNoData(bool on) { noData_ = on; }
    bool noData() const { return noData_; }

    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void update(float ms) override;
    void updateOpening(float ms) override;
    void updateActive(float ms) override;
    void draw(std::int32_t pass) override;

    AugurCommandListener* commandListener() const { return listener_; }
    bool switchingAllowed() const { return switching_; }
    const FixedName& enemyId() const { return enemyId_; }
    std::int32_t partScroll() const { return scroll_; }
    GuiModelViewer* modelViewer() const { return viewer_; }
    bool ownsViewer() const { return ownViewer_ != nullptr; }

    // The layout's pieces (null where the resource lacks them).
    enum HeaderLabel { kName, kHpCaption, kHp, kSlash, kMaxHp, kLevelCaption, kLevel, kHeaderLabels };
    GuiLabel* headerLabel(std::int32_t i) const { return i >= 0 && i < kHeaderLabels ? header_[i] : nullptr; }
    GuiActionObject* levelGroup() const { return levelGroup_; }
    GuiLabel* categoryLabel() const { return category_; }
    GuiActionObject* classHeader() const { return classHeader_; }
    GuiActionObject* classRow() const { return classRow_; }
    GuiLabel* classLabel() const { return class_; }
    GuiLabel* dropLabel(std::int32_t k) const { return k >= 0 && k < kDropRows ? drops_[k] : nullptr; }
    GuiActionObject* statusMark(std::int32_t i) const {
        return i >= 0 && i < kStatusEntries ? statusMark_[i] : nullptr;
    }
    GuiLabel* statusLabel(std::int32_t i) const {
        return i >= 0 && i < kStatusEntries ? status_[i] : nullptr;
    }
    // By element slot 0-7 (3 and 5 have no row).
    GuiLabel* elementLabel(std::int32_t slot) const {
        return slot >= 0 && slot < 8 ? element_[slot] : nullptr;
    }
    GuiActionObject* partRow(std::int32_t i) const { return i >= 0 && i < kPartRows ? partRow_[i] : nullptr; }
    GuiLabel* partLabel(std::int32_t i) const { return i >= 0 && i < kPartRows ? partName_[i] : nullptr; }
    bool partPresent(std::int32_t i) const { return i >= 0 && i < kPartRows && present_[i]; }
    GuiActionObject* upArrow() const { return up_; }
    GuiActionObject* downArrow() const { return down_; }
    GuiActionObject* noDataPanel() const { return noDataPanel_; }
    GuiLabel* guideLabel() const { return guide_; }
    GuiLabel* buttonLabel() const { return button_; }
    GuiPanel* partPanel() const { return partPanel_; }
    // The text a label was given ("$" ids as they are; "" for none).
    const char* textOf(const GuiLabel* label) const;

    // The status entry of a resistance code; -1 (one report) for another code.
    static std::int32_t getResistIndex(std::int32_t code);
    // The element row slot of an affinity code 10-17.
    static std::int32_t elementSlot(std::int32_t code);
    static HidListener& hidListener();

private:
    void changeEnemy(std::int32_t code, const FixedName& id, const db::IAugurInfo* info);
    void showModel(const FixedName& id);
    void resetModelView();
    void setName(const FixedName& id, const db::IAugurInfo* info);
    void showNoData();
    void showCategoryAndClass(const FixedName& id);
    void layoutPartRows();
    void placeHpSlash();
    std::int32_t findPartRow(const FixedName& id, std::int32_t index) const;
    void setText(GuiLabel* label, const char* text);
    void setColours(GuiLabel* label, const std::uint8_t main[4], const std::uint8_t second[4]);
    void setPlayerControl(bool on);

    AugurCommandListener* listener_;
    bool switching_;
    GuiProduct::HidListener* override_ = nullptr;
    GuiModelViewer* viewer_ = nullptr;
    GuiModelViewer* ownViewer_ = nullptr;
    bool noData_ = false;
    bool viewerShown_ = false;
    bool holdsPlayerPad_ = false;
    FixedName enemyId_{};
    std::int32_t effect_ = -1;
    bool effectStarted_ = false;
    std::int32_t scroll_ = 0;
    bool present_[kPartRows] = {};
    std::uint8_t seenState_ = kConstructed;

    GuiLabel* header_[kHeaderLabels] = {};
    GuiActionObject* levelGroup_ = nullptr;
    GuiActionObject* levelSibling_ = nullptr;
    GuiActionObject* headerPart_ = nullptr;
    GuiLabel* category_ = nullptr;
    GuiActionObject* classHeader_ = nullptr;
    GuiActionObject* classRow_ = nullptr;
    GuiLabel* class_ = nullptr;
    GuiLabel* drops_[kDropRows] = {};
    GuiActionObject* statusMark_[kStatusEntries] = {};
    GuiLabel* status_[kStatusEntries] = {};
    GuiLabel* element_[8] = {};
    GuiActionObject* partRow_[kPartRows] = {};
    GuiLabel* partName_[kPartRows] = {};
    GuiActionObject* partIcon_[kPartRows] = {};
    GuiActionObject* up_ = nullptr;
    GuiActionObject* down_ = nullptr;
    GuiLabel* guide_ = nullptr;
    GuiLabel* button_ = nullptr;
    GuiPanel* partPanel_ = nullptr;
    GuiActionObject* noDataPanel_ = nullptr;
    std::map<const GuiLabel*, GuiString> texts_;
    std::map<const GuiLabel*, std::string> shown_;  // each label's text as set (ids unresolved)
};

}  // namespace vireo::gui
