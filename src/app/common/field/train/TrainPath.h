// A train's path: a record inside a loaded pack (TrainPathFormat.txt beside this header) that
// the trains read in place. The record is checked once when attached; a TrainPath keeps the
// pack's movable block and the record's offset in it and follows the block when compaction
// moves it. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstddef>
#include <cstdint>

namespace vireo::field::train {

struct TrainPathPoint {
    float position[3];
    float length;
    float tangentIn[3], tangentOut[3];
    float rotation[3];  // degrees
    float rotationIn[3], rotationOut[3];
};

// Read access to a checked record (every accessor assumes checkTrainPathRecord passed).
class TrainPathRecord {
public:
    static constexpr std::size_t kHeaderSize = 80, kPointSize = 96, kNameOffset = 32, kNameSize = 16;
    static constexpr std::uint32_t kMinPoints = 2;

    explicit TrainPathRecord(const std::uint8_t* data = nullptr) : data_(data) {}
    bool valid() const { return data_ != nullptr; }
    std::uint32_t pointCount() const;
    float endDistance() const;        // E: at the arrival point
    float startDistance() const;      // S: at departure
    float easedStartDistance() const; // S2
    FixedName name() const;
    TrainPathPoint point(std::uint32_t i) const;
    float segmentLength(std::uint32_t i) const;

private:
    const std::uint8_t* data_;
};

// Whether the bytes from offset hold a whole record: header and 80 + 96 x N bytes inside size,
// N of at least 2, the name terminated within its 16 bytes. why: the reason when not.
bool checkTrainPathRecord(const std::uint8_t* block, std::size_t size, std::size_t offset, const char** why);

class TrainPath : public Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    using IHandle = Varn::Kiva::Engine::Memory::Alternative::IHandle;
    TrainPath() = default;
    ~TrainPath() override { release(); }
    TrainPath(const TrainPath&) = delete;
    TrainPath& operator=(const TrainPath&) = delete;

    // Checks the record at offset in the block; false (reported) leaves the path free.
    bool attach(IHandle* handle, std::uint32_t offset);
    void release();
    bool inUse() const { return handle_ != nullptr; }
    IHandle* handle() const { return handle_; }
    std::uint32_t offset() const { return offset_; }
    // The record at the block's current address; invalid when free.
    TrainPathRecord record() const;

    void OnHandleMoved(IHandle* handle, std::uint32_t userValue, std::int32_t delta) override;
    void OnHandleReleased(IHandle*, std::uint32_t) override {}

private:
    IHandle* handle_ = nullptr;
    Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* listener_ = nullptr;
    std::uint32_t offset_ = 0;
};

}  // namespace vireo::field::train
