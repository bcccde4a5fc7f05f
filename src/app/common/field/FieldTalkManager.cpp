/*
 * Runs talks in four slots and carries requests from the calling threads to the field root's
 * queue. A posting method claims a request from a fixed pool, fills it and queues runRequest,
 * which acts on it and frees it. Calls of update then step the host's play of each slot and clear
 * the talks marked ending. The mutex covers records, handles, the displayed and recent ids and the
 * overheard lines; the running talks are changed without it, so start, update and the end and skip
 * calls must not overlap.
 */
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldTalkManager.h>
#include <app/common/field/FieldTalkRecord.h>
#include <app/common/field/PlayerController.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <cmath>
#include <utility>

namespace vireo::field {
namespace {

enum RequestKind : std::int32_t { kStart, kEnd, kMark, kValue, kOverheard };
constexpr std::int32_t kEndDepth = 4;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

}  // namespace

FieldTalkManager::~FieldTalkManager() {
    DelegateQueue* queue = FieldInterface::rootQueue();
    // A request stays used from its claim until runRequest has finished with it, so the used ones
    // are those that may still be queued.
    for (Request& r : requests_)
        if (r.used.load())
            queue->cancel(runRequest, reinterpret_cast<std::uintptr_t>(this),
                          reinterpret_cast<std::uintptr_t>(&r), 0);
}

void FieldTalkManager::addTalkRecord(const FixedName& id, const FixedName& next) {
    std::lock_guard<std::mutex> guard(lock_);
    // A record beyond the 64th is dropped. Lookups take the first match, so adding an id a second
    // time does not change its next talk.
    if (recordCount_ >= kRecords) return;
    records_[recordCount_][0] = id;
    records_[recordCount_][1] = next;
    ++recordCount_;
}

void FieldTalkManager::dumpRegistry() {
    static constexpr char kRule[] = "-------------------------------------------------------\n";
    // The size is 57 because it also counts the terminating zero.
    static_assert(sizeof kRule == 57, "55 dashes and a newline");
    std::lock_guard<std::mutex> guard(lock_);
    debugPrintf("%s", kRule);
    for (std::int32_t i = 0; i < recordCount_; ++i) debugPrintf("%.16s\n", records_[i][0].c_str());
    debugPrintf("%s", kRule);
}

bool FieldTalkManager::hasTalkRecord(const FixedName& id) {
    {
        // The lock ends with this block, before the host's hook is called: the mutex is not
        // recursive, and a hook that came back into the manager would deadlock.
        std::lock_guard<std::mutex> guard(lock_);
        for (std::int32_t i = 0; i < recordCount_; ++i)
            if (records_[i][0] == id) return true;
    }
    std::uint32_t size = 0;
    return dataRecord(id, &size) != nullptr;
}

FixedName FieldTalkManager::nextTalk(const FixedName& id) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A given record decides even when its next name is empty: the chain ends there and the
        // talk data is not asked.
        for (std::int32_t i = 0; i < recordCount_; ++i)
            if (records_[i][0] == id) return records_[i][1];
    }
    std::uint32_t size = 0;
    const std::uint8_t* record = dataRecord(id, &size);
    return record ? FieldTalkRecord(record, size, &FieldTalkRecord::sheetNameAt).nextName() : FixedName{};
}

const std::uint8_t* FieldTalkManager::dataRecord(const FixedName& id, std::uint32_t* size) {
    if (id.isEmpty()) return nullptr;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    return hooks.talkRecord ? hooks.talkRecord(id, size) : nullptr;
}

bool FieldTalkManager::chooseTalkId(const FixedName& baseName, std::int32_t, std::int32_t, bool,
                                    FixedName* out) {
    *out = FixedName{};
    // Kind, scenario and the debug flag play no part in this choice; they are there for an
    // override.
    if (baseName.isEmpty() || !hasTalkRecord(baseName)) return false;
    *out = baseName;
    return true;
}

bool FieldTalkManager::isRecent(const FixedName& id) {
    // The caller holds lock_. Unused places are empty and skipped, so an empty id never counts as
    // recent.
    for (const FixedName& r : recent_)
        if (!r.isEmpty() && r == id) return true;
    return false;
}

void FieldTalkManager::remember(const FixedName& id) {
    // A ring: the ninth id overwrites the first. An id chosen again takes another place, so the
    // ring can hold fewer than eight different ids.
    recent_[recentNext_] = id;
    recentNext_ = (recentNext_ + 1) % kRecentIds;
}

