// The evaluated form of one motion binary: tracks of targets, each target with the curves of
// its animated channels, the end frame, the additive flag, Header flag queries and the packed
// joint stream. A container lies at the start of the curve block its animation resource node
// carves; it is read-only after the build (apart from rebinding) and holds no count: users
// must not keep it beyond its owner. Every lookup answers empty (0, null, 0xFFFF, "" or
// {null, 0, 0}) for a container without track records, such as a legacy one.
#pragma once
#include <Kiva/Engine/Dw/Animation/MotionBinary.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Animation {

class ICurve;

constexpr std::uint32_t kNoTarget = 0xFFFF;

struct ChannelList {
    ICurve** curves;
    std::uint16_t count;
    std::uint16_t mask;
};

// The first curve of the list whose name equals name exactly; null when none does.
ICurve* FindChannelByName(const ChannelList& channels, const char* name);

// A target's curves in record order; capacity is the target's channel count.
struct ChannelSet {
    ICurve** curves;
    std::uint16_t capacity;
    std::uint16_t count;
};

struct TargetRecord {
    const unsigned char* chunk;  // the target chunk's payload in the motion binary
    ChannelSet* channels;
};

struct TrackRecord {
    TargetRecord* targets;
    std::uint32_t count;
};

class IMotionCurveContainer {
public:
    // Deletes every stored curve; the block is freed by its owner.
    virtual ~IMotionCurveContainer() = default;
    virtual float GetStartFrame() const = 0;
    virtual float GetEndFrame() const = 0;
    virtual std::uint16_t GetTrackCount() const = 0;
    virtual std::uint32_t GetTargetCount(std::uint32_t track) const = 0;
    virtual std::uint32_t GetTargetNameId(std::uint32_t track, std::uint16_t target) const = 0;
    virtual const char* GetTargetName(std::uint32_t track, std::uint16_t target) const = 0;
    virtual const char* GetTargetSubName(std::uint32_t track, std::uint16_t target) const = 0;
    virtual const char* FindTargetSubName(std::uint32_t track, std::uint16_t nameId) const = 0;
    virtual ChannelList GetChannels(std::uint32_t track, std::uint16_t target) const = 0;
    virtual std::uint32_t FindTarget(std::uint32_t track, const char* name) const = 0;
    virtual bool IsAdditive() const = 0;
    virtual const unsigned char* const& GetPackedStream() const = 0;
    virtual std::uint32_t GetPackedStreamSize() const = 0;
    virtual bool QueryHeaderBits16or17() const = 0;
    virtual bool QueryHeaderBit17() const = 0;
    virtual bool QueryHeaderBit4() const = 0;
    virtual bool QueryHeaderBit5Clear() const = 0;
    virtual bool HasDeferredScale() const = 0;
};

class MotionCurveContainer final : public IMotionCurveContainer {
public:
    // Takes trackCount track records from *cursor when cursor is given (none otherwise) and a
    // view of data when given. No packed stream.
    MotionCurveContainer(unsigned char** cursor, const void* data, float endFrame, std::uint16_t trackCount,
                         bool additive);
    ~MotionCurveContainer() override;

    float GetStartFrame() const override { return 0.0f; }
    float GetEndFrame() const override { return endFrame_; }
    std::uint16_t GetTrackCount() const override { return trackCount_; }
    std::uint32_t GetTargetCount(std::uint32_t track) const override;
    std::uint32_t GetTargetNameId(std::uint32_t track, std::uint16_t target) const override;
    const char* GetTargetName(std::uint32_t track, std::uint16_t target) const override;
    const char* GetTargetSubName(std::uint32_t track, std::uint16_t target) const override;
    const char* FindTargetSubName(std::uint32_t track, std::uint16_t nameId) const override;
    ChannelList GetChannels(std::uint32_t track, std::uint16_t target) const override;
    std::uint32_t FindTarget(std::uint32_t track, const char* name) const override;
    bool IsAdditive() const override { return additive_ != 0; }
    const unsigned char* const& GetPackedStream() const override { return packedStream_; }
    std::uint32_t GetPackedStreamSize() const override { return packedStreamSize_; }
    bool QueryHeaderBits16or17() const override { return (Flags() & (3u << 16)) != 0; }
    bool QueryHeaderBit17() const override { return (Flags() & (1u << 17)) != 0; }
    bool QueryHeaderBit4() const override { return (Flags() & (1u << 4)) != 0; }
    bool QueryHeaderBit5Clear() const override { return (Flags() & (1u << 5)) == 0; }
    bool HasDeferredScale() const override { return (Flags() & (1u << 6)) != 0; }

    // The target's channel set, or null for an index out of range.
    ChannelSet* GetCurve(std::uint32_t track, std::uint32_t target) const;
    ChannelList FindChannelsByNameId(std::uint32_t nameId) const;
    // Building only: the track's target records must have room for it.
    void AddTarget(std::uint32_t track, const unsigned char* chunk, ChannelSet* channels);
    // Rebinding only.
    void SetTargetChunk(std::uint32_t track, std::uint32_t target, const unsigned char* chunk);
    void SetView(const void* data);
    void SetPackedStream(const unsigned char* stream, std::uint32_t size);
    TrackRecord* GetTracks() const { return tracks_; }
    const MotionBinaryView& GetView() const { return view_; }

    // Where its block came from, for whoever frees it.
    bool blockFromAllocator = false;

private:
    std::uint32_t Flags() const { return view_.header ? view_.Flags() : 0; }
    const TargetRecord* Target(std::uint32_t track, std::uint32_t target) const;
    bool HasSubNames() const { return (Flags() & kHeaderSubNames) != 0; }

    const unsigned char* packedStream_ = nullptr;
    std::uint32_t packedStreamSize_ = 0;
    float endFrame_;
    TrackRecord* tracks_ = nullptr;
    MotionBinaryView view_;
    std::uint16_t trackCount_;
    std::uint8_t additive_;
};

}  // namespace Varn::Kiva::Engine::Dw::Animation
