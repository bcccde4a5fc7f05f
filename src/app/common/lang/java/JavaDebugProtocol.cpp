/*
 * Keeps one global manager for the debugger link and one shared heap for its command tasks.
 * startProtocolThread runs a body that reads the port once and passes the manager's socket and an
 * exit test to serveDebuggers; stopProtocolThread ends the thread before it closes that socket.
 * The manager is itself a task factory, so building it also makes the task heap when no other
 * factory holds one.
 */
#include "JavaDebugProtocol.h"

#include <plat/net/Socket.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/LockedHeap.h>

#include <atomic>
#include <new>

#include "debug/DebugServer.h"

namespace vireo::JavaVm::debugprotocol {

namespace {
// Lies inside the block of the factory noted in g_taskHeapOwner, so tasks must be deleted before
// that factory.
LockedHeap* g_taskHeap = nullptr;
const JavaDebugWireProtocolTaskFactory* g_taskHeapOwner = nullptr;
ProtocolManager* g_manager = nullptr;

std::atomic<std::uint16_t> g_port{0};

// A missing manager or thread counts as a request to exit.
bool exitRequested() {
    return !g_manager || !g_manager->thread || g_manager->thread->isExitRequested();
}

// Without a port (the shipped form) the body returns at once.
void protocolThread(std::uint32_t, std::uint32_t) {
    const std::uint16_t port = g_port.load();
    if (port && g_manager) serveDebuggers(port, &g_manager->socket, &exitRequested);
}
}  // namespace

void setDebuggerPort(std::uint16_t port) {
    g_port.store(port);
}

// On null the new-expression yields null and runs no constructor, which is how createTask reports
// a full or absent heap.
void* JavaDebugWireProtocolTaskBase::operator new(std::size_t bytes, LockedHeap* heap) noexcept {
    return heap ? heap->allocate(static_cast<std::int32_t>(bytes)) : nullptr;
}

void JavaDebugWireProtocolTaskBase::operator delete(void* block) {
    if (block && g_taskHeap) g_taskHeap->free(block);
}

// The language calls this form only when a constructor throws after the matching placement new.
void JavaDebugWireProtocolTaskBase::operator delete(void* block, LockedHeap* heap) {
    if (block && heap) heap->free(block);
}

JavaDebugWireProtocolTaskFactory::JavaDebugWireProtocolTaskFactory()
    : block_(new (std::nothrow) std::uint8_t[kFactoryBlockBytes]) {
    if (block_ && !g_taskHeap) {
        g_taskHeap = LockedHeap::create(block_, kTaskHeapBytes, -1, true);
        g_taskHeapOwner = this;
    }
}

JavaDebugWireProtocolTaskFactory::~JavaDebugWireProtocolTaskFactory() {
    // Other factories come and go without touching the heap; only its owner withdraws it, before
    // the block under it is freed.
    if (g_taskHeapOwner == this) {
        g_taskHeap = nullptr;
        g_taskHeapOwner = nullptr;
    }
    delete[] block_;
}

JavaDebugWireProtocolTaskBase* JavaDebugWireProtocolTaskFactory::createTask(std::int32_t command,
                                                                            std::int32_t, std::int32_t) {
    if (command != kCommandVersion) return nullptr;
    return new (g_taskHeap) JavaDebugWireProtocolTaskVersion();
}

ProtocolManager::ProtocolManager() : packetBuffer(new (std::nothrow) std::uint8_t[kPacketBufferBytes]) {
    if (packetBuffer) packetHeap = LockedHeap::create(packetBuffer, kPacketBufferBytes, -1, true);
}

ProtocolManager::~ProtocolManager() {
    delete thread;
    delete[] packetBuffer;
}

ProtocolManager* protocolManager() {
    return g_manager;
}

ProtocolManager* createProtocolManager() {
    if (!g_manager) g_manager = new (std::nothrow) ProtocolManager();
    return g_manager;
}

void destroyProtocolManager() {
    delete g_manager;
    g_manager = nullptr;
}

void startProtocolThread(ProtocolManager* manager) {
    if (!manager || manager->thread) return;
    // Stored before the start, because exitRequested reads it from the new thread and takes null
    // as an exit request.
    manager->thread = new AppThread();
    manager->thread->start(protocolThread, kProtocolStackBytes, 0, nullptr, "JDWP protocol", false, 0);
}

void stopProtocolThread(ProtocolManager* manager) {
    if (!manager) return;
    sendMachineEnd();
    // The thread polls for the exit request between its waits; the listening socket is
    // closed once it is done with it.
    if (manager->thread) {
        manager->thread->requestExit(true);
        manager->thread->release();
        delete manager->thread;
        manager->thread = nullptr;
    }
    // The thread was given this field's address, so it is touched only after the thread is gone;
    // -1 makes a second stop skip the close.
    if (manager->socket >= 0) {
        plat::net::closeSocket(manager->socket);
        manager->socket = -1;
    }
}

namespace testing {
LockedHeap* sharedTaskHeap() {
    return g_taskHeap;
}
}  // namespace testing

}  // namespace vireo::JavaVm::debugprotocol
