// The field root's talk manager: up to four running talks, each with its talk id, handle,
// value and flag bits; the choice of a talk id for a talker; the availability of a talk in
// front of the player; and the requests that scripts post to the field root's queue (always
// queued, never waited for), which run where the queue runs. The talk records are the talk
// data's (the field host's talk record hook) and those the manager is given. Decisions are
// virtual so a test or tool can answer them.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vireo::field {

// The record of a running talk that the message system hands out (its pool is kept here).
struct TalkHandle {
    std::int32_t index = -1;
    bool used = false;
};

class FieldTalkManager {
public:
    static constexpr std::int32_t kActiveTalks = 4;
    static constexpr std::int32_t kRecentIds = 8;
    static constexpr std::int32_t kRequests = 16;
    static constexpr std::int32_t kHandles = 8;
    static constexpr std::uint32_t kTalkMarked = 1u << 6, kTalkEnding = 1u << 23, kTalkSkipped = 1u << 24;
    static constexpr float kSamePlaceSquared = 0.00001f;

    struct ActiveTalk {
        bool used = false;
        FixedName talkId{}, object{}, listener{};
        TalkHandle* handle = nullptr;
        std::int32_t mode = 0;
        std::int32_t value = -1;
        std::uint32_t flags = 0;
        bool playing = false;  // the game plays it (FieldHostHooks::playTalk)
        bool player = false;   // the heroine started it
    };

    FieldTalkManager() = default;
    // Requests still queued are taken off the queue: they would reach a manager that is gone.
    virtual ~FieldTalkManager();
    FieldTalkManager(const FieldTalkManager&) = delete;
    FieldTalkManager& operator=(const FieldTalkManager&) = delete;

    // ---- Talk records: a name and the talk that follows it (empty: none), the given ones
    // first, then the talk data's. ----
    void addTalkRecord(const FixedName& id, const FixedName& next);
    virtual bool hasTalkRecord(const FixedName& id);
    FixedName nextTalk(const FixedName& id);
    // Prints every registered talk name to the debug log, between two lines of 55 dashes.
    void dumpRegistry();

    // The talk id for (base name, kind, scenario): the base name's own record when it has
    // one; false (out left empty) otherwise.
    virtual bool chooseTalkId(const FixedName& baseName, std::int32_t kind, std::int32_t scenario, bool debug,
                              FixedName* out);
    // Shuffles the list with 2 x count random swaps and takes the first candidate that is not
    // among the eight ids used last (else the first), remembering it; false for no names.
    bool chooseCandidate(FixedName* out, FixedName* candidates, std::int32_t count);
    // False without a talk record; true at the player's position or within the talk cone
    // around the player's direction; otherwise one chance in three.
    virtual bool isTalkAvailable(const FixedName& id, const Varn::Kiva::Engine::Math::Vector& position);

    // ---- Handles ----
    TalkHandle* allocHandle();
    void releaseHandle(TalkHandle* handle);
    std::int32_t freeHandles();

    // ---- Requests, posted to the field root's queue; false when the request pool is
    // exhausted or there is no queue. ----
    // Passes the id to the display, allocates a handle when none is given (null when none is
    // free) and posts the start; the handle, or null.
    TalkHandle* startTalk(const FixedName& object, const FixedName& listener, const FixedName& talkId,
                          TalkHandle* handle, std::int32_t mode, const void* data, std::int32_t value,
                          const void* extra, std::int32_t second);
    bool postEndTalk(const FixedName& id);
    // A line that a live event's talk says aloud while the player plays on (overheard): it
    // goes to the field host's talk display on the queue; ending its talk id (postEndTalk)
    // ends the shown line. False when no request is free or there is no queue.
    bool postOverheardLine(const FixedName& speaker, const FixedName& talkId);
    bool postMarkTalk(TalkHandle* handle);
    bool postTalkValue(TalkHandle* handle, std::int32_t value);
    std::int32_t freeRequests();

    // ---- Where the queue runs ----
    // Marks the running talks with the id, and those chained after it while the depth stays
    // at 2 or more, as ending.
    void endTalkById(const FixedName& id, std::int32_t depth);
    // The cinemas' side: a skipped cinema enters the skip state and marks the running talk
    // lines skipped; it is left once the skipped script cinema has ended.
    void enterSkip();
    void leaveSkip();
    bool isSkipping() const { return skipping_; }
    // A frame: the talks being played are stepped (one that has ended is marked ending), then
    // talks marked ending finish and give their handles back.
    void update();
    // The heroine's talk: the handle TalkToObject gave for the talk she started with the decide
    // button. Until that talk has ended the player may not act (the field's disable counter
    // holds one more), and isPlayerTalking answers true; a talk that cannot start gives the
    // counter back at once.
    void setPlayerTalk(TalkHandle* handle);
    bool isPlayerTalking() const { return playerTalking_; }
    // Frames since the heroine's last talk ended (a large number before any).
    std::uint32_t framesSincePlayerTalk() const { return framesSincePlayerTalk_; }
    // Ends what the display shows at once (the caller's thread).
    void endCurrentDisplay();
    const ActiveTalk& active(std::int32_t i) const { return active_[i >= 0 && i < kActiveTalks ? i : 0]; }
    FixedName displayed();
    // The display id of the overheard line of a talk id, -1 when none is shown.
    std::int32_t overheardLineId(const FixedName& talkId);
    const FixedName& recent(std::int32_t i) const { return recent_[i >= 0 && i < kRecentIds ? i : 0]; }

private:
    static const std::uint8_t* dataRecord(const FixedName& id, std::uint32_t* size);

    struct Request {
        std::atomic<bool> used{false};
        std::int32_t kind = 0;
        FixedName object{}, listener{}, talkId{};
        TalkHandle* handle = nullptr;
        std::int32_t mode = 0, value = 0;
    };
    static std::uintptr_t runRequest(std::uintptr_t manager, std::uintptr_t request, std::uintptr_t);
    Request* allocRequest();
    bool post(Request* request);
    void start(const Request& request);
    void remember(const FixedName& id);
    bool isRecent(const FixedName& id);

    static constexpr std::int32_t kRecords = 64;
    std::mutex lock_;  // records, handles, the display and the recent ids
    FixedName records_[kRecords][2] = {};
    std::int32_t recordCount_ = 0;
    TalkHandle handles_[kHandles];
    Request requests_[kRequests];
    ActiveTalk active_[kActiveTalks];
    FixedName recent_[kRecentIds] = {};
    std::int32_t recentNext_ = 0;
    FixedName displayed_{};
    bool skipping_ = false;
    TalkHandle* playerHandle_ = nullptr;
    bool playerTalking_ = false;
    std::uint32_t framesSincePlayerTalk_ = 0xFFFFu;
    void endPlayerTalk();
    // The overheard lines shown last, oldest first (the talk log keeps four texts running).
    static constexpr std::int32_t kOverheardLines = 4;
    struct OverheardLine {
        FixedName talkId{};
        std::int32_t displayId = -1;
    };
    void showOverheardLine(const FixedName& speaker, const FixedName& talkId);
    void endOverheardLine(const FixedName& talkId);
    OverheardLine overheard_[kOverheardLines];
};

}  // namespace vireo::field
