// The social-network client layer: the shared client handle, one connection per screen or
// database function carrying the service operations, and the result codes they return. No
// service is reachable in this program: every operation answers from snsResultFlags, which
// starts at zero and which nothing in the program sets, so every request ends at `connect`
// with result 1. Tests set the word through SnsClientTesting.h, or install a transport.
#pragma once
#include <app/common/sns/SnsParamList.h>
#include <app/common/sns/SocialTransport.h>
#include <app/common/sns/WaitCondition.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace vireo::sns {

// Result codes: 0 success.
constexpr std::int32_t kSnsOk = 0;
constexpr std::int32_t kSnsNoService = 1;
constexpr std::int32_t kSnsNotLoggedIn = 3;
constexpr std::int32_t kSnsFailed4 = 4;
constexpr std::int32_t kSnsNotReady = 5;
constexpr std::int32_t kSnsTextRefused = 6;
constexpr std::int32_t kSnsUnavailableSpecial = 7;
constexpr std::int32_t kSnsFailed10 = 10;
constexpr std::int32_t kSnsClientError = 11;
constexpr std::int32_t kSnsFailed12 = 12;
constexpr std::int32_t kSnsFailed13 = 13;

// Bits of snsResultFlags.
constexpr std::uint32_t kSnsFlagNotLoggedIn = 0x01;
constexpr std::uint32_t kSnsFlagFacebookFailed = 0x02;
constexpr std::uint32_t kSnsFlagFail12 = 0x04;
constexpr std::uint32_t kSnsFlagFail4 = 0x08;
constexpr std::uint32_t kSnsFlagFail10 = 0x10;
constexpr std::uint32_t kSnsFlagFail13 = 0x20;
constexpr std::uint32_t kSnsFailureBits = 0x3C;

std::uint32_t snsResultFlags();
bool isSnsResultFlagSet(std::uint32_t mask);

// A handle on the one shared client instance; the instance lives while a handle does.
// Handles may be made and dropped on any thread (the database's workers own some).
class SnsClient {
public:
    SnsClient();
    ~SnsClient();
    SnsClient(const SnsClient&) = delete;
    SnsClient& operator=(const SnsClient&) = delete;

    bool isReady() const;         // no start-up pending (always, here)
    std::int32_t getLastError() const;  // the last-error word (0, here)
    const void* instance() const { return instance_; }

private:
    void* instance_;
};

// Scoped around reading the Facebook access token.
class SnsTokenAccess {
public:
    SnsTokenAccess();
    ~SnsTokenAccess();
    SnsTokenAccess(const SnsTokenAccess&) = delete;
    SnsTokenAccess& operator=(const SnsTokenAccess&) = delete;

private:
    char* block_;
};

// One per screen or database function. The lock guards the cancelled flag; the condition's
// own lock is always taken after it. `cancel` runs on the GUI thread while a worker is inside
// an operation.
class SnsConnection {
public:
    // kind: which transport the test seam hands out (kTransportPosts, kTransportInfo, ...).
    explicit SnsConnection(std::int32_t kind = kTransportPosts);
    ~SnsConnection();
    SnsConnection(const SnsConnection&) = delete;
    SnsConnection& operator=(const SnsConnection&) = delete;

    void cancel();
    bool isCancelled();
    plat::os::CriticalSection* lock();       // null when the lock block was not had
    WaitCondition* condition();

    std::int32_t connect();
    std::int32_t checkLogin();
    std::int32_t checkText(const char* text, std::int32_t* status);
    std::int32_t post(const SnsParamList& params, std::int64_t* postId);
    std::int32_t postScore(const SnsParamList& params, std::int64_t* scoreId);
    std::int32_t sendParams(const SnsParamList& params);
    std::int32_t linkTwitter(SnsParamList* out);
    std::int32_t getTwitterCode(char* buffer, std::int32_t capacity);
    std::int32_t beginImageUpload(std::int32_t width, std::int32_t height);
    std::int32_t uploadImageChunk(std::int32_t index, const void* data, std::int32_t bytes, std::int64_t* imageId);
    std::int32_t downloadImage(std::int64_t imageId, std::int32_t offset, void* buffer, std::int32_t capacity,
                               std::int32_t* received, std::int32_t* spare, std::int32_t* finished);
    std::int32_t getUserStatus(const std::int32_t* values, std::int32_t count, SocialPostRecord* out,
                               std::int32_t capacity, std::int32_t* received, SocialReply* status);
    std::int32_t like(std::int64_t postId, std::int32_t* out);
    std::int32_t report(std::int64_t postId, const char* text);
    std::int32_t readPost(std::int64_t postId, SnsParamList* out);
    std::int32_t readProfile(const char* userName, SnsParamList* out);
    std::int32_t readNotice(char* buffer, std::int32_t capacity, std::int32_t* length);

private:
    struct LockBlock {
        plat::os::CriticalSection lock;
        WaitCondition condition{&lock};
    };
    LockBlock* block_;
    std::int32_t cancelled_ = 0;
    char* response_ = nullptr;  // nothing fills it in this program
    SocialTransport* transport_;  // test seam; null in the program
};

// What a request's caller tells the shared request sequence.
struct SnsRequestStart {
    bool specialMode = false;       // the service's unavailable answer is then 7
    std::int32_t errorMask = -1;    // the part of the last-error word that counts
    void (*markStarted)(void* owner) = nullptr;  // under the caller's own lock
    // Asked after the checks and before the started mark: true ends the request with 0 there.
    bool (*endsBeforeStart)(void* owner) = nullptr;
    void* owner = nullptr;
};

// Steps 1 to 7 of every request on its worker thread: the client's readiness and last error,
// the service's availability, the started mark, `connect` and `checkLogin`. 0 when the
// request's own operations may follow, else the result to end with; *lastError gets the
// counted last-error word when the result is 11 (0 otherwise).
std::int32_t beginSnsRequest(const SnsClient& client, SnsConnection& connection, const SnsRequestStart& start,
                             std::int32_t* lastError = nullptr);

// True while the service counts as available (always, in this program).
bool isSnsServiceAvailable();
// The platform's special mode, in which an unavailable service answers 7 (off, here).
bool isSnsSpecialMode();
// The Facebook access token the GUI hands to a post while the service counts as available:
// the empty text here (no account is ever signed in).
const char* snsFacebookToken();

}  // namespace vireo::sns
