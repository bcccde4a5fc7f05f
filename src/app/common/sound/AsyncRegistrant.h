// Asynchronous sound requests: a request for (group, name) becomes a sound command of the
// asynchronous loader and a load ticket the caller polls or waits on; a resource already held
// is answered at once. Records of the requests in flight let update complete their tickets
// once the loader has run them, and let a cancel take the command out of the queue, wait for
// a running one, or undo a finished load. The loader sits above this layer: the application
// installs it as an ISoundLoadQueue.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <app/common/sound/thread/SoundThread.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace vireo::sound {

class ResourceStorage;
class SoundResourceNode;

// The asynchronous loader's sound commands and task ids, as the registrant uses them.
class ISoundLoadQueue {
public:
    virtual ~ISoundLoadQueue() = default;
    // Command 13; its task id, 0 when the queue refuses it.
    virtual std::uint32_t requestSoundBank(const FixedName& group, const FixedName& name, std::int32_t value,
                                           bool streamFlag, bool flush) = 0;
    // Command 14; its task id, 0 when refused.
    virtual std::uint32_t requestSoundBankPair(const FixedName& group, const FixedName& first,
                                               const FixedName& second) = 0;
    // True when the command was still queued and is now gone; false once it started.
    virtual bool cancel(std::uint32_t taskId) = 0;
    // False once the command has run (its id is freed).
    virtual bool isValidId(std::uint32_t taskId) = 0;
};

class IAsyncRegistrant {
public:
    virtual ~IAsyncRegistrant() = default;
    virtual bool cancelRequest(thread::LoadTicket* ticket) = 0;
    virtual void cancelGroup(const FixedName& group) = 0;
    virtual void waitForLoads(const FixedName& name, std::int32_t value) = 0;
    virtual void update() = 0;
    // A counted ticket (the caller releases it), or null when the loader refused.
    virtual thread::LoadTicket* request(const FixedName& group, const FixedName& name, std::int32_t value) = 0;
    virtual thread::LoadTicket* requestGroupPair(const FixedName& group, const FixedName* names, std::int32_t count,
                                                 std::int32_t value) = 0;
    virtual bool release(const FixedName& group, const FixedName& name) = 0;
    virtual Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SoundResourceNode> getResourceNode(
        const FixedName& group, const FixedName& name) = 0;
    virtual void releaseGroup(const FixedName& group) = 0;
};

class AsyncRegistrant final : public IAsyncRegistrant {
public:
    static constexpr std::int32_t kRequestCapacity = 256;
    static constexpr std::int32_t kPendingCancelCapacity = 16;

    // Neither is owned; both must outlive the registrant.
    AsyncRegistrant(ResourceStorage* storage, ISoundLoadQueue* loader);
    // Cancels everything and waits until no cancelled load is still running.
    ~AsyncRegistrant() override;
    AsyncRegistrant(const AsyncRegistrant&) = delete;
    AsyncRegistrant& operator=(const AsyncRegistrant&) = delete;

    bool cancelRequest(thread::LoadTicket* ticket) override;
    void cancelGroup(const FixedName& group) override;
    // Not on the main thread (the program stops).
    void waitForLoads(const FixedName& name, std::int32_t value) override;
    void update() override;
    thread::LoadTicket* request(const FixedName& group, const FixedName& name, std::int32_t value) override;
    thread::LoadTicket* requestGroupPair(const FixedName& group, const FixedName* names, std::int32_t count,
                                         std::int32_t value) override;
    bool release(const FixedName& group, const FixedName& name) override;
    Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SoundResourceNode> getResourceNode(
        const FixedName& group, const FixedName& name) override;
    void releaseGroup(const FixedName& group) override;

    std::int32_t requestCount();
    std::int32_t pendingCancelCount();

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

private:
    struct Record {
        thread::LoadTicket* ticket;
        std::uint32_t taskId;
        FixedName group;
        FixedName name;
        std::uint8_t done;
    };
    // A new counted ticket for the caller (one reference) with the record's own reference.
    thread::LoadTicket* recordRequest(std::uint32_t taskId, const FixedName& ticketName, const FixedName& group,
                                      const FixedName& name);
    bool pushRequestInfo_(const Record& record);
    void completionPass();
    void pendingCancelPass();
    void completeFromStorage(Record& record);
    void cancelRequest_(Record& record);
    void removeDone();

    ResourceStorage* storage_;
    ISoundLoadQueue* loader_;
    plat::os::CriticalSection lock_;
    Record* requests_;
    std::int32_t requestCount_ = 0;
    Record* pending_;
    std::int32_t pendingCount_ = 0;
};

}  // namespace vireo::sound
