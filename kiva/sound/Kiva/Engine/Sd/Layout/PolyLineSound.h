// A sound along a polyline of up to 16 vertices (a river, a conveyor): each segment offers
// its nearest point and the loudest (then the nearer) becomes the source.
#pragma once
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>

namespace Varn::Kiva::Engine::Sd::Layout {

// Used as raw memory and sent to the tool by offset, so field order and size are part of the data
// format.
struct PolyLineSoundRecord {
    SoundObjectHeader header;
    Vector position[16];
    float maxRange;
    // Distance from which a segment is silent, so the outer of the two ranges.
    float minRange;
    // Read when k3DFlag is clear; the 3D case skips the height test.
    float height[2];
    float rangeVolume;
    float volume;
    float pitch;
    float reverbFac;
    float dopplerFac;
    std::uint8_t vertexCount;
    std::uint8_t reserved[3];
    // Holds the loaded value times 0.3 once Finish has run.
    float interiorFac;
    float directionAngle;
};
static_assert(sizeof(PolyLineSoundRecord) == 336, "the polyline sound record is 336 bytes");

// Between two CalcVolume passes the object keeps the old source, candidates and segment numbers,
// even if AddPos has moved the record's vertices.
class PolyLineSound : public PlacedSoundOf<PolyLineSoundRecord> {
public:
    static constexpr std::uint8_t kType = 6;
    static constexpr std::uint32_t kToolMessageSize = kToolHeadSize + kRecordSize;
    static constexpr std::int32_t kMaxVertices = 16;

    // One segment's offer in a CalcVolume pass; segment k joins vertices k and k + 1.
    struct Candidate {
        Vector point;  // listener space
        float volume;
        std::int32_t segment;
    };

    static void FillDefaults(PolyLineSoundRecord& out);

    PolyLineSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    PolyLineSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);

    void AddPos(const Vector& offset, bool jump) override;
    void GetPitch(float& out) override { out = DopplerPitch(); }
    std::uint8_t* SerializeForTool(std::uint8_t* buffer) override;
    bool CalcVolume(float& out) override;
    bool WriteText(std::FILE* file) override;
    bool ReadTextKey(const char* key) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;
    void CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]) override {
        LinePanAngles(azimuth, elevation, record, Record().directionAngle);
    }

    const Vector& GetSource() const { return current_; }
    const Vector& GetApparent() const { return apparentListener_; }
    std::int32_t GetSegment() const { return segment_; }
    std::int32_t GetPreviousSegment() const { return previousSegment_; }
    std::int32_t GetCandidateCount() const { return candidateCount_; }
    // i must be below GetCandidateCount(). The index is not checked, and entries past the count
    // are left from earlier passes.
    const Candidate& GetCandidate(std::int32_t i) const { return candidates_[i]; }

protected:
    std::uint32_t ToolMessageSize() const override { return kToolMessageSize; }
    float FixedDirection() const override { return Record().directionAngle; }
    // True when the last choice of source went to another segment, say from 2 to 3, where the
    // point can jump. A later choice that stays on 3 makes it false again.
    bool HoldsPitch() const override { return segment_ != previousSegment_; }

private:
    // The vertices in use: the record's count, never more than are stored.
    std::int32_t VertexCount() const;
    void Finish();

    // In use up to VertexCount(); the listener sits at the origin of this space.
    Vector vertices_[kMaxVertices]{};  // in listener space
    Candidate candidates_[kMaxVertices - 1]{};
    std::int32_t candidateCount_ = 0;
    std::int32_t segment_ = 0;
    std::int32_t previousSegment_ = 0;
};

float DistanceToPoint(const PolyLineSoundRecord& record, const Matrix44& m, const Vector& point);

}  // namespace Varn::Kiva::Engine::Sd::Layout
