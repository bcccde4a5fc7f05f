// The GUI's side of the save worker's services: each call made on another thread waits,
// queued, until the main thread's GUI update runs it; a call made on the main thread runs at
// once. Once detached (GUI shut down), queued and new calls get the "absent" answers: no
// screen, no message, result done.
#pragma once
#include <app/common/main/SaveScreenControl.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vireo::gui {

using main::getSaveScreenControl;
using main::SaveScreenControl;
using main::setSaveScreenControl;

class GuiManager;

class GuiSaveScreenBridge final : public SaveScreenControl {
public:
    explicit GuiSaveScreenBridge(GuiManager* manager) : manager_(manager) {}
    ~GuiSaveScreenBridge() override { detach(); }

    // The bridge becomes the save control; until the first serve, calls made on this thread
    // run at once.
    void attach();
    // Main thread: waiting calls are answered absent and the absent control is put back.
    void detach();
    // Main thread, from the GUI update: runs every queued call. From then on calls run at once
    // only on this thread; any other thread's wait for it.
    void serve();

    bool openSaveScreen(bool saveMode, std::int32_t count, bool flag,
                        std::int32_t automaticPosition) override;
    bool isSaveScreenOpen() override;
    void reportSaveResult(bool success) override;
    bool isSaveResultDone() override;
    void closeSaveScreen() override;
    void refreshSaveScreen(std::int32_t position) override;
    void openSystemMessage(const char* windowName, const char* textId) override;
    bool openSystemNotice(const char* windowName, const char* textId, const char* first, const char* second) override;
    bool isSystemMessageOpen(const char* windowName) override;
    void closeSystemMessage(const char* windowName) override;
    void showAutoSaveIcon() override;
    void hideAutoSaveIcon() override;

    // The last result the worker reported: -1 none, 0 failed, 1 succeeded.
    std::int32_t lastReportedResult() const { return lastResult_; }

private:
    enum Kind : std::int32_t {
        kOpenScreen,
        kIsScreenOpen,
        kReport,
        kIsResultDone,
        kCloseScreen,
        kRefresh,
        kOpenMessage,
        kOpenNotice,
        kIsMessageOpen,
        kCloseMessage,
        kShowIcon,
        kHideIcon
    };
    struct Call {
        Kind kind;
        bool flagA = false, flagB = false;
        std::int32_t a = 0, b = 0;
        const char* name = nullptr;
        const char* text = nullptr;
        const char* first = nullptr;
        const char* second = nullptr;
        bool answer = false;  // preset to the absent answer
        bool done = false;
        Call* next = nullptr;
    };
    void call(Call& c);
    void run(Call& c);

    GuiManager* manager_;
    std::mutex mutex_;
    std::condition_variable served_;
    Call* head_ = nullptr;
    Call* tail_ = nullptr;
    bool attached_ = false;
    std::thread::id mainThread_;
    std::int32_t lastResult_ = -1;
    // The screen waits in its first state until told to start choosing; the bridge tells it
    // at the serve after the one that opened it, when its first update has chosen the focus.
    bool restartPending_ = false;
};

}  // namespace vireo::gui
