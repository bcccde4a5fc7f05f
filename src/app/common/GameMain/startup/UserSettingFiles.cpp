#include <app/common/GameMain/startup/UserSettingFiles.h>

#include <Kiva/Engine/Fw/ConfigurationOption.h>
#include <Kiva/Engine/Fw/Storage/StorageManager.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/io/PadDevice.h>
#include <app/osdep/win/config/SettingsFile.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo {

namespace Storage = Varn::Kiva::Engine::Fw::Framework::Storage;
namespace Fw = Varn::Kiva::Engine::Fw::Framework;

namespace {
constexpr const char* kValidated = "Validated";
constexpr const char* kInvalidated = "Invalidated";

// A DirectInput.ini is a few sections of bindings: one of megabytes is no such file, and
// would be read whole into the game's memory.
constexpr std::uint32_t kDirectInputMaxBytes = 256u << 10;

// Waits for a queued write and names the first that fails in one line (*said: already named;
// a folder that refuses one write refuses the next). The pending flag is cleared only when
// the write ended: its buffer and request stay the command's until then.
void waitWrite(Storage::StorageManager* storage, Storage::StorageRequest* request, bool* pending, bool* said,
               const char* name) {
    if (!*pending) return;
    const bool ended = storage->waitRequest(request);
    if (ended) *pending = false;
    if ((ended && (request->result & 0xFF) != 0) || *said) return;
    *said = true;
    if (!ended)
        reportDataProblem("[Settings] the write of %s did not end in time: the settings may not be kept", name);
    else
        reportDataProblem("[Settings] %s could not be written: the settings stay as they were on disk", name);
}
}  // namespace

UserSettingFiles::UserSettingFiles(Storage::StorageManager* storage, const char* baseFolder)
    : storage_(storage),
      markerRequest_(new Storage::StorageRequest),
      configurationRequest_(new Storage::StorageRequest) {
    copyString(baseFolder_, baseFolder ? baseFolder : "", sizeof baseFolder_);
}

UserSettingFiles::~UserSettingFiles() {
    // A queued command still writes into our buffers and request records.
    waitMarker();
    waitConfiguration();
    delete markerRequest_;
    delete configurationRequest_;
}

void UserSettingFiles::path(char* out, std::uint32_t capacity, const char* name) const {
    std::snprintf(out, capacity, "%s/%s", baseFolder_, name);
}

void UserSettingFiles::waitMarker() {
    char name[512];
    path(name, sizeof name, kValidationFileName);
    waitWrite(storage_, markerRequest_, &markerPending_, &markerFailureSaid_, name);
}

void UserSettingFiles::waitConfiguration() {
    char name[512];
    path(name, sizeof name, kConfigurationFileName);
    waitWrite(storage_, configurationRequest_, &configurationPending_, &configurationFailureSaid_, name);
}

bool UserSettingFiles::read() {
    char name[512];
    char configurationName[512];
    path(name, sizeof name, kValidationFileName);
    path(configurationName, sizeof configurationName, kConfigurationFileName);
    // A marker the game cannot use is no marker: the options are read all the same.
    if (readSettingsFileInto(storage_, name, marker_, kValidationBufferSize, "it is taken as no marker") &&
        compareString(marker_, kValidated) != 0) {
        // "Invalidated" is the game's own word for a write that did not finish.
        if (compareString(marker_, kInvalidated) != 0)
            reportDataProblem("[Settings] %s holds neither \"%s\" nor \"%s\": %s is not read, the options stay "
                              "the defaults",
                              name, kValidated, kInvalidated, configurationName);
        return false;
    }
    if (!readSettingsFileInto(storage_, configurationName, configuration_, kConfigurationBufferSize,
                              "the options stay the defaults"))
        return false;
    Fw::ApplyConfigurationText(configuration_);
    return true;
}


void UserSettingFiles::write() {
    waitMarker();
    waitConfiguration();
    char name[512];
    copyString(marker_, kInvalidated, sizeof marker_);
    path(name, sizeof name, kValidationFileName);
    storage_->write(markerRequest_, name, marker_, textLength(marker_));
    markerPending_ = true;
    const std::int32_t length = Fw::WriteConfigurationText(configuration_, sizeof configuration_);
    path(name, sizeof name, kConfigurationFileName);
    storage_->write(configurationRequest_, name, configuration_, std::uint32_t(length));
    configurationPending_ = true;
}

void UserSettingFiles::finish() {
    waitMarker();
    char name[512];
    copyString(marker_, kValidated, sizeof marker_);
    path(name, sizeof name, kValidationFileName);
    storage_->write(markerRequest_, name, marker_, textLength(marker_));
    markerPending_ = true;
    waitMarker();
    waitConfiguration();
}

bool readKeyboardFile(Storage::StorageManager* storage, const char* startFolder) {
    if (!storage || !startFolder) return false;
    char name[512];
    if (std::snprintf(name, sizeof name, "%s/DirectInput.ini", startFolder) >= int(sizeof name)) return false;
    constexpr const char* kInstead = "controllers use the default binding";
    const std::int32_t size = settingsFileSize(storage, name, kDirectInputMaxBytes + 1, kInstead);
    if (size <= 0) return false;
    namespace Mem = Varn::Kiva::Engine::Memory;
    Mem::Space* space = Mem::GetDefaultSpace() ? Mem::GetDefaultSpace() : Mem::GetGlobalSpace();
    auto* text = static_cast<char*>(space->Allocate(std::size_t(size) + 1, "Vireo.GameMain"));
    if (!text) return false;
    const bool read = readSettingsFile(storage, name, text, size, kInstead);
    if (read) {
        io::loadDirectInputMappings(text);
        if (io::directInputMappingCount() == 0)
            reportDataProblem("[Settings] %s holds no controller binding the game reads: %s", name, kInstead);
    }
    space->Free(text);
    return read;
}

}  // namespace vireo
