/*
 * Walks a live event's steps and turns each talk step into a chain of talk lines, writing one
 * camera request per line into the caller's array. For each line, the names are resolved and
 * announced first, then the record's bit fields are unpacked into the request, and the record's
 * next talk id carries the chain on. The talk manager is optional: without it the requests come
 * out the same and nothing is announced. The room left in the array is passed down to each chain,
 * so later steps get only what earlier ones leave.
 */
#include <app/common/cinema/CinemaTalkLines.h>
#include <app/common/field/FieldTalkRecord.h>

#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::cinema {

namespace {

constexpr const char* kSource = "CinemaAutomatic";
constexpr std::uint32_t kRoleFieldPlanner = 18;
constexpr std::uint32_t kRoleDepthWarning = 0x8012;
constexpr std::uint32_t kAppFlagCameraByRecord = 1u << 14;
constexpr std::uint32_t kAppFlagAllCameras = 1u << 16;
constexpr std::size_t kShortLineLength = 10;

// Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0f. Copying the bytes
// avoids the undefined behaviour of a pointer cast.
float asFloat(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Stops at the limit, so text without a terminator is not read past it.
std::size_t boundedLength(const char* text, std::size_t limit) {
    std::size_t n = 0;
    while (n < limit && text[n] != '\0') ++n;
    return n;
}

}  // namespace

CinemaTalkLine::CinemaTalkLine(CinemaServices& services, const FixedName& talkId) : services_(services) {
    if (!talkId.isEmpty()) record_ = services.findTalkRecord(talkId, &size_);
    // Keeps the size at 0 whenever there is no record, whatever the lookup wrote to it.
    if (!record_) size_ = 0;
}

std::uint32_t CinemaTalkLine::word(std::int32_t i) const {
    return field::FieldTalkRecord::readWord(record_, size_, i);
}

std::uint32_t CinemaTalkLine::halfWord(std::int32_t i) const {
    return field::FieldTalkRecord::readHalfWord(record_, size_, i);
}

FixedName CinemaTalkLine::text(std::int32_t column, std::uint32_t index) const {
    // The indices come from the field data: an entry past the table is no name.
    if (!record_ || index >= services_.talkNameCount(column)) return FixedName{};
    const char* entry = services_.talkNameAt(column, index);
    return entry ? FixedName::fromText(entry, boundedLength(entry, FixedName::kMaxLength)) : FixedName{};
}

void resolveTalkNames(CinemaServices& services, ICinemaTalkManager* talk, const FixedName& talkId,
                      const FixedName& overrideA, const FixedName& overrideB, FixedName* first, FixedName* second) {
    const CinemaTalkLine line(services, talkId);
    FixedName a{}, b{};
    if (line.found()) {
        a = overrideA.isEmpty() ? line.listenerName() : overrideA;
        // Override A replaces the listener and override B the speaker, each on its own.
        b = overrideB.isEmpty() ? line.speakerName() : overrideB;
    }
    // An empty speaker discards both names, so even a given override A is replaced by the party
    // leader.
    if (line.found() && !b.isEmpty()) {
        *first = b;
        *second = a;
    } else {
        *first = FixedName::fromText("lasttarget");
        *second = services.partyLeader();
    }
    if (talk) {
        talk->announceName(*second);
        talk->announceName(*first);
    }
}

namespace {

// One talk chain from talkId; the requests added.
std::int32_t addTalkLine(CinemaServices& services, ICinemaTalkManager* talk, FixedName talkId, FixedName overrideFirst,
                         FixedName overrideSecond, AutomaticTalkCameraRequest* out, std::int32_t room) {
    const std::uint32_t appFlags = services.applicationFlags();
    std::int32_t count = 0;
    // A chain whose ids lead back to an earlier line ends only when the room runs out.
    while (count < room && !talkId.isEmpty()) {
        if (talk) talk->announceTalk(talkId, 1);
        FixedName first, second;
        // The overrides are passed crossed over because the callee takes the listener's first;
        // overrideFirst thus ends up in first.
        resolveTalkNames(services, talk, talkId, overrideSecond, overrideFirst, &first, &second);
        if (first.isEmpty()) break;
        if (talk) talk->announceFirstName(first, talkId);
        const CinemaTalkLine line(services, talkId);
        // An unknown id still gets this far, since name resolution falls back to "lasttarget". It
        // ends the chain without being counted.
        if (!line.found()) {
            reportDebugError(nullptr, kSource, 757, kRoleFieldPlanner, "talkid <%s> がない\n", talkId.c_str());
            break;
        }
        AutomaticTalkCameraRequest& r = out[count];
        r = AutomaticTalkCameraRequest{};
        r.firstName = first;
        r.secondName = second;
        r.thirdName = line.thirdName();
        if (line.word(11) >> 29 & 1u) r.flags |= AutomaticTalkCameraRequest::kFade;
        // Word 12 is shared: the low 24 bits are the duration and bit 24 turns depth of field off.
        // 0x0100003C gives duration 60 and no depth of field.
        r.duration = line.word(12) & 0xFFFFFFu;
        // The camera is on by default. Application flag bit 14 leaves the choice to the record's
        // bit, and bit 16 overrules that and turns it on for each line.
        bool camera = (appFlags & kAppFlagCameraByRecord) ? (line.word(7) >> 11 & 1u) != 0 : true;
        if (appFlags & kAppFlagAllCameras) camera = true;
        if (camera) r.flags |= AutomaticTalkCameraRequest::kCamera;
        if (line.word(11) >> 30 & 1u) {
            r.flags |= AutomaticTalkCameraRequest::kExplicitPoints;
            r.cameraPoint = {asFloat(line.word(0)), asFloat(line.word(1)), asFloat(line.word(2)), 1.0f};
            r.lookPoint = {asFloat(line.word(3)), asFloat(line.word(4)), asFloat(line.word(5)), 1.0f};
            // The request holds half the record's value: 60.0 becomes 30.0.
            r.fieldOfView = asFloat(line.word(6)) * 0.5f;
        }
        // The length is in bytes, not characters, so multi-byte text reaches the limit sooner.
        // Exactly 10 still counts as short, and so does an empty line.
        if (boundedLength(line.lineText().c_str(), FixedName::kMaxLength) <= kShortLineLength) {
            r.flags |= AutomaticTalkCameraRequest::kShortLine;
        }
        const FixedName cameraName = line.cameraName();
        if (!cameraName.isEmpty()) {
            // The camera name takes over the first slot only after the talk names were announced,
            // so the manager still hears the original ones.
            r.firstName = cameraName;
            r.secondName = FixedName{};
            r.thirdName = FixedName{};
            r.flags |= AutomaticTalkCameraRequest::kNamedCamera;
        }
        if ((line.word(12) >> 24 & 1u) == 0) {
            r.flags |= AutomaticTalkCameraRequest::kDepthOfField;
            // This only reports; the request keeps both flags.
            if (r.flags & AutomaticTalkCameraRequest::kExplicitPoints) {
                reportDebugError(nullptr, kSource, 738, kRoleDepthWarning,
                                 "■■■■■遠景カメラなのに被写界深度の計算を外していない恐れがあります！！"
                                 "これが想定通りかどうかもう一度ご確認ください！■■■■■");
            }
        }
        r.talkId = talkId;
        ++count;
        talkId = line.nextTalkId();
        // The step's overrides apply to the first line of the chain; later lines take their names
        // from their own records.
        overrideFirst = FixedName{};
        overrideSecond = FixedName{};
    }
    return count;
}

}  // namespace

std::int32_t collectCameraRequests(CinemaServices& services, ICinemaTalkManager* talk,
                                   const LiveEventDescription& description, AutomaticTalkCameraRequest* out,
                                   std::int32_t capacity) {
    // A negative capacity passes through and yields 0 requests, as the loop never starts.
    if (capacity > kMaxTalkRequests) capacity = kMaxTalkRequests;
    std::int32_t count = 0;
    const std::int32_t steps = description.usableSteps();
    for (std::int32_t i = 0; i < steps && count < capacity; ++i) {
        const LiveEventDescription::Step& step = description.steps[i];
        if (description.stepTypes[i] == 0) {
            // Type 2 steps keep their overrides one slot further on, in slots 2 and 3. Other
            // types, including the default -1, add nothing.
            count += addTalkLine(services, talk, step.slot(0), step.slot(1), step.slot(2), out + count,
                                 capacity - count);
        } else if (description.stepTypes[i] == 2) {
            count += addTalkLine(services, talk, step.slot(0), step.slot(2), step.slot(3), out + count,
                                 capacity - count);
        }
    }
    return count;
}

}  // namespace vireo::cinema
