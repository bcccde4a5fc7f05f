// The fade filter's named full-screen colour fades. Each fade has an id (the smallest free
// one), a name of up to 31 characters, one of four fade layers (the depth at which it is
// drawn) and a hold flag (it does not advance while the GUI is paused); the list is ordered by
// layer, registration order within a layer. The GUI manager steps the fades each frame and
// reports the largest alpha as its fade amount; while a fade covers the frame the world is
// hidden through the world switch the application installs. Drawing the fades comes with the
// fade screen of the filter family. The GUI manager's lock guards it.
#pragma once
#include <cstdint>
#include <list>

namespace vireo::gui {

class GuiFadeFilter {
public:
    static constexpr std::uint32_t kNameSize = 32;
    static constexpr std::uint8_t kNewLayer = 127;

    struct Color {
        float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    };
    struct Fade {
        std::int32_t id = 0;
        char name[kNameSize] = {};
        std::uint8_t layer = kNewLayer;
        bool hold = false;
        float elapsed = 0.0f;  // ms
        Color current, from, to;
        float duration = 0.0f;  // ms
        bool done = true;
        std::int32_t curve = 0;  // 0 linear, 1 fast start, 2 slow start
    };
    // Shows (true) or hides the 3-D world under the fades; null: nothing is switched.
    using WorldSwitch = void (*)(bool shown);

    static GuiFadeFilter& instance();
    static void setWorldSwitch(WorldSwitch worldSwitch);

    // Every fade removed; enabled, the world shown, no alpha.
    void clear();
    // The fade's id; a known name keeps its id and place and takes the layer and hold flag.
    // -1 for an empty name or when no fade can be made.
    std::int32_t registerFade(const char* name, std::int32_t layer, bool hold);
    bool addNamedFade(const char* name, std::int32_t layer, std::int32_t hold) {
        return registerFade(name, layer, hold != 0) >= 0;
    }
    void removeFade(std::int32_t id);
    void removeNamedFade(const char* name);
    // The id of the fade of that name, -1 when absent.
    std::int32_t findNamedFade(const char* name) const;
    const Fade* fadeById(std::int32_t id) const;
    const Fade* fadeByName(const char* name) const;
    const std::list<Fade>& fades() const { return fades_; }
    std::int32_t count() const { return std::int32_t(fades_.size()); }

    // From one colour to another over the duration in ms: a duration whose whole part is 1 or
    // less sets the target at once and finishes the fade. An unknown id or name: nothing.
    void start(std::int32_t id, const Color& from, const Color& to, float duration, std::int32_t curve);
    void start(const char* name, const Color& from, const Color& to, float duration, std::int32_t curve);
    void startFromCurrent(const char* name, const Color& to, float duration, std::int32_t curve);
    // All zeros for an unknown id or name.
    Color currentColor(std::int32_t id) const;
    Color currentColor(const char* name) const;

    // Every fade done at alpha 0 with its time used up; the world is hidden until the next
    // update shows it again.
    void finishAll();
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // One frame: delta in seconds; paused holds the held fades; pauseMenuShown (the pause
    // menu's state 1) shows the world whatever the fades.
    void update(float delta, bool paused, bool pauseMenuShown);
    float largestAlpha() const { return largestAlpha_; }
    bool worldShown() const { return worldShown_; }
    // The direction of the last layer fade (true: fading in).
    void setDirection(bool fadeIn) { fadeIn_ = fadeIn; }
    bool direction() const { return fadeIn_; }

    static float curveValue(std::int32_t curve, float t);

private:
    Fade* find(std::int32_t id);
    Fade* find(const char* name);
    const Fade* find(const char* name) const;
    void switchWorld(bool shown);

    std::list<Fade> fades_;
    bool enabled_ = true;
    bool worldShown_ = true;
    bool fadeIn_ = false;
    float largestAlpha_ = 0.0f;
};

}  // namespace vireo::gui
