// The name plate "#NamePlate" of a field character: a plate over the actor's "icon_name" node
// (or, for a model without that node, a head's height over its origin) with the actor's
// display name, from part 2980 of "gr_btlparts01". It never takes the focus, follows the
// actor every update and hides while the point is off screen. Screen kind 3.
#pragma once
#include <app/common/gui/GuiProduct.h>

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
    static constexpr std::int32_t kResource = 19;  // "gr_btlparts01"
    static constexpr std::int32_t kPlatePart = 2980, kNameLabel = 2982;
    // Metres over the actor's origin when its model has no such node.
    static constexpr float kHeadHeight = 2.0f;
    struct CreateArgs {
        std::int32_t actor = -1;
        std::int32_t unused = 0;
        std::int32_t value = 0;
    };

    NamePlate();
    ~NamePlate() override;
    // Builds the plate over the node of the actor and queues it with the GUI manager; its id,
    // -1 (nothing queued) without a manager or an actor.
    std::int32_t create(const CreateArgs* args, const char* node);
    // Reads the actor's display name again into the label; 1 when it changed, else 0.
    std::int32_t requestUpdateName();
    // The mission star level and the social "good" marks are not drawn by this plate: each
    // says so once; the second answers no changed bits.
    void requestUpdateMissionLevel();
    std::int32_t requestUpdateSnsGoodLevel();
    void update(float ms) override;

    std::int32_t actor() const { return actor_; }
    std::int32_t value() const { return value_; }
    const std::string& nameText() const { return name_; }
    bool isOnScreen() const { return onScreen_; }

private:
    void follow();

    std::int32_t actor_ = -1;
    std::int32_t value_ = 0;
    char node_[16] = {};
    std::string name_;
    GuiLabel* label_ = nullptr;
    GuiActionObject* plate_ = nullptr;
    bool onScreen_ = false;
};

}  // namespace vireo::gui::tarka::field
