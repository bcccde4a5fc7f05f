/*
 * Keeps the voice language, downloadable content and keyboard settings in step with two INI texts.
 * A load reads the file into the object's text buffer and takes the values it knows from there; a
 * save waits for the previous write, rebuilds the buffer from the fields and queues it. While
 * writePending_ is set the write may still be using the buffer, so load and save leave it alone.
 * Two watchers tell the GUI when the keyboard language or the confirm layout changes.
 */
#include <app/osdep/win/config/PcConfig.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <Kiva/Engine/Common/IniText.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/io/Hid.h>
#include <app/common/io/keyboard/KeyTables.h>
#include <app/common/main/GameFlags.h>
#include <app/osdep/win/config/SettingsFile.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {
namespace {

namespace St = Varn::Kiva::Engine::Fw::Framework::Storage;
using Varn::Kiva::Engine::Common::IniText;

// Not owned: the newest object sets it, and a destructor clears it only when it still points at
// that object.
EnvironmentConfig* gEnvironment = nullptr;

// Position i names the control whose key is keyCodes[i], so the names cannot be reordered on their
// own.
const char* const kControlNames[KeyboardConfig::kControls] = {
    "LeftStickUp",     "LeftStickDown",     "LeftStickLeft",    "LeftStickRight",   "LeftButtonUp",     "LeftButtonDown",
    "LeftButtonLeft",  "LeftButtonRight",   "RightStickUp",     "RightStickDown",   "RightStickLeft",   "RightStickRight",
    "RightButtonRight", "RightButtonDown",  "RightButtonUp",    "RightButtonLeft",  "LeftButton1",      "RightButton1",
    "LeftButton2",     "RightButton2",      "CenterButtonRight", "CenterButtonLeft", "LeftButton3",     "RightButton3",
};

const char* const kGlyphTextures[8] = {"button_En", "button_Gr", "button_Fr", "button_It",
                                       "button_Sp", "button_Jp", "button_En", "button_En"};

// One row ties a value word to a field. With storeValue the handler sets the field to the row's
// value; without it, it only tells whether the field holds that value, so load and save share one
// table.
struct EnvironmentRow {
    const char* key;
    const char* word;
    bool (*handler)(EnvironmentConfig& c, bool storeValue);
};

const EnvironmentRow kEnvironmentRows[4] = {
    {"VoiceLanguage", "Japanese", [](EnvironmentConfig& c, bool s) { return (s ? (c.voiceLanguage = 0, true) : true) && c.voiceLanguage == 0; }},
    {"VoiceLanguage", "English", [](EnvironmentConfig& c, bool s) { return (s ? (c.voiceLanguage = 1, true) : true) && c.voiceLanguage == 1; }},
    {"DownloadContent", "Disabled", [](EnvironmentConfig& c, bool s) { return (s ? (c.downloadContent = false, true) : true) && !c.downloadContent; }},
    {"DownloadContent", "Enabled", [](EnvironmentConfig& c, bool s) { return (s ? (c.downloadContent = true, true) : true) && c.downloadContent; }},
};

// The built-in layouts: the lines in this order, with layout 0's and layout 1's key names.
struct BuiltInLine {
    const char* control;
    const char* key0;
    const char* key1;
};
const BuiltInLine kBuiltInLines[KeyboardConfig::kControls] = {
    {"LeftButtonUp", "DIK_UP", "DIK_UP"},
    {"LeftButtonRight", "DIK_RIGHT", "DIK_RIGHT"},
    {"LeftButtonDown", "DIK_DOWN", "DIK_DOWN"},
    {"LeftButtonLeft", "DIK_LEFT", "DIK_LEFT"},
    {"RightButtonUp", "DIK_PERIOD", "DIK_NUMPAD3"},
    {"RightButtonRight", "DIK_BACKSPACE", "DIK_NUMPADENTER"},
    {"RightButtonDown", "DIK_RETURN", "DIK_NUMPAD0"},
    {"RightButtonLeft", "DIK_M", "DIK_NUMPAD1"},
    {"CenterButtonRight", "DIK_ESCAPE", "DIK_ESCAPE"},
    {"CenterButtonLeft", "DIK_F1", "DIK_F1"},
    {"LeftButton1", "DIK_E", "DIK_E"},
    {"LeftButton2", "DIK_Q", "DIK_Q"},
    {"LeftButton3", "DIK_X", "DIK_X"},
    {"RightButton1", "DIK_U", "DIK_NUMPAD7"},
    {"RightButton2", "DIK_O", "DIK_NUMPAD9"},
    {"RightButton3", "DIK_COMMA", "DIK_NUMPAD2"},
    {"LeftStickUp", "DIK_W", "DIK_W"},
    {"LeftStickRight", "DIK_D", "DIK_D"},
    {"LeftStickDown", "DIK_S", "DIK_S"},
    {"LeftStickLeft", "DIK_A", "DIK_A"},
    {"RightStickUp", "DIK_I", "DIK_NUMPAD8"},
    {"RightStickRight", "DIK_L", "DIK_NUMPAD6"},
    {"RightStickDown", "DIK_K", "DIK_NUMPAD5"},
    {"RightStickLeft", "DIK_J", "DIK_NUMPAD4"},
};

struct BuiltInTexts {
    // Each line is padded to 18 + 2 + 16 + 2 = 38 characters; the section line and 24 controls
    // make 25 * 38 = 950, plus the NUL. sprintf checks no bounds, so control names must stay
    // within 18 characters and key names within 16.
    char text[KeyboardConfig::kBuiltInLayouts][951];
    BuiltInTexts() {
        for (std::uint32_t layout = 0; layout < KeyboardConfig::kBuiltInLayouts; ++layout) {
            char* at = text[layout];
            at += std::sprintf(at, "%-36s\r\n", "[Keyboard]");
            for (const BuiltInLine& line : kBuiltInLines)
                at += std::sprintf(at, "%-18s= %-16s\r\n", line.control, layout ? line.key1 : line.key0);
        }
    }
};

const BuiltInTexts& builtIns() {
    static const BuiltInTexts texts;
    return texts;
}

// Appends one whole line or nothing; returns the new length.
std::uint32_t appendLine(char* text, std::uint32_t length, const char* key, const char* value) {
    char line[kConfigTextSize];
    int n = std::snprintf(line, sizeof line, "%-20s = %s\r\n", key, value);
    // n is the full length even when snprintf cut the line, so a cut line is dropped too. The >=
    // keeps room for the NUL: at length 2000 a line of 47 fits, one of 48 does not.
    if (n <= 0 || length + std::uint32_t(n) >= kConfigTextSize) return length;  // dropped
    std::memcpy(text + length, line, std::size_t(n) + 1);
    return length + std::uint32_t(n);
}

// Returns the length of the section line, 12 for Keyboard, or 0 when it does not fit, which makes
// save give up.
std::uint32_t startText(char* text, const char* section) {
    std::memset(text, 0, kConfigTextSize);
    int n = std::snprintf(text, kConfigTextSize, "[%s]\r\n", section);
    return n > 0 && std::uint32_t(n) < kConfigTextSize ? std::uint32_t(n) : 0;
}

// Waits for the last write and names a failed one in one line; true when it succeeded.
bool finishWrite(St::StorageRequest& done, bool& pending, const char* path) {
    if (!pending) return true;
    St::StorageManager* storage = St::GetStorageManager();
    const bool ended = storage ? storage->waitRequest(&done) : done.event.IsSet();
    if (!ended) {
        reportDataProblem("[Settings] the write of %s did not end in time: the setting may not be kept", path);
        return false;  // still pending: the buffer must not be reused yet
    }
    // Cleared before the result is looked at, so a failed write is reported once and the next call
    // returns true.
    pending = false;
    if ((done.result & 0xFF) == 0) {
        reportDataProblem("[Settings] %s could not be written: the previous file stays", path);
        return false;
    }
    return true;
}

bool submitWrite(char* text, St::StorageRequest& done, bool& pending, const char* path) {
    St::StorageManager* storage = St::GetStorageManager();
    if (!storage) {
        Varn::Kiva::Engine::EngineLog("[Settings] no storage manager: settings not saved\n", 2);
        return false;
    }
    storage->write(&done, path, text, std::uint32_t(std::strlen(text)));
    // From here text and done must stay untouched until finishWrite clears pending.
    pending = true;
    return true;
}

// Reads the whole file into text (NUL-terminated); false for a missing, empty, oversized or
// unreadable file (all but the missing one said in one line ending with instead).
bool readText(const char* path, char* text, const char* instead) {
    return readSettingsFileInto(St::GetStorageManager(), path, text, kConfigTextSize, instead);
}

}  // namespace

