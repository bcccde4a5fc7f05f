/*
 * Steps a list of named colour fades and hides the world while one of them covers the frame.
 * Registering a name gives an id, a start call fills that fade's colours, duration and curve, and
 * update then moves its current colour towards the target. From those colours update derives the
 * largest alpha and the cover state, and it calls the world switch when that state changes. The
 * switch is a file-level pointer outside the filter's own state, so clear leaves it installed.
 */
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vireo::gui {
namespace {

constexpr float kHalfPi = 1.57079632679f;
GuiFadeFilter::WorldSwitch gWorldSwitch = nullptr;

// At most 31 characters count, as many as a stored name can hold. A longer name therefore finds
// the fade its cut form was stored under, and two names that differ from the 32nd character on are
// one fade.
bool sameName(const char* stored, const char* name) {
    return std::strncmp(stored, name, GuiFadeFilter::kNameSize - 1) == 0;
}

}  // namespace

GuiFadeFilter& GuiFadeFilter::instance() {
    static GuiFadeFilter filter;
    return filter;
}

void GuiFadeFilter::setWorldSwitch(WorldSwitch worldSwitch) { gWorldSwitch = worldSwitch; }

void GuiFadeFilter::switchWorld(bool shown) {
    if (gWorldSwitch) gWorldSwitch(shown);
}

void GuiFadeFilter::clear() {
    fades_.clear();
    enabled_ = true;
    worldShown_ = true;
    fadeIn_ = false;
    largestAlpha_ = 0.0f;
}

GuiFadeFilter::Fade* GuiFadeFilter::find(std::int32_t id) {
    for (Fade& f : fades_)
        if (f.id == id) return &f;
    return nullptr;
}

GuiFadeFilter::Fade* GuiFadeFilter::find(const char* name) {
    if (!name) return nullptr;
    for (Fade& f : fades_)
        if (sameName(f.name, name)) return &f;
    return nullptr;
}

const GuiFadeFilter::Fade* GuiFadeFilter::find(const char* name) const {
    // The search writes nothing; casting const away lets both overloads share one loop.
    return const_cast<GuiFadeFilter*>(this)->find(name);
}

const GuiFadeFilter::Fade* GuiFadeFilter::fadeById(std::int32_t id) const {
    return const_cast<GuiFadeFilter*>(this)->find(id);
}

const GuiFadeFilter::Fade* GuiFadeFilter::fadeByName(const char* name) const { return find(name); }

std::int32_t GuiFadeFilter::findNamedFade(const char* name) const {
    const Fade* f = find(name);
    return f ? f->id : -1;
}

std::int32_t GuiFadeFilter::registerFade(const char* name, std::int32_t layer, bool hold) {
    if (!name || !*name) return -1;
    if (Fade* f = find(name)) {
        f->layer = std::uint8_t(layer);
        f->hold = hold;
        return f->id;
    }
    // Takes the first free number, so ids of removed fades come back: with 0, 1 and 3 in use the
    // new fade gets 2.
    std::int32_t id = 0;
    while (find(id)) ++id;
    Fade fade;
    fade.id = id;
    // The copy stops one short of the array, whose last byte is still zero from the initialiser,
    // so a cut name stays terminated.
    std::strncpy(fade.name, name, kNameSize - 1);
    fade.layer = std::uint8_t(layer);
    fade.hold = hold;
    // Goes in before the first fade of a higher layer, behind those of its own: a new fade of
    // layer 1 in a list of layers 0, 1, 3 lands before the 3.
    auto at = std::find_if(fades_.begin(), fades_.end(), [&](const Fade& f) { return f.layer > fade.layer; });
    try {
        fades_.insert(at, fade);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return id;
}

void GuiFadeFilter::removeFade(std::int32_t id) {
    fades_.remove_if([&](const Fade& f) { return f.id == id; });
}

void GuiFadeFilter::removeNamedFade(const char* name) {
    if (Fade* f = find(name)) removeFade(f->id);
}

void GuiFadeFilter::start(std::int32_t id, const Color& from, const Color& to, float duration, std::int32_t curve) {
    Fade* f = find(id);
    if (!f) return;
    f->elapsed = 0.0f;
    // A fade left running has a duration of at least 2, so update never divides by zero.
    if (std::int64_t(duration) > 1) {
        f->current = from;
        f->done = false;
    } else {
        f->current = to;
        f->done = true;
    }
    f->from = from;
    f->to = to;
    f->duration = duration;
    f->curve = curve;
    debugPrintf("[guifilter]StartFade : ID=%d FadeTime=%f Color=(%f,%f)->(%f,%f)\n", id, double(duration),
                double(from.r), double(from.a), double(to.r), double(to.a));
}

void GuiFadeFilter::start(const char* name, const Color& from, const Color& to, float duration, std::int32_t curve) {
    if (Fade* f = find(name)) start(f->id, from, to, duration, curve);
}

void GuiFadeFilter::startFromCurrent(const char* name, const Color& to, float duration, std::int32_t curve) {
    // The copy matters: start takes its colours by reference and writes the fade's current colour
    // before it stores the from colour. With a short duration a plain reference would already read
    // as the target by then.
    if (Fade* f = find(name)) start(f->id, Color(f->current), to, duration, curve);
}

GuiFadeFilter::Color GuiFadeFilter::currentColor(std::int32_t id) const {
    const Fade* f = fadeById(id);
    return f ? f->current : Color{};
}

GuiFadeFilter::Color GuiFadeFilter::currentColor(const char* name) const {
    const Fade* f = find(name);
    return f ? f->current : Color{};
}

// Halfway through, curve 0 gives 0.5, curve 1 about 0.707 and curve 2 about 0.293. An unknown
// curve gives 0, so the fade rests at its from colour and jumps to the target when the time is up.
float GuiFadeFilter::curveValue(std::int32_t curve, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (curve) {
        case 0:
            return t;
        case 1:
            return std::sin(t * kHalfPi);
        case 2:
            return 1.0f - std::cos(t * kHalfPi);
        default:
            return 0.0f;
    }
}

void GuiFadeFilter::update(float delta, bool paused, bool pauseMenuShown) {
    bool covers = false;
    float largest = 0.0f;
    for (Fade& f : fades_) {
        if (!f.done && !(f.hold && paused)) {
            f.elapsed += delta * 1000.0f;
            // Whole milliseconds are compared. With a duration of 500, 499.9 still interpolates,
            // while 500.0 takes the target exactly, free of rounding error.
            if (std::int64_t(f.elapsed) < std::int64_t(f.duration)) {
                const float t = curveValue(f.curve, f.elapsed / f.duration);
                f.current.r = f.from.r + t * (f.to.r - f.from.r);
                f.current.g = f.from.g + t * (f.to.g - f.from.g);
                f.current.b = f.from.b + t * (f.to.b - f.from.b);
                f.current.a = f.from.a + t * (f.to.a - f.from.a);
            } else {
                f.current = f.to;
                f.done = true;
            }
        }
        // Finished fades count as well, so one that came to rest at alpha 1 keeps the world hidden
        // until it is removed or started towards a lower alpha.
        largest = std::max(largest, f.current.a);
        covers = covers || f.current.a >= 1.0f;
    }
    largestAlpha_ = largest;
    if (pauseMenuShown || !covers) {
        if (!worldShown_) {
            switchWorld(true);
            worldShown_ = true;
        }
    } else if (worldShown_) {
        // The flag follows the cover state even while the filter is off; setEnabled relies on it
        // to know whether there is a world to hide.
        if (enabled_) switchWorld(false);
        worldShown_ = false;
    }
}

void GuiFadeFilter::finishAll() {
    for (Fade& f : fades_) {
        f.done = true;
        f.current.a = 0.0f;
        f.elapsed = f.duration;
    }
    if (worldShown_) {
        switchWorld(false);
        worldShown_ = false;
    }
}

// While the fades cover the frame (the world-shown flag off), switching the filter off shows
// the world and switching it on hides it again; a shown world stays shown.
void GuiFadeFilter::setEnabled(bool on) {
    enabled_ = on;
    if (!worldShown_) switchWorld(!on);
}

}  // namespace vireo::gui
