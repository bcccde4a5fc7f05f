/*
 * Ties a renderer light to the life of an effect unit. Construction reads the parameter block,
 * makes a LightNode in the control's memory and registers it with the installed manager; the
 * second pass then copies the unit's current colour, matrices and values into it, and destruction
 * unregisters and frees it. A null light pointer in the work means there is none, and the later
 * slots return at once. The manager pointer is the state shared by the lights.
 */
#include "Light.h"

#include "../Utility.h"

#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <new>

namespace vireo::effect::KaxControl::Controls::Light {

namespace {

// Held without ownership: nothing here deletes the manager. Null until setEffectLightManager is
// called.
std::atomic<Varn::Kiva::Engine::Dw::Renderer::LightManager*> gManager{nullptr};

// A value vector carries its number in x; the other components are ignored.
float first(const Vector* v) { return v ? v->x : 0.0f; }

// The fourth row of the matrix holds the translation.
Vector positionOf(const Matrix44* m) { return m ? m->row[3] : Vector(0, 0, 0, 1); }

}  // namespace

std::int32_t rendererKind(std::uint8_t type) {
    switch (type) {
        case 1: return LightNode::kDirectional;
        case 2: return LightNode::kSpot;
        case 3: return LightNode::kPoint;
        case 4: return LightNode::kAmbient;
        default: return -1;
    }
}

void setupLight(LightNode& light, std::uint8_t type, std::uint8_t flags) {
    const std::int32_t kind = rendererKind(type);
    // An unknown type still needs a valid kind on the node. applyLight checks the type byte again
    // and leaves such a light alone, so its intensity stays 0.
    light.kind = kind < 0 ? LightNode::kDirectional : kind;
    light.enabled = (flags & kLightOff) ? 0 : 1;
    // Flag bits 0 to 2 clear the same bits of the mask and the other five stay set: flags 0x05
    // give 0xFA, which drops groups 0 and 2.
    light.lightSetMask = static_cast<std::uint8_t>(~(flags & 0x07));
    light.conditional = 0;
    // The light may be registered before its first update, so it starts with no intensity until
    // applyLight sets one.
    light.intensity = 0.0f;
    light.range = 0.0f;
    light.drValue = 0.0f;
    light.coneAngle = light.penumbraAngle = 0.0f;
}

void applyLight(LightNode& light, const LightInput& input) {
    const std::int32_t kind = rendererKind(input.type);
    if (kind < 0) return;
    const Vector position = positionOf(input.source);
    light.SetPosition(position);
    light.intensity = input.colour.w;
    light.colour[0] = input.colour.x;
    light.colour[1] = input.colour.y;
    light.colour[2] = input.colour.z;
    // Alpha has already gone into the intensity, so the fourth component is fixed at 1.
    light.colour[3] = 1.0f;
    if (kind == LightNode::kSpot) {
        light.coneAngle = first(input.inner);
        light.penumbraAngle = first(input.outer);
    }
    if (kind == LightNode::kSpot || kind == LightNode::kPoint) {
        // The minimums also cover missing values: a null range reads as 0 and becomes 0.001, and a
        // decay of 1.5 becomes 2.
        light.range = std::max(first(input.range), kMinimumRange);
        light.drValue = std::max(first(input.decay), kMinimumDecay);
    }
    if (kind == LightNode::kDirectional || kind == LightNode::kSpot) {
        const Vector to = positionOf(input.target);
        Vector d(to.x - position.x, to.y - position.y, to.z - position.z, 0.0f);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Source and target at the same point, or a length that is not finite, cannot be
        // normalised and give a zero direction. Otherwise a source at the origin and a target at
        // (0, -2, 0) give (0, -1, 0). The fourth component is 1 in both cases.
        if (length > 0.0f && std::isfinite(length)) d = Vector(d.x / length, d.y / length, d.z / length, 1.0f);
        else d = Vector(0, 0, 0, 1);
        light.SetDirection(d);
    }
}

// Install the manager before effects make their lights: registration is tried once, at
// construction, and is not repeated when a manager arrives later.
void setEffectLightManager(Varn::Kiva::Engine::Dw::Renderer::LightManager* manager) { gManager.store(manager); }

bool registerLight(LightNode* light) {
    // Loaded once, so the null test and the call use the same pointer even if the manager is
    // replaced in between.
    auto* manager = gManager.load();
    if (!manager || !light) {
        static std::atomic<bool> said{false};
        // The exchange lets just one caller print, however many lights are made without a manager.
        if (!manager && !said.exchange(true)) debugPrintf("effect light: no renderer light manager installed\n");
        return false;
    }
    manager->AddLight(light);
    return true;
}

bool unregisterLight(LightNode* light) {
    auto* manager = gManager.load();
    if (!manager || !light) return false;
    manager->RemoveLight(light);
    return true;
}

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;

// Links are untyped; this cast holds for 1 (source) and 2 (target), while link 0 is the colour
// vector.
const Matrix44* matrixLink(const LightWork& w, std::uint32_t k) { return static_cast<const Matrix44*>(w.links[k]); }

}  // namespace

