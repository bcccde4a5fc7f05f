/*
 * Turns requests to play, stop, remove or query a motion into calls on a drawable, finding the
 * motion by its resource. The instance forms first pick a part's drawable through ModelDrawable,
 * and the index forms also turn a number into a resource through BaseObjectMotion. Both then go
 * through the same drawable-level functions, and every play ends in PlayMotion. Missing pieces
 * travel down as null pointers until a callee answers false or null. Nothing is cached here: the
 * motions belong to the drawable.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDrawable.h>
#include <Kiva/Engine/Lay/Calyra/Display/MotionUtils.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BGModelBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cmath>
#include <cstdio>

namespace Varn::Kiva::Engine::Lay::Calyra::Display::MotionUtils {

namespace {

// Ticks of the world's global time in one second: at 30 frames a second one frame lasts 10000
// ticks.
constexpr double kGlobalTimePerSecond = 300000.0;

// The match is by resource type and name, not by node address, so two nodes that agree in both
// reach the same motion. Null arguments give null, which lets the callers below test only the
// result.
MotionHandle* FindMotion(ILayoutDrawable* drawable, ResourceNode* resource) {
    if (!drawable || !resource) return nullptr;
    return drawable->FindMotionHandle(resource->GetResourceType(), resource->GetName());
}

// The values index kFormats in ModelDrawable, so both lists must keep the same order.
enum class Request { kMotion, kIsPlaying, kNodeVisible };

// The drawable of the part when the instance is a model; the other types are reported.
ILayoutDrawable* ModelDrawable(Layout::ILayoutInstanceObject* instance, std::int32_t part, Request request) {
    // A missing instance is answered silently; only an instance of the wrong type is logged.
    if (!instance) return nullptr;
    Layout::ILayoutBaseObject* base = instance->GetBaseObject();
    // An instance without a base object counts as type 0, so it is rejected and reported as
    // Base:0.
    const std::int32_t type = base ? base->GetType() : 0;
    if (type != 1 && type != 2 && type != 14) {
        static const char* const kFormats[] = {
            "[Lay][InstObj] Motionを扱えないタイプ(Base:%d)のInstanceにMotion発行\n",
            "[Lay][InstObj] Motionを扱えないタイプ(Base:%d)のInstanceにIsPlayingMotion発行\n",
            "[Lay][InstObj] Shapeを持っていないタイプ(Base:%d)のInstanceにSetNodeVisible発行\n",
        };
        char line[160];
        std::snprintf(line, sizeof line, kFormats[int(request)], int(type));
        EngineLog(line, 2);
        return nullptr;
    }
    Layout::ILayoutInstanceObjectProperty* property = instance->GetProperty();
    return property ? property->GetShape(part) : nullptr;
}

// A model base object names its motions by part index; other base objects name none.
ResourceNode* BaseObjectMotion(Layout::ILayoutInstanceObject* instance, std::int32_t index) {
    // dynamic_cast of a null pointer yields null, so a missing instance, a missing base object and
    // a base that is no model all end in the same null answer.
    auto* model = dynamic_cast<Layout::IBGModelBaseObject*>(instance ? instance->GetBaseObject() : nullptr);
    return model ? model->GetPartNode(index) : nullptr;
}

// Shared by both instance play forms. It always sends 128 as the loop value; without options the
// motion runs at speed 1 from startFrame.
bool PlayOnPart(ILayoutDrawable* drawable, ResourceNode* resource, const PlayMotionOptions* options,
                float startFrame) {
    if (!drawable || !resource) return false;
    LayoutMotionParameters p;
    p.drawable = drawable;
    p.resource = resource;
    p.setLoop = 1;
    p.loopValue = 128;
    if (options) {
        p.optionFlag = options->optionFlag;
        p.option = options->option;
        p.pause = options->pause;
        p.atEnd = options->atEnd;
    }
    p.startFrame = startFrame;
    return PlayMotion(p, nullptr) != nullptr;
}

}  // namespace

MotionHandle* PlayMotion(const LayoutMotionParameters& parameters, PlayMotionInfo_* info) {
    ILayoutDrawable* drawable = parameters.drawable;
    ResourceNode* resource = parameters.resource;
    if (!drawable || !resource) return nullptr;
    MotionHandle* motion = FindMotion(drawable, resource);
    // A motion the drawable already has is started again rather than made a second time, so
    // repeated plays of one resource do not pile up handles.
    if (!motion) motion = drawable->CreateMotionHandle(resource);
    if (!motion) {
        char line[160];
        std::snprintf(line, sizeof line, "[Lay][MotionUtils:PlayMotion]Error: Motion生成に失敗(%s)\n",
                      resource->GetName());
        EngineLog(line, 2);
        return nullptr;
    }
    // The layer flags are the motion's one value setter: the loop value, then the option.
    if (parameters.setLoop) drawable->SetMotionLayerFlag(motion, parameters.loopValue);
    // Both values go through the same setter, so the order counts: loopValue 128 with option 3
    // sends 128 first, then 3.
    if (parameters.optionFlag) drawable->SetMotionLayerFlag(motion, parameters.option);
    drawable->PlayMotion(motion, parameters.startFrame);
    // Placing the frame after the start lets atEnd override startFrame: -1 asks for the last
    // frame.
    drawable->SetMotionFrame(motion, parameters.atEnd ? -1.0f : parameters.startFrame);
    // The speed setter takes no motion handle, so the value is given to the drawable as a whole.
    // Either pause or atEnd alone makes it 0.
    drawable->SetMotionControllerValue(parameters.pause || parameters.atEnd ? 0.0f : 1.0f);
    // Filled only on success; after a failed play the info keeps its earlier contents, so callers
    // should check the returned handle.
    if (info) {
        info->frameRate = 30.0f;
        info->motion = motion;
    }
    return motion;
}

MotionHandle* PlayMotionSimple(ILayoutDrawable* drawable, ResourceNode* resource, bool setLoop,
                               PlayMotionInfo_* info, std::uint8_t loopValue) {
    // The fields not set here keep their defaults: no option, no pause, start at frame 0 with
    // speed 1.
    LayoutMotionParameters p;
    p.drawable = drawable;
    p.resource = resource;
    p.setLoop = setLoop ? 1 : 0;
    p.loopValue = loopValue;
    return PlayMotion(p, info);
}

bool IsPlayingMotion(ILayoutDrawable* drawable, ResourceNode* resource) {
    MotionHandle* motion = FindMotion(drawable, resource);
    // A motion is found only through a non-null drawable, so this one test also guards the call on
    // drawable.
    return motion && drawable->IsMotionPlaying(motion);
}

bool StopMotion(ILayoutDrawable* drawable, ResourceNode* resource) {
    MotionHandle* motion = FindMotion(drawable, resource);
    if (!motion) return false;
    drawable->StopMotion(motion);
    return true;
}

bool RemoveMotion(ILayoutDrawable* drawable, ResourceNode* resource) {
    MotionHandle* motion = FindMotion(drawable, resource);
    if (!motion) return false;
    // The handle is invalid from here on, so a PlayMotionInfo_ that still holds it must not be
    // passed to SyncMotionToGlobalTime.
    drawable->DestroyMotionHandle(motion);
    return true;
}

// The offset counts in frames once the rate cancels out. With now 600000, rate 30 and offset 5, t
// becomes 600000 + 50000 = 650000 and the frame is 30 * 650000 / 300000 = 65; without an offset it
// is 60.
void SyncMotionToGlobalTime(ILayoutDrawable* drawable, PlayMotionInfo_* info, const std::int32_t* offset) {
    if (!drawable || !info || !info->motion) return;
    std::uint32_t now = 0;
    // Without a world the time stays 0, leaving frame 0 plus the offset.
    if (Layout::ILayoutWorld* world = GetLayoutWorld()) world->GetGlobalTime(&now);
    double t = double(now);
    const double rate = double(info->frameRate);
    // A rate of 0 or not finite would make the shift infinite: the offset is then ignored.
    if (offset && *offset != 0 && std::isfinite(rate) && rate != 0.0)
        t += double(*offset) * kGlobalTimePerSecond / rate;
    // The sum is kept in double until here because a float cannot hold every 32-bit tick count
    // exactly.
    drawable->SetMotionFrame(info->motion, float(rate * t / kGlobalTimePerSecond));
}

void UpdateModelMotion(ILayoutDrawable* drawable) {
    if (drawable) drawable->UpdateMotion();
}

void PlayDefaultMotion(Layout::ILayoutBaseObject* base, ILayoutDrawable* drawable) {
    auto* model = dynamic_cast<Layout::IBGModelBaseObject*>(base);
    // -1 stands for a base that is no model, so the single test below covers it together with a
    // model that names no motion. Past that test model cannot be null.
    const std::int32_t index = model ? model->GetMotionPart() : -1;
    if (index < 0) return;
    if (ResourceNode* resource = model->GetPartNode(index))
        PlayMotionSimple(drawable, resource, true, nullptr, 64);
}

bool PlayInstanceMotion(Layout::ILayoutInstanceObject* instance, std::int32_t motionIndex,
                        const PlayMotionOptions* options, std::int32_t part) {
    ILayoutDrawable* drawable = ModelDrawable(instance, part, Request::kMotion);
    if (!drawable) return false;
    // startTime is used directly as a frame number, with no rate applied: 45 starts at frame 45.
    // An index that names no node gives a null resource, which PlayOnPart answers with false.
    return PlayOnPart(drawable, BaseObjectMotion(instance, motionIndex), options,
                      options ? float(options->startTime) : 0.0f);
}

bool PlayInstanceMotionResource(Layout::ILayoutInstanceObject* instance, ResourceNode* resource,
                                const PlayMotionOptions* options, std::int32_t part) {
    // The start is frame 0 whatever startTime holds; atEnd still moves the motion to its last
    // frame.
    return PlayOnPart(ModelDrawable(instance, part, Request::kMotion), resource, options, 0.0f);
}

bool StopInstanceMotion(Layout::ILayoutInstanceObject* instance, std::int32_t motionIndex,
                        std::int32_t part) {
    ILayoutDrawable* drawable = ModelDrawable(instance, part, Request::kMotion);
    return drawable && StopMotion(drawable, BaseObjectMotion(instance, motionIndex));
}

bool StopInstanceMotionResource(Layout::ILayoutInstanceObject* instance, ResourceNode* resource,
                                std::int32_t part) {
    // A null drawable needs no test here, since StopMotion answers false for it.
    return StopMotion(ModelDrawable(instance, part, Request::kMotion), resource);
}

bool RemoveInstanceMotion(Layout::ILayoutInstanceObject* instance, ResourceNode* resource,
                          std::int32_t part) {
    return RemoveMotion(ModelDrawable(instance, part, Request::kMotion), resource);
}

bool IsInstanceMotionPlaying(Layout::ILayoutInstanceObject* instance, std::int32_t motionIndex,
                             std::int32_t part) {
    // kIsPlaying changes only which message is logged for an unsuitable type; the drawable is
    // picked as for the other requests.
    ILayoutDrawable* drawable = ModelDrawable(instance, part, Request::kIsPlaying);
    return drawable && IsPlayingMotion(drawable, BaseObjectMotion(instance, motionIndex));
}

bool IsInstanceMotionResourcePlaying(Layout::ILayoutInstanceObject* instance, ResourceNode* resource,
                                     std::int32_t part) {
    return IsPlayingMotion(ModelDrawable(instance, part, Request::kIsPlaying), resource);
}

bool SetInstanceNodeVisible(Layout::ILayoutInstanceObject* instance, std::uintptr_t node,
                            std::uintptr_t visible, std::int32_t part) {
    ILayoutDrawable* drawable = ModelDrawable(instance, part, Request::kNodeVisible);
    if (!drawable) return false;
    drawable->SetNodeVisible(node, visible, 0.0f);
    // True means that a drawable took the request, not that the node exists or changed.
    return true;
}

bool SetInstanceModelValue(Layout::ILayoutInstanceObject* instance, std::uint32_t value, std::int32_t part) {
    ILayoutDrawable* drawable = ModelDrawable(instance, part, Request::kNodeVisible);
    if (!drawable) return false;
    drawable->SetModelValue(value);
    return true;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Display::MotionUtils
