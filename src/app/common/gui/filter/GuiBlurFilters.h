// The pause and result backgrounds: the last captured frame shown blurred, desaturated and
// scan-lined, fading in after a start and out after an end. Each controller keeps the
// parameter block it would hand to the blurred-snapshot renderer; the renderer (its device
// programs and the scratch render targets) is not built, so nothing is drawn and only the
// timelines run. A fade-in waits for the installed snapshot to be ready; with no snapshot
// facility installed at all nothing would ever become ready, so the timelines run on their
// own time and the waits on them (the zone's pause, the pause choice) still end.
#pragma once
#include <cstdint>

namespace vireo::gui {
class GuiManager;
}

namespace vireo::gui::filter {

// The renderer's parameter block, as the controllers fill it.
struct GuiBlurBlock {
    std::int32_t mode = 0;
    float baseAlpha = 0.0f;
    float background = 0.0f;
    float blurStep = 5.0f;
    float unused = 1.0f;
    float scanLineAlpha = 0.5f;
    float desaturation = 0.5f;
    float halfWidth = 1.0f, halfHeight = 1.0f;
    float centreX = 0.0f, centreY = 0.0f;
    float baseColourScale = 1.0f;
    float postColourScale = 1.0f;
    std::int32_t source = 0;  // 0 the snapshot, else a framework render target
    std::uint32_t flags = 0;
};

// The renderer's compiled programs (vertex and pixel programs version 3.0): the nine-tap blur
// pair, the blur with desaturation and scan lines, and the copy pair.
enum class GuiBlurProgram { kBlurVertex, kBlurPixel, kEffectPixel, kCopyVertex, kCopyPixel };
const void* blurProgramCode(GuiBlurProgram program, std::uint32_t* size);

// Whether the snapshot a fade-in waits for is there (see above).
bool isBlurSourceReady();

class GuiPauseFilter {
public:
    // manager: where covering changes are reported and the menu background layer is read.
    explicit GuiPauseFilter(GuiManager* manager = nullptr) : manager_(manager) {}

    void start(std::int32_t type, float durationMs);
    void end(float durationMs);
    void clear();
    // delta in seconds.
    void update(float delta);

    bool isIdle() const { return state_ == 0; }
    bool isActive() const { return active_; }
    std::int32_t state() const { return state_; }
    std::int32_t type() const { return type_; }
    const GuiBlurBlock& block() const { return block_; }
    void setFadeOutSwitch(bool on) { fadeOut_ = on; }
    // Active at full strength over a ready snapshot while the menu background layer is 12 and
    // the blurred-snapshot renderer has its programs; changes are reported to the manager's
    // show/hide count.
    bool covers() const;
    // The renderer's programs-ready flag (off while no renderer draws the background).
    void setProgramsReady(bool on) { programsReady_ = on; }
    // Whether a cutscene plays (the capture point of type 0 follows it); null: none plays.
    static void setCutsceneQuery(bool (*playing)());
    static bool cutscenePlaying();

private:
    void reportCovering();

    GuiManager* manager_;
    GuiBlurBlock block_;
    bool active_ = false;
    std::int32_t state_ = 0;  // 0 idle, 1 fading in, 2 fading out
    float elapsed_ = 0.0f;
    float duration_ = 0.0f;
    float startAlpha_ = 0.0f;
    float halfFrom_ = 1.0f, halfTo_ = 1.0f;
    bool fadeOut_ = true;
    std::int32_t type_ = 0;
    bool programsReady_ = false;
    bool shown_ = true;  // the last covering state reported: not covering
};

class GuiResultFilter {
public:
    // item: the draw item, 0 (no scan lines) or 1.
    void start(float durationMs, std::int32_t item);
    void end(float durationMs);
    void clear();
    void update(float delta);

    bool isIdle() const { return state_ == 0; }
    bool isActive() const { return active_; }
    std::int32_t state() const { return state_; }
    std::int32_t drawItem() const { return item_; }
    const GuiBlurBlock& block() const { return block_; }
    void setFadeOutSwitch(bool on) { fadeOut_ = on; }

private:
    GuiBlurBlock block_;
    bool active_ = false;
    std::int32_t state_ = 0;
    float elapsed_ = 0.0f;
    float duration_ = 0.0f;
    float startAlpha_ = 0.0f;
    bool fadeOut_ = true;
    std::int32_t item_ = 0;
};

}  // namespace vireo::gui::filter
