/*
 * Serves item effects, colour correction, field time and HP display calls from the rest of the
 * program. Item use sums an ability's gains, applies them to the party leader and the gp store,
 * then picks a sound. Colours pass from RGB to HSL, where the field adjusts the lightness, then
 * back to RGB for scaling and on to a drawable. The managers and the field interface are looked up
 * afresh on each call, and the functions that need them check for null first.
 */
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>

#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui::api {

using Varn::Kiva::Engine::Math::Vector;
using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

namespace {

// One channel of the hue t (degrees, any range) between p and q.
float hueChannel(float p, float q, float t) {
    while (t < 0.0f) t += 360.0f;
    while (t >= 360.0f) t -= 360.0f;
    // Rises from p to q over the first 60 degrees, holds q until 180, falls back by 240 and rests
    // at p. With p 0.2 and q 0.8, both t = 30 and t = 210 give 0.5.
    if (t < 60.0f) return p + (q - p) * t / 60.0f;
    if (t < 180.0f) return q;
    if (t < 240.0f) return p + (q - p) * (240.0f - t) / 60.0f;
    return p;
}

}  // namespace

void passWaitTime() {
    GuiInterface* frame = getGuiInterface();
    IGuiFieldInterface* field = frame ? frame->fieldInterfaceB : nullptr;
    std::int32_t minutes = 0;
    // Time stands still while the quest board has entries, or when the wait length can't be read.
    if (!field || field->questBoardHasEntries() || !field->readFieldGlobalInt(kWaitMinutesParam, &minutes)) return;
    // Widened before the multiplication so that the tick count is computed in 64 bits.
    field->advanceWorldClock(std::int64_t(minutes) * kWorldTicksPerMinute);
}

void showCinematicActionSign() {
    GuiManager* manager = getGuiManager();
    // The sign and its sound are dropped together while capture hides the GUI.
    if (!manager || manager->isCaptureHidden()) return;
    manager->showLiveEventSign(1);
    manager->playResidentSound(FixedName::fromText("system_cine_act"));
}

// Lightness is corrected in HSL, but the factor multiplies the finished RGB, so the order of the
// two steps matters. Without a field the tone is kept and the factor is 1. The result isn't
// clamped here, and its fourth component is 1 whatever the input held.
void convColorCorrect(const FixedName& outfit, std::int32_t node, const Vector& in, Vector* out) {
    if (!out) return;
    *out = in;
    GuiInterface* frame = getGuiInterface();
    IGuiFieldInterface* field = frame ? frame->fieldInterfaceB : nullptr;
    Vector hsl = rgbToHsl(in);
    const float intensity = field ? field->colorCorrectTone(hsl.z) : hsl.z;
    const float factor = field ? field->colorCorrectFactor(outfit.chars, node) : 1.0f;
    hsl.z = intensity;
    const Vector rgb = hslToRgb(hsl);
    *out = Vector(rgb.x * factor, rgb.y * factor, rgb.z * factor, 1.0f);
    Printer::GetInstance()->Print(3,
                                  "ColorCorrect convColorCorrect node: %d input(%0.2f, %0.2f, %0.2f) output(%0.2f, "
                                  "%0.2f, %0.2f) fNormalizeFactor: %0.2f Intensity: %0.2f",
                                  int(node), double(in.x), double(in.y), double(in.z), double(out->x), double(out->y),
                                  double(out->z), double(factor), double(intensity));
}

bool isSnsPostingAvailable() { return false; }

bool setDrawableNodeColour(Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable, const FixedName& outfit,
                           std::int32_t node, const float rgba[4], Vector* out) {
    // The node becomes a bit in a 32-bit mask below, so only 0 to 31 can be shifted. On failure
    // out is left untouched.
    if (!drawable || !rgba || node < 0 || node > 31) return false;
    Vector colour;
    convColorCorrect(outfit, node, Vector(rgba[0], rgba[1], rgba[2], rgba[3]), &colour);
    Varn::Kiva::Engine::Dw::Renderer::DrawableObject::InstanceValues values{};
    values.colour[0] = colour.x, values.colour[1] = colour.y, values.colour[2] = colour.z, values.colour[3] = colour.w;
    // The conversion sets the fourth component to 1, so the caller's alpha travels separately in
    // this slot.
    values.values[0] = rgba[3];
    values.values[1] = 1.0f;
    drawable->SetInstanceValues(1u << node, values);
    if (out) *out = colour;
    return true;
}

void unitBox(Vector (&out)[2]) {
    // Built on first use, copied out every time.
    static const Vector box[2] = {Vector(-1.0f, -1.0f, -1.0f, 1.0f), Vector(1.0f, 1.0f, 1.0f, 1.0f)};
    out[0] = box[0];
    out[1] = box[1];
}

