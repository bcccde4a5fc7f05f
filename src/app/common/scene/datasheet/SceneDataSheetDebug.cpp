// The data sheet's debug display: the environment and weather lines, the activation and
// death-zone lines, effect names, trigger boxes and instance labels.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/scene/action/FootSeDebugView.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneDebugSwitches.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetDebug.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/datasheet/ScenePathDebugView.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo::scene {

namespace {

// Draws the data sheet's state as text lines, world-space labels and debug shapes, starting from
// onDebugDraw. The sheet's own fields are read directly; state from other systems comes through a
// services object, with a do-nothing object standing in until one is installed. Separate switches
// control the parts: bits of two debug words, the box switch, the path mode and the instance mode.
// World-space text passes through drawTextAt, which needs a Scene to project it.
ISheetDebugServices gAbsentServices;
ISheetDebugServices* gServices = nullptr;

constexpr std::uint32_t kDisplaySwitch = 1u << 21;     // debug word 0
constexpr std::uint32_t kEffectNameSwitch = 1u << 15;  // debug word 1
constexpr std::int32_t kLabelSubtypes = 29;
constexpr std::int32_t kTriggerBoxSubtype = 9;
constexpr double kTicksPerSecond = 300000.0;

// Pairs a step number with its text. The weather steps have gaps, such as 2 to 11, so they are
// searched by number and not used as an index.
struct StepName {
    std::int32_t step;
    const char* name;
};
constexpr StepName kWeatherSteps[] = {
    {0, "<WeaterStep_STOP>"},
    {1, "<WeaterStep_INIT>"},
    {2, "<WeaterStep_INIT_SUSPEND>"},
    {11, "<WeaterStep_EFFECT_INS_DEL>"},
    {12, "<WeaterStep_SOUND_INS_DEL>"},
    {13, "<WeaterStep_EFFECT_INS_DEL_SYNC>"},
    {18, "<WeaterStep_SOUND_INS_DEL_SYNC>"},
    {25, "<WeaterStep_EFFECT_INS_ADD>"},
    {26, "<WeaterStep_SOUND_INS_ADD>"},
    {27, "<WeaterStep_CHR_TEX_RES_ADD>"},
    {28, "<WeaterStep_CHR_TEX_RES_ADD_SYNC>"},
    {33, "<WeaterStep_END>"},
};
// The exit runs to steps 10 and 11, which have no name.
constexpr const char* kExitSteps[10] = {
    "<WeaterExitStep_STOP>",
    "<WeaterExitStep_CELESTIAL_RES_DEL>",
    "<WeaterExitStep_CELESTIAL_RES_DEL_SYNC>",
    "<WeaterExitStep_SHADOWMAP_RES_DEL>",
    "<WeaterExitStep_SHADOWMAP_RES_DEL_SYNC>",
    "<WeaterExitStep_EFFECT_RES_DEL>",
    "<WeaterExitStep_EFFECT_RES_DEL_SYNC>",
    "<WeaterExitStep_CHR_TEX_RES_DEL>",
    "<WeaterExitStep_CHR_TEX_RES_DEL_SYNC>",
    "<WeaterExitStep_END>",
};
constexpr const char* kActionNames[4] = {"MonAction_NpcAction", "___", "MonNnAction_NpcNoAction",
                                         "MonAction_NpcAway"};
constexpr const char* kMaskReasonNames[8] = {"None", "Near", "SfA1", "SfA2", "Mask", "Deru", "Acti", "Diff"};

// The attribute makes the compiler check the arguments against the format; 2 and 3 are the
// positions of the format and of its first argument.
void printLine(std::uint32_t colour, const char* format, ...) __attribute__((format(printf, 2, 3)));
void printLine(std::uint32_t colour, const char* format, ...) {
    // Longer lines are cut to 319 bytes and a terminator, which can split a multi-byte character.
    char text[320];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    debug::DebugDraw::printLine(text, static_cast<std::int32_t>(colour));
}

const char* marker(bool on) {
    return on ? "○" : "×";
}

}  // namespace

void setSheetDebugServices(ISheetDebugServices* services) {
    // Stores the pointer without taking ownership, so the object must outlive its use here or be
    // replaced first.
    gServices = services;
}

ISheetDebugServices& sheetDebugServices() {
    // Returns a reference that is valid even before installation, so callers need no null test.
    return gServices != nullptr ? *gServices : gAbsentServices;
}

std::string SceneDataSheet::weatherStepName(std::int32_t step) {
    for (const StepName& s : kWeatherSteps)
        if (s.step == step) return s.name;
    // Steps without a name show as their number: step 14 gives "14".
    return std::to_string(step);
}

