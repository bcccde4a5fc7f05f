#include <app/common/GameMain/startup/UserSettingFiles.h>

#include <Kiva/Engine/Fw/ConfigurationOption.h>
#include <Kiva/Engine/Fw/Storage/StorageManager.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/io/PadDevice.h>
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

// One line for a settings file the game cannot use, and what it does instead. buffer: the
// bytes the file's buffer holds, its terminator included (0: no limit).
void reportUnusable(const char* name, std::int32_t size, std::uint32_t buffer, const char* instead) {
    if (size == Storage::IStorage::kNotAFile)
        reportDataProblem("[Settings] %s is not a file the game can read: %s", name, instead);
    else if (size == 0)
        reportDataProblem("[Settings] %s is empty: %s", name, instead);
    else if (buffer != 0 && size >= std::int32_t(buffer))
        reportDataProblem("[Settings] %s is %d bytes, more than the %u it may hold: %s", name, int(size),
                          unsigned(buffer - 1), instead);
    else
        reportDataProblem("[Settings] %s cannot be read: %s", name, instead);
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
    if (markerPending_) storage_->waitRequest(markerRequest_);
    markerPending_ = false;
}

void UserSettingFiles::waitConfiguration() {
    if (configurationPending_) storage_->waitRequest(configurationRequest_);
    configurationPending_ = false;
}

bool UserSettingFiles::read() {
    char name[512];
    char configurationName[512];
    path(name, sizeof name, kValidationFileName);
    path(configurationName, sizeof configurationName, kConfigurationFileName);
    // A marker the game cannot use is no marker: the options are read all the same.
    const std::int32_t markerSize = storage_->getSize(name);
    if (markerSize >= 1 && markerSize < std::int32_t(kValidationBufferSize) &&
        storage_->read(name, marker_, std::uint32_t(markerSize))) {
        marker_[markerSize] = 0;
        if (compareString(marker_, kValidated) != 0) {
            // "Invalidated" is the game's own word for a write that did not finish.
            if (compareString(marker_, kInvalidated) != 0)
                reportDataProblem("[Settings] %s holds neither \"%s\" nor \"%s\": %s is not read, the options stay "
                                  "the defaults",
                                  name, kValidated, kInvalidated, configurationName);
            return false;
        }
    } else if (markerSize != -1) {
        reportUnusable(name, markerSize, kValidationBufferSize, "it is taken as no marker");
    }
    const std::int32_t size = storage_->getSize(configurationName);
    if (size < 1 || size >= std::int32_t(kConfigurationBufferSize) ||
        !storage_->read(configurationName, configuration_, std::uint32_t(size))) {
        if (size != -1) reportUnusable(configurationName, size, kConfigurationBufferSize, "the options stay the defaults");
        return false;
    }
    configuration_[size] = 0;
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
    const std::int32_t size = storage->getSize(name);
    // Only a positive size is a file to read: -1 is "absent" and any other negative is junk.
    constexpr const char* kInstead = "controllers use the default binding";
    if (size <= 0 || size == 0x7FFFFFFF) {
        if (size != -1) reportUnusable(name, size, 0, kInstead);
        return false;
    }
    namespace Mem = Varn::Kiva::Engine::Memory;
    Mem::Space* space = Mem::GetDefaultSpace() ? Mem::GetDefaultSpace() : Mem::GetGlobalSpace();
    auto* text = static_cast<char*>(space->Allocate(std::size_t(size) + 1, "Vireo.GameMain"));
    if (!text) return false;
    const bool read = storage->read(name, text, std::uint32_t(size));
    if (read) {
        text[size] = 0;
        io::loadDirectInputMappings(text);
        if (io::directInputMappingCount() == 0)
            reportDataProblem("[Settings] %s holds no controller binding the game reads: %s", name, kInstead);
    } else {
        reportUnusable(name, size, 0, kInstead);
    }
    space->Free(text);
    return read;
}

}  // namespace vireo