bool FieldTalkManager::chooseCandidate(FixedName* out, FixedName* candidates, std::int32_t count) {
    *out = FixedName{};
    if (!candidates || count < 1) return false;
    // The swaps reorder the caller's own array.
    for (std::int32_t i = 0; i < 2 * count; ++i)
        std::swap(candidates[Gf::randomIndex(count)], candidates[Gf::randomIndex(count)]);
    std::lock_guard<std::mutex> guard(lock_);
    // Stands when every candidate is recent; after the shuffle, place 0 holds a random one of
    // them.
    std::int32_t chosen = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!isRecent(candidates[i])) {
            chosen = i;
            break;
        }
    }
    *out = candidates[chosen];
    remember(*out);
    return true;
}

bool FieldTalkManager::isTalkAvailable(const FixedName& id,
                                       const Varn::Kiva::Engine::Math::Vector& position) {
    if (!hasTalkRecord(id)) return false;
    // Without a player the identity matrix stands in: position at the origin, facing along Z.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (PlayerController* player = PlayerController::getInstance()) player->copyWorldMatrix(m);
    const float dx = position.x - m[12], dy = position.y - m[13], dz = position.z - m[14];
    const float distanceSquared = dx * dx + dy * dy + dz * dz;
    // The limit is a squared distance, about 0.003 units. Returning here also keeps a zero
    // distance out of the division below.
    if (distanceSquared < kSamePlaceSquared) return true;
    // The player's direction is the Z axis of her world matrix.
    const float fx = m[8], fy = m[9], fz = m[10];
    const float forward = std::sqrt(fx * fx + fy * fy + fz * fz);
    const FieldInterface* root = FieldInterface::getInstance();
    const float cone = root ? root->talkConeDegrees() : 25.0f;
    if (forward > 0.0f) {
        // Dividing by both lengths leaves the cosine, whatever the scale of the matrix. The cone
        // is measured from the axis to its edge: at 25 degrees the limit is about 0.906, so a
        // talker 1 aside and 3 ahead (0.949) is inside, and one 1 aside and 2 ahead (0.894) is
        // not.
        const float cosine = (dx * fx + dy * fy + dz * fz) / (std::sqrt(distanceSquared) * forward);
        if (cosine >= std::cos(cone * kDegreesToRadians)) return true;
    }
    // Drawn anew at each call, so a caller that needs a steady answer has to keep it.
    return Gf::randomIndex(3) == 0;
}

TalkHandle* FieldTalkManager::allocHandle() {
    std::lock_guard<std::mutex> guard(lock_);
    for (std::int32_t i = 0; i < kHandles; ++i) {
        if (handles_[i].used) continue;
        handles_[i].used = true;
        handles_[i].index = i;
        return &handles_[i];
    }
    return nullptr;
}

void FieldTalkManager::releaseHandle(TalkHandle* handle) {
    if (!handle) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Only the flag is cleared, and the next allocHandle may give out the same address, so a
    // holder must drop its pointer once the talk has ended.
    handle->used = false;
}

std::int32_t FieldTalkManager::freeHandles() {
    std::lock_guard<std::mutex> guard(lock_);
    std::int32_t n = 0;
    for (const TalkHandle& h : handles_) n += h.used ? 0 : 1;
    return n;
}

FieldTalkManager::Request* FieldTalkManager::allocRequest() {
    for (Request& r : requests_) {
        bool expected = false;
        // The exchange tests and claims in one atomic step, so two posting threads cannot get the
        // same request and no lock is needed.
        if (r.used.compare_exchange_strong(expected, true)) return &r;
    }
    return nullptr;
}

std::int32_t FieldTalkManager::freeRequests() {
    std::int32_t n = 0;
    for (const Request& r : requests_) n += r.used.load() ? 0 : 1;
    return n;
}

// Takes over the request whatever the result: it is freed here without a queue, and otherwise by
// runRequest, perhaps before this returns. Callers must not touch it afterwards.
bool FieldTalkManager::post(Request* request) {
    DelegateQueue* queue = FieldInterface::getDelegateQueue();
    if (!queue) {
        request->used.store(false);
        return false;
    }
    queue->postQueued(runRequest, nullptr, reinterpret_cast<std::uintptr_t>(this),
                      reinterpret_cast<std::uintptr_t>(request));
    return true;
}

