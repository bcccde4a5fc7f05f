/*
 * Turns the listener's place inside a box into a number for the game. Each frame UpdateFrame
 * checks the cached bounds, then the exact box, and lets Interpolate blend the corner values in
 * plan; the result goes out through the layout frame. kStateActive carries over from one frame to
 * the next whether a value was produced, so that leaving sends one last corner value and then
 * falls silent. The bounds come from the record and have to be rebuilt by UpdateBounds when the
 * corners or heights change. The remaining methods copy the record or exchange it with the tool
 * and the text format.
 */
#include <Kiva/Engine/Sd/Layout/BoxExtController.h>
#include <Kiva/Engine/Sd/Layout/BoxObstruction.h>
#include <Kiva/Engine/Sd/Layout/LayoutRecordDefaults.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

void BoxExtController::FillDefaults(BoxExtControllerRecord& out) { InitBoxExtControllerRecord(&out); }

BoxExtController::BoxExtController(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                                   std::int32_t objectId)
    : SoundObject(record, tuning, pageId, objectId) {
    // Without copy the record stays in the caller's memory, which must outlive this object and is
    // changed in place by AddPos, CopyDataIn and ReadTextKey.
    if (copy) {
        std::memcpy(static_cast<void*>(&own_), record, kRecordSize);
        record_ = &own_;
        state_ |= kStateOwnsRecord;
    }
    UpdateBounds();
    SendToTool();
}

BoxExtController::BoxExtController(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : SoundObject(nullptr, tuning, pageId, objectId) {
    FillDefaults(own_);
    record_ = &own_;
    state_ |= kStateOwnsRecord;
    SendToTool();
}

void BoxExtController::UpdateBounds() {
    const Vector* p = Record().position;
    min_ = max_ = p[0];
    for (int i = 1; i < 4; ++i) {
        min_ = Vector(std::fmin(min_.x, p[i].x), std::fmin(min_.y, p[i].y), std::fmin(min_.z, p[i].z), min_.w);
        max_ = Vector(std::fmax(max_.x, p[i].x), std::fmax(max_.y, p[i].y), std::fmax(max_.z, p[i].z), max_.w);
    }
    // The corners must be gathered first, as the heights widen the finished range: corners at y 2
    // with heights 10 and 1 give 1 to 12.
    min_.y -= Record().height[1];
    max_.y += Record().height[0];
}

void BoxExtController::AddPos(const Vector& offset, bool jump) {
    SoundObject::AddPos(offset, jump);
    for (Vector& p : record()->position) {
        p.add(offset);
        // Resets w in case adding the offset changed it, so the corners remain points.
        p.w = 1.0f;
    }
    UpdateBounds();
}

// Draws a line of constant z through p, finds the nearest side crossing to its left and right, and
// blends their values by distance in x. With (x, z) corners (0, 0), (0, 10), (10, 10), (10, 0) and
// values 0, 0, 1, 1, the point (2.5, 5) has crossings at offsets -2.5 and 7.5, which gives (0 - 1)
// * 7.5 / 10 + 1 = 0.25.
bool BoxExtController::Interpolate(const Vector& p, float& out) const {
    const BoxExtControllerRecord& r = Record();
    bool haveLeft = false, haveRight = false;
    float l = 0.0f, rr = 0.0f, left = 0.0f, right = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const Vector& a = r.position[i];
        const Vector& b = r.position[(i + 1) % 4];
        // A side of constant z never crosses the line at one point and would divide by zero; its
        // neighbours supply the crossings at its ends.
        if (a.z == b.z) continue;
        const float t = (p.z - a.z) / (b.z - a.z);
        if (!(t >= 0.0f && t <= 1.0f)) continue;
        const float offset = a.x + (b.x - a.x) * t - p.x;
        const float va = r.value[i], vb = r.value[(i + 1) % 4];
        // At the ends the corner value is taken as it is, free of rounding.
        const float value = t <= 0.0f ? va : (t >= 1.0f ? vb : va + (vb - va) * t);
        // An offset of exactly 0 counts for both sides, so a point on the border still gets a left
        // and a right value.
        if (offset <= 0.0f && (!haveLeft || offset > l)) haveLeft = true, l = offset, left = value;
        if (offset >= 0.0f && (!haveRight || offset < rr)) haveRight = true, rr = offset, right = value;
    }
    if (!haveLeft || !haveRight) return false;
    // Zero width means both crossings sit on p itself; the left value is used instead of dividing
    // by zero.
    out = (rr - l == 0.0f) ? left : (left - right) * rr / (rr - l) + right;
    return true;
}

float BoxExtController::NearestCornerValue(const Vector& p) const {
    const BoxExtControllerRecord& r = Record();
    std::int32_t best = 0;
    float bestD = 0.0f;
    for (std::int32_t i = 0; i < 4; ++i) {
        const Vector& c = r.position[i];
        const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z, dw = c.w - p.w;
        // Squared distances order the corners just as true ones would, so no root is needed. On a
        // tie the lower index wins.
        const float d = dx * dx + dy * dy + dz * dz + dw * dw;
        if (i == 0 || d < bestD) best = i, bestD = d;
    }
    return r.value[best];
}

