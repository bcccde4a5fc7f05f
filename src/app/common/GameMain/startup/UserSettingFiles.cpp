#include <app/common/GameMain/startup/UserSettingFiles.h>

#include <Kiva/Engine/Fw/ConfigurationOption.h>
#include <Kiva/Engine/Fw/Storage/StorageManager.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/io/PadDevice.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_gf/TextUtil.h>

#include <cstdio>
#include <cstring>

namespace vireo {

namespace Storage = Varn::Kiva::Engine::Fw::Framework::Storage;
namespace Fw = Varn::Kiva::Engine::Fw::Framework;

namespace {
constexpr const char* kValidated = "Validated";
constexpr const char* kInvalidated = "Invalidated";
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
    path(name, sizeof name, kValidationFileName);
    const std::int32_t markerSize = storage_->getSize(name);
    if (markerSize >= 1 && markerSize < std::int32_t(kValidationBufferSize) &&
        storage_->read(name, marker_, std::uint32_t(markerSize))) {
        marker_[markerSize] = 0;
        if (compareString(marker_, kValidated) != 0) return false;
    }
    path(name, sizeof name, kConfigurationFileName);
    const std::int32_t size = storage_->getSize(name);
    if (size < 1 || size >= std::int32_t(kConfigurationBufferSize)) return false;
    if (!storage_->read(name, configuration_, std::uint32_t(size))) return false;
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
    if (size <= 0 || size == 0x7FFFFFFF) return false;
    namespace Mem = Varn::Kiva::Engine::Memory;
    Mem::Space* space = Mem::GetDefaultSpace() ? Mem::GetDefaultSpace() : Mem::GetGlobalSpace();
    auto* text = static_cast<char*>(space->Allocate(std::size_t(size) + 1, "Vireo.GameMain"));
    if (!text) return false;
    const bool read = storage->read(name, text, std::uint32_t(size));
    if (read) {
        text[size] = 0;
        io::loadDirectInputMappings(text);
    }
    space->Free(text);
    return read;
}

}  // namespace vireo