std::uintptr_t FieldTalkManager::runRequest(std::uintptr_t managerWord, std::uintptr_t requestWord,
                                            std::uintptr_t) {
    auto* manager = reinterpret_cast<FieldTalkManager*>(managerWord);
    auto* request = reinterpret_cast<Request*>(requestWord);
    switch (request->kind) {
        case kStart:
            manager->start(*request);
            break;
        case kEnd:
            manager->endTalkById(request->talkId, kEndDepth);
            // An id may belong to a running talk, an overheard line or neither, so both are tried.
            // For overheard lines the chain is not followed.
            manager->endOverheardLine(request->talkId);
            break;
        case kOverheard:
            manager->showOverheardLine(request->object, request->talkId);
            break;
        case kMark:
        case kValue:
            for (ActiveTalk& t : manager->active_) {
                // A talk that has already finished matches no slot, and the mark or value is
                // dropped.
                if (!t.used || t.handle != request->handle) continue;
                if (request->kind == kMark)
                    t.flags |= kTalkMarked;
                else
                    t.value = request->value;
            }
            break;
        default:
            break;
    }
    // Freed last, because the handlers read the request by reference and another thread may refill
    // it from here on.
    request->used.store(false);
    return 0;
}

void FieldTalkManager::start(const Request& request) {
    for (std::int32_t slot = 0; slot < kActiveTalks; ++slot) {
        ActiveTalk& t = active_[slot];
        if (t.used) continue;
        t = ActiveTalk{};
        t.used = true;
        t.talkId = request.talkId;
        t.object = request.object;
        t.listener = request.listener;
        t.handle = request.handle;
        t.mode = request.mode;
        t.value = -1;
        // The comparison is made only once, here, so setPlayerTalk must have stored the handle
        // before the queue runs this start.
        t.player = request.handle != nullptr && request.handle == playerHandle_;
        const api::FieldHostHooks hooks = api::fieldHostHooks();
        // Any other talk that nothing plays keeps its slot and handle until endTalkById marks it.
        if (hooks.playTalk != nullptr) {
            t.playing = hooks.playTalk(slot, t.object, t.listener, t.talkId);
        } else if (t.player) {
            api::sayAbsentOnce("the game's play of a talk");
        }
        // A talk of the heroine's that nothing plays ends now, so that she may act again.
        if (t.player && !t.playing) t.flags |= kTalkEnding;
        return;
    }
    debugPrintf("[Talk] %d talks run already: %s is not started\n", kActiveTalks, request.talkId.c_str());
    // The talk got no slot, so update will never see it: the player's hold and the handle have to
    // be given back here.
    if (request.handle != nullptr && request.handle == playerHandle_) endPlayerTalk();
    releaseHandle(request.handle);
}

void FieldTalkManager::setPlayerTalk(TalkHandle* handle) {
    if (handle == nullptr) return;
    // A new handle during a talk replaces the old one without a second count, matching the single
    // decrement in endPlayerTalk.
    if (!playerTalking_) {
        if (FieldInterface* root = FieldInterface::getInstance()) root->addDisableCounter(1);
    }
    playerHandle_ = handle;
    playerTalking_ = true;
}

void FieldTalkManager::endPlayerTalk() {
    // Makes a repeated call harmless: the counter drops once for each time it was raised.
    if (!playerTalking_) return;
    playerTalking_ = false;
    playerHandle_ = nullptr;
    framesSincePlayerTalk_ = 0;
    if (FieldInterface* root = FieldInterface::getInstance()) root->addDisableCounter(-1);
}

TalkHandle* FieldTalkManager::startTalk(const FixedName& object, const FixedName& listener,
                                        const FixedName& talkId, TalkHandle* handle, std::int32_t mode,
                                        const void*, std::int32_t, const void*, std::int32_t) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        displayed_ = talkId;
    }
    // On failure only a handle allocated here is released; a given one stays with the caller. Once
    // the start is posted, the manager releases either kind when the talk ends or finds no slot.
    const bool ownHandle = handle == nullptr;
    if (ownHandle) handle = allocHandle();
    if (!handle) return nullptr;
    Request* request = allocRequest();
    if (!request) {
        if (ownHandle) releaseHandle(handle);
        return nullptr;
    }
    request->kind = kStart;
    request->object = object;
    request->listener = listener;
    request->talkId = talkId;
    request->handle = handle;
    request->mode = mode;
    if (!post(request)) {
        if (ownHandle) releaseHandle(handle);
        return nullptr;
    }
    return handle;
}

bool FieldTalkManager::postEndTalk(const FixedName& id) {
    Request* request = allocRequest();
    if (!request) return false;
    request->kind = kEnd;
    request->talkId = id;
    return post(request);
}

bool FieldTalkManager::postOverheardLine(const FixedName& speaker, const FixedName& talkId) {
    if (talkId.isEmpty()) return false;
    Request* request = allocRequest();
    if (!request) return false;
    request->kind = kOverheard;
    request->object = speaker;
    request->talkId = talkId;
    return post(request);
}

