/*
 * Fetches social posts and an information text on worker threads and serves them to the game from
 * main-thread state. Starting a fetch puts a request with its own thread into gFeed; the caller
 * polls until 1 comes back, and that poll takes the results out and deletes the request. Posts go
 * into forty slots, which are addressed by a decimal name, claimed and released. Both fetches
 * share one wait notice, which counts the waiting time and lets a closed window cancel the fetch.
 * The worker hands its results over through finish and done, under the request's lock.
 */
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DsBytes.h>
#include <app/common/io/ExeConfig.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace vireo::db {
static_assert(sns::kStatusValueCount == kSnsProgressValues, "a status request sends the six progress values");

namespace {
constexpr const char* kSource = "src/app/common/db/DatabaseSns";
constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::int32_t kSheetSnsNpcSpec = 75;
constexpr std::uint32_t kApplicationSnsOff = 1u << 2;
constexpr std::int32_t kConfigSnsEnable = 16;
constexpr std::int32_t kConfigSnsStore = 17;
constexpr std::uint32_t kInfoRetryAfterFinish = 3600000;
constexpr std::uint32_t kInfoRetryAfterFailure = 600000;
constexpr std::uint32_t kInfoStatusMask = 8;
constexpr std::int32_t kFormatCapacity = 128;
constexpr std::int32_t kNameKept = 31;

SnsGuiServices gGui;
SnsPostSlots gSlots;
SnsWaitNotice gWait;

// The main thread's feed state; the worker writes only the reply words.
struct FeedState {
    // Owned: a request stays here from its start until a poll or an abort deletes it. The text is
    // owned too and is freed through freeText.
    SnsPostFetchRequest* post = nullptr;
    SnsInfoFetchRequest* info = nullptr;
    char* text = nullptr;
    std::int32_t textLength = 0;
    // 0 is idle or under way, 1 finished, 2 failed, 3 stopped; 3 blocks new fetches until the
    // state is cleared.
    std::int32_t infoState = 0;
    std::uint32_t infoEnd = 0;
    std::int32_t lastResult = 0;
    std::int32_t lastCode = 0;
    FixedName currentPost{};
} gFeed;
std::atomic<std::uint32_t> gReply[2] = {};

// The lead-byte ranges of Shift-JIS: such a byte forms one character with the byte after it.
bool isLeadByte(std::uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// size must be at least 1. The rest of out is zeroed, so the result is terminated even when in
// fills all of inSize without a zero.
void copyName(char* out, std::size_t size, const char* in, std::size_t inSize) {
    const std::size_t n = strnlen(in, std::min(inSize, size - 1));
    std::memcpy(out, in, n);
    std::memset(out + n, 0, size - n);
}

bool snsDisabled() {
    if ((getApplicationFlags() & kApplicationSnsOff) != 0) return true;
    return snsDisabledBySetting();
}

bool configFlag(std::int32_t bit) {
    return DatabaseConfig::instance() != nullptr && getConfigFlag(bit);
}

template <class Request>
Request* startRequest() {
    Request* request = new (std::nothrow) Request();
    if (request == nullptr) return nullptr;
    // The request is kept even so: the poll does not wait for a request without a thread, but ends
    // and deletes it.
    if (!request->startThread()) debugPrintf("[SNS] the request's thread did not start\n");
    gWait.reset(kSnsWaitDelayMs);
    return request;
}

void closeWaitIfShown() {
    if (gWait.isShown()) gWait.close();
}

void freeText() {
    delete[] gFeed.text;
    gFeed.text = nullptr;
    gFeed.textLength = 0;
}
}  // namespace

bool snsDisabledBySetting() {
    std::uintptr_t value = 0;
    return io::getExeConfig().getIntList("disable_sns", &value, 1) == 1 && value != 0 &&
           std::strcmp(reinterpret_cast<const char*>(value), "yes") == 0;
}

void setSnsGuiServices(const SnsGuiServices& services) {
    gGui = services;
}

// ---- post slots ----

void SnsPostSlots::empty(std::int32_t index) {
    // An empty slot counts as held, so that findAvailable cannot hand it out; assign clears the
    // mark once a post is in. Kind and id are set to -1 because the zeros of the memset could be
    // those of a real post.
    SnsPostSlot& s = slots_[index];
    std::memset(&s, 0, sizeof s);
    s.held = 1;
    s.kind = -1;
    s.postId = -1;
    bought_ &= ~(std::uint64_t(1) << index);
}

void SnsPostSlots::emptyAll() {
    for (std::int32_t i = 0; i < kSnsSlotCount; ++i) empty(i);
}

std::int32_t SnsPostSlots::indexFromName(const FixedName& name) {
    char text[FixedName::kSize + 1] = {};
    std::memcpy(text, name.chars, FixedName::kSize);
    bool allZero = true;
    for (std::size_t i = 0; i < FixedName::kSize; ++i) allZero = allZero && name.chars[i] == 0;
    // strtol would read an empty text as 0, a valid slot, so the all-zero name is sorted out
    // first. The copy into 17 bytes supplies the zero that a full name lacks.
    if (allZero) return -1;
    const long value = std::strtol(text, nullptr, 10);
    // Scripts hand any number in: only 0..39 designate a slot.
    return value >= 0 && value < kSnsSlotCount ? std::int32_t(value) : -1;
}

FixedName SnsPostSlots::formatDecimalName(std::int32_t index) {
    char text[FixedName::kSize + 1];
    std::snprintf(text, sizeof text, "%d", index);
    return FixedName::fromText(text);
}

const SnsPostSlot* SnsPostSlots::named(const FixedName& name) const {
    const std::int32_t index = indexFromName(name);
    return index < 0 ? nullptr : &slots_[index];
}
SnsPostSlot* SnsPostSlots::named(const FixedName& name) {
    const std::int32_t index = indexFromName(name);
    return index < 0 ? nullptr : &slots_[index];
}

// Goes round from the cursor and leaves it after the slot found, so claims rotate through the
// posts instead of returning to the first one. With the cursor at 38 the order is 38, 39, 0, 1.
SnsPostSlot* SnsPostSlots::findAvailable() {
    for (std::int32_t n = 0; n < kSnsSlotCount; ++n) {
        const std::int32_t i = (cursor_ + n) % kSnsSlotCount;
        if (slots_[i].held == 0) {
            cursor_ = (i + 1) % kSnsSlotCount;
            return &slots_[i];
        }
    }
    return nullptr;
}

SnsPostSlot* SnsPostSlots::findById(std::int64_t id) {
    for (SnsPostSlot& s : slots_)
        if (s.postId == id) return &s;
    return nullptr;
}

// The slot is handed out as its decimal number and stays held until release. While it is held,
// clearUnheld leaves it alone and storeFetched passes over it in its search for a post to
// overwrite. With the flag off or no slot free the name is all zero, which the other methods take
// as no slot.
FixedName SnsPostSlots::claim() {
    if (configFlag(kConfigSnsEnable)) {
        if (SnsPostSlot* s = findAvailable()) {
            s->held = 1;
            return formatDecimalName(std::int32_t(s - slots_));
        }
    }
    FixedName none;
    FixedName::clear(none);
    return none;
}

void SnsPostSlots::release(const FixedName& name) {
    if (SnsPostSlot* s = named(name)) s->held = 0;
}
void SnsPostSlots::markRead(const FixedName& name) {
    if (SnsPostSlot* s = named(name)) s->read = 1;
}
bool SnsPostSlots::isItemBought(const FixedName& name) const {
    const SnsPostSlot* s = named(name);
    return s != nullptr && (bought_ >> (s - slots_) & 1u) != 0;
}
void SnsPostSlots::markItemBought(const FixedName& name) {
    // One bit for each slot in a 64-bit word; the shift is the slot's index. The bit is cleared
    // when the slot is emptied or given a new post.
    if (const SnsPostSlot* s = named(name)) bought_ |= std::uint64_t(1) << (s - slots_);
}
bool SnsPostSlots::isRead(const FixedName& name) const {
    const SnsPostSlot* s = named(name);
    return s != nullptr && s->read != 0;
}
std::int32_t SnsPostSlots::getValue(const FixedName& name) const {
    const SnsPostSlot* s = named(name);
    return s != nullptr ? s->value : 0;
}
std::int32_t SnsPostSlots::getRank(const FixedName& name) const {
    const SnsPostSlot* s = named(name);
    return s != nullptr ? snsRankOfValue(std::uint32_t(s->value)) : 0;
}
std::int64_t SnsPostSlots::getId(const FixedName& name) const {
    const SnsPostSlot* s = named(name);
    return s != nullptr ? s->postId : -1;
}
const char* SnsPostSlots::getDisplayName(const FixedName& name) const {
    const SnsPostSlot* s = named(name);
    return s != nullptr ? s->displayName : nullptr;
}
const char* SnsPostSlots::getRawName(const FixedName& name) const {
    const SnsPostSlot* s = named(name);
    return s != nullptr ? s->rawName : nullptr;
}

void SnsPostSlots::clearUnheld() {
    for (std::int32_t i = 0; i < kSnsSlotCount; ++i) {
        SnsPostSlot& s = slots_[i];
        if (s.displayName[0] == 0) continue;
        if (s.held != 0) {
            debugPrintf("[SNS]%s is using!\n", s.displayName);
        } else {
            debugPrintf("[SNS]%s -> \n", s.displayName);
            empty(i);
        }
    }
}

// Builds the display name in steps: the plain name first, as the fallback if there is no screen
// name or the formatting fails, then brackets, font conversion, the format text and shortening.
// The bookkeeping is set afterwards in any case, and held 0 makes the slot claimable.
void SnsPostSlots::assign(SnsPostSlot& slot, const sns::SocialPostRecord& record) {
    char plain[sizeof slot.displayName];
    copyName(plain, sizeof plain, record.name, sizeof record.name);
    std::memcpy(slot.displayName, plain, sizeof plain);
    if (record.screenName[0] != 0 && gGui.formatText != nullptr) {
        char name[96] = {};
        char screen[sizeof record.screenName + 1] = {};
        char open[3] = {}, close[3] = {};
        if (record.kind == kSnsKindFramed && gGui.framingBrackets != nullptr && gGui.framingBrackets(open, close))
            std::snprintf(name, sizeof name, "%s%s%s", open, plain, close);
        else
            std::memcpy(name, plain, sizeof plain);
        copyName(screen, sizeof screen, record.screenName, sizeof record.screenName);
        char fontName[96] = {}, fontScreen[sizeof screen] = {};
        if (gGui.convertForFont != nullptr) {
            gGui.convertForFont(name, fontName, sizeof fontName);
            gGui.convertForFont(screen, fontScreen, sizeof fontScreen);
        } else {
            std::memcpy(fontName, name, sizeof name);
            std::memcpy(fontScreen, screen, sizeof screen);
        }
        const char* parameters[2] = {fontName, fontScreen};
        char formatted[kFormatCapacity] = {};
        const std::int32_t written = gGui.formatText("$f_sns_44", parameters, 2, formatted, kFormatCapacity);
        if (written >= 0) {
            std::int32_t length = std::int32_t(strnlen(formatted, kFormatCapacity - 1));
            // At most 31 bytes are kept. With a tail of 3 bytes the name is cut at 28, or at 27 if
            // the byte at index 27 starts a two-byte character, and the tail is put behind it.
            if (length > kNameKept) {
                // Shortened: the tail gives way to the ellipsis text so the whole fits.
                const char* tail = gGui.text != nullptr ? gGui.text("$f_sns_45") : nullptr;
                const std::int32_t tailLength = tail != nullptr ? std::int32_t(strnlen(tail, kNameKept)) : 0;
                length = snsTrimTrailingLeadByte(formatted, kNameKept - tailLength);
                if (tailLength > 0) std::memcpy(formatted + length, tail, std::size_t(tailLength));
                length += tailLength;
            }
            formatted[length] = 0;
            length = snsTrimTrailingLeadByte(formatted, length);
            std::memset(slot.displayName, 0, sizeof slot.displayName);
            std::memcpy(slot.displayName, formatted, std::size_t(length));
        }
    }
    copyName(slot.rawName, sizeof slot.rawName, record.name, sizeof record.name);
    slot.held = 0;
    slot.value = record.value;
    slot.read = 0;
    if (&slot >= slots_ && &slot < slots_ + kSnsSlotCount) bought_ &= ~(std::uint64_t(1) << (&slot - slots_));
    slot.kind = record.kind;
    slot.postId = record.postId;
}

// Puts each new record into the first slot without a name, and when none is left overwrites a post
// that is not held. Framed posts are passed over once two are counted, and ids already stored are
// skipped, so a post fetched twice is kept once.
void SnsPostSlots::storeFetched(const sns::SocialPostRecord* records, std::int32_t count) {
    if (!configFlag(kConfigSnsStore) || records == nullptr) return;
    std::int32_t framed = 0;
    for (const SnsPostSlot& s : slots_)
        if (s.displayName[0] != 0 && s.kind == kSnsKindFramed) ++framed;
    for (std::int32_t r = 0; r < count; ++r) {
        const sns::SocialPostRecord& record = records[r];
        if (record.kind == kSnsKindFramed && framed > 1) continue;
        if (findById(record.postId) != nullptr) {
            debugPrintf("[SNS]skip duplicated %lld\n", static_cast<long long>(record.postId));
            continue;
        }
        char name[33] = {};
        copyName(name, sizeof name, record.name, sizeof record.name);
        SnsPostSlot* chosen = nullptr;
        for (SnsPostSlot& s : slots_) {
            if (s.displayName[0] == 0) {
                chosen = &s;
                debugPrintf("[SNS] -> %s\n", name);
                break;
            }
        }
        if (chosen == nullptr) {
            std::int32_t found = -1;
            // Searches backwards from the cursor, so the posts claimed last are overwritten first
            // and those still to come stay longest. With the cursor at 5 the order is 4 down to 0,
            // then 39 down to 5; held slots are skipped, and if all are held the record is
            // dropped.
            for (std::int32_t i = cursor_ - 1; i >= 0 && found < 0; --i)
                if (slots_[i].held == 0) found = i;
            for (std::int32_t i = kSnsSlotCount - 1; i >= cursor_ && found < 0; --i)
                if (slots_[i].held == 0) found = i;
            if (found < 0) continue;
            chosen = &slots_[found];
            debugPrintf("[SNS]%s -> %s\n", chosen->displayName, name);
            // The cursor moves to the new post, so the next claim gets it first and the next
            // overwrite is searched for below it.
            cursor_ = found;
        }
        assign(*chosen, record);
        if (record.kind == kSnsKindFramed) ++framed;
    }
}

SnsPostSlots& snsPostSlots() {
    return gSlots;
}

// Walks from the start, because a second byte can have a value from the lead range too, so the
// last byte alone does not tell what it is. In the bytes 0x83 0x83 0x83 the first two are one
// character; the third stands alone, is zeroed, and 2 is returned.
std::int32_t snsTrimTrailingLeadByte(char* text, std::int32_t length) {
    std::int32_t i = 0;
    while (i < length) {
        if (isLeadByte(std::uint8_t(text[i]))) {
            if (i + 1 >= length) {
                text[i] = 0;
                return i;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    return length;
}

// Steps of 20, each lower bound included: 19 is rank 0, 20 is 1, 99 is 4, and 100 or more is 5.
std::int32_t snsRankOfValue(std::uint32_t value) {
    if (value < 20) return 0;
    if (value < 40) return 1;
    if (value < 60) return 2;
    if (value < 80) return 3;
    if (value < 100) return 4;
    return 5;
}

// ---- wait notice ----

namespace {
// The "#dbsns" screen by its name: the notice keeps no id of its own.
void destroyNoticeScreen() {
    if (gGui.screenIdByName == nullptr || gGui.destroyScreen == nullptr) return;
    gGui.destroyScreen(gGui.screenIdByName(snsNoticeScreenName));
}
}  // namespace

SnsWaitNotice::~SnsWaitNotice() {
    if (shown != 0) destroyNoticeScreen();
}

void SnsWaitNotice::reset(std::uint32_t delay) {
    delayMs = delay;
    elapsedMs = 0;
    lastTick = plat::os::milliseconds();
    if (shown != 0) destroyNoticeScreen();
    shown = 0;
    closed = 0;
}

void SnsWaitNotice::update() {
    const std::uint32_t now = plat::os::milliseconds();
    // The first update after a reset only starts the count, so the time before the worker became
    // busy is left out. Later ones add the unsigned tick difference, which stays right when the
    // tick wraps, up to a ceiling of 0x7FFFFFFF.
    if (elapsedMs == 0)
        elapsedMs = 1;
    else if (elapsedMs < 0x7FFFFFFFu)
        elapsedMs = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(elapsedMs) + (now - lastTick), 0x7FFFFFFFu));
    lastTick = now;
    if (shown == 0 && elapsedMs >= delayMs) {
        if (gGui.openSystemMessage != nullptr) {
            if (gGui.openSystemMessage(snsNoticeScreenName, "$f_sns_20") >= 0) shown = kShownOpen;
        } else {
            static bool said = false;
            if (!said) debugPrintf("[SNS] no system message window; the wait cannot be cancelled\n");
            said = true;
        }
    } else if (shown == kShownOpen && closed == 0 && gGui.screenClosed != nullptr && gGui.screenIdByName != nullptr &&
               gGui.screenClosed(gGui.screenIdByName(snsNoticeScreenName))) {
        // The window has gone without close having been called, which is how a cancel by the
        // player is noticed.
        closed = 1;
    }
}

void SnsWaitNotice::close() {
    if (shown != 0) destroyNoticeScreen();
    // From here on shown is no longer kShownOpen, so update does not take the missing window for a
    // cancel.
    shown = kShownFromLoad;
}

SnsWaitNotice& snsWaitNotice() {
    return gWait;
}

// ---- requests ----

SnsRequest::SnsRequest(std::int32_t transportKind) : connection_(transportKind) {}

SnsRequest::~SnsRequest() {
    // The worker may still be inside a service call writing into this request.
    abortTransport();
    join();
}

bool SnsRequest::startThread() {
    thread_.SetMemberEntry<&SnsRequest::entry>(this);
    return thread_.Start(Varn::Kiva::Engine::Common::ThreadParameters());
}

void SnsRequest::abortTransport() {
    connection_.cancel();
}

void SnsRequest::join() {
    if (thread_.IsStarted()) thread_.Join();
}

bool SnsRequest::done() {
    plat::os::ScopedCriticalSection hold(lock_);
    return done_;
}
bool SnsRequest::busy() {
    plat::os::ScopedCriticalSection hold(lock_);
    return busy_;
}
std::int32_t SnsRequest::state() {
    plat::os::ScopedCriticalSection hold(lock_);
    return state_;
}
std::int32_t SnsRequest::code() {
    plat::os::ScopedCriticalSection hold(lock_);
    return code_;
}

void SnsRequest::setBusy() {
    plat::os::ScopedCriticalSection hold(lock_);
    busy_ = true;
}

// State, code and done change under one lock, and the worker writes its records or text before
// calling this. A main thread that has seen done true can therefore read them without a further
// lock. Nothing may be written to them after finish.
void SnsRequest::finish(std::int32_t state, std::int32_t code) {
    plat::os::ScopedCriticalSection hold(lock_);
    state_ = state;
    code_ = code;
    done_ = true;
}

SnsPostFetchRequest::~SnsPostFetchRequest() {
    // The worker writes the records: stop it before they go.
    abortTransport();
    join();
}

bool SnsRequest::begin(std::int32_t errorMask) {
    sns::SnsRequestStart start;
    start.errorMask = errorMask;
    start.markStarted = &SnsRequest::markBusy;
    start.owner = this;
    std::int32_t lastError = 0;
    const std::int32_t r = sns::beginSnsRequest(client_, connection_, start, &lastError);
    if (r == 0) return true;
    // A failure has already finished the request when false comes back, so run must return without
    // calling finish again. The last error is passed on only for kSnsClientError.
    finish(r, r == sns::kSnsClientError ? lastError : 0);
    return false;
}

void SnsPostFetchRequest::run() {
    if (!begin(-1)) return;
    sns::SocialReply reply{};
    std::int32_t count = 0;
    std::int32_t values[sns::kStatusValueCount] = {};
    snsStatusValues(values);
    if (const std::int32_t r = connection_.getUserStatus(values, sns::kStatusValueCount, records_,
                                                         sns::kMaxPostRecords, &count, &reply))
        return finish(r, 0);
    sns::storeApplicationFlags(reply.flagBlock);
    gReply[0].store(reply.values[0]);
    gReply[1].store(reply.values[1]);
    if (count < 0 || count > sns::kMaxPostRecords) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "[SNS] %d records reported, %d kept", count,
                         std::clamp(count, 0, sns::kMaxPostRecords));
        count = std::clamp(count, 0, sns::kMaxPostRecords);
    }
    count_ = count;
    finish(0, 0);
}

