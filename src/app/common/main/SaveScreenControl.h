// The GUI's save services as the save worker reaches them: the save and load screen, the
// system message window and the auto-save icon. Until the GUI installs its control the base
// answers "absent" (no screen opens, no message shows) with one log line; the GUI's control
// overrides every call. Calls come from the save worker thread; an override hands them to the
// main thread as the GUI needs. The GUI sits above the main module and installs its control
// from there.
#pragma once
#include <atomic>
#include <cstdint>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

namespace vireo::main {

class SaveScreenControl {
public:
    virtual ~SaveScreenControl() = default;

    // Creates the "#SaveLoadWin32" screen; flag: the screen's game-entry flag. False when no
    // screen could be opened.
    virtual bool openSaveScreen(bool saveMode, std::int32_t count, bool flag, std::int32_t automaticPosition) {
        return noteAbsent(), false;
    }
    virtual bool isSaveScreenOpen() { return false; }
    // Tells the screen how the served request ended; the screen then finishes.
    virtual void reportSaveResult(bool success) { noteAbsent(); }
    virtual bool isSaveResultDone() { return true; }
    virtual void closeSaveScreen() {}
    // Redraws one entry after a deletion.
    virtual void refreshSaveScreen(std::int32_t position) {}

    // The system message window: a text id under a window name of at most 15 characters.
    virtual void openSystemMessage(const char* windowName, const char* textId) { noteAbsent(); }
    // A notice the player reads and puts away with confirm (or that goes by itself after a
    // while): the text of textId with the values (plain texts, or text ids when they begin with
    // '$'; null for none) put in its two placeholders. It takes the pad while open;
    // isSystemMessageOpen tells when it has gone. False when none could be opened.
    virtual bool openSystemNotice(const char* windowName, const char* textId, const char* first,
                                  const char* second) {
        return noteAbsent(), false;
    }
    virtual bool isSystemMessageOpen(const char* windowName) { return false; }
    virtual void closeSystemMessage(const char* windowName) {}

    virtual void showAutoSaveIcon() { noteAbsent(); }
    virtual void hideAutoSaveIcon() { noteAbsent(); }

private:
    static void noteAbsent() {
        static ::Varn::Kiva::Engine::SaidOnce noted;
        if (noted.First())
            Varn::Kiva::Engine::EngineLog("[GUI] no save screen, messages or save icon in this build\n", 5);
    }
};

namespace detail {
inline SaveScreenControl absentSaveScreenControl;
inline std::atomic<SaveScreenControl*> saveScreenControl{nullptr};
}  // namespace detail

// Never null (the "absent" control until one is set); null puts the "absent" one back.
inline SaveScreenControl* getSaveScreenControl() {
    SaveScreenControl* c = detail::saveScreenControl.load();
    return c ? c : &detail::absentSaveScreenControl;
}
inline void setSaveScreenControl(SaveScreenControl* control) { detail::saveScreenControl.store(control); }

}  // namespace vireo::main
