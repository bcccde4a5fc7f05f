// The two quest stamps. "#QuestDiscoverd" tells that a quest was found: the stamp with the
// quest's name plays its entrance with a sound and closes itself when it has ended.
// "#QuestEmblem" tells that a quest was accepted (kind 0) or completed (kind 1): the stamp of
// the kind plays its entrance with a sound and an effect, stays 2000 ms and closes itself;
// decide or cancel closes it at the next update. Both destroy themselves once closed.
#pragma once
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tarka/field/FieldButtonInput.h>
#include <app/common/gui/util/GuiButtonUtil.h>

#include <cstdint>
#include <string>

namespace vireo::gui::tarka::field {

class QuestDiscoveredEmblem : public GuiProduct, public IButtonEvent {
public:
    static constexpr std::int32_t kScreenKind = 19;
    static constexpr std::int32_t kResource = 19;  // "gr_btlparts01"
    static constexpr std::int32_t kStampParts = 2533, kCaptionLabel = 2534, kNameLabel = 2539;
    static constexpr float kStampShift = 100.0f;
    static constexpr std::int32_t kSound = 145;
    enum State : std::int32_t { kWaitEntrance, kWaitEnd, kClosing, kClosed };

    // Builds and queues itself with the GUI manager.
    QuestDiscoveredEmblem(GuiProduct* owner, std::int32_t questId);
    ~QuestDiscoveredEmblem() override;
    void update(float ms) override;

    std::int32_t questId() const { return questId_; }
    std::int32_t state() const { return state_; }
    GuiActionObject* stamp() const { return stamp_; }
    // The name label's text ("" while the quest table has no name for it).
    const std::string& nameText() const { return name_; }

private:
    FieldButtonListener<QuestDiscoveredEmblem, kScreenKind> listener_;
    GuiProduct* owner_;
    GuiActionObject* stamp_ = nullptr;
    std::int32_t questId_;
    std::int32_t state_ = kWaitEntrance;
    std::string caption_, name_;
    std::uint8_t lastState_ = 0;
};

class QuestStatusEmblem : public GuiProduct, public IButtonEvent {
public:
    static constexpr std::int32_t kScreenKind = 18;
    static constexpr std::int32_t kResource = 19;
    static constexpr float kHoldMs = 2000.0f;
    enum Kind : std::int32_t { kAccepted = 0, kCompleted = 1 };
    enum State : std::int32_t { kWaitEntrance = 0, kWaitEnd = 1, kHolding = 2, kClose = 4, kClosed = 5 };
    struct KindRow {
        std::int32_t stamp, captions[2], kindLabels[2];
        const char* kindText;
        const char* effect;
        std::int32_t sound;
    };
    // Kinds 0 and 1; null for any other.
    static const KindRow* kindRow(std::int32_t kind);

    // Builds and queues itself for kinds 0 and 1; other kinds build nothing (registered()
    // false: the creator drops it).
    QuestStatusEmblem(GuiProduct* owner, std::int32_t kind, std::int32_t soundSet);
    ~QuestStatusEmblem() override;
    void update(float ms) override;
    void onButton5() override { state_ = kClose; }
    void onButton6() override { state_ = kClose; }

    bool registered() const { return registered_; }
    std::int32_t emblemKind() const { return kind_; }
    std::int32_t soundSet() const { return soundSet_; }
    std::int32_t state() const { return state_; }
    float holdTime() const { return holdTime_; }
    std::int32_t effectHandle() const { return effect_; }
    GuiActionObject* stamp() const { return stamp_; }

private:
    FieldButtonListener<QuestStatusEmblem, kScreenKind> listener_;
    GuiProduct* owner_;
    GuiActionObject* stamp_ = nullptr;
    std::int32_t kind_;
    std::int32_t soundSet_;
    std::int32_t state_ = kWaitEntrance;
    float holdTime_ = kHoldMs;
    std::int32_t effect_ = -1;
    bool registered_ = false;
    std::string caption_, kindText_;
    std::uint8_t lastState_ = 0;
};

}  // namespace vireo::gui::tarka::field
