// The GUI manager's fade services over the fade filter's named fades.
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/manager/GuiManager.h>

namespace vireo::gui {
namespace {

using Color = GuiFadeFilter::Color;

Color colorOf(const float c[4]) { return Color{c[0], c[1], c[2], c[3]}; }

GuiFadeFilter& fades() { return GuiFadeFilter::instance(); }

}  // namespace

const char* GuiManager::fadeIndexName(std::int32_t index) {
    static const char* const kNames[] = {"3DAfterFade",     "MenuAfterFade", "TextAfterFade",
                                         "SystemFade",      "ErrorMsgFade",  "Prog3DAfterFade",
                                         "SkipFade",        "LiveSkipFade",  "TutorialFade"};
    return index >= 0 && index < 9 ? kNames[index] : nullptr;
}

void GuiManager::setFadeEnabled(bool on) {
    GuiManagerHold hold(this);
    fades().setEnabled(on);
}

void GuiManager::finishAllFades() {
    GuiManagerHold hold(this);
    fades().finishAll();
}

std::int32_t GuiManager::registerFade(const char* name, std::int32_t layer, bool hold) {
    GuiManagerHold held(this);
    return fades().registerFade(name, layer, hold);
}

void GuiManager::removeFade(const char* name) {
    GuiManagerHold hold(this);
    fades().removeNamedFade(name);
}

void GuiManager::fadeToByIndex(std::int32_t index, const float color[4], float duration, std::int32_t curve) {
    if (const char* name = fadeIndexName(index)) fadeTo(name, color, duration, curve);
}

void GuiManager::fadeTo(const char* name, const float color[4], float duration, std::int32_t curve) {
    GuiManagerHold hold(this);
    fades().startFromCurrent(name, colorOf(color), duration, curve);
}

void GuiManager::fadeFromTo(const char* name, const float from[4], const float to[4], float duration,
                            std::int32_t curve) {
    GuiManagerHold hold(this);
    fades().start(name, colorOf(from), colorOf(to), duration, curve);
}

void GuiManager::startLayerFade(std::int32_t index, bool fadeIn, std::int32_t r, std::int32_t g, std::int32_t b,
                                float time, std::int32_t curve) {
    const char* name = fadeIndexName(index);
    if (!name) return;
    GuiManagerHold hold(this);
    fades().setDirection(fadeIn);
    const Color opaque{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f};
    Color clear = opaque;
    clear.a = 0.0f;
    fades().start(name, fadeIn ? opaque : clear, fadeIn ? clear : opaque, time, curve);
}

void GuiManager::startScreenFade(bool fadeIn, std::int32_t r, std::int32_t g, std::int32_t b, float time) {
    startLayerFade(0, fadeIn, r, g, b, time, 0);
}

void GuiManager::startLayerFadeFromCurrent(std::int32_t index, bool fadeIn, float time, std::int32_t curve) {
    const char* name = fadeIndexName(index);
    if (!name) return;
    GuiManagerHold hold(this);
    fades().setDirection(fadeIn);
    Color to = fades().currentColor(name);
    to.a = fadeIn ? 0.0f : 1.0f;
    fades().startFromCurrent(name, to, time, curve);
}

bool GuiManager::isFadingOut() {
    GuiManagerHold hold(this);
    for (const GuiFadeFilter::Fade& f : fades().fades())
        if (!f.done && f.to.a >= 1.0f) return true;
    return false;
}

bool GuiManager::isFadingIn() {
    GuiManagerHold hold(this);
    bool towardsClear = false;
    for (const GuiFadeFilter::Fade& f : fades().fades()) {
        if (f.done) continue;
        if (f.to.a >= 1.0f) return false;
        towardsClear = towardsClear || f.to.a <= 0.0f;
    }
    return towardsClear;
}

void GuiManager::clearFades() {
    GuiManagerHold hold(this);
    const Color clear{};
    for (const char* name : {"3DAfterFade", "MenuAfterFade", "TextAfterFade"}) fades().start(name, clear, clear, 0.0f, 0);
}

bool GuiManager::isLayerFading(std::int32_t index) {
    const char* name = fadeIndexName(index);
    return name && isFadingByName(name);
}

bool GuiManager::isFadingByName(const char* name) {
    GuiManagerHold hold(this);
    const GuiFadeFilter::Fade* f = fades().fadeByName(name);
    return f && !f->done;
}

}  // namespace vireo::gui
