#include <Kiva/Engine/Sd/Layout/DirectionSound.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>

#include <cmath>
#include <cstring>
#include <iterator>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

constexpr float kTwoPi = 6.2831853f;

// WriteText and ReadTextKey both go through this table, so a key is read back under the name it
// was written with.
constexpr FloatField kFloats[] = {
    {"Volume", offsetof(DirectionSoundRecord, volume)},
    {"Pitch", offsetof(DirectionSoundRecord, pitch)},
    {"ReverbFac", offsetof(DirectionSoundRecord, reverbFac)},
    {"Direction", offsetof(DirectionSoundRecord, direction)},
};

}  // namespace

void DirectionSound::FillDefaults(DirectionSoundRecord& out) {
    // Clears direction and rotationSpeed as well: a default sound stands still at +x until told
    // otherwise.
    out = DirectionSoundRecord{};
    out.header.size = kRecordSize;
    out.header.type = kType;
    out.header.version = 1;
    out.header.flags = k3DFlag;
    for (float& s : out.header.volumeScales) s = 1.0f;
    out.volume = 1.0f;
    out.pitch = 1.0f;
    out.reverbFac = 1.0f;
}

DirectionSound::DirectionSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                               std::int32_t objectId)
    : PlacedSoundOf(record, copy, tuning, pageId, objectId) {
    // A version 0 record gets no rotation, whatever its speed field holds. The change is made in
    // the object's own copy, so the caller's data stays as it was.
    if (copy && own_.header.version == 0) own_.rotationSpeed = 0.0f;
    ResolveSoundInfo();
    // Advance turns this member and leaves the record alone, so Record().direction keeps the
    // starting angle.
    fixedDirection_ = Record().direction;
    SetEnable(!(Record().header.flags & kStartDisabled));
    SendToTool();
}

DirectionSound::DirectionSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : PlacedSoundOf(tuning, pageId, objectId) {
    FillDefaults(own_);
    fixedDirection_ = 0.0f;
    SendToTool();
}

void DirectionSound::Advance(std::int32_t elapsedMs) {
    const DirectionSoundRecord& r = Record();
    if ((r.header.flags & kUseFixedDirection) || r.rotationSpeed == 0.0f) return;
    if (Tuning().paused) return;
    // Milliseconds become seconds here: a speed of 1.5 rad/s over 500 ms adds 0.75 rad.
    float a = fixedDirection_ + r.rotationSpeed * float(elapsedMs) / 1000.0f;
    // One correction brings the angle back into (0, 2 pi] as long as a step is shorter than a full
    // turn. An angle of exactly 0 becomes 2 pi.
    if (a > kTwoPi) a -= kTwoPi;
    else if (a <= 0.0f) a += kTwoPi;
    fixedDirection_ = a;
}

std::uint8_t* DirectionSound::SerializeForTool(std::uint8_t* buffer) {
    return SerializeWords(buffer, kRecordSize, offsetof(DirectionSoundRecord, reserved));
}

bool DirectionSound::CalcVolume(float& out) {
    const float a = fixedDirection_;
    // The circle lies in the horizontal plane: angle 0 gives (20, 0, 0) and pi/2 gives (0, 0, 20).
    const Vector s(kSourceDistance * std::cos(a), 0.0f, kSourceDistance * std::sin(a), 1.0f);
    IListenerManager* listeners = Tuning().listeners;
    Matrix44 view;
    // Without a listener there is no direction to hear from; out keeps the caller's value.
    if (!listeners || !listeners->GetListenerMatrix(view)) return false;
    // Drops the translation and keeps the rotation, so the sound stays equally far away wherever
    // the listener goes.
    view.row[3] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    Vector l;
    view.transformVector(l, s);
    current_ = l;
    apparentListener_ = l;
    float v = 1.0f;
    CalcObstruction(l, v, filterFactor_, 0.0f, 0.0f, 0.0f, 0.0f);
    v *= Record().volume;
    Matrix44 pan;
    // Stays in listener space when no panning matrix is available.
    Vector direction = apparentListener_;
    if (listeners->GetPanningMatrix(pan)) pan.transformVector(direction, apparentWorld_);
    rearAttenuation_ = CalcRearAttenuation(direction, v, filterFactor_);
    layoutVolume_ = v;
    out = v;
    // Silence is reported as false, though out has been written.
    return v != 0.0f;
}

bool DirectionSound::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    KindText::WriteFloats(file, record_, kFloats, std::size(kFloats));
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

bool DirectionSound::ReadTextKey(const char* key) {
    const int got = KindText::ReadFloats(key, record(), kFloats, std::size(kFloats));
    // A negative answer means the key is not in the table and the base class may know it; of the
    // others, 1 is success.
    if (got >= 0) return got == 1;
    return SoundObject::ReadTextKey(key);
}

void DirectionSound::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    namespace pw = plat::window;
    pw::Rect client{};
    if (!pw::getClientRect(window, &client)) return;
    const std::int32_t cx = client.right / 2, cy = client.bottom / 2;
    const bool active = (state_ & kStateActive) != 0;
    const pw::DrawObject oldBrush = pw::selectObject(dc, pw::getStockObject(pw::StockObject::kHollowBrush));
    pw::DrawObject pen = active ? pw::createPen(2, pw::rgb(128, 0, 0)) : pw::createPen(1, pw::rgb(0, 0, 144));
    const pw::DrawObject oldPen = pw::selectObject(dc, pen);
    const std::int32_t x = cx - ToDebugPixels(-5.0f * current_.x), y = cy - ToDebugPixels(-5.0f * current_.z);
    pw::ellipse(dc, x - 50, y - 50, x + 50, y + 50);
    if (active) {
        const pw::DrawObject green = pw::createPen(1, pw::rgb(0, 144, 0));
        pw::selectObject(dc, green);
        // The green pen is selected first, so the old one is no longer in use by dc when it is
        // deleted. From here on pen names the pen that is still selected.
        pw::deleteObject(pen);
        pen = green;
        pw::moveTo(dc, cx - ToDebugPixels(-5.0f * apparentListener_.x), cy - ToDebugPixels(-5.0f * apparentListener_.z));
        pw::lineTo(dc, cx, cy);
    }
    FinishDebugLabel(dc, x, y, active, filterFactor_, oldPen, oldBrush, pen);
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