SnsInfoFetchRequest::~SnsInfoFetchRequest() {
    // The base joins the worker only after this body: stop it first, then free its buffer.
    abortTransport();
    join();
    delete[] text_;
}

void SnsInfoFetchRequest::run() {
    if (!begin(std::int32_t(kInfoStatusMask))) return;
    char* buffer = new (std::nothrow) char[kSnsInfoTextBuffer];
    if (buffer == nullptr) return finish(1, 0);
    std::int32_t length = 0;
    if (const std::int32_t r = connection_.readNotice(buffer, kSnsInfoTextBuffer - 1, &length)) {
        delete[] buffer;
        return finish(r, 0);
    }
    if (length < 0 || length > kSnsInfoTextBuffer - 1) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "[SNS] text of %d bytes reported, %d kept",
                         length, std::clamp(length, 0, kSnsInfoTextBuffer - 1));
        length = std::clamp(length, 0, kSnsInfoTextBuffer - 1);
    }
    buffer[length] = 0;
    text_ = buffer;
    length_ = length;
    finish(0, 0);
}

// Passes ownership to the caller, who frees with delete[]. Clearing text_ keeps the destructor
// from freeing the same buffer.
char* SnsInfoFetchRequest::takeText(std::int32_t* length) {
    char* text = text_;
    if (length != nullptr) *length = text != nullptr ? length_ : 0;
    text_ = nullptr;
    length_ = 0;
    return text;
}

