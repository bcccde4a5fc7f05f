// The script debugger link: a protocol manager with its thread "JDWP protocol", a socket
// handle and a packet buffer, and a factory of command tasks (command 1, Version, the only
// one; it does nothing: the server answers commands itself). Without a port the link is
// inert: the thread's body returns at once and no socket is opened. With one (a development
// run) the thread serves script debuggers on 127.0.0.1 (debug/DebugServer.h). Create, start
// and stop from one thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo {
class AppThread;
class LockedHeap;
}  // namespace vireo

namespace vireo::JavaVm::debugprotocol {

constexpr std::uint32_t kTaskHeapBytes = 4096;
constexpr std::uint32_t kFactoryBlockBytes = 4104;
constexpr std::uint32_t kPacketBufferBytes = 8192;
constexpr std::int32_t kProtocolStackBytes = 32768;
constexpr std::int32_t kCommandVersion = 1;

// A command task; its memory comes from the shared task heap.
class JavaDebugWireProtocolTaskBase {
public:
    virtual void execute() = 0;
    virtual ~JavaDebugWireProtocolTaskBase() = default;
    static void* operator new(std::size_t bytes, LockedHeap* heap) noexcept;
    static void operator delete(void* block);
    static void operator delete(void* block, LockedHeap* heap);
};

class JavaDebugWireProtocolTaskVersion : public JavaDebugWireProtocolTaskBase {
public:
    void execute() override {}
};

class JavaDebugWireProtocolTaskFactory {
public:
    // The first factory turns the first 4,096 bytes of its block into the shared task heap.
    JavaDebugWireProtocolTaskFactory();
    virtual ~JavaDebugWireProtocolTaskFactory();
    JavaDebugWireProtocolTaskFactory(const JavaDebugWireProtocolTaskFactory&) = delete;
    JavaDebugWireProtocolTaskFactory& operator=(const JavaDebugWireProtocolTaskFactory&) = delete;

    // Command 1: a new Version task (null when the task heap is full); others: null.
    // Destroy tasks with delete.
    virtual JavaDebugWireProtocolTaskBase* createTask(std::int32_t command, std::int32_t a, std::int32_t b);

private:
    std::uint8_t* block_ = nullptr;
};

class ProtocolManager : public JavaDebugWireProtocolTaskFactory {
public:
    ProtocolManager();
    ~ProtocolManager() override;

    AppThread* thread = nullptr;
    int socket = -1;  // the listening socket of a development run, else -1
    std::uint8_t* packetBuffer = nullptr;
    LockedHeap* packetHeap = nullptr;
};

// The one manager (made by createProtocolManager), or null.
ProtocolManager* protocolManager();
// Makes the global manager once; it stays null when the allocation fails.
ProtocolManager* createProtocolManager();
// Destroys the global manager (stop its thread first).
void destroyProtocolManager();
// The port the next started thread serves on; 0 (the default): none.
void setDebuggerPort(std::uint16_t port);
// Starts the manager's thread "JDWP protocol" (32,768-byte stack, normal priority).
void startProtocolThread(ProtocolManager* manager);
// Tells an attached debugger the machine ends, asks the thread to exit, waits for it (it
// lets every held script go), then closes the listening socket.
void stopProtocolThread(ProtocolManager* manager);

namespace testing {
LockedHeap* sharedTaskHeap();
}

}  // namespace vireo::JavaVm::debugprotocol