void FieldTalkManager::showOverheardLine(const FixedName& speaker, const FixedName& talkId) {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (!hooks.showTalkLine) {
        debugPrintf("[Talk] no talk display: %s is not shown\n", talkId.c_str());
        return;
    }
    const std::int32_t id = hooks.showTalkLine(speaker, talkId);
    if (id < 0) return;
    std::lock_guard<std::mutex> guard(lock_);
    // The log itself ends the oldest of four running texts; the oldest slot is only forgotten.
    for (std::int32_t i = 1; i < kOverheardLines; ++i) overheard_[i - 1] = overheard_[i];
    // With display ids 5, 6, 7 and 8 held, a new 9 leaves 6, 7, 8 and 9.
    overheard_[kOverheardLines - 1] = OverheardLine{talkId, id};
}

void FieldTalkManager::endOverheardLine(const FixedName& talkId) {
    std::int32_t id = -1;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Goes from the oldest on and stops at the first match, so an id shown twice needs two end
        // requests.
        for (OverheardLine& line : overheard_) {
            if (line.displayId < 0 || line.talkId != talkId) continue;
            id = line.displayId;
            line = OverheardLine{};
            break;
        }
    }
    // The id was copied out under the lock, so the hook runs without it.
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (id >= 0 && hooks.endTalkLine) hooks.endTalkLine(id);
}

std::int32_t FieldTalkManager::overheardLineId(const FixedName& talkId) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const OverheardLine& line : overheard_)
        if (line.displayId >= 0 && line.talkId == talkId) return line.displayId;
    return -1;
}

bool FieldTalkManager::postMarkTalk(TalkHandle* handle) {
    Request* request = allocRequest();
    if (!request) return false;
    request->kind = kMark;
    request->handle = handle;
    return post(request);
}

bool FieldTalkManager::postTalkValue(TalkHandle* handle, std::int32_t value) {
    Request* request = allocRequest();
    if (!request) return false;
    request->kind = kValue;
    request->handle = handle;
    request->value = value;
    return post(request);
}

void FieldTalkManager::endTalkById(const FixedName& id, std::int32_t depth) {
    FixedName current = id;
    // The first pass runs at any depth. From 4 the passes are 4, 3 and 2: the talk and the two
    // after it are marked. The bound also ends a chain that leads back into itself.
    for (std::int32_t d = depth; !current.isEmpty() && (d == depth || d >= 2); --d) {
        for (ActiveTalk& t : active_)
            if (t.used && t.talkId == current) t.flags |= kTalkEnding;
        current = nextTalk(current);
    }
}

void FieldTalkManager::enterSkip() {
    skipping_ = true;
    // Only talks running now get the flag; one started later begins with clear flags, even while
    // isSkipping is true.
    for (ActiveTalk& t : active_)
        if (t.used) t.flags |= kTalkSkipped;
}

void FieldTalkManager::leaveSkip() {
    // Talks already marked skipped keep their flag until their slot is cleared.
    skipping_ = false;
}

void FieldTalkManager::update() {
    // Stops at 65535, which is also the starting value, so the count never wraps to a small
    // number.
    if (framesSincePlayerTalk_ < 0xFFFFu) ++framesSincePlayerTalk_;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    for (std::int32_t slot = 0; slot < kActiveTalks; ++slot) {
        ActiveTalk& t = active_[slot];
        if (!t.used || !t.playing) continue;
        // A talk ended from outside stops being played; one whose play has ended is ending.
        if (t.flags & kTalkEnding) {
            if (hooks.stopTalk != nullptr) hooks.stopTalk(slot);
            t.playing = false;
        } else if (hooks.stepTalk == nullptr || !hooks.stepTalk(slot)) {
            t.playing = false;
            t.flags |= kTalkEnding;
        }
    }
    // A separate pass, so a talk whose play ended above gives up its slot in the same frame, and
    // talks marked without ever being played are cleared too.
    for (ActiveTalk& t : active_) {
        if (!t.used || !(t.flags & kTalkEnding)) continue;
        if (t.player) endPlayerTalk();
        releaseHandle(t.handle);
        // Comes last, since the player flag and the handle are read from the slot first.
        t = ActiveTalk{};
    }
}

void FieldTalkManager::endCurrentDisplay() {
    std::lock_guard<std::mutex> guard(lock_);
    // Clears only the name that displayed answers; running talks and overheard lines go on.
    displayed_ = FixedName{};
}

FixedName FieldTalkManager::displayed() {
    std::lock_guard<std::mutex> guard(lock_);
    return displayed_;
}

}  // namespace vireo::field
