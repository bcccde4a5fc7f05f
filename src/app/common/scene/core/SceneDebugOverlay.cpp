// The scene's debug overlay: the debug-draw group, the object views, the composition guides,
// the camera export and the camera and pool statistics on the debug screen.
#include <app/common/debug_draw/CameraExportLink.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneCamera.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/DelegateQueue.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr std::int32_t kDebugDrawGroup = 12;
// Gates the object views, guides and text lines; the rest of drawDebugOverlay runs without it.
constexpr std::uint32_t kSceneDisplaySwitch = 1u << 21;
constexpr std::uint32_t kDumpViewSwitch = 1u << 1;
constexpr std::int32_t kStatWindow = 32;
constexpr float kRadToDeg = 180.0f / 3.1415927f;

// A count's running maximum over a 32-call window, and over all calls.
struct Peak {
    std::int32_t window = 0;
    std::int32_t allTime = 0;
    void take(std::int32_t current, std::int32_t counter) {
        // Counter 0 opens a new window, so the current count replaces the old maximum even when
        // lower. Counts of 5, 9 and 4 leave the window at 9; a 3 at the next counter 0 makes it 3,
        // while the all-time maximum stays 9.
        if (counter == 0 || current > window) window = current;
        allTime = std::max(allTime, current);
    }
};

// Only the two command lists have a running counter. The other peaks are always taken with counter
// 0, so their window value is just the latest count and only their all-time maximum is printed.
struct Peaks {
    std::int32_t mainCounter = 0;
    std::int32_t list1Counter = 0;
    Peak mainList, list1, controls, objects, delegates, callbacks, elements, actors;
};
// Shared by the whole process, hence the reset through resetDebugOverlayPeaks when a new scene
// starts.
Peaks gPeaks;

struct Guide {
    // The share of the width and of the height, inside the margins, at which a line is drawn. With
    // twoLines a mirrored line is added from the opposite side; at 0.5 both would coincide, so
    // those rows have one.
    float ratio;
    bool twoLines;
    std::int32_t margins;  // 0 none, 1 pair A, 2 pair B (with the frame)
};
// Indexed by guideMode. Row 0 is never drawn, rows 1 to 4 have no margins, 5 to 8 use pair A and 9
// to 12 pair B, with the same four ratios in each set.
constexpr Guide kGuides[13] = {
    {0.0f, false, 0},        {0.38197097f, true, 0}, {0.33333334f, true, 0}, {0.24035609f, true, 0},
    {0.5f, false, 0},        {0.38197097f, true, 1}, {0.33333334f, true, 1}, {0.24035609f, true, 1},
    {0.5f, false, 1},        {0.38197097f, true, 2}, {0.33333334f, true, 2}, {0.24035609f, true, 2},
    {0.5f, false, 2},
};

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printLine(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Text beyond 255 characters is cut, and the result still ends in a zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    debug::DebugDraw::printLine(text, -1);
}

std::string nameText(const FixedName& name) {
    return std::string(name.chars, strnlen(name.chars, FixedName::kSize));
}

}  // namespace

void detail::resetDebugOverlayPeaks() {
    gPeaks = Peaks{};
}

