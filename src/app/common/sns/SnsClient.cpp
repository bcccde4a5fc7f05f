/*
 * Answers social-network operations in one of two ways: through the transport a connection took
 * from the factory when it was built, or, without one, with a result worked out from the flag
 * word. beginSnsRequest comes first in a request: it tests the client's state and the service's
 * availability, runs the caller's hooks, then calls connect and checkLogin, and a nonzero answer
 * ends the request. The state words are separate atomics, so any thread may read them, but two
 * reads give no joint snapshot. The shared client instance is counted under gClientLock instead.
 */
#include <app/common/sns/SnsClient.h>
#include <app/common/sns/SnsClientTesting.h>

#include <atomic>
#include <new>

namespace vireo::sns {
namespace {
std::atomic<std::uint32_t> gResultFlags{0};
std::atomic<std::int32_t> gStartPending{0};
std::atomic<std::int32_t> gLastError{0};
std::atomic<bool> gServiceAvailable{true};
std::atomic<bool> gSpecialMode{false};
std::atomic<const char*> gFacebookToken{""};

// The use count and the instance change together: the database's workers make and drop
// handles on their own threads while the GUI thread does the same.
plat::os::CriticalSection gClientLock;
std::int32_t gUseCount = 0;
char* gInstance = nullptr;
}  // namespace

std::uint32_t snsResultFlags() {
    return gResultFlags.load(std::memory_order_relaxed);
}

// One bit in common is enough, so a mask of several bits asks whether any of them is set; a mask
// of 0 answers false.
bool isSnsResultFlagSet(std::uint32_t mask) {
    return (snsResultFlags() & mask) != 0;
}

// Never answers kSnsOk, so an operation that falls back to it cannot pass for a success. When
// several failure bits are set the order of the tests decides: flags 0x18 hold both the fail-4 and
// fail-10 bits and give 4. The last return needs no test, because 0x20 is the one bit of
// kSnsFailureBits left by then.
std::int32_t resultFromFlags() {
    const std::uint32_t flags = snsResultFlags();
    if ((flags & kSnsFailureBits) == 0) return kSnsNoService;
    if (flags & kSnsFlagFail12) return kSnsFailed12;
    if (flags & kSnsFlagFail4) return kSnsFailed4;
    if (flags & kSnsFlagFail10) return kSnsFailed10;
    return kSnsFailed13;
}

// A failure bit outranks the login bit: flags 0x05 give 12, 0x01 alone gives 3, and 0 gives 1.
// Like resultFromFlags it has no success answer.
std::int32_t checkLoginFromFlags() {
    const std::uint32_t flags = snsResultFlags();
    if ((flags & kSnsFailureBits) != 0) return resultFromFlags();
    return (flags & kSnsFlagNotLoggedIn) != 0 ? kSnsNotLoggedIn : kSnsNoService;
}

// The first handle allocates the instance and later ones share it: with two handles the count goes
// 0, 1, 2 and only the step from 0 allocates. The count rises even when the allocation fails, so
// that the destructor's decrement still matches; instance() is then null.
SnsClient::SnsClient() {
    plat::os::ScopedCriticalSection hold(gClientLock);
    if (gUseCount++ == 0) gInstance = new (std::nothrow) char[1];
    instance_ = gInstance;
}

// Only the drop from 1 to 0 frees the instance. Clearing the pointer under the same lock keeps
// sharedClient from handing out a freed address, and the next handle allocates afresh.
SnsClient::~SnsClient() {
    plat::os::ScopedCriticalSection hold(gClientLock);
    if (--gUseCount == 0) {
        delete[] gInstance;
        gInstance = nullptr;
    }
}

bool SnsClient::isReady() const {
    return gStartPending.load(std::memory_order_relaxed) == 0;
}

std::int32_t SnsClient::getLastError() const {
    return gLastError.load(std::memory_order_relaxed);
}

SnsTokenAccess::SnsTokenAccess() : block_(new (std::nothrow) char[1]) {}

SnsTokenAccess::~SnsTokenAccess() {
    delete[] block_;
}

// The factory is asked once, here, so installing another one later does not change a connection
// that already exists. Either pointer may end up null, and the methods below test for that.
SnsConnection::SnsConnection(std::int32_t kind) : block_(new (std::nothrow) LockBlock()) {
    const TransportFactory factory = transportFactory();
    transport_ = factory != nullptr ? factory(kind) : nullptr;
}

// The connection owns the transport the factory returned and deletes it, so a factory must hand
// out a separate object for each call. No operation may still be running on another thread at this
// point.
SnsConnection::~SnsConnection() {
    delete transport_;
    delete[] response_;
    delete block_;
}

plat::os::CriticalSection* SnsConnection::lock() {
    return block_ != nullptr ? &block_->lock : nullptr;
}

// The condition sits in the same block as the lock, so the two are null together and neither
// pointer may be used after the connection is gone.
WaitCondition* SnsConnection::condition() {
    return block_ != nullptr ? &block_->condition : nullptr;
}

// The flag is set and the waiter notified under the lock the condition was built with, so a thread
// that tests the flag under that lock cannot miss the change between its test and its wait.
// Cancelling is final: nothing sets the flag back to 0, so a new attempt needs a new connection.
void SnsConnection::cancel() {
    if (block_ != nullptr) {
        plat::os::ScopedCriticalSection hold(block_->lock);
        cancelled_ = 1;
        block_->condition.notifyOne();
    } else {
        cancelled_ = 1;
    }
    // A transport blocked inside a call is woken outside the lock: its call may take it.
    if (transport_ != nullptr) transport_->cancel();
}

bool SnsConnection::isCancelled() {
    if (block_ == nullptr) return cancelled_ != 0;
    plat::os::ScopedCriticalSection hold(block_->lock);
    return cancelled_ != 0;
}

std::int32_t SnsConnection::connect() {
    return transport_ != nullptr ? transport_->connect() : resultFromFlags();
}
// The one operation with its own fallback: without a transport it can also answer kSnsNotLoggedIn,
// which resultFromFlags never does.
std::int32_t SnsConnection::checkLogin() {
    return transport_ != nullptr ? transport_->checkLogin() : checkLoginFromFlags();
}
// Without a transport the output arguments of this and the following operations are left
// unwritten, so callers must look at the result before reading them.
std::int32_t SnsConnection::checkText(const char* text, std::int32_t* status) {
    return transport_ != nullptr ? transport_->checkText(text, status) : resultFromFlags();
}
std::int32_t SnsConnection::post(const SnsParamList& params, std::int64_t* postId) {
    return transport_ != nullptr ? transport_->post(params, postId) : resultFromFlags();
}
std::int32_t SnsConnection::postScore(const SnsParamList& params, std::int64_t* scoreId) {
    return transport_ != nullptr ? transport_->postScore(params, scoreId) : resultFromFlags();
}
std::int32_t SnsConnection::sendParams(const SnsParamList& params) {
    return transport_ != nullptr ? transport_->sendParams(params) : resultFromFlags();
}
std::int32_t SnsConnection::linkTwitter(SnsParamList* out) {
    return transport_ != nullptr ? transport_->linkTwitter(out) : resultFromFlags();
}
std::int32_t SnsConnection::getTwitterCode(char* buffer, std::int32_t capacity) {
    return transport_ != nullptr ? transport_->getTwitterCode(buffer, capacity) : resultFromFlags();
}
std::int32_t SnsConnection::beginImageUpload(std::int32_t width, std::int32_t height) {
    return transport_ != nullptr ? transport_->beginImageUpload(width, height) : resultFromFlags();
}
std::int32_t SnsConnection::uploadImageChunk(std::int32_t index, const void* data, std::int32_t bytes,
                                             std::int64_t* imageId) {
    return transport_ != nullptr ? transport_->uploadImageChunk(index, data, bytes, imageId) : resultFromFlags();
}
std::int32_t SnsConnection::downloadImage(std::int64_t imageId, std::int32_t offset, void* buffer,
                                          std::int32_t capacity, std::int32_t* received, std::int32_t* spare,
                                          std::int32_t* finished) {
    return transport_ != nullptr
               ? transport_->downloadImage(imageId, offset, buffer, capacity, received, spare, finished)
               : resultFromFlags();
}
std::int32_t SnsConnection::getUserStatus(const std::int32_t* values, std::int32_t count, SocialPostRecord* out,
                                          std::int32_t capacity, std::int32_t* received, SocialReply* status) {
    return transport_ != nullptr ? transport_->getUserStatus(values, count, out, capacity, received, status)
                                 : resultFromFlags();
}
std::int32_t SnsConnection::like(std::int64_t postId, std::int32_t* out) {
    return transport_ != nullptr ? transport_->like(postId, out) : resultFromFlags();
}
std::int32_t SnsConnection::report(std::int64_t postId, const char* text) {
    return transport_ != nullptr ? transport_->report(postId, text) : resultFromFlags();
}
std::int32_t SnsConnection::readPost(std::int64_t postId, SnsParamList* out) {
    return transport_ != nullptr ? transport_->readPost(postId, out) : resultFromFlags();
}
std::int32_t SnsConnection::readProfile(const char* userName, SnsParamList* out) {
    return transport_ != nullptr ? transport_->readProfile(userName, out) : resultFromFlags();
}
std::int32_t SnsConnection::readNotice(char* buffer, std::int32_t capacity, std::int32_t* length) {
    return transport_ != nullptr ? transport_->readNotice(buffer, capacity, length) : resultFromFlags();
}

bool isSnsServiceAvailable() {
    return gServiceAvailable.load(std::memory_order_relaxed);
}

// beginSnsRequest does not read this word; it goes by the specialMode field the caller put in
// SnsRequestStart.
bool isSnsSpecialMode() {
    return gSpecialMode.load(std::memory_order_relaxed);
}

const char* snsFacebookToken() {
    return gFacebookToken.load(std::memory_order_relaxed);
}

// The order of the steps decides which result wins when several conditions hold at once. For
// example, a client not ready with the service unavailable gives 5 even if a last error is also
// held.
std::int32_t beginSnsRequest(const SnsClient& client, SnsConnection& connection, const SnsRequestStart& start,
                             std::int32_t* lastError) {
    if (lastError != nullptr) *lastError = 0;
    // Only the masked bits count and only they are reported: a word of 0x105 with a mask of 0xFF
    // stores 5, while a mask of 0 ignores every error.
    const auto heldError = [&]() {
        const std::int32_t error = client.getLastError() & start.errorMask;
        if (error != 0 && lastError != nullptr) *lastError = error;
        return error != 0;
    };
    // Not being ready ends the request only while the service is unavailable too; a pending
    // start-up with an available service goes on.
    if (!client.isReady() && !isSnsServiceAvailable()) return kSnsNotReady;
    if (heldError()) return kSnsClientError;
    if (!isSnsServiceAvailable()) return start.specialMode ? kSnsUnavailableSpecial : kSnsNotLoggedIn;
    // Asked a second time because another thread may have set the last-error word since the first
    // look.
    if (heldError()) return kSnsClientError;
    // This 0 comes without a started mark, a connect or a login check, so a caller that sets the
    // hook must remember for itself that the request ended here.
    if (start.endsBeforeStart != nullptr && start.endsBeforeStart(start.owner)) return kSnsOk;
    if (start.markStarted != nullptr) start.markStarted(start.owner);
    // A failed connect skips checkLogin. Without a transport connect is never 0, so such a request
    // always stops at this line at the latest.
    if (const std::int32_t r = connection.connect()) return r;
    if (const std::int32_t r = connection.checkLogin()) return r;
    return kSnsOk;
}

namespace testing {
void setResultFlags(std::uint32_t flags) {
    gResultFlags.store(flags);
}
void setLastError(std::int32_t value) {
    gLastError.store(value);
}
void setStartPending(bool pending) {
    gStartPending.store(pending ? 1 : 0);
}
void setServiceAvailable(bool available) {
    gServiceAvailable.store(available);
}
void setSpecialMode(bool on) {
    gSpecialMode.store(on);
}
void setFacebookToken(const char* token) {
    gFacebookToken.store(token != nullptr ? token : "");
}
// The count is a plain integer, not an atomic, so even a read has to take the lock.
std::int32_t clientUseCount() {
    plat::os::ScopedCriticalSection hold(gClientLock);
    return gUseCount;
}
const void* sharedClient() {
    plat::os::ScopedCriticalSection hold(gClientLock);
    return gInstance;
}
}  // namespace testing

}  // namespace vireo::sns
