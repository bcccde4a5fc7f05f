// The database side of the social feed: two background requests (posts and the information
// text) on worker threads, the wait message that lets the player cancel a slow request, the
// forty post slots field characters draw their posts from, and the accessors scripts, menus
// and the field use. Everything here runs on the main thread except the two workers, which
// write their request's state under its lock (and the reply words and the flag table).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Thread.h>
#include <app/common/sns/SnsClient.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kSnsSlotCount = 40;
constexpr std::int32_t kSnsWaitDelayMs = 3000;
constexpr std::int32_t kSnsInfoTextBuffer = 102400;
constexpr std::int32_t kSnsResultCancelled = 7;
constexpr std::int32_t kSnsResultStatus = 11;
constexpr std::int32_t kSnsKindFramed = 3;

// One post slot (88 bytes). Empty: display name empty, held 1, kind -1, id -1.
struct SnsPostSlot {
    char displayName[32];
    char rawName[32];
    std::int32_t held;  // 1: held by a character, or empty; 0: available
    std::int32_t value;
    std::int32_t read;
    std::int32_t kind;
    std::int64_t postId;
};
static_assert(sizeof(SnsPostSlot) == 88, "a post slot is 88 bytes");

// The GUI screen name of the wait notice.
inline constexpr FixedName snsNoticeScreenName{"#dbsns"};

// What the feed needs of the GUI; each absent hook answers as a GUI without it would: no
// window opens (a slow request cannot be cancelled), no template text (plain names).
struct SnsGuiServices {
    // Opens a system message screen of that name with the text id and its cancel button; the
    // screen's id, -1 when none opens.
    std::int32_t (*openSystemMessage)(const FixedName& screenName, const char* textId) = nullptr;
    // The id of the screen of that name; -1 when there is none.
    std::int32_t (*screenIdByName)(const FixedName& screenName) = nullptr;
    // Whether the screen has finished (closed by the player, or gone).
    bool (*screenClosed)(std::int32_t id) = nullptr;
    // Destroys the screen; a negative id does nothing.
    void (*destroyScreen)(std::int32_t id) = nullptr;
    // The text id's template with the parameters put in, at most capacity - 1 bytes and a
    // terminator; the bytes written, or -1 without that text.
    std::int32_t (*formatText)(const char* textId, const char* const* parameters, std::int32_t count, char* out,
                               std::int32_t capacity) = nullptr;
    // The text of a text id, or null.
    const char* (*text)(const char* textId) = nullptr;
    // A name converted for the game font (absent: unchanged).
    void (*convertForFont)(const char* in, char* out, std::int32_t capacity) = nullptr;
    // The current language's two-byte brackets that frame a kind-3 name (absent: none).
    bool (*framingBrackets)(char open[3], char close[3]) = nullptr;
};
void setSnsGuiServices(const SnsGuiServices& services);

class SnsPostSlots {
public:
    SnsPostSlots() { emptyAll(); }
    void emptyAll();
    void empty(std::int32_t index);
    // Places fetched posts (does nothing while configuration flag 17 is off).
    void storeFetched(const sns::SocialPostRecord* records, std::int32_t count);
    void assign(SnsPostSlot& slot, const sns::SocialPostRecord& record);
    // An available slot made held, as its name; 16 zero bytes when none (or flag 16 off).
    FixedName claim();
    SnsPostSlot* findAvailable();
    SnsPostSlot* findById(std::int64_t id);
    void release(const FixedName& name);
    void markRead(const FixedName& name);
    bool isRead(const FixedName& name) const;
    // The item the slot's post carries was bought (kept while the slot holds that post).
    bool isItemBought(const FixedName& name) const;
    void markItemBought(const FixedName& name);
    std::int32_t getValue(const FixedName& name) const;
    std::int32_t getRank(const FixedName& name) const;
    std::int64_t getId(const FixedName& name) const;  // -1 for no slot
    const char* getDisplayName(const FixedName& name) const;  // null for no slot
    const char* getRawName(const FixedName& name) const;
    // Empties the slots no character holds, printing each.
    void clearUnheld();

    // The slot a name designates: its decimal value when that is 0..39; -1 otherwise (an
    // all-zero name too).
    static std::int32_t indexFromName(const FixedName& name);
    static FixedName formatDecimalName(std::int32_t index);

    const SnsPostSlot& slot(std::int32_t index) const { return slots_[index]; }
    SnsPostSlot& slot(std::int32_t index) { return slots_[index]; }
    std::int32_t cursor() const { return cursor_; }

private:
    const SnsPostSlot* named(const FixedName& name) const;
    SnsPostSlot* named(const FixedName& name);

    SnsPostSlot slots_[kSnsSlotCount];
    std::int32_t cursor_ = 0;
    std::uint64_t bought_ = 0;  // bit i: slot i's item
};
SnsPostSlots& snsPostSlots();

// Cuts a last byte that would begin a two-byte character; returns the new length.
std::int32_t snsTrimTrailingLeadByte(char* text, std::int32_t length);
std::int32_t snsRankOfValue(std::uint32_t value);

// The notice "#dbsns" that lets the player cancel a slow request. Its words hold their
// values from load, with shown non-zero, so an update before the first reset opens nothing
// (the first reset's destroy then finds no screen). Main thread.
class SnsWaitNotice {
public:
    // shown: 0 until the screen opens, kShownOpen while this reset's screen is open, and
    // kShownFromLoad from load and after close (nothing to open or watch).
    static constexpr std::uint32_t kShownOpen = 1;
    static constexpr std::uint32_t kShownFromLoad = 0xFFFFFFFFu;