bool BoxExtController::UpdateFrame(std::int32_t) {
    const BoxExtControllerRecord& r = Record();
    ILayoutFrame* frame = Tuning().frame;
    IListenerManager* listeners = Tuning().listeners;
    Vector p(0.0f, 0.0f, 0.0f, 1.0f);
    const bool haveListener = listeners && listeners->GetListenerPosition(p);
    float value = 0.0f;
    bool produced = false;
    // The bounds are a cheap first rejection before the quad test.
    if (haveListener && p.x >= min_.x && p.x <= max_.x && p.y >= min_.y && p.y <= max_.y && p.z >= min_.z &&
        p.z <= max_.z && BoxInsideTest(r.header, r.position, r.height, p) != 0 && r.calcType == 0)
        produced = Interpolate(p, value);
    if (produced) {
        // Set even when there is no frame to send to, so the leaving step still follows.
        state_ |= kStateActive;
        if (frame) frame->SendExtValue(SoundExtValue{objectId_, r.funcNo, value});
        return true;
    }
    // Nothing was produced last time either, so the closing value has already gone out or was
    // never due.
    if (!(state_ & kStateActive)) return false;
    if (r.calcType == 0 && frame) {
        frame->SendExtValue(SoundExtValue{objectId_, r.funcNo, NearestCornerValue(p)});
    }
    state_ &= ~kStateActive;
    return false;
}

std::int32_t BoxExtController::CopyDataOut(void* buffer, std::int32_t size) {
    // A buffer that is too small is left untouched and reported as 0 bytes.
    if (size < std::int32_t(kRecordSize)) return 0;
    std::memcpy(buffer, record_, kRecordSize);
    return kRecordSize;
}

void BoxExtController::SendToTool() {
    IToolLink* link = Tuning().link;
    if (!link || !link->IsLinkActive()) return;
    std::uint8_t message[kToolMessageSize];
    SerializeForTool(message);
    link->SendLinkMessage(message, kToolMessageSize);
}

std::uint8_t* BoxExtController::SerializeForTool(std::uint8_t* buffer) {
    const IToolLink* link = Tuning().link;
    const bool little = link && link->IsLinkLittleEndian();
    std::uint8_t* out = buffer + kToolHeadSize;
    // 120 is where the floats end: header 32, corners 64, heights 8 and values 16.
    std::uint8_t* end = WriteToolRecordWords(*this, buffer, record_, kRecordSize, 120, little);
    if (little) return end;
    // Patched in after the word writer, which was told to stop at 120; funcNo and the single byte
    // calcType are not floats.
    std::memcpy(out + 120, &Record().funcNo, 4);  // FuncNo stays in the machine's order
    out[124] = Record().calcType;
    return end;
}

void BoxExtController::CopyDataIn(const void* source) { std::memcpy(static_cast<void*>(record()), source, kRecordSize); }

bool BoxExtController::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    const BoxExtControllerRecord& r = Record();
    KindText::WritePositions(file, r.position, 4);
    KindText::WriteHeights(file, r.height);
    for (int i = 0; i < 4; ++i) std::fprintf(file, "Value[%d] = %f\n", i, r.value[i]);
    std::fprintf(file, "CalcType = %d\n", r.calcType);
    std::fprintf(file, "FuncNo = %d\n", r.funcNo);
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

bool BoxExtController::ReadTextKey(const char* key) {
    BoxExtControllerRecord& r = *record();
    if (std::strcmp(key, "Position") == 0) return KindText::ReadIndexedPosition(r.position, 4);
    if (std::strcmp(key, "Height") == 0) return KindText::ReadIndexedFloat(key, r.height, 2);
    if (std::strcmp(key, "Value") == 0) return KindText::ReadIndexedFloat(key, r.value, 4);
    if (std::strcmp(key, "CalcType") == 0) return KindText::ReadByte(r.calcType);
    if (std::strcmp(key, "FuncNo") == 0) {
        int v = 0;
        // The record changes only once a number has been read.
        if (!LayoutText::NextInt(v)) return false;
        r.funcNo = v;
        return true;
    }
    // Keys this type does not know go to the base class.
    return SoundObject::ReadTextKey(key);
}

void BoxExtController::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    namespace pw = plat::window;
    pw::Rect client{};
    if (!pw::getClientRect(window, &client)) return;
    const std::int32_t cx = client.right / 2, cy = client.bottom / 2;
    auto sx = [&](const Vector& l) { return cx - ToDebugPixels(-5.0f * l.x); };
    auto sy = [&](const Vector& l) { return cy - ToDebugPixels(-5.0f * l.z); };
    const pw::DrawObject oldBrush = pw::selectObject(dc, pw::getStockObject(pw::StockObject::kHollowBrush));
    const pw::DrawObject pen = pw::createPen(2, pw::rgb(0, 0, 128));
    const pw::DrawObject oldPen = pw::selectObject(dc, pen);
    IListenerManager* listeners = Tuning().listeners;
    Matrix44 view;
    // The outline needs the listener's matrix; without it only the drawing state is set and
    // restored.
    if (listeners && listeners->GetListenerMatrix(view)) {
        Vector l[4];
        for (int i = 0; i < 4; ++i) view.transformVector(l[i], Record().position[i]);
        pw::moveTo(dc, sx(l[0]), sy(l[0]));
        for (int i = 1; i <= 4; ++i) pw::lineTo(dc, sx(l[i % 4]), sy(l[i % 4]));
        Vector listener(0.0f, 0.0f, 0.0f, 1.0f);
        listeners->GetListenerPosition(listener);
        float volume = 1.0f, filter = 1.0f;
        // The label shows the obstruction volume factor for the plan distance to the nearest side,
        // not the interpolated control value.
        GetObstructionFactors(volume, filter, PlanDistance(Record().position, listener), 0);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", volume);
        pw::textOut(dc, sx(l[0]), sy(l[0]), text, std::int32_t(std::strlen(text)));
    }
    // The old pen goes back first, because a pen must not be deleted while it is still selected.
    pw::selectObject(dc, oldPen);
    pw::selectObject(dc, oldBrush);
    pw::deleteObject(pen);
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
