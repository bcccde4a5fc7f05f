/*
 * Implements what the obstruction kinds share, reaching each kind's record fields through virtual
 * accessors such as FactorFields and FlagByte. Construct settles who owns the record, derives the
 * bounding box and reports to the tool link. Play and SetVolume set targets for a strength that
 * UpdateFrame moves over time, and GetObstructionFactors turns that strength into volume and
 * filter factors. The rest copies, serializes and parses the record, and brackets debug drawing
 * between BeginDraw and EndDraw.
 */
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/Obstruction.h>
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

// Calls methods that are pure virtual here, so it can run from a kind's constructor but not from
// Obstruction's. With fromRecord and copy, the bytes go into own, which needs RecordSize() bytes;
// without copy the caller's record stays in use and is not marked owned. With fromRecord false, no
// bounds or enable state are derived.
void Obstruction::Construct(void* record, bool copy, void* own, bool fromRecord) {
    if (fromRecord && copy) {
        std::memcpy(own, record, RecordSize());
        record_ = own;
    }
    if (!fromRecord || copy) state_ |= kStateOwnsRecord;
    if (fromRecord) {
        UpdateBounds();
        SetEnable(!(Header().flags & kStartDisabled));
    }
    SendToTool();
}

std::int32_t Obstruction::Play(std::int32_t fadeMs, float volume, float startVolume) {
    SoundObject::Play(fadeMs, volume, startVolume);
    strength_.Set(startVolume);
    strength_.MoveTo(volume, std::uint32_t(fadeMs));
    return 0;
}

void Obstruction::SetVolume(float volume, std::int32_t fadeMs) { strength_.MoveTo(volume, std::uint32_t(fadeMs)); }

void Obstruction::AddPos(const Vector& offset, bool jump) {
    SoundObject::AddPos(offset, jump);
    std::int32_t n = 0;
    Vector* p = MovedPositions(n);
    for (std::int32_t i = 0; i < n; ++i) {
        p[i].add(offset);
        p[i].w = 1.0f;
    }
    UpdateBounds();
}

bool Obstruction::UpdateFrame(std::int32_t elapsedMs) {
    // A pause freezes a running fade, which later goes on from the same strength.
    if (!Tuning().paused) strength_.Update(elapsedMs);
    return true;
}

std::int32_t Obstruction::CopyDataOut(void* buffer, std::int32_t size) {
    // The cast keeps the comparison signed, so a negative size is refused as well; unsigned, -1
    // would pass as a huge buffer.
    if (size < std::int32_t(RecordSize())) return 0;
    std::memcpy(buffer, record_, RecordSize());
    return std::int32_t(RecordSize());
}

void Obstruction::CopyDataIn(const void* source) {
    std::memcpy(const_cast<void*>(record_), source, RecordSize());
}

void Obstruction::SendToTool() {
    IToolLink* link = Tuning().link;
    if (!link || !link->IsLinkActive()) return;
    std::uint8_t message[kToolHeadSize + 560];
    const std::uint32_t size = kToolHeadSize + RecordSize();
    if (size > sizeof message) return;
    SerializeForTool(message);
    link->SendLinkMessage(message, size);
}

bool Obstruction::OverlapsBox(const Vector& min, const Vector& max) {
    // Touching counts as overlap: a box ending at x = 5 meets one starting at 5, if the other two
    // axes agree.
    return max_.x >= min.x && max.x >= min_.x && max_.y >= min.y && max.y >= min_.y && max_.z >= min.z &&
           max.z >= min_.z;
}

void Obstruction::GetObstructionFactors(float& volume, float& filter, float distance, std::int32_t noFade) {
    float fade = 1.0f;
    const float range = FadeRange();
    // With a range of 10, a distance of 4, strength 1, ObstacleFac 0.5 and HicutFac 0.25, the fade
    // is 0.4, volume 0.8 and filter 0.9, or 0.8 without kUseHicutFac. A zero range or nonzero
    // noFade keeps the fade at 1.
    if (range != 0.0f && noFade == 0) {
        if (distance == 0.0f) fade = 0.0f;
        else fade = distance / range > 1.0f ? 1.0f : distance / range;
    }
    const float s = strength_.GetValue() * fade;
    volume = 1.0f - s * ObstacleFac();
    filter = (FlagByte() & kUseHicutFac) ? 1.0f - s * HicutFac() : volume;
}

void Obstruction::GrowBounds(const Vector* points, std::int32_t count) {
    if (count <= 0) return;
    // Starts afresh from the first point, replacing any earlier box; starting from zeros would
    // pull the origin in.
    min_ = max_ = points[0];
    for (std::int32_t i = 1; i < count; ++i) {
        const Vector& p = points[i];
        min_ = Vector(std::fmin(min_.x, p.x), std::fmin(min_.y, p.y), std::fmin(min_.z, p.z), std::fmin(min_.w, p.w));
        max_ = Vector(std::fmax(max_.x, p.x), std::fmax(max_.y, p.y), std::fmax(max_.z, p.z), std::fmax(max_.w, p.w));
    }
}