std::string SceneDataSheet::weatherExitStepName(std::int32_t step) {
    // The range test protects the ten-entry array; exit step 10 prints as "10".
    return step >= 0 && step < 10 ? std::string(kExitSteps[step]) : std::to_string(step);
}

void SceneDataSheet::onDebugDraw() {
    // Runs ahead of the switch tests, so resource errors are drained even when the display is off.
    drainResourceErrors();
    ISheetDebugServices& services = sheetDebugServices();
    const bool display = (debugOptionWord(0) & kDisplaySwitch) != 0;
    if (display) {
        printLine(0xffffffffu, "SCRENV [%s] CubeEnv[%s] CubeChr[%s]", screenEnvName.c_str(),
                  cubeMapEnv.cubeMapName.c_str(), cubeMapChr.cubeMapName.c_str());
        // Step 0 has a name in the table but is not drawn, so an idle weather state takes up no
        // line.
        if (weatherStep != 0) printLine(0xffffff00u, "%s", weatherStepName(weatherStep).c_str());
        if (weatherExitStep != 0) printLine(0xff00ff00u, "%s", weatherExitStepName(weatherExitStep).c_str());
        drawActivationLine();
        drawDeathZoneLine();
    }
    if (debugOptionWord(1) & kEffectNameSwitch) {
        // The visitor is a plain function pointer, which a lambda can become only without
        // captures. The sheet therefore travels through the user argument.
        services.forEachLiveEffect(
            [](const char* name, const float position[3], void* user) {
                static_cast<SceneDataSheet*>(user)->drawTextAt(name, position, 0xffffffffu, 0.0f, 0.0f);
            },
            this);
    }
    if (services.boxDebugSwitch() == 1) {
        // Two independent conditions form the style: a clock of 5 over a threshold of 3 sets bit
        // 0, a positive second value sets bit 1, and both together give 3.
        const std::int32_t style = (services.debugClockValue() > services.debugClockThreshold() ? 1 : 0) |
                                   (services.secondDebugValue() > 0 ? 2 : 0);
        const std::int32_t n = getInstanceCount(0, kTriggerBoxSubtype);
        for (std::int32_t i = 0; i < n; ++i)
            services.drawTriggerBox(getInstanceAt(0, kTriggerBoxSubtype, i), style);
    }
    if (getPathDebugDrawMode() != 0) {
        if (Scene* scene = Scene::getInstance()) {
            Varn::Kiva::Engine::Math::Matrix44 camera;
            scene->getCameraMatrix(camera);
            // The graph is centred on the fourth row of the camera matrix unless the player's
            // position replaces it below.
            Varn::Kiva::Engine::Math::Vector centre = camera.row[3];
            // The field page's near-player switch centres the view on the player instead.
            const MapServiceHooks& hooks = mapServiceHooks();
            float player[4];
            // The hook comes last in the condition, so player is read only after the hook has
            // reported success.
            if (SceneDebugSwitches::nearPlayerPathDraw.load(std::memory_order_relaxed) != 0 &&
                hooks.playerSkNode != nullptr && hooks.playerSkNode(player))
                centre = Varn::Kiva::Engine::Math::Vector(player[0], player[1], player[2], 1.0f);
            drawPathGraph(getPathSearch(0), centre, nullptr);
        }
    }
    if (!services.applicationBit9()) services.fieldDebugHook();
    // Labels and the foot view sit outside the display switch; the labels depend on
    // debugInstanceMode instead.
    drawInstanceLabels();
    drawFootSeDebugView(services.debugDrawSuppressed());
}

