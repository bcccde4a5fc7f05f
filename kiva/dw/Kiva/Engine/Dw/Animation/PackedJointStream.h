// The packed joint stream a motion binary may carry in its "SpuBinary" chunk: skeleton
// animation stored per joint in compact records that are evaluated straight into the joints
// of a pose, without curve objects. The layout is described in MotionBinary.txt. The stream
// is stored big-endian: CheckPackedJointStream walks all of it against its size once, and
// only a stream that passes is converted in place (once) and read. A joint map, built when a
// motion is bound, resolves every record to a joint record of the pose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Varn::Kiva::Engine::Dw::Animation {

class IMotionCurveContainer;
class SkeletonPose;
struct AnimJointRecord;

constexpr std::uint16_t kNoJointSlot = 0xFFFF;

// Empty when every group, joint entry and record lies inside the size, no two of them share
// a byte, every record type is known and fits its entry's kind, layout A's identifier rules
// hold, and byte 1 bit 0 agrees with layoutA (Header flag bit 4); otherwise why not.
// bigEndian: the stream as stored (true) or converted.
std::string CheckPackedJointStream(const unsigned char* stream, std::size_t size, bool layoutA, bool bigEndian = true);

// Byte-swap a stream that passed the check, in place.
void ConvertPackedJointStreamA(unsigned char* stream);
void ConvertPackedJointStreamB(unsigned char* stream);

// The joint map: one slot per record, grouped by track and then by joint entry, each entry
// owning its record count rounded up to 8 slots; kNoJointSlot for a record without a joint.
struct PackedStreamWorkspace {
    std::uint16_t* slots;
    std::uint32_t count;
};

// Over the groups of the container's tracks that the stream has. From the current memory
// space; null when it cannot be had.
PackedStreamWorkspace* BuildPackedJointMap(const unsigned char* stream, SkeletonPose& pose,
                                           const IMotionCurveContainer& container);
void FreePackedJointMap(PackedStreamWorkspace* map);  // null ignored

// Reading a converted stream.
std::uint32_t GetPackedGroupCount(const unsigned char* stream);
// The group's joint entries (8 bytes each) and their number.
const unsigned char* GetPackedGroupEntries(const unsigned char* stream, std::uint32_t group, std::uint32_t& count);
// The map slots a joint entry owns.
std::uint32_t GetPackedEntrySlots(const unsigned char* entry);

// Poses the joints of one joint entry at time (frames): blended by weight below 1, replacing
// at 1, adding weighted deltas when additive. slots are the entry's map slots. Layout A hands
// its scales to SetJointScale with deferred; layout B writes them itself.
void EvaluatePackedJointEntryA(const unsigned char* stream, const unsigned char* entry, AnimJointRecord* records,
                               float time, float weight, bool additive, bool deferred, const std::uint16_t* slots);
void EvaluatePackedJointEntryB(const unsigned char* stream, const unsigned char* entry, AnimJointRecord* records,
                               float time, float weight, bool additive, const std::uint16_t* slots);

}  // namespace Varn::Kiva::Engine::Dw::Animation
