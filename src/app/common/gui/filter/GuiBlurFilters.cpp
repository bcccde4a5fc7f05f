#include <app/common/gui/filter/GuiBlurFilters.h>

#include <app/common/gui/filter/GuiFilterSnapshot.h>
#include <app/common/gui/manager/GuiManager.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/Alternative/StaticHandle.h>

#include <algorithm>

namespace vireo::gui::filter {
namespace {

constexpr std::int32_t kCutsceneCapture = 3;
constexpr std::int32_t kFieldCapture = 12;
constexpr std::int32_t kResultCapture = 9;
constexpr std::int32_t kCoveredMenuLayer = 12;

bool (*gCutscenePlaying)() = nullptr;

void requestSnapshot(std::int32_t capturePoint) {
    if (GuiFilterSnapshot* snapshot = GuiFilterSnapshot::installed()) snapshot->request(capturePoint, false);
}

// The share of the duration gone; 1 at or past it (a zero duration never divides).
float progress(float elapsed, float duration) { return elapsed >= duration ? 1.0f : elapsed / duration; }

}  // namespace

// shaders/GuiBlurSnapshot.hlsl, built by vireo-shaders.
namespace BlurSnapshotCode {
using Varn::Kiva::Engine::Memory::Alternative::IHandle;
IHandle& BlurVS();
IHandle& BlurPS();
IHandle& BlurEffectPS();
IHandle& CopyVS();
IHandle& CopyPS();
}  // namespace BlurSnapshotCode

const void* blurProgramCode(GuiBlurProgram program, std::uint32_t* size) {
    using namespace BlurSnapshotCode;
    IHandle* handle = nullptr;
    switch (program) {
    case GuiBlurProgram::kBlurVertex: handle = &BlurVS(); break;
    case GuiBlurProgram::kBlurPixel: handle = &BlurPS(); break;
    case GuiBlurProgram::kEffectPixel: handle = &BlurEffectPS(); break;
    case GuiBlurProgram::kCopyVertex: handle = &CopyVS(); break;
    case GuiBlurProgram::kCopyPixel: handle = &CopyPS(); break;
    }
    if (size) *size = handle ? std::uint32_t(handle->GetSize()) : 0;
    return handle ? handle->GetAddress() : nullptr;
}

bool isBlurSourceReady() {
    GuiFilterSnapshot* snapshot = GuiFilterSnapshot::installed();
    return !snapshot || snapshot->isReady();
}

void GuiPauseFilter::setCutsceneQuery(bool (*playing)()) { gCutscenePlaying = playing; }
bool GuiPauseFilter::cutscenePlaying() { return gCutscenePlaying && gCutscenePlaying(); }

void GuiPauseFilter::start(std::int32_t type, float durationMs) {
    std::int32_t capture = kCutsceneCapture;
    switch (type) {
    case 0:
        block_.blurStep = 5.0f;
        block_.scanLineAlpha = 0.5f;
        block_.desaturation = 0.5f;
        block_.background = 1.0f;
        if (!(gCutscenePlaying && gCutscenePlaying())) capture = kFieldCapture;
        break;
    case 1:
        block_.blurStep = 3.0f;
        block_.scanLineAlpha = 0.0f;
        block_.desaturation = 0.75f;
        block_.background = 1.0f;
        break;
    case 2:
        block_.blurStep = 5.0f;
        block_.scanLineAlpha = 0.5f;
        block_.desaturation = 0.5f;
        block_.background = 1.0f;
        block_.baseColourScale = 0.7f;
        break;
    default: break;
    }
    block_.unused = 1.0f;
    requestSnapshot(capture);
    startAlpha_ = block_.baseAlpha;
    elapsed_ = 0.0f;
    duration_ = durationMs;
    state_ = 1;
    active_ = true;
    type_ = type;
    debugPrintf("[guifilter]StartPause : FadeTime=%f\n", double(durationMs));
}

void GuiPauseFilter::end(float durationMs) {
    if (!active_) return;
    startAlpha_ = block_.baseAlpha;
    elapsed_ = 0.0f;
    duration_ = durationMs;
    state_ = 2;
    debugPrintf("[guifilter]EndPause : FadeTime=%f\n", double(durationMs));
}

void GuiPauseFilter::clear() {
    block_ = GuiBlurBlock{};
    active_ = false;
    state_ = 0;
    elapsed_ = 0.0f;
    reportCovering();
}

void GuiPauseFilter::update(float delta) {
    const bool fadingIn = state_ == 1 && isBlurSourceReady();
    const bool fadingOut = state_ == 2 && fadeOut_;
    if (fadingIn || fadingOut) {
        elapsed_ += delta * 1000.0f;
        const float d = progress(elapsed_, duration_);
        const float half = halfFrom_ + (halfTo_ - halfFrom_) * d;
        block_.halfWidth = block_.halfHeight = half;
        if (fadingIn) {
            block_.baseAlpha = std::min(1.0f, startAlpha_ + (1.0f - startAlpha_) * d);
            if (d >= 1.0f) {
                block_.baseAlpha = 1.0f;
                state_ = 0;
            }
        } else {
            block_.baseAlpha = std::max(0.0f, startAlpha_ - startAlpha_ * d);
            block_.background = type_ == 1 ? 0.0f : block_.baseAlpha;
            if (d >= 1.0f) {
                block_.baseAlpha = 0.0f;
                block_.background = 0.0f;
                state_ = 0;
                active_ = false;
            }
        }
    }
    reportCovering();
}

bool GuiPauseFilter::covers() const {
    // Only a background that is drawn and has a frame to show may stand in for the scene:
    // hidden behind one nobody draws, the scene would go black.
    GuiFilterSnapshot* snapshot = GuiFilterSnapshot::installed();
    return programsReady_ && active_ && block_.baseAlpha >= 1.0f && snapshot && snapshot->isReady() && manager_ &&
           manager_->getMenuBackgroundLayer() == kCoveredMenuLayer;
}

void GuiPauseFilter::reportCovering() {
    const bool shown = !covers();
    if (shown == shown_) return;
    shown_ = shown;
    if (manager_) manager_->showHideGui(shown);
}

void GuiResultFilter::start(float durationMs, std::int32_t item) {
    if (active_) return;
    block_.blurStep = 3.0f;
    block_.desaturation = 0.75f;
    block_.background = 1.0f;
    block_.scanLineAlpha = item == 1 ? 0.5f : 0.0f;
    block_.unused = 1.0f;
    requestSnapshot(kResultCapture);
    startAlpha_ = block_.baseAlpha;
    elapsed_ = 0.0f;
    duration_ = durationMs;
    state_ = 1;
    active_ = true;
    item_ = item;
    debugPrintf("[guifilter]StartResult : FadeTime=%f\n", double(durationMs));
}

void GuiResultFilter::end(float durationMs) {
    if (!active_) return;
    startAlpha_ = block_.baseAlpha;
    elapsed_ = 0.0f;
    duration_ = durationMs;
    state_ = 2;
    debugPrintf("[guifilter]EndResult : FadeTime=%f\n", double(durationMs));
}

void GuiResultFilter::clear() {
    block_ = GuiBlurBlock{};
    active_ = false;
    state_ = 0;
    elapsed_ = 0.0f;
}

void GuiResultFilter::update(float delta) {
    const bool fadingIn = state_ == 1 && isBlurSourceReady();
    const bool fadingOut = state_ == 2 && fadeOut_;
    if (!fadingIn && !fadingOut) return;
    elapsed_ += delta * 1000.0f;
    // The result's ramp is the time gone over the duration from the start alpha, not a share
    // of the remaining way: from 0.4 it is full at 60 % of the duration.
    const float step = progress(elapsed_, duration_);
    if (fadingIn) {
        block_.baseAlpha = std::min(1.0f, startAlpha_ + step);
        if (step >= 1.0f) {
            block_.baseAlpha = 1.0f;
            state_ = 0;
        }
    } else {
        block_.baseAlpha = std::max(0.0f, startAlpha_ - step);
        block_.background = block_.baseAlpha;
        if (step >= 1.0f) {
            block_.baseAlpha = 0.0f;
            block_.background = 0.0f;
            state_ = 0;
            active_ = false;
        }
    }
}

}  // namespace vireo::gui::filter
