/*
 * Fades a captured frame by moving an alpha over time, and holds the pointer to the installed
 * snapshot service that other filters reach through installed(). A capture is requested first,
 * start() sets the range and duration, update() moves the alpha once the snapshot is ready, and
 * draw() hands that alpha to the snapshot. Whenever the picture begins or ceases to cover the
 * frame, the manager is told to hide or show the GUI.
 */
#include <app/common/gui/filter/GuiCrossFadeProduct.h>
#include <app/common/gui/filter/GuiFilterSnapshot.h>
#include <app/common/gui/manager/GuiManager.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>

namespace vireo::gui::filter {
namespace {

GuiFilterSnapshot* gSnapshot = nullptr;

bool snapshotReady() { return gSnapshot && gSnapshot->isReady(); }

}  // namespace

GuiFilterSnapshot* GuiFilterSnapshot::installed() { return gSnapshot; }
void GuiFilterSnapshot::install(GuiFilterSnapshot* snapshot) { gSnapshot = snapshot; }

void GuiCrossFadeFilter::capture(bool loop, bool show) {
    if (!gSnapshot) return;
    gSnapshot->request(kCapturePoint, loop);
    if (!show) return;
    alpha_ = 1.0f;
    visible_ = true;
}

// Like capture(), this changes alpha and visibility without reporting; the next update() tells the
// manager.
void GuiCrossFadeFilter::endCapture(bool show) {
    if (!gSnapshot) return;
    gSnapshot->endLoop();
    if (!show) return;
    alpha_ = 1.0f;
    visible_ = true;
}

void GuiCrossFadeFilter::start(float durationMs, float alphaFrom, float alphaTo) {
    debugPrintf("[guifilter]StartCrossFadeFilter : FadeTime=%f Alpha=%f->%f\n", double(durationMs), double(alphaFrom),
                double(alphaTo));
    elapsed_ = 0.0f;
    duration_ = durationMs;
    from_ = alphaFrom;
    to_ = alphaTo;
    // Only the current alpha is clamped; from_ and to_ keep their raw values. A fade from 2 to 0
    // over 1000 ms therefore stays opaque for its first 500 ms.
    alpha_ = std::clamp(alphaFrom, 0.0f, 1.0f);
    state_ = 1;
    if (alphaFrom > 0.0f) visible_ = true;
    reportCovering();
}

void GuiCrossFadeFilter::startFromCurrent(float durationMs, float alphaTo) { start(durationMs, alpha_, alphaTo); }

void GuiCrossFadeFilter::clear() {
    visible_ = false;
    alpha_ = 0.0f;
    state_ = 0;
    reportCovering();
}

bool GuiCrossFadeFilter::covers() const { return visible_ && snapshotReady() && alpha_ >= 1.0f; }

// Reports changes only. The manager counts shows and hides, so repeating a state each frame would
// unbalance its count.
void GuiCrossFadeFilter::reportCovering() {
    const bool shown = !covers();
    if (shown == shown_) return;
    shown_ = shown;
    if (manager_) manager_->showHideGui(shown);
}

void GuiCrossFadeFilter::update(float delta) {
    // The clock stands still until the snapshot is ready, so no part of the fade is lost while
    // waiting for the capture.
    if (state_ == 1 && run_ && snapshotReady()) {
        elapsed_ += delta * 1000.0f;
        // At or past the duration first, so a zero duration never divides.
        if (elapsed_ >= duration_) {
            alpha_ = to_;
            state_ = 0;
            debugPrintf("[guifilter]CrossFadeEnd\n");
        } else {
            // For example, 1 to 0 over 500 ms gives 0.968 after 16 ms.
            alpha_ = from_ + (to_ - from_) * elapsed_ / duration_;
        }
    }
    alpha_ = std::clamp(alpha_, 0.0f, 1.0f);
    if (alpha_ > 0.0f) visible_ = true;
    reportCovering();
}

void GuiCrossFadeFilter::draw(std::int32_t item) {
    if (item != 0 || !visible_ || !gSnapshot) return;
    gSnapshot->draw(alpha_);
}

GuiCrossFadeProduct::GuiCrossFadeProduct(GuiCrossFadeFilter* filter) : GuiProduct("#GuiCrossFade"), filter_(filter) {
    setDrawLayer(9);
}

GuiCrossFadeProduct::~GuiCrossFadeProduct() = default;

void GuiCrossFadeProduct::draw(std::int32_t item) {
    if (filter_) filter_->draw(item);
}

}  // namespace vireo::gui::filter