// ---- Environment.ini ----

EnvironmentConfig::EnvironmentConfig() { gEnvironment = this; }

EnvironmentConfig::~EnvironmentConfig() {
    // The queued write still uses text and writeDone_, so it is waited for before they go away.
    waitForWrite();
    if (gEnvironment == this) gEnvironment = nullptr;
}

EnvironmentConfig* getEnvironmentConfig() { return gEnvironment; }

bool EnvironmentConfig::waitForWrite() { return finishWrite(writeDone_, writePending_, kPath); }

void EnvironmentConfig::load() {
    if (!writePending_ && readText(kPath, text, "the voice language and downloadable content stay the defaults")) {
        char value[kConfigTextSize];
        for (const EnvironmentRow& row : kEnvironmentRows) {
            // The word matches in any letter case; one that fits no row leaves the field as it
            // was.
            if (IniText::GetValue("Environment", row.key, value, sizeof value, text) && strcasecmp(value, row.word) == 0)
                row.handler(*this, true);
        }
    }
    // save does not touch the active value, so a changed setting shows there after the next load.
    downloadContentActive = downloadContent;
}

bool EnvironmentConfig::save() {
    bool previous = waitForWrite();
    // Still pending means the wait ran out and the old write may be reading text, so it must not
    // be rebuilt.
    if (writePending_) return false;
    std::uint32_t length = startText(text, "Environment");
    if (length == 0) return false;
    for (const EnvironmentRow& row : kEnvironmentRows)
        if (row.handler(*this, false)) length = appendLine(text, length, row.key, row.word);
    // submitWrite stands first so that the new write is queued even after an earlier one failed;
    // the result is then still false.
    return submitWrite(text, writeDone_, writePending_, kPath) && previous;
}

