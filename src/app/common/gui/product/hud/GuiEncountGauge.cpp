/*
 * Lays out three arcs and a needle on a round dial and draws them through a matrix of its own.
 * build finds the arcs, needle, shaft and tip as children of created parts; one that is missing
 * stays null and the setters skip it. setSegments turns three values into angles and stores their
 * sum in total_, which setNeedle uses to clamp and scale its value, so the segments go first. draw
 * gives the tilted camera matrix to the render context before it draws the tree.
 */
#include <app/common/gui/product/hud/GuiEncountGauge.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/util/GuiGeometryUtil.h>

#include <algorithm>
#include <cmath>

namespace vireo::gui {
namespace {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

constexpr float kPi = 3.1415927f;
constexpr float kStart = float(kPi * 2.0f * 0.25f * 0.5f);  // 45 degrees
constexpr float kSweep = 2.0f * kPi - 2.0f * kStart;         // 270 degrees
constexpr float kFieldOfView = 1.2217306f;  // 70 degrees
constexpr float kTilt = -1.3962634f;        // -80 degrees about x
constexpr float kRootX = 640.0f, kRootY = 526.0f;

// Walks the sibling chain; a null parent or an index past the last child gives null, so a lookup
// on a part that was not created gives null too.
GuiActionObject* childAt(GuiActionObject* parent, std::int32_t index) {
    GuiActionObject* c = parent ? parent->getFirstChild() : nullptr;
    while (c && index-- > 0) c = c->getNextSibling();
    return c;
}

void append(GuiActionObject* parent, GuiActionObject* child) {
    if (child) parent->appendChild(child);
}

}  // namespace

GuiEncountGauge::GuiEncountGauge() : GuiProduct("#EncountGauge") { setFlags(kFlagFocusable, false); }

void GuiEncountGauge::build(const std::int32_t setUp[7]) {
    std::copy(setUp, setUp + 7, setUp_);
    auto* root = new GuiFrame();
    root->position = Vector(kRootX, kRootY, 0.0f, 1.0f);
    setRoot(root);
    GuiResourceProvider* provider = getProvider();
    front_ = new GuiFrame();
    root->appendChild(front_);
    if (provider) {
        spare_ = provider->createParts(1623);
        if (spare_) {
            front_->appendChild(spare_);
            spare_->setHidden(true);
        }
        append(front_, provider->createParts(1507));
        append(front_, provider->createParts(1511));
        append(root, provider->createParts(1514));
        GuiActionObject* arcs = provider->createParts(1499);
        append(root, arcs);
        append(root, provider->createParts(1501));
        append(root, provider->createParts(1596));
        needle_ = provider->createParts(1500);
        append(root, needle_);
        for (std::int32_t k = 0; k < 3; ++k) arcs_[k] = util::asArc(childAt(arcs, k));
        shaft_ = childAt(needle_, 0);
        tip_ = childAt(needle_, 1);
    }
    // total_ is 0 until the segments are set, so a setNeedle before this call would clamp its
    // value to 0.
    setSegments(setUp[2], setUp[3], setUp[4], setUp[5]);
    setNeedle(setUp[6]);
    setNeedleLength(setUp[5]);
    setState(kCreatedClosed);
    // The base close is called directly, so the stopSE in this class's own close does not run
    // while building.
    GuiProduct::close(true);
    update(0.0f);
}

void GuiEncountGauge::setValues(const std::int32_t values[4]) {
    std::copy(values, values + 4, values_);
    setSegments(values[0], values[1], values[2], values[3]);
}

// The arcs lie end to end from kStart: C, then B, then A. With a = 1, b = 1, c = 2 the sweeps are
// 67.5, 67.5 and 135 degrees and the starts 247.5, 180 and 45, so A ends at 315. The needle keeps
// its angle here and takes the new total at the next setNeedle.
void GuiEncountGauge::setSegments(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t level) {
    const std::int32_t t = a + b + c;
    const float total = float(t);
    // A total of 0 has no proportions: every arc sweeps nothing from the start.
    auto sweep = [&](std::int32_t v) { return t == 0 ? 0.0f : float(float(v) / total * kSweep); };
    const float sC = sweep(c), sB = sweep(b), sA = sweep(a);
    const float starts[3] = {sB + sC + kStart, sC + kStart, kStart};
    const float sweeps[3] = {sA, sB, sC};
    for (std::int32_t k = 0; k < 3; ++k) {
        if (!arcs_[k]) continue;
        arcs_[k]->angle = sweeps[k];
        arcs_[k]->rotation = Vector(0.0f, 0.0f, starts[k], 1.0f);
        arcs_[k]->flags |= kObjectDirty;
    }
    total_ = t;
    setNeedleLength(level);
    update(0.0f);
}

// The angle falls as the value grows. With a total of 4, value 0 gives 135 degrees, value 1 gives
// 0.75 * 270 + 45 - 180 = 67.5, and value 4 gives -135.
void GuiEncountGauge::setNeedle(std::int32_t value) {
    if (!needle_) return;
    const std::int32_t v = std::clamp(value, 0, std::max(total_, 0));
    // Value 0 stands at 135 degrees, whatever the total.
    const double share = total_ > 0 ? double(float(total_ - v) / float(total_)) : 1.0;
    const float angle = float(double(float(double(kSweep) * share)) + double(kStart) - double(kPi));
    needle_->rotation = Vector(0.0f, 0.0f, angle, 1.0f);
    needle_->flags |= kObjectDirty;
}

void GuiEncountGauge::setNeedleLength(std::int32_t level) {
    const std::int32_t clamped = std::clamp(level, 0, 200);
    const float s = float(double(clamped) / 100.0);
    // The cast cuts towards zero: level 100 gives -47.5, so k = -47, the tip stands at y = 58 and
    // the shaft scale is 48. Level 0 gives 11 and 1, level 200 gives 106 and 96.
    const std::int32_t k = std::int32_t(s * -95.0f * 0.5f);
    const float y = float(11 - k);
    if (tip_) {
        tip_->position.y = y;
        tip_->flags |= kObjectDirty;
    }
    if (shaft_) {
        shaft_->scaleX = 1.0f;
        shaft_->scaleY = y - 10.0f;
        shaft_->flags |= kObjectDirty;
    }
}

Matrix44 GuiEncountGauge::drawTransform() const {
    const std::int32_t width = util::getScreenWidth(), height = util::getScreenHeight();
    const float a = float(height) / float(width);
    Matrix44 projection;
    util::makeScreenTransform(&projection, kFieldOfView, 1.0f / a, -256.0f, 255.0f);
    const float w2 = float(width >> 1), h2 = float(height >> 1);
    Matrix44 camera;
    // The eye distance is half the screen height over the tangent of half the field of view; at
    // 1280 by 720 that is 360 / 0.700, about 514. The up vector -y makes y grow downwards.
    Varn::Kiva::Engine::Math::makeLookAtRH(camera, Vector(w2, h2, -(w2 * a) / std::tan(kFieldOfView * 0.5f), 1.0f),
                                           Vector(w2, h2, 0.0f, 1.0f), Vector(0.0f, -1.0f, 0.0f, 0.0f));
    const GuiComponent* root = getRoot();
    const Vector at = root ? root->position : Vector(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix44 toOrigin, tilt, back;
    // The tilt has to turn the dial about its own place; without the two translations it would
    // swing about the origin.
    Matrix44::makeTranslation(toOrigin, Vector(-at.x, -at.y, -at.z, 1.0f));
    tilt.makeRotationX(kTilt);
    Matrix44::makeTranslation(back, at);
    // Row vectors: a vertex goes through the steps first to last; x.multiply (out, m) is m then x.
    Matrix44 m;
    tilt.multiply(m, toOrigin);
    back.multiply(m, m);
    camera.multiply(m, m);
    projection.multiply(m, m);
    return m;
}

void GuiEncountGauge::draw(std::int32_t pass) {
    GuiComponent* root = getRoot();
    if (!root || stateByte() == kClosed) return;
    GuiManager* manager = getGuiManager();
    manager->getRenderContext().setViewProjection(drawTransform());
    root->draw(pass);
}

void GuiEncountGauge::close(bool immediate) {
    // Still opening, it closes with its animation unless at once is asked.
    if (stateByte() == kOpening) setState(kActive);
    GuiProduct::close(immediate);
    if (GuiManager* manager = getGuiManager()) manager->stopSE(kAlarmSound);
}

void GuiEncountGauge::updateOpening(float) {
    updateLoopOpening();
}

}  // namespace vireo::gui