    SnsWaitNotice() = default;
    // Destroys the "#dbsns" screen while shown.
    ~SnsWaitNotice();
    SnsWaitNotice(const SnsWaitNotice&) = delete;
    SnsWaitNotice& operator=(const SnsWaitNotice&) = delete;

    // Stores the delay, restarts the clock, destroys a shown "#dbsns" screen, clears shown
    // and closed.
    void reset(std::uint32_t delay);
    // Advances the time (1 on the first update, frozen from 0x7FFFFFFF), opens "#dbsns" with
    // "$f_sns_20" once the delay is reached while not shown, and sets closed once the open
    // screen has finished.
    void update();
    // Destroys a shown "#dbsns" screen; nothing opens again until the next reset.
    void close();
    bool isShown() const { return shown != 0; }
    bool cancelled() const { return closed != 0; }

    std::uint32_t delayMs = 0;
    std::uint32_t elapsedMs = 0;
    std::uint32_t lastTick = 0;
    std::uint32_t shown = kShownFromLoad;
    std::uint32_t closed = 0;
};
SnsWaitNotice& snsWaitNotice();

// Shared by both requests: the worker thread, its lock and the words it reports.
class SnsRequest {
public:
    explicit SnsRequest(std::int32_t transportKind);
    virtual ~SnsRequest();  // cancels the connection and joins the worker first
    SnsRequest(const SnsRequest&) = delete;
    SnsRequest& operator=(const SnsRequest&) = delete;

    bool startThread();
    void abortTransport();
    void join();
    bool hasThread() const { return thread_.IsStarted(); }
    bool done();
    bool busy();
    std::int32_t state();
    std::int32_t code();
    virtual void run() = 0;

protected:
    void setBusy();
    void finish(std::int32_t state, std::int32_t code);
    // Steps up to the login check; false (the request finished) when one failed.
    bool begin(std::int32_t errorMask);
    sns::SnsClient client_;
    sns::SnsConnection connection_;

private:
    void entry() { run(); }
    static void markBusy(void* self) { static_cast<SnsRequest*>(self)->setBusy(); }

    Varn::Kiva::Engine::Common::Thread thread_;
    plat::os::CriticalSection lock_;
    bool done_ = false;
    bool busy_ = false;
    std::int32_t state_ = 0;
    std::int32_t code_ = 0;
};

class SnsPostFetchRequest final : public SnsRequest {
public:
    SnsPostFetchRequest() : SnsRequest(sns::kTransportPosts) {}
    ~SnsPostFetchRequest() override;
    void run() override;
    const sns::SocialPostRecord* records() const { return records_; }
    std::int32_t recordCount() const { return count_; }

private:
    sns::SocialPostRecord records_[sns::kMaxPostRecords] = {};
    std::int32_t count_ = 0;
};

class SnsInfoFetchRequest final : public SnsRequest {
public:
    SnsInfoFetchRequest() : SnsRequest(sns::kTransportInfo) {}
    ~SnsInfoFetchRequest() override;
    void run() override;
    // Hands the text over to the caller (null when none).
    char* takeText(std::int32_t* length);

private:
    char* text_ = nullptr;
    std::int32_t length_ = 0;
};

// The executable setting "disable_sns" reads exactly "yes".
bool snsDisabledBySetting();
void snsStartPostFetch();
void snsStartInfoFetch();
// 1 when no request runs or it finished in this call, 0 while it runs.
std::int32_t snsPollPostFetch();
std::int32_t snsPollInfoFetch();
void snsAbortPostFetch();
void snsAbortInfoFetch();
// The new-game reset: the post fetch aborted, the feed position reset, all slots empty.
void snsResetForNewGame();

// The low five bits of the first word of that row of "r_sns_npc_spec", or -1.
std::int32_t snsGetNpcSpecKind(const FixedName& name);

const char* snsGetInfoText();
std::int32_t snsGetInfoTextLength();
void snsClearInfoText();
std::int32_t snsGetInfoState();  // 0 idle, 1 finished, 2 failed, 3 stopped
std::int32_t snsGetLastResult();
std::int32_t snsGetLastCode();
std::uint32_t snsGetReplyWord0();
std::uint32_t snsGetReplyWord1();
void snsSetReplyWord0(std::uint32_t value);
void snsSetReplyWord1(std::uint32_t value);
void snsSetCurrentPostName(const FixedName& name);
FixedName snsGetCurrentPostName();
bool snsPostFetchRunning();

// The six progress values a post carries ("flag_0" to "flag_5"): value i is the record value
// i of the menu record (entry 10 x i of the party's table, value 5 ten times the field's
// tally); capped, each is at most its stored high. The status values a status request sends
// are the capped ones with value 0 as 2000, all six 2000 under configuration flag 18, else
// value 1 at least 10, or the capped value 6 + 1000 when that is above 0.
constexpr std::int32_t kSnsProgressValues = 6;
void snsAreaProgress(std::int32_t out[kSnsProgressValues]);
void snsCappedAreaProgress(std::int32_t out[kSnsProgressValues]);
void snsStatusValues(std::int32_t out[kSnsProgressValues]);

// The post's area number and position overrides, each with its set flag. Nothing in the game
// sets them yet; the post falls back to the field's area and the player's position.
void snsSetAreaOverride(std::int32_t area);
void snsClearAreaOverride();
bool snsAreaOverride(std::int32_t* area);
void snsSetPositionOverride(const float (&position)[4]);
void snsClearPositionOverride();
bool snsPositionOverride(float (&position)[4]);
bool snsInfoFetchRunning();

namespace testing {
// Everything back to its start: requests aborted, text freed, slots empty, clocks zero, the
// notice's words as from load.
void resetSnsState();  // overrides cleared too
// The GUI services as last set.
const SnsGuiServices& snsGuiServices();
}  // namespace testing

}  // namespace vireo::db
