// The encounter transition: a captured frame held opaque while the battle is set up, then
// faded out over the battle, with the encounter screen effect and sound. Start-before holds
// the timeline at the hold time until start-after releases it; at the end time the
// completion callback runs once. Its screen "#GuiEncount" (own item, layer 7, works while
// the GUI is paused) only draws it.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {
class GuiManager;
}

namespace vireo::gui::filter {

class GuiEncountFilter {
public:
    using Callback = void (*)(void* user);
    // The effect and sound the encounter plays; the defaults go to the effect and sound
    // modules (tests put doubles here).
    struct Ports {
        std::int32_t (*playEffect)(const char* name, std::uint32_t flags) = nullptr;
        void (*finishEffect)(std::int32_t handle) = nullptr;
        void (*destroyEffect)(std::int32_t handle) = nullptr;
        void (*playSound)(const char* name) = nullptr;
    };
    static constexpr float kHoldTime = 1200.0f;
    static constexpr float kEndTime = 2400.0f;
    static constexpr const char* kEffectName = "v07e451622eb417";
    static constexpr const char* kSoundName = "system_encnt";

    explicit GuiEncountFilter(GuiManager* manager = nullptr);
    void setManager(GuiManager* manager) { manager_ = manager; }
    void setPorts(const Ports& ports);

    void startBefore(std::int32_t style, std::int32_t capturePoint);
    void startAfter();
    void startCrossFade();
    void end();
    void clear();
    void setCallback(void* user, Callback callback);
    // delta in seconds, 0 while the GUI is paused.
    void update(float delta);
    void draw(std::int32_t item);

    bool active() const { return active_; }
    float alpha() const { return alpha_; }
    float elapsed() const { return elapsed_; }
    bool forceOpaque() const { return forceOpaque_; }
    std::int32_t effect() const { return effect_; }

private:
    void runCallback();

    GuiManager* manager_;
    Ports ports_;
    float elapsed_ = 0.0f;
    bool hold_ = false;
    float alpha_ = 1.0f;
    bool active_ = false;
    bool forceOpaque_ = false;
    std::uint8_t captureRequests_ = 0;
    std::int32_t style_ = 0;
    Callback callback_ = nullptr;
    void* user_ = nullptr;
    std::int32_t effect_ = -1;
    bool shown_ = true;
};

class GuiEncountProduct : public GuiProduct {
public:
    explicit GuiEncountProduct(GuiEncountFilter* filter);
    ~GuiEncountProduct() override;
    void draw(std::int32_t item) override;

private:
    GuiEncountFilter* filter_;
};

}  // namespace vireo::gui::filter