void snsStartPostFetch() {
    if (gFeed.post != nullptr || snsDisabled() || !configFlag(kConfigSnsEnable)) return;
    gFeed.post = startRequest<SnsPostFetchRequest>();
}

void snsStartInfoFetch() {
    if (gFeed.info != nullptr || snsDisabled() || gFeed.infoState == 3) return;
    // The unsigned difference stays right when the tick wraps. Ended at 1000000 and asked at
    // 4000000, 3000000 ms have passed: too soon after a finished fetch, but enough after a failed
    // one.
    const std::uint32_t since = plat::os::milliseconds() - gFeed.infoEnd;
    if (gFeed.infoState == 1 && since < kInfoRetryAfterFinish) return;
    if (gFeed.infoState == 2 && since < kInfoRetryAfterFailure) return;
    freeText();
    gFeed.infoState = 0;
    gFeed.info = startRequest<SnsInfoFetchRequest>();
}

// Answers 0 while the worker runs and 1 when there is nothing more to wait for; the last result
// then tells success, failure or cancel. The fetched posts go into the slots here, on the polling
// thread, and not in the worker.
std::int32_t snsPollPostFetch() {
    SnsPostFetchRequest* request = gFeed.post;
    if (request == nullptr) return 1;
    if (request->busy()) gWait.update();
    if (gWait.cancelled()) {
        gFeed.lastResult = kSnsResultCancelled;
        gFeed.lastCode = 0;
        request->abortTransport();
    } else {
        // A request without a thread is not waited for, since no worker would ever set done.
        if (request->hasThread() && !request->done()) return 0;
        gFeed.lastResult = request->state();
        gFeed.lastCode = request->code();
        if (gFeed.lastResult == 0) gSlots.storeFetched(request->records(), request->recordCount());
    }
    gFeed.post = nullptr;
    // The destructor joins, so after a cancel this waits until the aborted worker has ended.
    delete request;
    closeWaitIfShown();
    return 1;
}