void Scene::drawDebugOverlay() {
    const bool display = (debugOptionWord(0) & kSceneDisplaySwitch) != 0;
    debug::DebugDraw::selectLayerMode(0);
    // Runs with the display switch off too, so controls in this group must not count on the switch
    // being set.
    runControlGroup(kDebugDrawGroup, 0);
    debug::DebugDraw::drawPositionTimer().draw();
    debug::DebugOverlapQueue::instance().drawQueued();

    if (display) {
        drawObjectTreeDebug();
        if (debugOptionWord(0) & kDumpViewSwitch)
            drawObjectTreeDebug2();
        else
            drawObjectTreeDebug1();
        // Keeps the table index in range; 0 or any value outside 1 to 12 draws no guides.
        if (guideMode > 0 && guideMode <= 12) {
            const Guide& g = kGuides[guideMode];
            const float w = float(cameraServices().screenWidth());
            const float h = float(cameraServices().screenHeight());
            const float* pair = g.margins == 1 ? guideMarginsA : g.margins == 2 ? guideMarginsB : nullptr;
            const float mx = pair ? pair[0] : 0.0f, my = pair ? pair[1] : 0.0f;
            static const float kColour[4] = {1.0f, 1.0f, 1.0f, 0.7f};
            // With a width of 1920, a margin of 60 and a ratio of one third, x is 60 + 1800 / 3 =
            // 660 and the mirrored line falls at 1260.
            const float x = mx + (w - 2.0f * mx) * g.ratio;
            const float y = my + (h - 2.0f * my) * g.ratio;
            debug::DebugDraw::drawLine2D(x, my, x, h - my, kColour);
            if (g.twoLines) debug::DebugDraw::drawLine2D(w - x, my, w - x, h - my, kColour);
            debug::DebugDraw::drawLine2D(mx, y, w - mx, y, kColour);
            if (g.twoLines) debug::DebugDraw::drawLine2D(mx, h - y, w - mx, h - y, kColour);
            if (pair) debug::DebugDraw::drawRectangle(mx, my, w - mx, h - my, kColour, 0);
        }
    }

    Matrix44 camera;
    getCameraMatrix(camera);
    const float fovDegrees = getFieldOfView() * kRadToDeg;
    // Pushed whether or not the overlay is shown. The angle is converted to degrees and doubled,
    // as in the CAM FOV line below, so both give the same figure.
    debug::CameraExportLink::instance().push(camera, fovDegrees * 2.0f);

    if (display) {
        // May be null when the handle finds no camera; each value below then has its own fallback,
        // and the lines are still printed.
        SceneCamera* current = findCamera(currentCameraHandle_);
        const SceneCameraComponent* component = current ? current->cameraComponent() : nullptr;
        const bool live = component && (current->currentParams.cameraFlags & SceneCameraComponent::kFlagLive);
        // This text stays unless there is a current camera, the scene is not frozen and the camera
        // can supply a listener point.
        char aim[64] = "Invalid";
        Vector listenerPoint;
        if (current && !(flags_.load() & kFlagFreeze) && current->getListenerPoint(listenerPoint))
            std::snprintf(aim, sizeof aim, "%6.2f %6.2f %6.2f", listenerPoint.x, listenerPoint.y, listenerPoint.z);
        // In the camera matrix row 3 is the position, row 2 the z axis and row 1 the up vector.
        const Vector& p = camera.row[3];
        printLine("CAM POS: %6.2f %6.2f %6.2f %s (SdAim: %s)", p.x, p.y, p.z, live ? "" : "(nothing)", aim);
        const Vector& z = camera.row[2];
        const Vector target = component ? component->target : Vector{0.0f, 0.0f, 0.0f, 0.0f};
        printLine("CAM ZAX: %6.2f %6.2f %6.2f(AIM:%6.2f %6.2f %6.2f)", z.x, z.y, z.z, target.x, target.y, target.z);
        const Vector& u = camera.row[1];
        printLine("CAM UPV: %6.2f %6.2f %6.2f", u.x, u.y, u.z);
        const float subFov = current ? current->getFov(1, false) * kRadToDeg : 0.0f;
        printLine("CAM FOV: %6.2f SUB_FOV: %6.2f NEAR: %.3f FAR %.3f", fovDegrees * 2.0f, subFov, nearPlane_, farPlane_);
        Vector listener{0.0f, 0.0f, 0.0f, 0.0f};
        cameraServices().listenerPosition(listener);
        printLine("Listener POS: %6.2f %6.2f %6.2f", listener.x, listener.y, listener.z);
    }

    // Pool counts are read without locks: the figures are for the eye only.
    Peaks& k = gPeaks;
    const std::int32_t mainNow = overlayCounts_[0], list1Now = overlayCounts_[1];
    const std::int32_t controlsNow = controlCount(), objectsNow = objectCount();
    const std::int32_t callbacksNow = callbackCount(), elementsNow = elementCount();
    const std::int32_t actorsNow = typeLists_[kSceneObjectActor].count;
    DelegateQueue* queue = mainDelegateQueue();
    // Without a main delegate queue the count is taken as 0.
    const std::int32_t delegatesNow = queue ? queue->getPendingCount() : 0;
    // Peaks are taken even while nothing is displayed, so the all-time figures also cover calls
    // made with the overlay off.
    k.mainList.take(mainNow, k.mainCounter);
    k.list1.take(list1Now, k.list1Counter);
    k.controls.take(controlsNow, 0);
    k.objects.take(objectsNow, 0);
    k.delegates.take(delegatesNow, 0);
    k.callbacks.take(callbacksNow, 0);
    k.elements.take(elementsNow, 0);
    k.actors.take(actorsNow, 0);
    if (display) {
        // The command lists print as all-time maximum, window maximum and current count; the other
        // pools print the all-time maximum and the current count.
        printLine("Scn Com(%d:%d)/%d Cex(%d:%d)/%d Ctrl(%d)/%d Obj(%d)/%d Del(%d)/%d ", k.mainList.allTime,
                  k.mainList.window, mainNow, k.list1.allTime, k.list1.window, list1Now, k.controls.allTime,
                  controlsNow, k.objects.allTime, objectsNow, k.delegates.allTime, delegatesNow);
        printLine("Scn Cb(%d)/%d Elm(%d)/%d Actr(%d)/%d Cam <%s>", k.callbacks.allTime, callbacksNow,
                  k.elements.allTime, elementsNow, k.actors.allTime, actorsNow,
                  nameText(currentCameraName_).c_str());
    }
    // Advanced after the peaks are taken, so the first call after a reset uses counter 0 and opens
    // a window. The counter runs from 0 to 31 and wraps.
    k.mainCounter = (k.mainCounter + 1) % kStatWindow;
    k.list1Counter = (k.list1Counter + 1) % kStatWindow;
}

}  // namespace vireo::scene
