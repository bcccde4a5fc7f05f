#include <Kiva/Engine/Fw/Menu/MessageBoxManager.h>

#include <plat/window/MessageBox.h>
#include <plat/window/Window.h>

namespace Varn::Kiva::Engine::Fw::Framework::Menu {
namespace {

namespace pw = ::plat::window;

MessageBoxManager* gManager = nullptr;

std::int64_t OwnerProc(pw::Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    return pw::defWindowProc(window, message, wParam, lParam);
}

}  // namespace

MessageBoxManager::MessageBoxManager() { gManager = this; }

MessageBoxManager::~MessageBoxManager() {
    if (thread.IsStarted()) Stop();
    if (gManager == this) gManager = nullptr;
}

MessageBoxManager* GetMessageBoxManager() { return gManager; }

void MessageBoxManager::Start() {
    ::Varn::Kiva::Engine::Common::ThreadParameters parameters;
    parameters.name = "MessageBoxManager";
    parameters.stackSize = 65536;
    parameters.priority = ::plat::os::kPriorityNormal;
    parameters.idealProcessor = -1;
    thread.SetMemberEntry<&MessageBoxManager::Run>(this);
    thread.Start(parameters);
}

void MessageBoxManager::Show(const char* newCaption, const char* newText) {
    if (!newCaption || !newText) return;
    Post(newCaption, newText, pw::msg::kCommand);
}

void MessageBoxManager::Stop() {
    Post(nullptr, nullptr, pw::msg::kQuit);
    thread.Join();
}

void MessageBoxManager::Post(const char* newCaption, const char* newText, std::uint32_t message) {
    ready.Wait();
    lock.Enter();
    const pw::Window open = owner;
    lock.Leave();
    // The box is owned by this window: closing the window ends the box. The send waits for
    // the box thread, which may itself be waiting for the lock once its box has ended, so
    // the lock is not held across it. A window already gone ignores the close.
    if (open) pw::sendMessage(open, pw::msg::kClose, 0, 0);
    lock.Enter();
    caption = newCaption;
    text = newText;
    lock.Leave();
    // After Stop the id is 0 and the post is refused.
    pw::postThreadMessage(threadId, message, 0, 0);
}

void MessageBoxManager::Run() {
    pw::registerClass(kWindowClass, &OwnerProc);  // taken already when an earlier manager ran
    pw::Message m;
    pw::peekMessage(&m, false);  // the queue must exist before anyone posts to it
    threadId = ::plat::os::currentThreadId();
    ready.Set();
    while (pw::getMessage(&m) > 0) {
        if (m.message == pw::msg::kCommand) {
            lock.Enter();
            // Take the request: when two were posted before this thread got to the first,
            // the newer texts are shown once, not twice.
            const char* showCaption = caption;
            const char* showText = text;
            caption = text = nullptr;
            if (showCaption && showText) {
                owner = pw::createWindow(kWindowClass, "", 0, 0, 0, 0, 0, 0);
                pw::setForegroundWindow(owner);
            }
            const pw::Window boxOwner = owner;
            lock.Leave();
            if (boxOwner) {
                pw::messageBox(boxOwner, showText, showCaption, pw::mb::kOk);
                lock.Enter();
                pw::destroyWindow(owner);  // already gone when a newer request closed it
                owner = 0;
                lock.Leave();
            }
        }
        pw::dispatchMessage(&m);
    }
    threadId = 0;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu
