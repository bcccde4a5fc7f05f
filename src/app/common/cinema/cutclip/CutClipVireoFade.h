// Cutscene screen fades on the GUI's three fade layers after the 3-D view, the menus and the
// subtitles, and the clip that clears all three at once. A cut-short cutscene completes a
// running fade at once, so its screen ends as the fade would have left it. Record layouts
// are in CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoFadeClip {
    static constexpr std::size_t kRecordLength = 68;
    static constexpr std::size_t kLayer = 16, kKind = 32, kCurve = 48, kFrames = 64;
};

struct SVireoAllClFadeClip {
    static constexpr std::size_t kRecordLength = 16;
};

// What a fade record asks for: the GUI fade layer (0-2), its curve, direction and colour; a
// fade that keeps the layer's colour has no colour; an unknown kind starts nothing.
struct FadeRequest {
    bool starts = false;
    bool fadeIn = false;
    bool keepColor = false;
    std::uint8_t level = 0;  // grey level of the colour (0 black, 255 white)
    std::int32_t layer = 0;
    std::int32_t curve = 0;
};
FadeRequest readFade(const std::uint8_t* record);

// Lasts until its fade is over (or the schedule ends).
class VireoFadeClip : public Sched::BaseClipImpl<SVireoFadeClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;

private:
    std::int32_t layer_ = -1;  // the layer it started, -1 when none
};

// Clears every clip fade layer and stays to the schedule's end.
class VireoAllClFadeClip : public Sched::BaseClipImpl<SVireoAllClFadeClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

struct SVireoSetShaderParameterClip {
    static constexpr std::size_t kRecordLength = 32;
    static constexpr std::size_t kValue = 16, kTexts = 32;
    // The parameter name and the target text that follows its terminator, both ending
    // before the record's data end (length); false otherwise.
    static bool Texts(const std::uint8_t* record, std::size_t length, const char** name, const char** target);
};

// Sets a shader parameter of the bound character's model on its start frame.
class VireoSetShaderParameterClip : public Sched::BaseClipImpl<SVireoSetShaderParameterClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::clip