std::int32_t snsPollInfoFetch() {
    SnsInfoFetchRequest* request = gFeed.info;
    if (request == nullptr) return 1;
    if (request->busy()) gWait.update();
    if (gWait.cancelled()) {
        gFeed.infoState = 3;
        gFeed.lastResult = kSnsResultCancelled;
        gFeed.lastCode = 0;
        request->abortTransport();
    } else {
        if (request->hasThread() && !request->done()) return 0;
        const std::int32_t state = request->state();
        // Just a negative state is a failure. With 0 or more the text is taken over, null if the
        // request holds none, and the long retry time applies.
        if (state < 0) {
            gFeed.infoState = 2;
        } else {
            freeText();
            gFeed.text = request->takeText(&gFeed.textLength);
            gFeed.infoState = 1;
        }
        gFeed.lastResult = state;
        gFeed.lastCode = request->code();
    }
    gFeed.infoEnd = plat::os::milliseconds();
    gFeed.info = nullptr;
    delete request;
    closeWaitIfShown();
    return 1;
}

void snsAbortPostFetch() {
    if (SnsPostFetchRequest* request = gFeed.post) {
        gFeed.post = nullptr;
        delete request;  // aborts and joins
        closeWaitIfShown();
    }
}

void snsAbortInfoFetch() {
    if (SnsInfoFetchRequest* request = gFeed.info) {
        gFeed.info = nullptr;
        delete request;
        closeWaitIfShown();
        // Set only when a fetch was really stopped; it then blocks snsStartInfoFetch until
        // snsClearInfoText puts 0 back.
        gFeed.infoState = 3;
    }
}

