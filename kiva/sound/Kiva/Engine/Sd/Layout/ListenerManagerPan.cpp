// The listener manager's speaker layouts, the pan and the speaker-layout record.
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {
namespace {

// Holds the manager's lock for one scope, so early returns release it too. Guards may nest, as
// when SendSpeakerLayouts calls WriteSpeakerLayouts, which works only because the lock is
// recursive.
class LockGuard {
public:
    explicit LockGuard(IListenerManager* m) : m_(m) { m_->Lock(); }
    ~LockGuard() { m_->Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    IListenerManager* m_;
};

constexpr std::uint16_t kSpeakerKind = 8;
// Byte offsets in the 304-byte record. Five count and flag pairs fill bytes 6 to 15, thirty angle
// floats 16 to 135, thirty gain floats 136 to 255 and thirty index bytes 256 to 285;
// WriteSpeakerLayouts leaves the rest zero.
constexpr std::uint32_t kCountsAt = 6, kAnglesAt = 16, kGainsAt = 136, kIndexAt = 256;

}  // namespace

bool ListenerManager::ValidLayout(std::int32_t index, const char* operation) const {
    if (index >= 0 && index < kSpeakerLayoutCount) return true;
    SdLog(2, "[sd][layout] %s: no speaker layout %d", operation, index);
    return false;
}

void ListenerManager::SelectSpeakerLayout(std::int32_t index) {
    LockGuard guard(this);
    if (!ValidLayout(index, "SelectSpeakerLayout")) return;
    currentLayout_ = index;
    MakeSpeakerDirections(layouts_[index], directions_);
}

std::int32_t ListenerManager::GetSpeakerLayout() {
    LockGuard guard(this);
    return currentLayout_;
}

void ListenerManager::GetSpeakerLayoutInfo(std::int32_t index, std::int32_t& count, std::int32_t& lowFrequency) {
    LockGuard guard(this);
    // Cleared before the check, so a bad index gives the caller zeros and not stale values.
    count = lowFrequency = 0;
    if (!ValidLayout(index, "GetSpeakerLayoutInfo")) return;
    count = layouts_[index].count;
    lowFrequency = layouts_[index].lowFrequency;
}

void ListenerManager::GetCurrentSpeakerLayoutInfo(std::int32_t& count, std::int32_t& lowFrequency) {
    GetSpeakerLayoutInfo(GetSpeakerLayout(), count, lowFrequency);
}

void ListenerManager::GetSpeakerAngles(std::int32_t index, float out[kMaxSpeakers]) {
    LockGuard guard(this);
    for (std::int32_t i = 0; i < kMaxSpeakers; ++i) out[i] = 0.0f;
    if (ValidLayout(index, "GetSpeakerAngles")) SpeakerOrderAngles(layouts_[index], out);
}

void ListenerManager::GetCurrentSpeakerAngles(float out[kMaxSpeakers]) {
    GetSpeakerAngles(GetSpeakerLayout(), out);
}

void ListenerManager::SetListenerAngles(float a, float b) {
    LockGuard guard(this);
    // Kept as fractions of 90 degrees, the form ComputePan is handed: 45 is stored as 0.5, and
    // GetListenerAngles multiplies it back.
    sideMix_.a = a / 90.0f;
    sideMix_.b = b / 90.0f;
}

void ListenerManager::GetListenerAngles(float& a, float& b) {
    LockGuard guard(this);
    a = sideMix_.a * 90.0f;
    b = sideMix_.b * 90.0f;
}

void ListenerManager::GetSpeakerGains(std::int32_t index, float out[kMaxSpeakers]) {
    LockGuard guard(this);
    for (std::int32_t i = 0; i < kMaxSpeakers; ++i) out[i] = 0.0f;
    if (!ValidLayout(index, "GetSpeakerGains")) return;
    for (std::int32_t i = 0; i < kMaxSpeakers; ++i) out[i] = layouts_[index].gains[i];
}

void ListenerManager::GetCurrentSpeakerGains(float out[kMaxSpeakers]) {
    GetSpeakerGains(GetSpeakerLayout(), out);
}

void ListenerManager::ResetSpeakerLayout(std::int32_t index) {
    LockGuard guard(this);
    if (ValidLayout(index, "ResetSpeakerLayout")) Layout::ResetSpeakerLayout(layouts_[index], index);
}

void ListenerManager::ResetCurrentSpeakerLayout() {
    ResetSpeakerLayout(GetSpeakerLayout());
}

void ListenerManager::GetCurrentSpeakerDirections(Vector out[kMaxSpeakers]) {
    LockGuard guard(this);
    for (std::int32_t i = 0; i < kMaxSpeakers; ++i) out[i] = directions_[i];
}

void ListenerManager::SetSpeakerLayoutInfo(std::int32_t index, std::int32_t& count, std::int32_t& lowFrequency) {
    LockGuard guard(this);
    if (!ValidLayout(index, "SetSpeakerLayoutInfo")) return;
    // Clamped before the narrowing to a byte, since 256 would otherwise become 0. The parameters
    // are references, so the caller sees what was stored: a count of 9 comes back as 6. A bad
    // index has returned by now with both untouched.
    count = count < 0 ? 0 : count > kMaxSpeakers ? kMaxSpeakers : count;
    lowFrequency = lowFrequency < 0 ? 0 : lowFrequency > 1 ? 1 : lowFrequency;
    layouts_[index].count = std::uint8_t(count);
    layouts_[index].lowFrequency = std::uint8_t(lowFrequency);
}

void ListenerManager::SetSpeakerAngles(std::int32_t index, const float angles[kMaxSpeakers]) {
    LockGuard guard(this);
    if (!ValidLayout(index, "SetSpeakerAngles")) return;
    SpeakerLayout& layout = layouts_[index];
    // Only the first count angles are taken, so the count has to be set first; with a count of 4,
    // entries 4 and 5 are not written here. The input is in speaker order, and the sort must
    // follow to bring angles and index bytes back into step.
    for (std::int32_t i = 0; i < layout.count && i < kMaxSpeakers; ++i) layout.angles[i] = angles[i];
    SortSpeakerLayout(layout);
}

void ListenerManager::SetSpeakerGains(std::int32_t index, const float gains[kMaxSpeakers]) {
    LockGuard guard(this);
    if (!ValidLayout(index, "SetSpeakerGains")) return;
    for (std::int32_t i = 0; i < kMaxSpeakers; ++i) layouts_[index].gains[i] = gains[i];
}

float ListenerManager::MirrorAngleSigned(float x) {
    // Without the qualifier this would call itself without end; the same goes for the four methods
    // after it. They read no member, so they take no lock.
    return Layout::MirrorAngleSigned(x);
}
float ListenerManager::ShiftAngleSigned(float x) {
    return Layout::ShiftAngleSigned(x);
}
float ListenerManager::MirrorAngle(float x) {
    return Layout::MirrorAngle(x);
}
float ListenerManager::ShiftAngle(float x) {
    return Layout::ShiftAngle(x);
}
void ListenerManager::PanPositionToVector(float position, Vector& out) {
    Layout::PanPositionToVector(position, out);
}

void ListenerManager::ComputePan(float a, float b, float c, const void* settings, float gains[8]) {
    LockGuard guard(this);
    Layout::ComputePan(layouts_[currentLayout_], a, b, c, settings, sideMix_, gains);
}

void ListenerManager::PanByPosition(float position, float gains[8], std::int32_t& count) {
    LockGuard guard(this);
    Vector v;
    Layout::PanPositionToVector(position, v);
    PanByDirection(layouts_[currentLayout_], v, 0.0f, gains);
    count = layouts_[currentLayout_].count;
}

bool ListenerManager::PanWorldPosition(const Vector& position, float gains[8], std::int32_t& count) {
    LockGuard guard(this);
    if (!current_) return false;
    Vector v;
    // The cached view matrix takes the world position into the listener's space, so the pan
    // follows the current listener as it was when view_ was last stored.
    view_.transformVector(v, position);
    PanByDirection(layouts_[currentLayout_], v, 0.0f, gains);
    count = layouts_[currentLayout_].count;
    return true;
}

// ---- the speaker-layout record

std::uint32_t ListenerManager::WriteSpeakerLayouts(std::uint8_t* out, bool little) {
    LockGuard guard(this);
    // The caller's buffer must hold all 304 bytes; clearing it first keeps stray memory in the
    // unused tail off the link.
    std::memset(out, 0, kSpeakerRecordSize);
    LinkBytes::Put16(out, kSpeakerKind, little);
    LinkBytes::Put16(out + 2, std::uint16_t(kSpeakerRecordSize), little);
    out[4] = carried_;
    out[5] = std::uint8_t(currentLayout_);
    for (std::int32_t l = 0; l < kSpeakerLayoutCount; ++l) {
        const SpeakerLayout& layout = layouts_[l];
        out[kCountsAt + 2 * l] = layout.count;
        out[kCountsAt + 2 * l + 1] = layout.lowFrequency;
        for (std::int32_t i = 0; i < kMaxSpeakers; ++i) {
            // Slot i of layout l is number 6 * l + i in each table: layout 2, slot 3 is 15, so its
            // angle is at 76, its gain at 196 and its index byte at 271. Angles go out in sorted
            // order, with the index byte naming the speaker each belongs to.
            LinkBytes::PutF32(out + kAnglesAt + 4 * (6 * l + i), layout.angles[i], little);
            LinkBytes::PutF32(out + kGainsAt + 4 * (6 * l + i), layout.gains[i], little);
            out[kIndexAt + 6 * l + i] = layout.index[i];
        }
    }
    return kSpeakerRecordSize;
}

void ListenerManager::SendSpeakerLayouts() {
    LockGuard guard(this);
    if (!link_ || !link_->IsLinkActive()) return;
    std::uint8_t record[kSpeakerRecordSize];
    WriteSpeakerLayouts(record, link_->IsLinkLittleEndian());
    link_->SendLinkMessage(record, kSpeakerRecordSize);
}

// Taken whole or not at all. Counts and flags are clamped as SetSpeakerLayoutInfo clamps
// them; a current index past the five layouts or a used index byte not below its count would
// have the pan read and write past its tables, so such a record is refused. The angles go back
// to speaker order and are sorted again, so the index bytes and directions always agree.
bool ListenerManager::ReceiveSpeakerLayouts(const std::uint8_t* data, bool little) {
    const std::int32_t current = data[5];
    if (current >= kSpeakerLayoutCount) {
        SdLog(2, "[sd][layout] speaker layouts refused: current layout %d", current);
        return false;
    }
    SpeakerLayout taken[kSpeakerLayoutCount];
    for (std::int32_t l = 0; l < kSpeakerLayoutCount; ++l) {
        SpeakerLayout& layout = taken[l];
        // The clamp comes before the index check, which compares against the clamped count: a
        // count byte of 9 becomes 6, and index bytes 0 to 5 then pass.
        layout.count = std::uint8_t(data[kCountsAt + 2 * l] > kMaxSpeakers ? kMaxSpeakers : data[kCountsAt + 2 * l]);
        layout.lowFrequency = data[kCountsAt + 2 * l + 1] > 1 ? 1 : data[kCountsAt + 2 * l + 1];
        float sorted[kMaxSpeakers];
        for (std::int32_t i = 0; i < kMaxSpeakers; ++i) {
            sorted[i] = LinkBytes::GetF32(data + kAnglesAt + 4 * (6 * l + i), little);
            layout.gains[i] = LinkBytes::GetF32(data + kGainsAt + 4 * (6 * l + i), little);
            layout.index[i] = data[kIndexAt + 6 * l + i];
        }
        for (std::int32_t i = 0; i < layout.count; ++i) {
            if (layout.index[i] >= layout.count) {
                SdLog(2, "[sd][layout] speaker layouts refused: layout %d speaker %d of %d", l, layout.index[i],
                      layout.count);
                return false;
            }
        }
        // Cleared because repeated index bytes are accepted: with a count of 3 and bytes 0, 0, 2,
        // speaker 0 ends with the second angle and speaker 1 with 0.
        for (std::int32_t i = 0; i < kMaxSpeakers; ++i) layout.angles[i] = 0.0f;
        // Undoes the sender's sort: sorted angles 10 and 50 with index bytes 1 and 0 become 50 for
        // speaker 0 and 10 for speaker 1.
        for (std::int32_t i = 0; i < layout.count; ++i) layout.angles[layout.index[i]] = sorted[i];
        SortSpeakerLayout(layout);
        // Entries past the count were not checked, so each is set to its own number and no
        // received byte stays there.
        for (std::int32_t i = layout.count; i < kMaxSpeakers; ++i) layout.index[i] = std::uint8_t(i);
    }
    // All five layouts have passed, and no refusal can follow. This function takes no lock itself,
    // so its caller must hold it while the tables are replaced.
    for (std::int32_t l = 0; l < kSpeakerLayoutCount; ++l) layouts_[l] = taken[l];
    carried_ = data[4];
    currentLayout_ = current;
    MakeSpeakerDirections(layouts_[current], directions_);
    return true;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
