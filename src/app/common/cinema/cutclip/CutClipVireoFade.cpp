/*
 * Reads fade records into a request, starts the fade through the cinema services and ends the clip
 * once its layer is no longer fading. The clip keeps only the layer between calls and reads the
 * record again when a cut-short exit has to finish the fade. Two smaller clips share the code: one
 * resets the screen fades, the other sets a shader parameter on the bound object from two texts
 * packed at the end of its record.
 */
#include <app/common/cinema/cutclip/CutClipVireoFade.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <cstring>

namespace vireo::clip {

namespace {

struct Named {
    const char* name;
    std::int32_t value;
};

constexpr Named kLayers[] = {{"3D_AFTER", 0}, {"MENU_AFTER", 1}, {"ZIMAKU_AFTER", 2}};
constexpr Named kCurves[] = {{"LINEAR", 0}, {"FASTIN_SLOWOUT", 1}, {"SLOWIN_FASTOUT", 2}};

// A 16-byte name field against a table; unlisted names answer 0.
template <std::size_t N>
std::int32_t lookUp(const std::uint8_t* field, const Named (&table)[N]) {
    for (const Named& row : table)
        if (std::strncmp(reinterpret_cast<const char*>(field), row.name, 16) == 0) return row.value;
    return 0;
}

// The limit of 16 is the width of the field, so a name that fills it without a terminator is not
// read past its end.
bool isKind(const std::uint8_t* field, const char* kind) {
    return std::strncmp(reinterpret_cast<const char*>(field), kind, 16) == 0;
}

cinema::CinemaServices* services() {
    cinema::CinemaController* cinema = cinema::cutclip::controller();
    return cinema ? &cinema->services() : nullptr;
}

// A request that keeps its colour passes no level; the others use one level for red, green and
// blue, which gives black at 0 and white at 255.
void start(const FadeRequest& fade, std::int32_t timeMs, std::int32_t curve) {
    cinema::CinemaServices* out = services();
    if (!out || !fade.starts) return;
    if (fade.keepColor)
        out->layerOwnFade(fade.layer, timeMs, curve);
    else
        out->layerFade(fade.layer, fade.fadeIn ? 1 : 0, fade.level, fade.level, fade.level, timeMs, curve);
}

}  // namespace

FadeRequest readFade(const std::uint8_t* record) {
    FadeRequest fade;
    fade.layer = lookUp(record + SVireoFadeClip::kLayer, kLayers);
    fade.curve = lookUp(record + SVireoFadeClip::kCurve, kCurves);
    const std::uint8_t* kind = record + SVireoFadeClip::kKind;
    struct Kind {
        const char* name;
        bool fadeIn, keepColor;
        std::uint8_t level;
    };
    static constexpr Kind kKinds[] = {{"BlackFadeIn", true, false, 0},
                                      {"BlackFadeOut", false, false, 0},
                                      {"WhiteFadeIn", true, false, 255},
                                      {"WhiteFadeOut", false, false, 255},
                                      {"FadeIn", true, true, 0}};
    // The names differ from each other, so at most one row matches although the loop does not
    // stop. A kind that matches none never sets starts here.
    for (const Kind& k : kKinds) {
        if (!isKind(kind, k.name)) continue;
        fade.starts = true;
        fade.fadeIn = k.fadeIn;
        fade.keepColor = k.keepColor;
        fade.level = k.level;
    }
    return fade;
}

void VireoFadeClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    SetWaiting(2);
    // Frame step in ticks of 1/300,000 s; 300 ticks make a millisecond.
    const auto step = static_cast<std::int64_t>(static_cast<double>(parameter.GetEffectiveSpeed()) *
                                                parameter.GetTicksPerFrame());
    // Held in 64 bits so that the product with the step does not overflow. At speed 1 and 10,000
    // ticks per frame, 30 frames give 10,000 * 30 / 300 = 1000 ms.
    const std::int64_t frames = Sched::ReadS32(record_ + SVireoFadeClip::kFrames);
    const auto timeMs = static_cast<std::int32_t>(step * frames / 300);
    const FadeRequest fade = readFade(record_);
    // Kept even if the request starts nothing; OnUpdate then finds no active fade on the layer and
    // ends the clip.
    layer_ = fade.layer;
    start(fade, timeMs, fade.curve);
}

void VireoFadeClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    cinema::CinemaServices* out = services();
    // Missing services count as not fading, so the clip ends instead of waiting for a fade nobody
    // runs.
    const bool fading = layer_ != -1 && out && out->fadeActive(layer_);
    if (cinema::cutclip::endOption(parameter) || (layer_ != -1 && !fading)) SetForceEnd(true);
}

void VireoFadeClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    // The layer is -1 once an exit has run, so a repeated exit does not start the fade again.
    if (layer_ == -1) return;
    // A cut-short cutscene completes the fade now rather than leaving it half way.
    if (cinema::cutclip::endOption(parameter)) start(readFade(record_), 0, 0);
    layer_ = -1;
}

void VireoAllClFadeClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    SetWaiting(2);
    if (cinema::CinemaServices* out = services()) out->resetScreenFades();
}

// Finds two zero-terminated texts lying one after the other from kTexts on. With "ab" and "cd" the
// first terminator is at kTexts + 2, the second text starts at kTexts + 3 and the record must be
// at least kTexts + 6 long. The answers point into the record and live only as long as it does; on
// failure both are null.
bool SVireoSetShaderParameterClip::Texts(const std::uint8_t* record, std::size_t length, const char** name,
                                         const char** target) {
    *name = *target = nullptr;
    // Also keeps length - kTexts below from wrapping around, as both are unsigned.
    if (!record || length <= kTexts) return false;
    const void* end = std::memchr(record + kTexts, 0, length - kTexts);
    if (!end) return false;
    const std::size_t next = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - record) + 1;
    // The range test must come first: a first text that ends on the record's last byte leaves
    // nothing to search for the second.
    if (next >= length || !std::memchr(record + next, 0, length - next)) return false;
    *name = reinterpret_cast<const char*>(record + kTexts);
    *target = reinterpret_cast<const char*>(record + next);
    return true;
}

void VireoSetShaderParameterClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const char* name = nullptr;
    const char* target = nullptr;
    // The record's own length is its data end; both texts must end inside it.
    if (!Record::Texts(record_, Sched::ReadU16(record_), &name, &target)) {
        reportDebugError(nullptr, "CutClipVireoFade", __LINE__, 20,
                         "VireoSetShaderParameterClip: the record ends inside its texts");
        // A broken record is reported and then must not hold the schedule.
        SetWaiting(0);
        return;
    }
    const std::int32_t object = cinema::cutclip::boundSceneActor(parameter, GetActorIndex());
    // With no bound object or no scene the parameter is left as it is, without a report.
    if (object == -1 || !scene::Scene::getInstance()) return;
    scene::api::SetObjectShaderParameter(object, name, target, Sched::ReadF32(record_ + Record::kValue));
}

}  // namespace vireo::clip