void snsResetForNewGame() {
    // The fetch ends first, so its posts cannot land in the emptied slots. An information fetch
    // goes on, and its text stays.
    snsAbortPostFetch();
    sns::feedPosition().reset();
    gSlots.emptyAll();
}

std::int32_t snsGetNpcSpecKind(const FixedName& name) {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetSnsNpcSpec);
    if (sheet == nullptr || !sheet->hasBody()) return -1;
    const std::uint8_t* row = sheet->findRecord(name);
    return row != nullptr ? std::int32_t(ds::readRecordWord(row, 0) & 0x1Fu) : -1;
}

const char* snsGetInfoText() {
    return gFeed.text;
}
std::int32_t snsGetInfoTextLength() {
    return gFeed.textLength;
}
void snsClearInfoText() {
    freeText();
    // State and time both return to 0, so a new fetch may start at once, even after a cancel.
    gFeed.infoState = 0;
    gFeed.infoEnd = 0;
}
std::int32_t snsGetInfoState() {
    return gFeed.infoState;
}
std::int32_t snsGetLastResult() {
    return gFeed.lastResult;
}
std::int32_t snsGetLastCode() {
    return gFeed.lastCode;
}
std::uint32_t snsGetReplyWord0() {
    return gReply[0].load();
}
std::uint32_t snsGetReplyWord1() {
    return gReply[1].load();
}
void snsSetReplyWord0(std::uint32_t value) {
    gReply[0].store(value);
}
void snsSetReplyWord1(std::uint32_t value) {
    gReply[1].store(value);
}
void snsSetCurrentPostName(const FixedName& name) {
    gFeed.currentPost = name;
}
FixedName snsGetCurrentPostName() {
    return gFeed.currentPost;
}
bool snsPostFetchRunning() {
    return gFeed.post != nullptr;
}
bool snsInfoFetchRunning() {
    return gFeed.info != nullptr;
}