Vector hslToRgb(const Vector& hsl) {
    const float h = hsl.x, s = hsl.y, l = hsl.z;
    // Without saturation the hue has no effect and all three channels equal the lightness.
    if (s == 0.0f) return Vector(l, l, l, 1.0f);
    // For h 120, s 1, l 0.5 this gives q = 1 and p = 0. The channels then sample hues 240, 120 and
    // 0, which yields pure green.
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    return Vector(hueChannel(p, q, h + 120.0f), hueChannel(p, q, h), hueChannel(p, q, h - 120.0f), 1.0f);
}

Vector rgbToHsl(const Vector& rgb) {
    const float r = rgb.x, g = rgb.y, b = rgb.z;
    const float most = std::max({r, g, b}), least = std::min({r, g, b});
    const float l = (most + least) / 2.0f;
    // A grey has no hue, and leaving here also avoids dividing by a zero d.
    if (most == least) return Vector(0.0f, 0.0f, l, 1.0f);
    const float d = most - least;
    float h;
    // The largest channel picks the 120 degree sector and the other two shift the hue within it.
    // (1, 0, 0.5) gives -30, which the loop below turns into 330.
    if (most == r)
        h = (g - b) * 60.0f / d;
    else if (most == g)
        h = (b - r) * 60.0f / d + 120.0f;
    else
        h = (r - g) * 60.0f / d + 240.0f;
    while (h < 0.0f) h += 360.0f;
    const float s = l < 0.5f ? d / (most + least) : d / (2.0f - most - least);
    return Vector(h, s, l, 1.0f);
}

// Returns false before anything changes if the ability is empty, unknown or has no summable
// effects. True means the effects were processed, even if there was no leader to receive them.
bool applyItemEffects(const FixedName& ability) {
    db::BattleAbilityInfo info;
    if (ability.isEmpty() || !info.assign(ability)) return false;
    const char* label = info.getRtDamageSource();
    // The extra zeroed byte keeps the text terminated when strncpy fills all kSize characters.
    char source[FixedName::kSize + 1] = {};
    if (label != nullptr) std::strncpy(source, label, FixedName::kSize);
    const FixedName first = FixedName::fromText(source);
    AbilityRecovery gain;
    if (!sumAbilityEffects(first, info.isKind22To27(), &gain)) return false;

    const std::int32_t leader = db::getPartyLeader();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::DatabasePartyMember* member = party != nullptr ? party->getMember(leader) : nullptr;
    // A negative sum is applied too and lowers HP, whereas gp and the gauge react only to positive
    // values.
    if (gain.hp != 0 && member != nullptr) member->setHp(member->getHp() + gain.hp);
    if (gain.gp > 0) db::addGp(gain.gp, 2);
    if (gain.qvtPercent > 0 && member != nullptr) {
        const std::int64_t maximum = member->getGaugeMax();
        // The percentage is of the maximum, not of the current gauge. With a maximum of 200, a
        // gauge of 150 and 30 percent, 150 + 60 = 210 is capped to 200.
        const std::int64_t raised = member->getGauge() + std::int64_t(gain.qvtPercent) * maximum / 100;
        member->setGauge(std::int32_t(std::min(maximum, raised)));
    }
    if (gain.hp > 0 || gain.gp > 0 || gain.qvtPercent > 0) {
        // The two named sources have sounds of their own.
        std::int32_t sound = 150;
        if (first == FixedName::fromText("it200_01"))
            sound = 152;
        else if (first == FixedName::fromText("it000_00_0"))
            sound = 151;
        if (GuiManager* manager = getGuiManager()) manager->playSE(sound);
    }
    return true;
}

void refreshFieldHpWindow() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    // Stays in force until the function returns, so it spans all three window calls.
    GuiManagerHold hold(manager);
    // Read once so that the character shown and the gauge value belong to the same member.
    const std::int32_t leader = db::getPartyLeader();
    manager->setFieldHpQvtChara(leader);
    manager->refreshFieldHpQvtMember();
    manager->setFieldHpQvtGauge(db::getMemberQvt(leader));
}

// Finds the first item in bag order that is not downloadable, equipped or part of a style. Pass
// null for out to test only for existence; it is written only on success.
bool findFreeEquipment(std::int32_t kind, FixedName* out) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    if (!party || kind < 0 || kind >= db::kItemKindCount) return false;
    const db::ItemBag* bag = party->itemBags().bag(kind);
    for (std::int32_t i = 0; bag && i < bag->getSizeWithOver(); ++i) {
        const db::ItemBagEntry entry = bag->getEntry(i);
        // Empty slots can lie between filled ones, so they are skipped rather than ending the
        // search.
        if (entry.name.chars[0] == '\0') continue;
        const db::ItemRef item(kind, entry.name);
        if (item.isDownloadable() || item.isEquipped() || item.isInStyle()) continue;
        if (out) *out = entry.name;
        return true;
    }
    return false;
}

bool hasFreeEquipment(std::int32_t kind) { return findFreeEquipment(kind, nullptr); }

}  // namespace vireo::gui::api
