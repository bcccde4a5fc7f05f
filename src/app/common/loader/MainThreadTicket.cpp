/*
 * Carries calls from loader threads to the main thread through the delegate queue, or runs them on
 * the spot when there is no queue. postTicket fills a ticket, runTicket makes the call and marks
 * it, and waitTicket polls that mark; postNoWait keeps no record of completion. The last two
 * functions are bodies for such calls.
 */
#include <app/common/loader/MainThreadTicket.h>

#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

namespace {

std::uintptr_t runTicket(std::uintptr_t t, std::uintptr_t, std::uintptr_t) {
    auto* ticket = reinterpret_cast<MainTicket*>(t);
    ticket->fn(ticket->a1, ticket->a2, ticket->a3);
    // Must be the last touch of the ticket, since a waiting thread may discard it once this is
    // seen. The release store pairs with the acquire load in ticketRan, making the call's writes
    // visible to the waiter.
    ticket->ran.store(true, std::memory_order_release);
    return 0;
}

}  // namespace

void postTicket(MainTicket* ticket, MainTicket::Fn fn, std::uintptr_t a1, std::uintptr_t a2, std::uintptr_t a3) {
    ticket->fn = fn;
    ticket->a1 = a1;
    ticket->a2 = a2;
    ticket->a3 = a3;
    ticket->posted = true;
    // Cleared before the hand-over: clearing it afterwards could wipe out a finished call and
    // leave waitTicket looping.
    ticket->ran.store(false, std::memory_order_relaxed);
    // On the main thread (a loader's destructor at shutdown) nobody else would run the
    // queue while we wait for the ticket: run it here, in posting order.
    DelegateQueue* queue = loaderMainQueue();
    if (queue && !ThreadUtil::isMainThread())
        queue->postQueued(&runTicket, nullptr, reinterpret_cast<std::uintptr_t>(ticket));
    else
        runTicket(reinterpret_cast<std::uintptr_t>(ticket), 0, 0);
}

bool ticketRan(const MainTicket& ticket) { return ticket.ran.load(std::memory_order_acquire); }

std::int32_t waitTicket(const MainTicket& ticket) {
    // A ticket that was never posted would never be marked as run.
    if (!ticket.posted) return 0;
    const std::uint32_t start = plat::os::milliseconds();
    while (!ticketRan(ticket)) waitLoaderInterval();
    return std::int32_t(plat::os::milliseconds() - start);
}

void postNoWait(MainTicket::Fn fn, std::uintptr_t a1, std::uintptr_t a2, std::uintptr_t a3) {
    if (DelegateQueue* queue = loaderMainQueue())
        queue->postQueued(fn, nullptr, a1, a2, a3);
    else
        fn(a1, a2, a3);
}

std::uintptr_t runNodeBuild(std::uintptr_t build, std::uintptr_t, std::uintptr_t) {
    auto* b = reinterpret_cast<NodeBuild*>(build);
    delegateFuncModelAsyncInitializer(&b->target, b->textName.c_str(), &b->state);
    return 0;
}

std::uintptr_t runApplyTexture(std::uintptr_t node, std::uintptr_t handle, std::uintptr_t) {
    auto* texture = reinterpret_cast<MovableHandle*>(handle);
    // The block is movable, so its address is used only between Lock and Unlock.
    const void* data = texture->Lock();
    applyDataToTxbNodes(reinterpret_cast<ResourceNode*>(node), data, texture->GetSize());
    texture->Unlock();
    return 0;
}

}  // namespace vireo::loader
