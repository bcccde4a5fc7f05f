// The name plate "#NamePlate" of a field character: over its head (node 49) the display name,
// for a social-network character its five "good" marks, for a mission character the mission
// plate with up to three stars, and a marker while the character can be talked to. From part
// 2195 (2966 for a mission plate) of "gr_btlparts01". It never takes the focus, opens and closes
// with the field HUD's plate switch, fades in and out over 500 ms scaled by the camera
// distance, and hides behind the background (the ray is cast on interval frames only).
// Screen kind 3.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>
#include <string>

namespace vireo::gui {
class GuiLabel;
class GuiActionObject;
}

namespace vireo::gui::tarka::field {

class NamePlate : public GuiProduct {
public:
    static constexpr std::int32_t kScreenKind = 3;
    static constexpr std::int32_t kDrawLayer = 11;
    static constexpr std::int32_t kResource = 19;  // "gr_btlparts01"
    static constexpr std::int32_t kPlateParts = 2195, kMissionPlateParts = 2966;
    static constexpr std::int32_t kSecondLabel = 2196, kNameLabel = 2197, kMarker = 2198, kIconGroup = 2199,
                                  kSocialMark = 2200, kFirstStar = 2201, kGoodGroup = 2504, kFirstGoodMark = 2506;
    static constexpr std::int32_t kStars = 3, kGoodMarks = 5;
    // The width a mission plate centres by.
    static constexpr float kMissionWidth = 0.01f;
    // The ray's phase: every 15 ms interval, staggered by the plate's stamp.
    static constexpr std::int32_t kSightInterval = 15;
    // Flag bits: social character; good level shown (3 bits); last line of sight; mission.
    static constexpr std::uint32_t kSocial = 0x1, kGoodShift = 1, kGoodMask = 0xe, kSight = 0x10, kMission = 0x20;
    struct CreateArgs {
        std::int32_t actor = -1;
        std::int32_t unused = 0;
        std::int32_t value = 0;
    };

    NamePlate();
    ~NamePlate() override;
    // Builds the plate of the actor and queues it with the GUI manager, created closed; its id,
    // -1 (nothing queued) without a manager or an actor. name is kept as given.
    std::int32_t create(const CreateArgs* args, const char* name);
    // The actor's display name again into the name label (plain text for a social character,
    // else text that may hold text ids) and the second label; the width follows. 1 when the
    // name changed, else 0.
    std::int32_t requestUpdateName();
    // The mission star level: star i hidden from i = level on; -1 takes the stars away for
    // good, and later calls skip them.
    void requestUpdateMissionLevel();
    // The good level of a social character (0..7): mark i hidden from i = level on. The level
    // shown.
    std::int32_t requestUpdateSnsGoodLevel();
    void update(float ms) override;
    void draw(std::int32_t pass) override;

    std::int32_t actor() const { return actor_; }
    std::int32_t value() const { return value_; }
    const std::string& nameText() const { return name_; }
    const std::string& givenName() const { return given_; }
    std::uint32_t plateFlags() const { return flags_; }
    float width() const { return width_; }
    float fadeTimer() const { return fadeTimer_; }
    GuiActionObject* star(std::int32_t i) const { return i >= 0 && i < kStars ? stars_[i] : nullptr; }
    GuiActionObject* goodMark(std::int32_t i) const;
    GuiActionObject* marker() const { return marker_; }
    GuiActionObject* plateParts() const { return parts_; }
    // Line-of-sight rays cast so far (one per interval frame).
    std::int32_t sightTests() const { return sightTests_; }

private:
    std::int32_t actor_ = -1;
    std::int32_t value_ = 0;
    std::string given_;
    std::string name_;
    GuiString nameText_;
    float fadeTimer_ = 0.0f;
    float width_ = 0.0f;
    std::uint8_t stamp_ = 0;
    std::uint32_t flags_ = 0x1c;
    std::int32_t sightTests_ = 0;
    GuiActionObject* parts_ = nullptr;
    GuiLabel* label_ = nullptr;
    GuiLabel* second_ = nullptr;
    GuiActionObject* iconGroup_ = nullptr;
    GuiActionObject* marker_ = nullptr;
    GuiActionObject* socialMark_ = nullptr;
    GuiActionObject* goodGroup_ = nullptr;
    GuiActionObject* stars_[kStars] = {};
};

}  // namespace vireo::gui::tarka::field
