/*
 * Collects 3-D markers and lines from the foot-sound code and draws them through DebugDraw, with
 * an optional colour legend and event prints. The free add functions fill in a marker or line and
 * pass it to the collector named in the shared switches; without one they store nothing.
 * drawFootSeDebugView hands over to the collector's draw, which shows what was gathered and
 * empties both lists, so an addition must come before that call to appear in it.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/scene/action/FootSeDebugView.h>
#include <app/common/scene/core/Scene.h>

#include <cstdio>

namespace vireo::scene {
namespace {
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;
using debug::DebugDraw;

FootSeDebugSwitches gSwitches;

constexpr const char* kEventNames[14] = {
    "FOOT_STEP_WALKS",   "FOOT_STEP_RUNS",  "FOOT_STEP_JUMP",      "FOOT_STEP_LANDING", "FOOT_STEP_SLIDING",
    "FOOT_STEP_RETREAT", "FOOT_STEP_SQUAT", "FOOT_STEP_STAND",     "FOOT_STEP_LADDERSTEP", "FOOT_STEP_LANDHARD",
    "ARM_SE_SHAKE",      "ARM_SE_RAISE",    "WING_SE_1",           "WING_SE_2"};
// Entries 0 to 13 go with the names above; entry 14, black, is what footSeEventColour gives for an
// event out of range. Entries 12 and 13 repeat the red and green of 1 and 2, so the wings share
// their colours with runs and jumps.
constexpr float kEventColours[15][4] = {
    {1, 1, 1, 1},       {1, 0, 0, 1},   {0, 1, 0, 1},       {0, 0, 1, 1},       {1, 1, 0, 1},
    {0, 1, 1, 1},       {1, 0, 1, 1},   {1, 0.5f, 0.5f, 1}, {1, 1, 0.5f, 1},    {0, 0.5f, 1, 1},
    {0.5f, 1, 0.5f, 1}, {0.5f, 0.5f, 1, 1}, {1, 0, 0, 1},   {0, 1, 0, 1},       {0, 0, 0, 1}};

Vector point(const float p[4]) { return Vector(p[0], p[1], p[2], 1.0f); }

// 0xAARRGGBB of a colour of 0..1 components.
std::uint32_t argb(const float c[4]) {
    // Clamping keeps a component from spilling into its neighbour's byte, as with the 255.0 of a
    // marker's default colour, which becomes 255. The cast truncates: {1, 0.5, 0.5, 1} gives
    // 0xFFFF7F7F.
    auto byte = [](float v) { return std::uint32_t(v <= 0.0f ? 0.0f : v >= 1.0f ? 255.0f : v * 255.0f); };
    return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

void drawMarker(const FootSeMarker& m, float defaultSize, std::int32_t defaultShape) {
    const Vector at = point(m.position);
    if (m.flags & FootSeMarker::kBox) {
        // A flat box on the ground, without its value.
        Matrix44 box;
        box.setIdentity();
        box.row[3] = at;
        DebugDraw::drawBox(box, Vector(0.2f, 0.02f, 0.2f, 0.0f), m.colour, false);
        return;
    }
    const float size = (m.flags & FootSeMarker::kOwnSize) ? m.size : defaultSize;
    // A shape that is neither sphere nor cross draws no figure, but its value can still be shown.
    const std::int32_t shape = m.shape == -1 ? defaultShape : m.shape;
    if (shape == FootSeMarker::kSphere) {
        Matrix44 sphere;
        sphere.setIdentity();
        sphere.row[3] = at;
        DebugDraw::drawSphere(sphere, size, m.colour, true);
    } else if (shape == FootSeMarker::kAxisCross) {
        for (int axis = 0; axis < 3; ++axis) {
            float d[3] = {0.0f, 0.0f, 0.0f};
            d[axis] = size;
            DebugDraw::drawLine(Vector(at.x - d[0], at.y - d[1], at.z - d[2], 1.0f),
                                Vector(at.x + d[0], at.y + d[1], at.z + d[2], 1.0f), m.colour);
        }
    }
    // A negative value (the contact boxes' -1) is never shown.
    if (!(m.flags & FootSeMarker::kShowValue) || m.value < 0.0f) return;
    char text[32];
    if (m.flags & FootSeMarker::kInteger)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(m.value));
    else
        std::snprintf(text, sizeof text, "%f", static_cast<double>(m.value));
    Scene* scene = Scene::getInstance();
    float screen[2];
    if (scene == nullptr || scene->projectToScreen(screen, at, 0.0f, 0.0f) == 0) return;
    DebugDraw::drawText(screen[0], screen[1], argb(m.colour), text);
}

void drawLegend() {
    static constexpr float kName[4] = {229.0f / 255.0f, 229.0f / 255.0f, 229.0f / 255.0f, 1.0f};
    auto row = [](std::int32_t event, float y) {
        DebugDraw::drawRectangle(600.0f, y, 610.0f, y + 16.0f, footSeEventColour(event), 1);
        DebugDraw::drawText2D(612.0f, y, kEventNames[event], kName);
    };
    for (std::int32_t e = 0; e < 10; ++e) row(e, 20.0f + 16.0f * float(e));
    // Rows are 16 high. The feet end at 180, so starting the arms at 196 and, after their end at
    // 228, the wings at 244 leaves one empty row between the groups.
    row(10, 196.0f);
    row(11, 212.0f);
    row(12, 244.0f);
    row(13, 260.0f);
}
}  // namespace

FootSeDebugSwitches& footSeDebug() { return gSwitches; }

const float* footSeEventColour(std::int32_t event) {
    return kEventColours[event >= 0 && event < 14 ? event : 14];
}

const char* footSeEventName(std::int32_t event) { return event >= 0 && event < 14 ? kEventNames[event] : nullptr; }

bool FootSeDebugView::addMarker(const FootSeMarker& marker) {
    if (markerCount_ >= kMarkerCapacity) return false;
    markers_[markerCount_++] = marker;
    return true;
}

bool FootSeDebugView::addLine(const FootSeLine& line) {
    if (lineCount_ >= kLineCapacity) return false;
    lines_[lineCount_++] = line;
    return true;
}

void FootSeDebugView::draw() {
    DebugDraw::selectLayerMode(1);
    for (std::size_t i = 0; i < markerCount_; ++i) drawMarker(markers_[i], defaultSize, defaultShape);
    for (std::size_t i = 0; i < lineCount_; ++i)
        DebugDraw::drawLine(point(lines_[i].start), point(lines_[i].end), lines_[i].colour);
    // Emptying here makes each draw show only what was added since the last one, and frees the
    // capacity for new additions.
    markerCount_ = lineCount_ = 0;
    if (gSwitches.legend) drawLegend();
}

bool addFootSeMarker(const FootSeMarker& marker) {
    return gSwitches.collector != nullptr && gSwitches.collector->addMarker(marker);
}

bool addFootSeValueMarker(const float position[4], const float colour[4], float value, bool integer,
                          std::int32_t shape) {
    FootSeMarker m;
    for (int i = 0; i < 4; ++i) m.position[i] = position[i], m.colour[i] = colour[i];
    m.position[3] = 1.0f;
    m.value = value;
    m.size = 0.1f;
    m.shape = shape;
    // kOwnSize is not set, so drawMarker takes the collector's defaultSize; a shape of -1 likewise
    // takes its defaultShape.
    m.flags = FootSeMarker::kShowValue | (integer ? FootSeMarker::kInteger : 0u);
    return addFootSeMarker(m);
}

bool addFootSeContactBox(const float position[4], const float colour[4]) {
    FootSeMarker m;
    for (int i = 0; i < 4; ++i) m.position[i] = position[i], m.colour[i] = colour[i];
    m.position[3] = 1.0f;
    m.value = -1.0f;
    m.size = 0.1f;
    m.shape = -1;
    m.flags = FootSeMarker::kBox | FootSeMarker::kShowValue;
    return addFootSeMarker(m);
}

bool addFootSeLine(const FootSeLine& line) {
    return gSwitches.collector != nullptr && gSwitches.collector->addLine(line);
}

// True when at least one line was stored: with 255 lines held and three colours given, x goes in,
// y is refused and the answer is still true. A null x gives false.
bool addFootSeAxisCross(const float centre[4], float length, const float* x, const float* y, const float* z) {
    const float* colours[3] = {x, y, z};
    bool added = false;
    for (int axis = 0; axis < 3 && colours[axis] != nullptr; ++axis) {
        FootSeLine line;
        for (int i = 0; i < 4; ++i) line.colour[i] = colours[axis][i];
        for (int i = 0; i < 3; ++i) line.start[i] = line.end[i] = centre[i];
        line.start[axis] += length * 0.5f;
        line.end[axis] -= length * 0.5f;
        if (!addFootSeLine(line)) return added;
        added = true;
    }
    return added;
}

void printFootSeEvent(std::int32_t event, float value) {
    const char* name = footSeEventName(event);
    if (!gSwitches.eventPrint || name == nullptr) return;
    char text[1024];
    std::snprintf(text, sizeof text, "%s %f\n", name, static_cast<double>(value));
    ::Varn::Kiva::Engine::EngineLog(text, 2);
}

// The print does not depend on the collector, so an event can be logged while its marker is
// dropped. A negative value keeps its figure but not its number.
void noteFootSeEvent(std::int32_t event, const float position[4], float value) {
    printFootSeEvent(event, value);
    addFootSeValueMarker(position, footSeEventColour(event), value, false, -1);
}

void drawFootSeDebugView(bool suppressed) {
    // A suppressed call does not empty the lists: markers wait for the next draw, and once 256 are
    // held further ones are refused.
    if (suppressed || gSwitches.collector == nullptr) return;
    gSwitches.collector->draw();
}

}  // namespace vireo::scene
