// The user setting files "Configuration.ini" (the options of the window menu) and
// "Validation.ini" (a marker). Each settings change writes "Invalidated" and then the
// options; an orderly exit writes "Validated". A start that finds any other marker keeps the
// engine defaults, so a run that died after a change cannot load half-written options.
// Writes go through the storage manager's thread, one outstanding write per file; the first
// that fails for each file is named in one line on standard error. A file that is there but
// cannot be read (no regular file, past its size, no text) is named once and not used. Main
// thread.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework::Storage {
class StorageManager;
struct StorageRequest;
}  // namespace Varn::Kiva::Engine::Fw::Framework::Storage

namespace vireo {

constexpr const char* kConfigurationFileName = "Brisklane/Hollinfall/Configuration.ini";
constexpr const char* kValidationFileName = "Brisklane/Hollinfall/Validation.ini";
constexpr std::uint32_t kConfigurationBufferSize = 2048;  // files of 1-2047 bytes are read
constexpr std::uint32_t kValidationBufferSize = 1024;     // files of 1-1023 bytes are read

class UserSettingFiles {
public:
    // baseFolder: the user folder the two names are relative to; storage must outlive this.
    UserSettingFiles(Varn::Kiva::Engine::Fw::Framework::Storage::StorageManager* storage, const char* baseFolder);
    ~UserSettingFiles();
    UserSettingFiles(const UserSettingFiles&) = delete;
    UserSettingFiles& operator=(const UserSettingFiles&) = delete;

    // Applies "Configuration.ini" unless "Validation.ini" holds something other than
    // "Validated". True when options were applied.
    bool read();
    // After a settings change: "Invalidated", then the options; both queued.
    void write();
    // At exit: "Validated", waited for, then any pending options write.
    void finish();

private:
    void path(char* out, std::uint32_t capacity, const char* name) const;
    void waitMarker();
    void waitConfiguration();

    Varn::Kiva::Engine::Fw::Framework::Storage::StorageManager* storage_;
    char baseFolder_[256] = {};
    char marker_[kValidationBufferSize] = {};
    char configuration_[kConfigurationBufferSize] = {};
    Varn::Kiva::Engine::Fw::Framework::Storage::StorageRequest* markerRequest_;
    Varn::Kiva::Engine::Fw::Framework::Storage::StorageRequest* configurationRequest_;
    bool markerPending_ = false;
    bool configurationPending_ = false;
    bool markerFailureSaid_ = false;
    bool configurationFailureSaid_ = false;
};

// Reads "<startFolder>/DirectInput.ini" (the pad table, in the program's folder; at most
// 256 KiB) and hands it to the pad layer. False when the file is absent, empty, larger,
// unreadable or no text (all but the absent one said in one line), or storage is null; the
// table then stays as it was. Any thread that may use the storage manager.
bool readKeyboardFile(Varn::Kiva::Engine::Fw::Framework::Storage::StorageManager* storage, const char* startFolder);

}  // namespace vireo
