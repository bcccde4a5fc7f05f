/*
 * Runs the timeline of an encounter transition: a captured frame is held opaque, then fades out
 * while an effect and a sound accompany it. startBefore() requests the capture and sets the hold,
 * startAfter() lifts it, and update() advances the time and works out the alpha that draw() uses.
 * Effects and sound go through replaceable function ports. A registered callback runs once when
 * the transition finishes, is ended or is cleared.
 */
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/filter/GuiEncountProduct.h>
#include <app/common/gui/filter/GuiFilterSnapshot.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/sound/SoundInterface.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>

namespace vireo::gui::filter {
namespace {

std::int32_t playEncountEffect(const char* name, std::uint32_t flags) {
    effect::EffectCreateInfo info;
    info.reset();
    info.resourceName = FixedName::fromText(name);
    info.bindHandle = -1;
    info.flags = flags;
    return effect::playEffect(info);
}

void playEncountSound(const char* name) {
    sound::SoundHandle handle;
    sound::playResidentSe2d(&handle, FixedName::fromText(name), 0.0f, 0);
}

GuiEncountFilter::Ports defaultPorts() {
    GuiEncountFilter::Ports ports;
    ports.playEffect = playEncountEffect;
    ports.finishEffect = effect::finishEffect;
    ports.destroyEffect = effect::destroyEffect;
    ports.playSound = playEncountSound;
    return ports;
}

}  // namespace

GuiEncountFilter::GuiEncountFilter(GuiManager* manager) : manager_(manager), ports_(defaultPorts()) {}

// Each null entry falls back to its default by itself, so a caller may replace a single port, and
// the calls elsewhere need no null checks.
void GuiEncountFilter::setPorts(const Ports& ports) {
    const Ports fallback = defaultPorts();
    ports_.playEffect = ports.playEffect ? ports.playEffect : fallback.playEffect;
    ports_.finishEffect = ports.finishEffect ? ports.finishEffect : fallback.finishEffect;
    ports_.destroyEffect = ports.destroyEffect ? ports.destroyEffect : fallback.destroyEffect;
    ports_.playSound = ports.playSound ? ports.playSound : fallback.playSound;
}

void GuiEncountFilter::startBefore(std::int32_t style, std::int32_t capturePoint) {
    forceOpaque_ = true;
    active_ = true;
    elapsed_ = 0.0f;
    // A restart while running keeps the capture already asked for.
    if (captureRequests_ == 0)
        if (GuiFilterSnapshot* snapshot = GuiFilterSnapshot::installed()) snapshot->request(capturePoint, false);
    ++captureRequests_;
    hold_ = true;
    alpha_ = 1.0f;
    style_ = style;
    debugPrintf("[guifilter]StartBeforeEncountAnim\n");
}

// Lets the time run on past the hold and the computed alpha take over. Zeroing the request count
// makes the next startBefore() ask for a new capture. The effect is told to finish but its handle
// is kept, so end() or clear() can still destroy it.
void GuiEncountFilter::startAfter() {
    forceOpaque_ = false;
    captureRequests_ = 0;
    hold_ = false;
    debugPrintf("[guifilter]StartAfterEncountAnim\n");
    if (effect_ != -1) ports_.finishEffect(effect_);
}

void GuiEncountFilter::startCrossFade() { debugPrintf("[guifilter]StartEncountCrossFadeAnim\n"); }

void GuiEncountFilter::setCallback(void* user, Callback callback) {
    user_ = user;
    callback_ = callback;
}

// The members are emptied before the call, so the callback can register a successor without having
// it wiped, and the same one cannot run twice.
void GuiEncountFilter::runCallback() {
    Callback callback = callback_;
    void* user = user_;
    callback_ = nullptr;
    user_ = nullptr;
    if (callback) callback(user);
}

void GuiEncountFilter::end() {
    active_ = false;
    if (effect_ != -1) ports_.destroyEffect(effect_);
    effect_ = -1;
    runCallback();
    debugPrintf("[guifilter]EndEncountAnim\n");
}

void GuiEncountFilter::clear() {
    active_ = false;
    if (effect_ != -1) ports_.destroyEffect(effect_);
    effect_ = -1;
    runCallback();
    if (!shown_) {
        shown_ = true;
        if (manager_) manager_->showHideGui(true);
    }
}

void GuiEncountFilter::update(float delta) {
    if (!active_) return;
    // A long frame can carry the time beyond the hold point; it is pulled back here so the fade
    // later starts from the same moment whatever the frame rate.
    if (hold_ && elapsed_ >= kHoldTime) elapsed_ = kHoldTime;
    GuiFilterSnapshot* snapshot = GuiFilterSnapshot::installed();
    // No snapshot service: the capture never comes, so the timeline does not count.
    const bool waiting = !snapshot || snapshot->isWaiting();
    if (!waiting) {
        // True on the first update that counts, after the capture has arrived, so effect and sound
        // start together with the held picture. A restart while an effect handle is still kept
        // does not play them again.
        if (elapsed_ == 0.0f && effect_ == -1) {
            effect_ = ports_.playEffect(kEffectName, style_ != 0 ? 0x200011u : 0x200012u);
            ports_.playSound(kSoundName);
        }
        if (!(hold_ && elapsed_ >= kHoldTime)) elapsed_ += delta * 1000.0f;
    }
    if (elapsed_ >= kEndTime) {
        debugPrintf("[guifilter]EndEncountAnim\n");
        // The state is settled before the callback and nothing is touched after it, so a callback
        // that calls startBefore() keeps its new run.
        active_ = false;
        effect_ = -1;
        runCallback();
        return;
    }
    // Opaque up to 500 ms, then linear to zero at 1200 ms: 850 ms gives 1 - 350 / 700 = 0.5.
    alpha_ = elapsed_ <= 500.0f ? 1.0f : 1.0f - (elapsed_ - 500.0f) / 700.0f;
    alpha_ = std::clamp(alpha_, 0.0f, 1.0f);
    // Until startAfter() the live frame must not show through, however far the time has come.
    if (forceOpaque_) alpha_ = 1.0f;
}

void GuiEncountFilter::draw(std::int32_t item) {
    if (item != 0 || !active_) return;
    if (GuiFilterSnapshot* snapshot = GuiFilterSnapshot::installed()) snapshot->draw(alpha_);
}

GuiEncountProduct::GuiEncountProduct(GuiEncountFilter* filter) : GuiProduct("#GuiEncount"), filter_(filter) {
    setDrawLayer(7);
    setFlags(kFlagKeepsRunning, true);
}

GuiEncountProduct::~GuiEncountProduct() = default;

void GuiEncountProduct::draw(std::int32_t item) {
    if (filter_) filter_->draw(item);
}

}  // namespace vireo::gui::filter
