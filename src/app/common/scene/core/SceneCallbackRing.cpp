// The ring of pending callback requests and their delivery on the main thread.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneCallback.h>
#include <app/common/scene/core/SceneLocal.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

using namespace detail;

// Queues callback requests in a ring and hands them out later, so posting does not itself run a
// callback. The write index, read index and count change under kRequestLock, and that lock is free
// again before a callback is invoked, which lets a callback post further requests. Processing
// works on the count it saw at its start; whatever is posted or put back meanwhile lands behind
// that batch and waits for the next call.
void Scene::postCallbackRequest(std::int32_t callback, std::int32_t object, std::int32_t code,
                                std::int32_t value, const SceneValue16& firstValue,
                                const SceneValue16& secondValue) {
    lock(kRequestLock);
    if (requestCount_ >= kRequestRingSize - 1)
        plat::os::fatal("[Scene] the callback request ring is full (%d pending)", requestCount_);
    SceneCallbackRequest& slot = requests_[requestWrite_];
    // The mask wraps the index only if the ring size is a power of two: with a size of 8, slot 7
    // is followed by 8 & 7 = 0.
    requestWrite_ = (requestWrite_ + 1) & (kRequestRingSize - 1);
    // Filled before the count is released: processing never sees a half-written request.
    slot = SceneCallbackRequest{callback, object, code, value, firstValue, secondValue};
    ++requestCount_;
    unlock(kRequestLock);
}

void Scene::requeueCallbackRequest(const SceneCallbackRequest& request) {
    postCallbackRequest(request.callback, request.object, request.code, request.value, request.firstValue,
                        request.secondValue);
}

std::int32_t Scene::runCallbackRequest(const SceneCallbackRequest& request) {
    lock(kCallbackLookupLock);
    SceneCallback* callback = findCallback(request.callback);
    unlock(kCallbackLookupLock);
    // A handle that finds no callback counts as handled: 0 drops the request, while a nonzero
    // result makes the normal pass queue it again.
    if (!callback) return 0;
    return callback->invoke(request.object, request.code, request.value, request.firstValue,
                            request.secondValue);
}

std::int32_t Scene::pendingCallbackRequests() {
    lock(kRequestLock);
    const std::int32_t n = requestCount_;
    unlock(kRequestLock);
    return n;
}

SceneCallbackRequest Scene::takeRequest(std::int32_t index) {
    return requests_[index & (kRequestRingSize - 1)];
}

void Scene::processCallbackRequests() {
    lock(kRequestLock);
    const std::int32_t n = requestCount_;
    const std::int32_t first = requestRead_;
    unlock(kRequestLock);
    if (n == 0) return;

    auto consume = [this]() {
        lock(kRequestLock);
        requestRead_ = (requestRead_ + 1) & (kRequestRingSize - 1);
        --requestCount_;
        unlock(kRequestLock);
    };

    if (flags_.load() & (kFlagTimeStopped | kFlagDeliverStopped)) {
        for (std::int32_t i = 0; i < n; ++i) {
            const SceneCallbackRequest request = takeRequest(first + i);
            // Released before the request is run or put back, so requeueing can use the room just
            // freed. The local copy stays valid after the slot is reused.
            consume();
            switch (request.code) {
                case 0:
                case 1:
                case 2:
                case 3:
                case 4:
                case 5:
                case 6:
                case 21:
                case 22:
                case 27:
                case 28:
                case 29:
                    runCallbackRequest(request);
                    break;
                default:
                    requeueCallbackRequest(request);  // waits until time runs
                    break;
            }
        }
        return;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const SceneCallbackRequest request = takeRequest(first + i);
        // Code 20 waits for the second loop and so runs after the rest of the batch: codes 5, 20,
        // 7 are delivered as 5, 7, 20.
        if (request.code == 20) continue;
        if (runCallbackRequest(request) != 0) {
            reportDebugError(&kQuietReport, kReportFile, 3172, kRoleSceneYellow,
                             "SceneCallbackが差し戻しになりました。");
            requeueCallbackRequest(request);
        }
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const SceneCallbackRequest request = takeRequest(first + i);
        if (request.code == 20 && runCallbackRequest(request) != 0) {
            reportDebugError(&kQuietReport, kReportFile, 3185, kRoleSceneYellow,
                             "SceneCallbackが差し戻しになりました。");
            requeueCallbackRequest(request);
        }
        // Slots are released only in this loop because both loops read the same n entries;
        // releasing them earlier would let a new post overwrite a code 20 request still waiting.
        consume();
    }
}

void Scene::retargetCallbackRequests(std::int32_t fromObject, std::int32_t toObject) {
    if (!(flags_.load() & kFlagTimeStopped)) return;
    SceneActor* actor = findActor(toObject);
    if (!actor) return;
    lock(kRequestLock);
    const std::int32_t n = requestCount_;
    const std::int32_t first = requestRead_;
    unlock(kRequestLock);
    actor->lock();
    for (std::int32_t i = 0; i < n; ++i) {
        SceneCallbackRequest& request = requests_[(first + i) & (kRequestRingSize - 1)];
        if (request.object != fromObject) continue;
        // Changed inside the slot, so the request keeps its place in the ring.
        request.object = toObject;
        actor->findTrigger(&request.callback, request.code, &request.value);
    }
    actor->unlock();
}

}  // namespace vireo::scene
