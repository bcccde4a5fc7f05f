// The field API for talks: starting and ending them through the field root's talk manager,
// and TalkToObject, which works out the talk id for the character the player talks to (its
// actor's numbers, the talk table and a candidate list), checks that the talk is available
// and starts it. Requests are posted to the field root's queue, so any thread may call.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {
struct TalkHandle;
}

namespace vireo::field::api {

// Answers whether a talk id may be played; replaces the talk manager's answer.
class ITalkAvailability {
public:
    virtual ~ITalkAvailability() = default;
    virtual bool isAvailable(const FixedName& talkId) = 0;
};

struct TalkRequest {
    FixedName directId{};
    FixedName objectName{};
    FixedName listenerName{};
    std::int32_t scenario = 0;
    FixedName* candidates = nullptr;  // ended by the all-zero name, or null
    std::int32_t marked = 0;
    std::int32_t debugPrint = 0;
    ITalkAvailability* availability = nullptr;
};

// The all-zero id ends what the talk manager shows at once and closes the GUI's talk window
// (the GUI's answer); another id is posted: 1 when queued, 0 when the request pool is
// exhausted.
std::int32_t EndTalk(const FixedName& talkId);
std::int32_t RequestEndTalk(const FixedName& talkId);
TalkHandle* StartTalk(const FixedName& object, const FixedName& listener, const FixedName& talkId);
TalkHandle* StartTalkEx(const FixedName& object, const FixedName& listener, const FixedName& talkId,
                        TalkHandle* handle, const void* data, const void* extra, std::int32_t value,
                        std::int32_t second);
// Null for an unknown object, an unknown talk id or an unavailable talk.
TalkHandle* TalkToObject(const TalkRequest& request);
// One line of the talk data: the record of a talk id gives its speaker's object name (the
// row it is linked to), its text id and the talk id of the line that follows it (empty at the
// end). False, the outputs emptied, when no loaded talk data holds the id.
bool GetTalkLine(const FixedName& talkId, FixedName* speaker, FixedName* text, FixedName* next);

}  // namespace vireo::field::api