// ---- Keyboard.ini ----

KeyboardConfig::~KeyboardConfig() { waitForWrite(); }

bool KeyboardConfig::waitForWrite() { return finishWrite(writeDone_, writePending_, kPath); }

const char* KeyboardConfig::controlName(std::uint32_t index) { return index < kControls ? kControlNames[index] : nullptr; }

const char* KeyboardConfig::builtInLayoutText(std::int32_t index) {
    return index >= 0 && std::uint32_t(index) < kBuiltInLayouts ? builtIns().text[index] : nullptr;
}

const char* KeyboardConfig::keyName(std::uint32_t code) {
    const char* name = io::keyboard::dikNameFromCode(code);
    return name ? name : "Missing";
}

const char* KeyboardConfig::getKeyGlyphTextureName() const {
    return kGlyphTextures[keyboardLanguage < 8 ? keyboardLanguage : 0];
}

// Hands the text to the keyboard emulation, then looks up each control's key name in the name
// table. A control missing from the text, or with a name the table lacks, keeps its code. Unlike
// the words in Environment.ini, names must match exactly, letter case included.
void KeyboardConfig::parse(const char* source) {
    io::loadKeyboardEmulation(source);
    char value[256];
    for (std::uint32_t i = 0; i < kControls; ++i) {
        if (!IniText::GetValue("Keyboard", kControlNames[i], value, sizeof value, source)) continue;
        const io::keyboard::DikName* table = io::keyboard::dikNameTable();
        for (std::uint32_t row = 0; row < io::keyboard::kDikNameCount; ++row) {
            if (std::strcmp(table[row].name, value) == 0) {
                keyCodes[i] = table[row].code;
                break;
            }
        }
    }
}

// Changes the keys in use but neither text nor the file; save is needed to keep them.
bool KeyboardConfig::loadBuiltInLayout(std::int32_t index) {
    const char* source = builtInLayoutText(index);
    if (!source) return false;
    parse(source);
    return true;
}

void KeyboardConfig::load() {
    if (writePending_ || !readText(kPath, text, "the keys stay the built-in layout")) return;
    parse(text);
}

bool KeyboardConfig::save() {
    // The pad reports nothing until every button and key has been let go.
    if (io::Hid* hid = io::getHid(); hid && hid->pads[0]) {
        io::PadState* pad = hid->pads[0];
        pad->clearInput();
        if (pad->keyboardListener) pad->keyboardListener->clear();
        pad->waitForRelease = 1;
    }
    bool previous = waitForWrite();
    if (writePending_) return false;
    std::uint32_t length = startText(text, "Keyboard");
    if (length == 0) return false;
    // With key names of up to 15 characters a line has at most 40, so 24 lines and the section
    // take 972 of the 2048 bytes.
    for (std::uint32_t i = 0; i < kControls && length < kConfigTextSize; ++i)
        length = appendLine(text, length, kControlNames[i], keyName(keyCodes[i]));
    const bool queued = submitWrite(text, writeDone_, writePending_, kPath);
    // Runs even when the write could not be queued, so the emulation gets the new keys either way.
    io::loadKeyboardEmulation(text);
    return queued && previous;
}

void KeyboardConfig::checkKeyboardLanguage() {
    const std::int32_t language = io::getKeyboardLayoutLanguage();
    const std::uint32_t index = language < 0 ? 0 : std::uint32_t(language);
    if (languageKnown && index == keyboardLanguage) return;
    // Stored before the GUI is told, so getKeyGlyphTextureName already answers for the new
    // language if it is asked during that call.
    keyboardLanguage = index;
    languageKnown = true;
    gui::getGuiManager()->onKeyGlyphsChanged();
}

void KeyboardConfig::checkConfirmButtonLayout() {
    // The flag is copied once so that the value compared is also the value stored.
    const bool opposite = confirmLayoutOppositeFlag;
    if (layoutKnown && opposite == confirmLayoutOpposite) return;
    confirmLayoutOpposite = opposite;
    layoutKnown = true;
    gui::getGuiManager()->onButtonLayoutChanged();
}

}  // namespace vireo
