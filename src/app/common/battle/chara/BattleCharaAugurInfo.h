// A battle character's enemy information: the knowledge forwards to the persistent record of
// the character's kind (none for characters without one), the facts answer live from the
// character. Battle events and scans open information items.
#pragma once
#include <app/common/db/battle/AugurInfo.h>

#include <cstdint>

namespace vireo::db {
class BattleConstants;
}

namespace vireo::battle {

class BattleDamageSource;

class BattleCharaAugurInfo : public db::IAugurInfo {
public:
    static constexpr std::int32_t kScanOrderCount = 41;
    static constexpr std::int32_t kCostLevelCount = 7;

    std::int32_t owner = -1;

    // record null: the forwarded queries answer 0 and the openings change nothing.
    void setRecord(db::AugurInfo* record) { record_ = record; }
    db::AugurInfo* getRecord() const { return record_; }

    // Opens the item when closed; whether it opened. With notify the battle's services hear
    // which item of which character opened (the HUD's notice).
    bool reveal(std::int32_t item, bool notify);
    void revealLaunch() { reveal(18, true); }
    void revealStatus(std::int32_t status);
    void revealDefeat();
    // Items 10 + e of the elements e (0..7) of the source's hit hitIndex.
    void revealHitElements(const BattleDamageSource& source, std::int32_t hitIndex);
    // The spec's part item number n (0 none) opens 50 + n, else 51 + part. A part outside 0..4
    // or an item past the record's items is reported and opens nothing.
    void revealPart(std::int32_t part, std::int32_t partItemNumber);
    bool isElementOpen(std::int32_t element) const { return isRevealed(10 + element); }
    // Statuses without an item read as open.
    bool isStatusOpen(std::int32_t status) const;
    // Spends the record's unspent points plus these along the scan order, never skipping a
    // closed item it cannot afford; whether any item opened. Unspent points stay on the record.
    bool addScanPoints(std::int32_t points);

    // The seven scan costs by level; reloaded from the battle constants when a battle starts.
    static std::int32_t getScanCost(std::int32_t level);
    static void loadScanCosts(const db::BattleConstants& constants);
    static void resetScanCosts();

    bool isRevealed(std::int32_t item) const override { return record_ != nullptr && record_->isRevealed(item); }
    void setRevealed(std::int32_t item, bool value) override {
        if (record_ != nullptr) record_->setRevealed(item, value);
    }
    void reveal(std::int32_t item) override {
        if (record_ != nullptr) record_->reveal(item);
    }
    void hide(std::int32_t item) override {
        if (record_ != nullptr) record_->hide(item);
    }
    void toggle(std::int32_t item) override {
        if (record_ != nullptr) record_->toggle(item);
    }
    bool getParameter(std::int32_t item) const override { return record_ != nullptr && record_->getParameter(item); }
    FixedName getNameText() const override;
    std::int32_t getSlot8() const override;
    std::int32_t getSlot9() const override { return 0; }
    std::int32_t getSlot10() const override;
    std::uint32_t getMaxHp() const override;
    std::uint32_t getLevelClass() const override { return record_ != nullptr ? record_->getLevelClass() : 0; }
    void getSlot13(std::int32_t* out) const override { *out = 0; }
    void getSlot14(std::int32_t* out) const override { *out = 0; }
    // Element affinity class, 0 while the element is hidden.
    std::int32_t getStatusValue(std::int32_t element) const override;
    // Element rate, 100 while the element is hidden.
    std::int32_t getStatus(std::int32_t element) const override;
    // 100 minus the character's immunity to the status, within 0..100.
    std::int32_t getResistance(std::int32_t status) const override;
    // Parts 0..4; others are reported and answer 0, an empty name or a cleared record.
    std::uint32_t getBreakValue(std::int32_t part) const override;
    FixedName getPartSpec(std::int32_t part) const override;
    FixedName getPartName(std::int32_t part) const override;
    void getDrop(db::BattleCharaSpecDrop* out, std::int32_t part) const override;

    // Whether a status is active on the character.
    bool hasStatus(std::int32_t status) const;

private:
    db::AugurInfo* record_ = nullptr;
};

}  // namespace vireo::battle