std::uint8_t* Obstruction::SerializeObstruction(std::uint8_t* buffer, std::uint32_t wordsEnd, std::uint32_t flagAt,
                                                std::int32_t countAt, std::initializer_list<std::uint32_t> words,
                                                std::initializer_list<std::uint32_t> halves) {
    const IToolLink* link = Tuning().link;
    const bool little = link && link->IsLinkLittleEndian();
    std::uint8_t* out = buffer + kToolHeadSize;
    std::uint8_t* end = WriteToolRecordWords(*this, buffer, record_, RecordSize(), wordsEnd, little);
    // The steps below run for the big-endian form only, where a value is swapped by its own width,
    // so bytes, 32-bit and 16-bit fields are handled apart. Offsets count from the record's start
    // in both in and out.
    if (little) return end;
    const auto* in = static_cast<const std::uint8_t*>(record_);
    out[flagAt] = in[flagAt] & (kBlockadeMask | kUseHicutFac);
    if (countAt >= 0) out[countAt] = in[countAt];
    for (const std::uint32_t at : words) {
        std::uint32_t w;
        std::memcpy(&w, in + at, 4);
        LinkBytes::Put32(out + at, w, false);
    }
    for (const std::uint32_t at : halves) {
        std::uint16_t h;
        std::memcpy(&h, in + at, 2);
        LinkBytes::Put16(out + at, h, false);
    }
    return end;
}

void Obstruction::WriteFactorKeys(std::FILE* file) const {
    std::fprintf(file, "ObstacleFac = %f\n", ObstacleFac());
    std::fprintf(file, "HicutFac = %f\n", HicutFac());
    std::fprintf(file, "BlockadeFlag = %d\n", FlagByte() & kBlockadeMask);
    std::fprintf(file, "fUseHicutFac = %d\n", (FlagByte() & kUseHicutFac) ? 1 : 0);
}

bool Obstruction::ReadTextKey(const char* key) {
    if (std::strcmp(key, "Position") == 0) {
        std::int32_t n = 0;
        return KindText::ReadIndexedPosition(MovedPositions(n), PositionCapacity());
    }
    // For a kind whose Heights() is null the key falls through to SoundObject, as FadeRange does
    // without its field.
    if (std::strcmp(key, "Height") == 0 && Heights()) return KindText::ReadIndexedFloat(key, Heights(), 2);
    if (std::strcmp(key, "ObstacleFac") == 0) return LayoutText::NextFloat(FactorFields()[0]);
    if (std::strcmp(key, "HicutFac") == 0) return LayoutText::NextFloat(FactorFields()[1]);
    if (std::strcmp(key, "FadeRange") == 0 && FadeRangeField()) return LayoutText::NextFloat(*FadeRangeField());
    int v = 0;
    if (std::strcmp(key, "BlockadeFlag") == 0) {
        if (!LayoutText::NextInt(v)) return false;
        FlagByte() = std::uint8_t((FlagByte() & ~kBlockadeMask) | (v & kBlockadeMask));
        return true;
    }
    if (std::strcmp(key, "fUseHicutFac") == 0) {
        if (!LayoutText::NextInt(v)) return false;
        // Only the lowest bit of the value counts: 1 becomes 0x10 and sets the flag, while 2
        // becomes 0x20 and is masked away.
        FlagByte() = std::uint8_t((FlagByte() & ~kUseHicutFac) | ((v << 4) & kUseHicutFac));
        return true;
    }
    return SoundObject::ReadTextKey(key);
}

bool Obstruction::BeginDraw(plat::window::Window window, plat::window::DrawContext dc, Matrix44& view,
                            Vector& listener, std::int32_t& cx, std::int32_t& cy) {
    namespace pw = plat::window;
    IListenerManager* listeners = Tuning().listeners;
    if (!listeners || !listeners->GetListenerMatrix(view)) return false;
    listener = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    listeners->GetListenerPosition(listener);
    pw::Rect client{};
    if (!pw::getClientRect(window, &client)) return false;
    cx = client.right / 2, cy = client.bottom / 2;
    // The old brush and pen are kept for EndDraw, which may run only after a true return: the
    // failures above select nothing.
    oldBrush_ = pw::selectObject(dc, pw::getStockObject(pw::StockObject::kHollowBrush));
    pen_ = pw::createPen(2, pw::rgb(0, 128, 0));
    oldPen_ = pw::selectObject(dc, pen_);
    return true;
}

void Obstruction::EndDraw(plat::window::DrawContext dc) {
    namespace pw = plat::window;
    pw::selectObject(dc, oldBrush_);
    // The old pen must go back before the delete, since a pen still selected into a drawing
    // context must not be deleted. The hollow brush is a stock object and needs no deletion.
    pw::selectObject(dc, oldPen_);
    pw::deleteObject(pen_);
}

void Obstruction::DrawLabel(plat::window::DrawContext dc, std::int32_t x, std::int32_t y, const char* text) {
    plat::window::textOut(dc, x, y, text, std::int32_t(std::strlen(text)));
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