void snsAreaProgress(std::int32_t out[kSnsProgressValues]) {
    for (std::int32_t i = 0; i < kSnsProgressValues; ++i) out[i] = getRecordValue(i);
}

namespace {
std::int32_t cappedRecordValue(std::int32_t index) {
    return std::min(getRecordValue(index), getStoredRecordHigh(index));
}
}  // namespace

void snsCappedAreaProgress(std::int32_t out[kSnsProgressValues]) {
    for (std::int32_t i = 0; i < kSnsProgressValues; ++i) out[i] = cappedRecordValue(i);
}

// Entry 0 is always 2000, whatever was recorded, and with the config flag set all six are.
void snsStatusValues(std::int32_t out[kSnsProgressValues]) {
    constexpr std::int32_t kAllDone = 2000;
    constexpr std::int32_t kConfigFlagAllDone = 18;
    snsCappedAreaProgress(out);
    out[0] = kAllDone;
    if (hasDatabaseConfig() && getConfigFlag(kConfigFlagAllDone)) {
        for (std::int32_t i = 0; i < kSnsProgressValues; ++i) out[i] = kAllDone;
        return;
    }
    // Entry 1 is at least 10. Index 6 lies past the six values sent, and when its capped value is
    // above 0 it replaces entry 1: a 4 in entry 1 becomes 10, but with 3 at index 6 it becomes
    // 1003.
    out[1] = std::max(out[1], 10);
    if (const std::int32_t late = cappedRecordValue(6); late > 0) out[1] = late + 1000;
}

namespace {
// Keeps each flag and its value together, so a reader cannot get half of a new position.
std::mutex gOverrideLock;
struct Overrides {
    bool hasArea = false;
    std::int32_t area = -1;
    bool hasPosition = false;
    float position[4] = {};
} gOverrides;
}  // namespace

void snsSetAreaOverride(std::int32_t area) {
    std::lock_guard<std::mutex> hold(gOverrideLock);
    gOverrides.hasArea = true;
    gOverrides.area = area;
}
void snsClearAreaOverride() {
    std::lock_guard<std::mutex> hold(gOverrideLock);
    gOverrides.hasArea = false;
}
bool snsAreaOverride(std::int32_t* area) {
    std::lock_guard<std::mutex> hold(gOverrideLock);
    // Without an override area is left as it was, so a caller can set its own value beforehand.
    // Null will do for asking only whether one is set.
    if (gOverrides.hasArea && area != nullptr) *area = gOverrides.area;
    return gOverrides.hasArea;
}
void snsSetPositionOverride(const float (&position)[4]) {
    std::lock_guard<std::mutex> hold(gOverrideLock);
    gOverrides.hasPosition = true;
    std::copy(std::begin(position), std::end(position), gOverrides.position);
}
void snsClearPositionOverride() {
    std::lock_guard<std::mutex> hold(gOverrideLock);
    gOverrides.hasPosition = false;
}
bool snsPositionOverride(float (&position)[4]) {
    std::lock_guard<std::mutex> hold(gOverrideLock);
    if (gOverrides.hasPosition) std::copy(std::begin(gOverrides.position), std::end(gOverrides.position), position);
    return gOverrides.hasPosition;
}

namespace testing {
const SnsGuiServices& snsGuiServices() {
    return gGui;
}

void resetSnsState() {
    // The order matters: the requests are ended while gFeed still points to them, and the text is
    // freed before gFeed is overwritten, which would lose the pointers. The services in gGui stay.
    snsAbortPostFetch();
    snsAbortInfoFetch();
    gWait.close();
    gWait.delayMs = gWait.elapsedMs = gWait.lastTick = gWait.closed = 0;
    gWait.shown = SnsWaitNotice::kShownFromLoad;
    freeText();
    gFeed = FeedState();
    gReply[0].store(0);
    gReply[1].store(0);
    gSlots = SnsPostSlots();
    sns::feedPosition().reset();
    sns::clearApplicationFlags();
    snsClearAreaOverride();
    snsClearPositionOverride();
}
}  // namespace testing

}  // namespace vireo::db
