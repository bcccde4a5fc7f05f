// The two per-user settings files, kept as cloud files through the storage manager:
// "Brisklane/Hollinfall/Environment.ini" (voice language, downloadable content) and
// "Brisklane/Hollinfall/Keyboard.ini" (the key standing in for each of the 24 pad controls).
// Both are written in one layout: "[Section]\r\n" then "%-20s = %s\r\n" per setting. A save
// writes asynchronously from the object's text buffer; the next save, waitForWrite and the
// destructor wait for it first. Loads wait for the storage manager and run at start-up.
// Main thread, or the start-up thread before any save.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Fw/Storage/StorageManager.h>

namespace vireo {

constexpr std::uint32_t kConfigTextSize = 2048;

class EnvironmentConfig {
public:
    static constexpr const char* kPath = "Brisklane/Hollinfall/Environment.ini";

    EnvironmentConfig();
    ~EnvironmentConfig();
    EnvironmentConfig(const EnvironmentConfig&) = delete;
    EnvironmentConfig& operator=(const EnvironmentConfig&) = delete;

    // Missing, empty or oversized (2,048 bytes or more) files leave the values as they are;
    // downloadContentActive takes downloadContent in every case.
    void load();
    // False when the write could not be queued, or when the previous write failed (which is
    // reported once through the log).
    bool save();
    // Waits for a queued write; false when it failed or did not end in time.
    bool waitForWrite();

    bool isDownloadContentEnabled() const { return downloadContent; }
    bool isDownloadContentActive() const { return downloadContentActive; }

    std::uint32_t voiceLanguage = 0;  // 0 Japanese, 1 English
    bool downloadContent = false;
    bool downloadContentActive = false;
    char text[kConfigTextSize] = {};

private:
    Varn::Kiva::Engine::Fw::Framework::Storage::StorageRequest writeDone_;
    bool writePending_ = false;
};

// The published environment object, or null.
EnvironmentConfig* getEnvironmentConfig();

class KeyboardConfig {
public:
    static constexpr const char* kPath = "Brisklane/Hollinfall/Keyboard.ini";
    static constexpr std::uint32_t kControls = 24;
    static constexpr std::uint32_t kBuiltInLayouts = 2;

    KeyboardConfig() = default;
    ~KeyboardConfig();  // waits for a pending write
    KeyboardConfig(const KeyboardConfig&) = delete;
    KeyboardConfig& operator=(const KeyboardConfig&) = delete;

    // index 0 (default) or 1 (right-hand controls on the numeric keypad); false otherwise.
    bool loadBuiltInLayout(std::int32_t index);
    // Keys of a missing, partial or damaged file keep their codes.
    void load();
    bool save();
    bool waitForWrite();

    // The key's primary DirectInput name, or "Missing".
    static const char* keyName(std::uint32_t code);
    // The key-glyph texture for the keyboard-layout language last seen.
    const char* getKeyGlyphTextureName() const;
    // Per-frame watchers: tell the GUI when the layout language or the confirm-button layout
    // has changed (always on the first call).
    void checkKeyboardLanguage();
    void checkConfirmButtonLayout();

    // The built-in layout text (950 bytes), or null.
    static const char* builtInLayoutText(std::int32_t index);
    // The key of control i in the file ("LeftStickUp" ...), or null.
    static const char* controlName(std::uint32_t index);

    std::uint32_t keyCodes[kControls] = {};
    bool languageKnown = false;
    std::uint32_t keyboardLanguage = 0;
    bool layoutKnown = false;
    bool confirmLayoutOpposite = false;
    char text[kConfigTextSize] = {};

private:
    void parse(const char* source);
    Varn::Kiva::Engine::Fw::Framework::Storage::StorageRequest writeDone_;
    bool writePending_ = false;
};

}  // namespace vireo
