/*
 * Fades layout lights between colours and looks up effect names in a data sheet table. A switch by
 * name resolves the light through the layout manager, picks a target (authored or given) and hands
 * both to startLightSwitch, which records the light's present values in a free slot of
 * lightSwitches. stepLightSwitches then blends each busy slot towards its target, one step a call,
 * writing straight into the renderer node. The effect lookups are separate from this and share no
 * state with the lights.
 */
#include <app/common/scene/datasheet/SceneDataSheetLight.h>

#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LightInstanceObjectProperty.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::scene {
namespace L = ::Varn::Kiva::Engine::Lay::Calyra::Layout;

namespace {
constexpr std::uint32_t kRoleLight = 0;

// Alpha is forced to 1.0 on each write, so a light's earlier alpha does not survive a switch.
void apply(LayoutLight* light, float r, float g, float b, float intensity) {
    light->colour[0] = r;
    light->colour[1] = g;
    light->colour[2] = b;
    light->colour[3] = 1.0f;
    light->intensity = intensity;
}

// The renderer light of the named light instance, and its base object for the authored
// values; null (reported) when the name names no light with both.
LayoutLight* findLight(SceneDataSheet* sheet, const char* name, L::ILightBaseObject** base) {
    L::ILayoutInstanceObject* instance =
        sheet->layoutManager != nullptr && name != nullptr ? sheet->layoutManager->FindInstanceObjectByName(name)
                                                           : nullptr;
    L::ILayoutBaseObject* object = instance != nullptr ? instance->GetBaseObject() : nullptr;
    L::ILayoutInstanceObjectProperty* property = instance != nullptr ? instance->GetProperty() : nullptr;
    LayoutLight* light = nullptr;
    // Both type checks must pass before the static_casts below, which do no checking of their own.
    if (object != nullptr && object->GetType() == L::kLightBaseType && property != nullptr &&
        property->GetType() == L::kLightBaseType)
        light = static_cast<L::ILightInstanceObjectProperty*>(property)->GetLightNode();
    if (light == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLight, "ライト<%s>は存在しません", name ? name : "");
        return nullptr;
    }
    *base = static_cast<L::ILightBaseObject*>(object);
    return light;
}

}  // namespace

// The start values come from the light as it is now, so a switch that replaces a running one
// carries on from the colour reached, without a jump.
void SceneDataSheet::startLightSwitch(LayoutLight* light, const char* name, const float target[3],
                                      float intensity, std::int32_t frames) {
    if (light == nullptr) return;
    // This runs before the immediate case below; otherwise the old transition would overwrite the
    // new colour at its next step. It also frees a slot, so restarting a light cannot fail for
    // lack of one.
    for (LightSwitchSlot& slot : lightSwitches) {
        if (slot.light != light || slot.frames == 0) continue;
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLight, "ライト切り替えが途中でキャンセルされました<%s>",
                         slot.name.c_str());
        slot = LightSwitchSlot{};
    }
    if (frames <= 0) {
        // No frames to spread over: the target holds from now, as one frame would leave it.
        apply(light, target[0], target[1], target[2], intensity);
        return;
    }
    LightSwitchSlot* free = nullptr;
    for (LightSwitchSlot& slot : lightSwitches)
        if (free == nullptr && slot.frames == 0) free = &slot;
    // With all slots busy the request is dropped and the light keeps its present values.
    if (free == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLight, "ライト切り替え呼びすぎです");
        return;
    }
    free->light = light;
    free->name = FixedName::fromText(name != nullptr ? name : "");
    free->startRed = light->colour[0];
    free->startGreen = light->colour[1];
    free->startBlue = light->colour[2];
    free->startIntensity = light->intensity;
    free->targetRed = target[0];
    free->targetGreen = target[1];
    free->targetBlue = target[2];
    free->targetIntensity = intensity;
    // Clamped before narrowing: 65536 would otherwise become 0, which marks the slot as free.
    free->frames = std::uint16_t(std::min<std::int32_t>(frames, 0xFFFF));
    free->elapsed = 0;
}

// With frames = 2, three calls apply t = 0, 0.5 and 1; the first repeats the start values and the
// third lands on the target and frees the slot.
void SceneDataSheet::stepLightSwitches() {
    for (LightSwitchSlot& slot : lightSwitches) {
        if (slot.light == nullptr || slot.frames == 0) continue;
        const float t = float(slot.elapsed) / float(slot.frames);
        const float u = 1.0f - t;
        // Red going from 0.2 to 1.0 at t = 0.5 gives 1.0 * 0.5 + 0.2 * 0.5 = 0.6.
        apply(slot.light, slot.targetRed * t + slot.startRed * u, slot.targetGreen * t + slot.startGreen * u,
              slot.targetBlue * t + slot.startBlue * u, slot.startIntensity * u + slot.targetIntensity * t);
        // Counted after the write and compared with >, so the step where elapsed equals frames
        // still runs.
        if (++slot.elapsed > slot.frames) slot = LightSwitchSlot{};
    }
}

// Lights stay at the last blended values, and nothing is reported. Slots hold plain pointers, so
// they must be cleared before their light nodes are destroyed.
void SceneDataSheet::clearLightSwitches() {
    for (LightSwitchSlot& slot : lightSwitches) slot = LightSwitchSlot{};
}

// False means no table or no row, and leaves *out empty. A row whose text is null still returns
// true, with an empty name.
bool SceneDataSheet::findGlobalEffectName(FixedName* out, const FixedName& key) const {
    constexpr std::int32_t kGlobalSeTable = 18;
    FixedName::clear(*out);
    const ds::Datasheet* table = getTable(kGlobalSeTable);
    const std::uint8_t* row = table != nullptr ? table->findRecord(key) : nullptr;
    if (row == nullptr) return false;
    // The row starts with a little-endian text offset, built bytewise so the row needs no
    // alignment: 10 02 00 00 gives 0x210.
    const std::uint32_t offset = std::uint32_t(row[0]) | std::uint32_t(row[1]) << 8 | std::uint32_t(row[2]) << 16 |
                                 std::uint32_t(row[3]) << 24;
    const char* text = table->text(offset);
    *out = FixedName::fromText(text != nullptr ? text : "", text != nullptr ? std::strlen(text) : 0);
    return true;
}

bool SceneDataSheet::findGlobalEffectNameById(FixedName* out, std::int32_t id) const {
    // Room for 16 characters and the terminator; id 7 gives "gse_eff_0007".
    char key[17];
    std::snprintf(key, sizeof key, "gse_eff_%04d", id);
    return findGlobalEffectName(out, FixedName::fromText(key));
}

void switchLightByName(const char* name, std::int32_t frames) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    if (sheet == nullptr) return;
    L::ILightBaseObject* base = nullptr;
    LayoutLight* light = findLight(sheet, name, &base);
    if (light == nullptr) return;
    // Read from the base object because the renderer node may already hold switched values.
    const ::Varn::Kiva::Engine::Math::Vector authored = base->GetColor();
    const float colour[3] = {authored.x, authored.y, authored.z};
    sheet->startLightSwitch(light, name, colour, base->GetIntensity(), frames);
}

void switchLightToColour(const char* name, float red, float green, float blue, float intensity,
                         std::int32_t frames) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    if (sheet == nullptr) return;
    // Filled by findLight but not used here, as the target comes from the arguments.
    L::ILightBaseObject* base = nullptr;
    LayoutLight* light = findLight(sheet, name, &base);
    if (light == nullptr) return;
    const float colour[3] = {red, green, blue};
    sheet->startLightSwitch(light, name, colour, intensity, frames);
}

}  // namespace vireo::scene
