// The backgrounds the social-network menus stand in front of: "#SnsBg" (the menu's 2-D
// background, with the profile photograph it can show), "#SnsNpcBg" (the post-reading menu's)
// and "#SnsBg3d" (a 3-D background that stands in for the main menu's own while it is open).
// Each is created closed and registered; its owner opens, closes and destroys it. GUI thread.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui::tarka::common {

class SnsProfileSnapPicture;

// The update both 2-D backgrounds share: on becoming active the root's action 1 stops and 2
// plays.
class SnsBgBase : public GuiProduct {
public:
    void update(float ms) override;

protected:
    // part: the background's part in the main menu's resource.
    SnsBgBase(const char* name, std::uint32_t drawLayer, std::int32_t part);
    void finishConstruction();

private:
    std::uint8_t lastState_ = kConstructed;
};

class SnsBg final : public SnsBgBase {
public:
    static constexpr std::int32_t kPart = 2056;
    explicit SnsBg(std::uint32_t drawLayer);
    void showProfilePicture();
    void hideProfilePicture();
    SnsProfileSnapPicture* profilePicture() const { return picture_; }

private:
    SnsProfileSnapPicture* picture_ = nullptr;  // owned through the root
};

class SnsNpcBg final : public SnsBgBase {
public:
    static constexpr std::int32_t kPart = 2378;
    explicit SnsNpcBg(std::uint32_t drawLayer);
};

class SnsBg3d final : public GuiProduct {
public:
    static constexpr std::int32_t kPart = 2056;
    explicit SnsBg3d(std::uint32_t drawLayer);
    ~SnsBg3d() override;
    void draw(std::int32_t pass) override;
    void close(bool immediate) override;
    void updateOpening(float ms) override;
    void setDrawEnabled(bool on) { drawEnabled_ = on ? 1 : 0; }
    bool drawEnabled() const { return drawEnabled_ != 0; }
    // Whether it holds the main menu's own background hidden now.
    bool hidesMenuBackground() const { return hidden_; }

private:
    void showMenuBackground(bool shown);
    std::int32_t drawEnabled_ = 1;
    bool hidden_ = false;
};

}  // namespace vireo::gui::tarka::common
