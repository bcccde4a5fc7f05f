// Motion helpers over a layout drawable: play a motion resource (made on first use), ask,
// stop and remove it, follow the world's global time, and the instance forms that pick a
// model instance's drawable by part. Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutBaseObject;
class ILayoutInstanceObject;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Display {

class ILayoutDrawable;
struct MotionHandle;

namespace MotionUtils {

using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

// The motion a play made, and the rate its frames count in.
struct PlayMotionInfo_ : LayoutMemoryObject {
    float frameRate = 30.0f;
    MotionHandle* motion = nullptr;
};

struct LayoutMotionParameters {
    ILayoutDrawable* drawable = nullptr;
    ResourceNode* resource = nullptr;
    std::uint8_t loopValue = 0;
    std::uint8_t setLoop = 0;
    std::uint8_t optionFlag = 0;
    std::uint8_t option = 0;
    std::uint8_t pause = 0;
    std::uint8_t atEnd = 0;  // starts at the last frame, paused
    float startFrame = 0.0f;
};

// The drawable's motion of the resource (made when it has none), started, placed at its
// frame and given its speed; null without drawable or resource, or (logged) when it cannot
// be made.
MotionHandle* PlayMotion(const LayoutMotionParameters& parameters, PlayMotionInfo_* info);
MotionHandle* PlayMotionSimple(ILayoutDrawable* drawable, ResourceNode* resource, bool setLoop,
                               PlayMotionInfo_* info, std::uint8_t loopValue);
// False when the drawable has no motion of the resource.
bool IsPlayingMotion(ILayoutDrawable* drawable, ResourceNode* resource);
bool StopMotion(ILayoutDrawable* drawable, ResourceNode* resource);
bool RemoveMotion(ILayoutDrawable* drawable, ResourceNode* resource);
// Puts the info's motion at the frame of the world's global time, shifted by offset seconds.
void SyncMotionToGlobalTime(ILayoutDrawable* drawable, PlayMotionInfo_* info, const std::int32_t* offset);
void UpdateModelMotion(ILayoutDrawable* drawable);
// Plays the base object's default motion (a model's motion part) simply; nothing when it
// names none or its node is not bound.
void PlayDefaultMotion(Layout::ILayoutBaseObject* base, ILayoutDrawable* drawable);

// Options of the instance play forms; an 8-byte record.
struct PlayMotionOptions {
    std::uint8_t optionFlag = 0;
    std::uint8_t option = 0;
    std::uint8_t pause = 0;
    std::uint8_t atEnd = 0;
    std::uint32_t startTime = 0;
};

// The instance forms act on the drawable of one part of a model instance (base types 1, 2
// and 14); other types are reported and answer false, as does an instance without property
// or drawable for the part. The index forms name a model base object's part nodes by index.
bool PlayInstanceMotion(Layout::ILayoutInstanceObject* instance, std::int32_t motionIndex,
                        const PlayMotionOptions* options, std::int32_t part);
bool PlayInstanceMotionResource(Layout::ILayoutInstanceObject* instance, ResourceNode* resource,
                                const PlayMotionOptions* options, std::int32_t part);
bool StopInstanceMotion(Layout::ILayoutInstanceObject* instance, std::int32_t motionIndex, std::int32_t part);
bool StopInstanceMotionResource(Layout::ILayoutInstanceObject* instance, ResourceNode* resource, std::int32_t part);
bool RemoveInstanceMotion(Layout::ILayoutInstanceObject* instance, ResourceNode* resource, std::int32_t part);
bool IsInstanceMotionPlaying(Layout::ILayoutInstanceObject* instance, std::int32_t motionIndex,
                             std::int32_t part);
bool IsInstanceMotionResourcePlaying(Layout::ILayoutInstanceObject* instance, ResourceNode* resource,
                                     std::int32_t part);
bool SetInstanceNodeVisible(Layout::ILayoutInstanceObject* instance, std::uintptr_t node,
                            std::uintptr_t visible, std::int32_t part);
// Hands the model value (a mask) to the part's drawable; the node-visibility rule and report.
bool SetInstanceModelValue(Layout::ILayoutInstanceObject* instance, std::uint32_t value, std::int32_t part);

}  // namespace MotionUtils
}  // namespace Varn::Kiva::Engine::Lay::Calyra::Display
