// The frame cycle the placed kinds other than the point sound share: no update throttle in
// the frame step, an inaudible object stops its sound but stays in its page, and the sound is
// made at the origin with the environment curve taken from the object's bank flags. The kinds
// fill in their volume, pan angles and fixed direction. Also the helpers of their tool form
// and layout text.
#pragma once
#include <Kiva/Engine/Sd/Layout/SoundObject.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

// Header flags 2 bit 5: a line or area pans from its first vertex while its volume follows
// the nearest point.
inline constexpr std::uint8_t kPanFromFirstVertex = 0x20;

class PlacedSound : public SoundObject {
public:
    PlacedSound(const void* record, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
        : SoundObject(record, tuning, pageId, objectId) {}

    void GetVolume(float& out) override { out = layoutVolume_; }
    // False asks the page to remove the object: only when it failed or was refused.
    bool UpdateFrame(std::int32_t elapsedMs) override;
    bool UpdateSound() override;
    void SendToTool() override;
    // Azimuth and elevation in quarter turns and the four-word pan record.
    virtual void CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]) = 0;

    // The range curve: from 1 at the sound to rangeVolume at maxRange, then to 0 at minRange.
    static float RangeCurve(float d, float maxRange, float minRange, float rangeVolume) {
        if (d < maxRange) return (1.0f - rangeVolume) * (1.0f - d / maxRange) + rangeVolume;
        return rangeVolume * (1.0f - (d - maxRange) / (minRange - maxRange));
    }
    float GetLayoutVolume() const { return layoutVolume_; }
    float GetFilterFactor() const { return filterFactor_; }
    float GetRearAttenuation() const { return rearAttenuation_; }

protected:
    virtual std::uint32_t ToolMessageSize() const = 0;
    virtual bool KeepsHistory() const { return true; }
    // Before the volume; the direction sound turns here.
    virtual void Advance(std::int32_t elapsedMs) { (void)elapsedMs; }
    virtual float FixedDirection() const = 0;
    virtual float RecordPitch() const = 0;
    virtual float RecordVolume() const = 0;
    // The direction and ambient sounds set their pitch even while the position jumps.
    virtual bool PitchThroughJumps() const { return false; }
    virtual bool IsAmbient() const { return false; }
    // True while the pitch should not follow this update (the polyline's source changed
    // segment).
    virtual bool HoldsPitch() const { return false; }

    // Pan angles of the kinds that pan by azimuth alone.
    void AzimuthOnlyPanAngles(float& azimuth, float& elevation, std::uint32_t record[4], float fixedAngle,
                              bool withSend);
    // Pan angles of the lines and areas: an elevation too, measured with the opposite sign
    // to the point sound's.
    void LinePanAngles(float& azimuth, float& elevation, std::uint32_t record[4], float fixedAngle);
    // Rear attenuation from the apparent position, turned by the panning matrix when there is one.
    void ApplyRearAttenuation(float& v);
    // The debug view's screen point of a listener-space point (5 pixels a unit).
    static std::int32_t ScreenX(std::int32_t cx, const Vector& l) { return cx - ToDebugPixels(-5.0f * l.x); }
    static std::int32_t ScreenY(std::int32_t cy, const Vector& l) { return cy - ToDebugPixels(-5.0f * l.z); }
    // The tool form of a record whose fields after the header are 32-bit words up to
    // wordsEnd; the rest is written as zero (the kind copies its byte fields after).
    std::uint8_t* SerializeWords(std::uint8_t* buffer, std::uint32_t size, std::uint32_t wordsEnd);
    bool LittleLink() const;
};

// The record-typed half of a placed kind: the record it reads (the caller's, or its own copy)
// and the answers every kind gives the same way from it.
template <class Rec>
class PlacedSoundOf : public PlacedSound {
public:
    static constexpr std::uint32_t kRecordSize = sizeof(Rec);

    std::int32_t CopyDataOut(void* buffer, std::int32_t size) override {
        if (size < std::int32_t(kRecordSize)) return 0;
        std::memcpy(buffer, record_, kRecordSize);
        return kRecordSize;
    }
    void CopyDataIn(const void* source) override {
        std::memcpy(static_cast<void*>(record()), source, kRecordSize);
        ResolveSoundInfo();
    }
    const Rec& Record() const { return *record(); }

    // The kinds with an audible range: the line, the polyline and the directional point.
    bool GetRange(float& maxRange, float& minRange, float& interior, float& doppler) const {
        maxRange = Record().maxRange;
        minRange = Record().minRange;
        interior = Record().interiorFac;
        doppler = Record().dopplerFac;
        return true;
    }
    void SetRange(float maxRange, float minRange) {
        record()->maxRange = maxRange;
        record()->minRange = minRange;
    }

protected:
    // copy: the object reads its own copy of the record from then on.
    PlacedSoundOf(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
        : PlacedSound(record, tuning, pageId, objectId) {
        if (copy) {
            std::memcpy(static_cast<void*>(&own_), record, kRecordSize);
            record_ = &own_;
            state_ |= kStateOwnsRecord;
        }
    }
    // An object of its own record, which the kind fills.
    PlacedSoundOf(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
        : PlacedSound(nullptr, tuning, pageId, objectId) {
        record_ = &own_;
        state_ |= kStateOwnsRecord;
    }

    float RecordPitch() const override { return Record().pitch; }
    float RecordVolume() const override { return Record().volume; }
    // The pitch of the kinds with a doppler factor.
    float DopplerPitch() const {
        return CalcDopplerFactor(Record().dopplerFac, (Record().header.flags & k3DFlag) != 0) * Record().pitch;
    }
    Rec* record() const { return static_cast<Rec*>(const_cast<void*>(record_)); }

    Rec own_{};
};

// The tool head and a record whose fields after the header are 32-bit words up to wordsEnd,
// big-endian unless the link is little-endian (then copied); the rest is zero.
std::uint8_t* WriteToolRecordWords(const SoundObject& object, std::uint8_t* buffer, const void* record,
                                   std::uint32_t size, std::uint32_t wordsEnd, bool little);

// One float field of a record and its text key.
struct FloatField {
    const char* key;
    std::size_t offset;
};

namespace KindText {

void WriteFloats(std::FILE* file, const void* record, const FloatField* fields, std::size_t count);
// 1 read, 0 a value is missing, -1 not one of the fields.
int ReadFloats(const char* key, void* record, const FloatField* fields, std::size_t count);
void WritePosition(std::FILE* file, const Vector& v);
void WritePositions(std::FILE* file, const Vector* v, std::int32_t count);
void WriteHeights(std::FILE* file, const float height[2]);
bool ReadPosition(Vector& out);
// The index, then the values. An index beyond the capacity leaves the record alone and logs
// one line: the line is ignored as an unknown key is.
bool ReadIndexedPosition(Vector* positions, std::int32_t capacity);
bool ReadIndexedFloat(const char* key, float* values, std::int32_t capacity);
bool ReadByte(std::uint8_t& out);
bool ReadBit(std::uint8_t& byte, std::uint8_t mask);

}  // namespace KindText

}  // namespace Varn::Kiva::Engine::Sd::Layout