void SceneDataSheet::drawActivationLine() {
    ISheetDebugServices& services = sheetDebugServices();
    const bool canMeet = (services.playerControllerState() & (1u << 25)) != 0;
    const char* formation = services.formationAiStateName();
    const char* npcFind = services.npcFindSwitch() ? "NpcFind" : "";
    // Keeps the low 16 bits as a signed number, so 0xffff prints as -1.
    const std::int32_t fieldValue = std::int16_t(services.fieldDebugValue());
    constexpr std::uint32_t kColour = 0xff50ff80u;
    // Only the first folder of the list is shown. With an empty list the line falls through to the
    // mask reasons.
    if (const AutoActivateInfo* folder = autoFirst) {
        // The action kind is the encounter's 4-bit slot value; kinds past 3 show as "___".
        const std::int32_t kind = folder->fourBitValue;
        // The folder flag is masked to 16 bits to fit its four hex digits. The timer is converted
        // from ticks, so 450000 prints as 1.5.
        printLine(kColour, "BST [0x%04x] <%s> / BSI <%s> / Sha<%s> (%s) [%.1f] %s [%s/%s(%d)][%s]",
                  static_cast<std::uint32_t>(folder->dummyFolder.getFolderFlag()) & 0xffffu, folder->folderName.c_str(),
                  folder->linkName.c_str(), folder->dummyFolder.getGeneratorName().c_str(),
                  autoActivateStateName(folder->state), double(folder->timer) / kTicksPerSecond, marker(canMeet),
                  formation, npcFind, fieldValue, kind >= 0 && kind < 4 ? kActionNames[kind] : kActionNames[1]);
        return;
    }
    std::string reasons = "***";
    // The stored count is clamped to the bounds of the reason array before it drives the loop.
    const std::int32_t count = activationMaskReasonCount < 0 ? 0
                               : activationMaskReasonCount > kMaskReasons ? kMaskReasons
                                                                           : activationMaskReasonCount;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t r = activationMaskReasons[i];
        // Codes 1 and 4 turn the text into "***, Near, Mask"; a code above 7 prints as "?" and
        // does not index the name table.
        reasons = reasons + ", " + (r < 8 ? kMaskReasonNames[r] : "?");
    }
    // Uses the same tag and leading layout as the folder line, with a flag of 0 because there is
    // no folder.
    printLine(kColour, "BST [0x%04x] <%s>  %s [%s/%s(%d)]", 0u, reasons.c_str(), marker(canMeet), formation, npcFind,
              fieldValue);
}

void SceneDataSheet::drawDeathZoneLine() {
    SheetDeathZoneView view;
    // The return value is not needed: a service that fills in nothing leaves the view's defaults,
    // which print as empty names and zeros.
    sheetDebugServices().deathZoneView(view);
    // The world-time difference in minutes: 1 day, 2 hours and 30 minutes give 1440 + 120 + 30 =
    // 1590. It is 0 when no world time is set.
    const std::int32_t minutes = view.worldTimeSet ? view.day * 1440 + view.hour * 60 + view.minute : 0;
    printLine(0xff0099ffu, "ADZ[%-15s]Fix[%-15s]○:[%.1f]×:[%3d] <%s>", view.names[0].c_str(), view.names[1].c_str(),
              double(view.timer) / kTicksPerSecond, minutes, view.stateName != nullptr ? view.stateName : "");
}

void SceneDataSheet::drawTextAt(const char* text, const float position[3], std::uint32_t colour, float a, float b) {
    Scene* scene = Scene::getInstance();
    if (scene == nullptr || text == nullptr) return;
    float screen[2];
    const Varn::Kiva::Engine::Math::Vector p{position[0], position[1], position[2], 1.0f};
    // A projection result of 0 means there is no screen position to use, so the text is dropped.
    if (scene->projectToScreen(screen, p, a, b) == 0) return;
    debug::DebugDraw::drawText(screen[0], screen[1], colour, text);
}

void SceneDataSheet::drawInstanceLabel(Layout::VireoLayoutInstanceObject* instance) {
    if (instance == nullptr) return;
    float position[3];
    instance->getPosition(position);
    // The joined text lives in a local string because drawTextAt takes a bare pointer into it.
    const std::string label = std::string("name : ") + instance->getInstanceName();
    drawTextAt(label.c_str(), position, 0xffffffffu, 0.0f, 0.0f);
    // The physics library draws the body in its group's debug colour (nothing without its renderer).
    if (Layout::VireoLayoutInstanceObject::CollisionPart* part = instance->getCollisionObject())
        if (Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body = part->GetBody()) body->DebugDraw(0xFFFFFFFFu);
}

void SceneDataSheet::drawInstanceLabels() {
    if (debugInstanceMode == 0) return;
    std::int32_t first = 0, last = kLabelSubtypes - 1;
    // Mode 1 draws all 29 subtypes; from 2 upwards a mode picks one. Mode 11 gives (11 - 2) % 29 =
    // 9, the trigger boxes, and mode 31 wraps round to subtype 0.
    if (debugInstanceMode >= 2) first = last = (debugInstanceMode - 2) % kLabelSubtypes;
    for (std::int32_t subtype = first; subtype <= last; ++subtype) {
        const std::int32_t n = getInstanceCount(0, subtype);
        for (std::int32_t i = 0; i < n; ++i) drawInstanceLabel(getInstanceAt(0, subtype, i));
    }
}

}  // namespace vireo::scene