bool constructSlot(void* work) {
    auto* w = static_cast<LightWork*>(work);
    // Cleared before the first return, so that after a refused construction the other slots find
    // no light.
    w->light = nullptr;
    w->type = 0;
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    if (!block || size < kLightParameterSize) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "resource error!");
        return false;
    }
    std::uint8_t flags = 0;
    // Offset 0 means no value block: the flags stay 0, which leaves the light on in its groups,
    // and the values stay as bound.
    if (const std::uint32_t at = D::ReadU32(block)) {
        const std::uint8_t* values = controlDataAt(work, at, 1);
        if (!values) {
            VIREO_CONTROL_REPORT(work, kReportNotice, "resource error!");
            return false;
        }
        // The flags need only one byte of the block, and failing to get it refuses the unit. The
        // references need the full 20 bytes but are optional; for k = 2 the inner cone's reference
        // is read at 12.
        flags = values[0];
        // A value block long enough for them names range, decay and the two cone angles.
        if (const std::uint8_t* refs = controlDataAt(work, at, kLightValueBlockSize))
            for (std::uint32_t k = 0; k < 4; ++k)
                if (const Vector* value = resolveValue(work, D::ReadU32(refs + 4 + 4 * k))) w->values[k] = value;
    }
    w->type = block[kLightTypeAt];
    auto* node = S::GetControlNode_Static(work);
    void* memory = node ? node->ControlsMalloc(sizeof(LightNode), alignof(LightNode), "effect.control.light",
                                               __FILE__, __LINE__)
                        : nullptr;
    // Without a control node or memory the unit is refused, with the light pointer still null.
    if (!memory) return false;
    // Built in place in the control's memory, so it must be ended by an explicit destructor call
    // and ControlsFree, not by delete.
    w->light = ::new (memory) LightNode();
    setupLight(*w->light, w->type, flags);
    // The result is ignored on purpose of the rule in the header: without a manager the light is
    // still kept and updated.
    registerLight(w->light);
    return true;
}

void destructSlot(void* work) {
    auto* w = static_cast<LightWork*>(work);
    if (!w->light) return;
    // The light leaves the manager before it is destroyed, so the renderer's list is not left with
    // a pointer to freed memory.
    unregisterLight(w->light);
    w->light->~LightNode();
    if (auto* node = S::GetControlNode_Static(work)) node->ControlsFree(w->light);
    // Makes a second call do nothing.
    w->light = nullptr;
}

void secondPassSlot(void* work) {
    auto* w = static_cast<LightWork*>(work);
    if (!w->light) return;
    // The inputs are gathered before the lock, so it is held only while the light itself is
    // written.
    LightInput input;
    input.type = w->type;
    // Without a colour link the default of LightInput applies: white, with an alpha that gives
    // intensity 1.
    if (const auto* colour = static_cast<const Vector*>(w->links[0])) input.colour = *colour;
    input.source = matrixLink(*w, 1);
    input.target = matrixLink(*w, 2);
    input.range = w->values[0];
    input.decay = w->values[1];
    input.inner = w->values[2];
    input.outer = w->values[3];
    // The renderer reads the light in its own pass.
    S::LockContext_Static(work);
    applyLight(*w->light, input);
    S::UnlockContext_Static(work);
}

void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer) {
    const auto* w = static_cast<const LightWork*>(work);
    if (!printer || !w->light) return;
    // Cut to unsigned to match the %08x formats, so on a 64-bit platform only the low 32 bits are
    // shown.
    const auto address = [](const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); };
    // The type printed is the renderer's kind from the node, not the type byte of the data.
    printer->Print(kReportInfo, "type(%d), range(%f), intensity(%f), decayN(%f)", int(w->light->kind),
                   double(w->light->range), double(w->light->intensity), double(w->light->drValue));
    const Vector src = positionOf(matrixLink(*w, 1)), dst = positionOf(matrixLink(*w, 2));
    printer->Print(kReportInfo, "src(x%08x) %3.3f, %3.3f, %3.3f, %3.3f", address(w->links[1]), double(src.x),
                   double(src.y), double(src.z), double(src.w));
    printer->Print(kReportInfo, "dst(x%08x) %3.3f, %3.3f, %3.3f, %3.3f", address(w->links[2]), double(dst.x),
                   double(dst.y), double(dst.z), double(dst.w));
    const auto* colour = static_cast<const Vector*>(w->links[0]);
    const Vector c = colour ? *colour : Vector(0, 0, 0, 0);
    printer->Print(kReportInfo, "col(x%08x) %3.3f, %3.3f, %3.3f, %3.3f", address(colour), double(c.x), double(c.y),
                   double(c.z), double(c.w));
}

void describe(ControlModule& module) {
    module.workSize = sizeof(LightWork);
    module.workAlignment = 16;
    module.alignmentExponent = 4;
    // The offsets and counts describe the values and links arrays of LightWork to the engine, so
    // they must change together with those arrays.
    module.parameterTableOffset = offsetof(LightWork, values);
    module.parameterCount = 4;
    module.staticLinkOffset = offsetof(LightWork, links);
    module.staticLinkCount = 3;
    // There are no expression links, so the offset just points to the end of the work.
    module.expressionLinkOffset = sizeof(LightWork);
    module.expressionLinkCount = 0;
    module.flags = 0xc0403;
    module.eventMask = 0x4;
    setControlSignature(module, 3, 0, kLightParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.destruct = destructSlot;
    module.handlers.secondPass = secondPassSlot;
    module.handlers.debugPrint = debugPrintSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::Light
