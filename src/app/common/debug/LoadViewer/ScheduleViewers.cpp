/*
 * Looks up the schedule manager behind each of five debug pages and has it draw its own table
 * inside the page's panel. Both draw steps go through manager(), which prefers a manager set
 * through the testing call and otherwise asks the field's singletons again, so nothing is held
 * between frames. The shared base does the sizing and drawing; a derived page gives its kind, its
 * height and, for two of them, one extra line about the selected entry.
 */
#include <app/common/debug/LoadViewer/ScheduleViewers.h>

#include <app/common/debug/LoadViewer/ViewerManager.h>
#include <app/common/debug_draw/DebugTimeScheduleManager.h>
#include <app/common/field/FieldDeathZoneManager.h>
#include <app/common/field/FieldEffectScheduleManager.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldShutterManager.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>

namespace vireo::debug::LoadViewer {
namespace {

using Manager = DebugMenu::DebugTimeScheduleManager;

// One slot for each page class, filled by its constructor through claimInstance and given back by
// its destructor through releaseInstance.
void* gDeathZone = nullptr;
void* gShutter = nullptr;
void* gFieldEffect = nullptr;
void* gSe = nullptr;
void* gScriptTimer = nullptr;

// ViewerKind is one byte wide, so 256 slots cover every value it can hold and the lookups need no
// range check.
constexpr std::int32_t kKindSlots = 256;
const Manager* gOverride[kKindSlots] = {};
bool gOverridden[kKindSlots] = {};

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::int32_t kExtraLineY = 62;

// Asks the singletons at each call, so a page follows a field that appears or goes away; null
// means there is nothing to show now.
const Manager* fieldManager(ViewerKind kind) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    switch (kind) {
        case ViewerKind::DeathZone:
            return objects != nullptr ? &objects->deathZones() : nullptr;
        case ViewerKind::Shutter:
            return objects != nullptr ? &objects->shutters() : nullptr;
        // Both kinds show the same manager; their pages differ only in height, 148 and 64.
        case ViewerKind::FieldEffect:
        case ViewerKind::SE:
            return field::FieldEffectScheduleManager::getInstance();
        case ViewerKind::ScriptTimer: {
            // exchange returns the previous value, so only the first call prints, although every
            // draw of the page asks again.
            static std::atomic<bool> said{false};
            if (!said.exchange(true)) debugPrintf("[LoadViewer] ScriptTimer: the field has no timer-script manager\n");
            return nullptr;
        }
        default:
            return nullptr;
    }
}

// A 16-byte name copied into 16 characters and terminated.
void copy16(const char* name, char out[17]) {
    // strncpy writes no terminator when the name fills all 16 characters, so the line after it
    // must.
    std::strncpy(out, name != nullptr ? name : "", 16);
    out[16] = '\0';
}

}  // namespace

const Manager* ScheduleTablePage::manager() const {
    const auto slot = std::size_t(kind_);
    if (gOverridden[slot]) return gOverride[slot];
    return fieldManager(kind_);
}

void ScheduleTablePage::update() {
    Component::update();
    setSize(704, height_);
}

void ScheduleTablePage::draw() {
    const Manager* shown = manager();
    if (shown == nullptr) return;
    // The table starts at the client corner, but the extra line hangs from the panel's own corner,
    // 62 down. Both pages that have one are 76 high, which leaves 14 for it.
    shown->drawScheduleTable(std::int32_t(getClientX()), std::int32_t(getClientY()));
    char text[128];
    if (extraLine(*shown, text)) printText(text, std::int32_t(getX()) + 4, std::int32_t(getY()) + kExtraLineY, kWhite);
}

DeathZone::DeathZone() : ScheduleTablePage(ViewerKind::DeathZone, 76) { claimInstance(gDeathZone, this, "DeathZone"); }
DeathZone::~DeathZone() { releaseInstance(gDeathZone, this, "DeathZone"); }

bool DeathZone::extraLine(const Manager& manager, char* text) const {
    // The cast gives null both for no selected entry and for an entry of another type, and either
    // way the line is left out.
    const auto* zone = dynamic_cast<const field::DeathZone*>(manager.getEntry());
    if (zone == nullptr) return false;
    // The blank after On keeps both words three characters wide, so the fields behind them don't
    // shift.
    auto onOff = [](bool on) { return on ? "On " : "Off"; };
    formatString(text, 128, "Invalide[%s] SeInLoop[%s] SeOutLoop[%s]", onOff(zone->isDisabled()),
                 onOff(zone->insideLoopSound != 0), onOff(zone->outsideLoopSound != 0));
    return true;
}

Shutter::Shutter() : ScheduleTablePage(ViewerKind::Shutter, 76) { claimInstance(gShutter, this, "Shutter"); }
Shutter::~Shutter() { releaseInstance(gShutter, this, "Shutter"); }

bool Shutter::extraLine(const Manager& manager, char* text) const {
    const auto* shutter = dynamic_cast<const field::Shutter*>(manager.getEntry());
    if (shutter == nullptr) return false;
    char name[17], link[17];
    copy16(shutter->name.chars, name);
    copy16(shutter->linkName.chars, link);
    // Only the low three bits of openState are shown: 9 would print as 1.
    formatString(text, 128, "InstanceName[%s] LinkId[%s] prog[%s] edge[%d] open[%d]", name, link,
                 shutter->inProgress() ? "on" : "off", std::int32_t(shutter->edge), std::int32_t(shutter->openState & 7));
    return true;
}

FieldEffect::FieldEffect() : ScheduleTablePage(ViewerKind::FieldEffect, 148) {
    claimInstance(gFieldEffect, this, "FieldEffect");
}
FieldEffect::~FieldEffect() { releaseInstance(gFieldEffect, this, "FieldEffect"); }

SE::SE() : ScheduleTablePage(ViewerKind::SE, 64) { claimInstance(gSe, this, "SE"); }
SE::~SE() { releaseInstance(gSe, this, "SE"); }

ScriptTimer::ScriptTimer() : ScheduleTablePage(ViewerKind::ScriptTimer, 124) {
    claimInstance(gScriptTimer, this, "ScriptTimer");
}
ScriptTimer::~ScriptTimer() { releaseInstance(gScriptTimer, this, "ScriptTimer"); }

namespace testing {
// Null clears the flag as well as the pointer, so an overridden slot holds a manager at all times.
void setScheduleManager(ViewerKind kind, const Manager* manager) {
    const auto slot = std::size_t(kind);
    gOverridden[slot] = manager != nullptr;
    gOverride[slot] = manager;
}
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
