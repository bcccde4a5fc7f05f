// Shows modal message boxes on a thread of its own ("MessageBoxManager") so that the frame
// never waits for one: Show only posts the request, and a newer request first closes the box
// still open (its invisible owner window gets WM_CLOSE). One instance is published at a time.
#pragma once
#include <atomic>
#include <cstdint>

#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Memory/Object.h>
#include <plat/os/Sync.h>

namespace Varn::Kiva::Engine::Fw::Framework::Menu {

class MessageBoxManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    // The class of the owner windows, one per box shown.
    static constexpr const char* kWindowClass = "Varn.Kiva.Engine.Framework.Menu.MessageBoxManager";

    MessageBoxManager();
    // Stops the thread when Stop was not called.
    ~MessageBoxManager() override;

    void Start();
    // The caller keeps both texts alive until the box shows; null in either does nothing.
    // Otherwise waits until the thread is ready (so not before Start). After Stop nothing is
    // shown.
    void Show(const char* caption, const char* text);
    // Closes the open box, ends the thread and joins it.
    void Stop();

    // The thread's id; 0 before it runs and after it ends.
    std::uint64_t GetThreadId() const { return threadId; }

private:
    void Post(const char* newCaption, const char* newText, std::uint32_t message);
    void Run();

    ::Varn::Kiva::Engine::Common::Thread thread;
    ::plat::os::Event ready{true, false};
    ::plat::os::CriticalSection lock;  // guards owner, caption and text
    std::atomic<std::uint64_t> threadId{0};
    std::int64_t owner = 0;
    const char* caption = nullptr;
    const char* text = nullptr;
};

MessageBoxManager* GetMessageBoxManager();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu
