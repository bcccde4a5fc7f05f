/*
 * Sizing and reading are separate steps, so a caller can allocate between them or let
 * readSettingsFileInto run both on a fixed buffer. Failures come back as -1 or false, and the
 * caller's instead text ends each reported line.
 */
#include <app/osdep/win/config/SettingsFile.h>

#include <Kiva/Engine/Common/IniText.h>
#include <Kiva/Engine/Fw/Storage/StorageManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {

namespace Storage = Varn::Kiva::Engine::Fw::Framework::Storage;

std::int32_t settingsFileSize(Storage::StorageManager* storage, const char* name, std::uint32_t limit,
                              const char* instead) {
    // A limit below 2 has no room for one byte and the terminator.
    if (!storage || !name || limit < 2) return -1;
    const std::int32_t size = storage->getSize(nullptr, name);
    // A missing file leaves here, before the reporting chain, so it stays silent.
    if (size == -1) return -1;
    // The limit counts the terminator: with 64, a size of 63 is returned and 64 is reported as
    // over 63.
    if (size == Storage::IStorage::kNotAFile)
        reportDataProblem("[Settings] %s is not a file the game can read: %s", name, instead);
    else if (size == 0)
        reportDataProblem("[Settings] %s is empty: %s", name, instead);
    else if (size == Storage::IStorage::kTooLarge)
        reportDataProblem("[Settings] %s is 2 GB or more, more than the %u bytes it may hold: %s", name,
                          unsigned(limit - 1), instead);
    else if (size < 0 || std::uint32_t(size) >= limit)
        reportDataProblem("[Settings] %s is %d bytes, more than the %u it may hold: %s", name, int(size),
                          unsigned(limit - 1), instead);
    else
        return size;
    return -1;
}

bool readSettingsFile(Storage::StorageManager* storage, const char* name, char* text, std::int32_t size,
                      const char* instead) {
    if (!storage || !name || !text || size <= 0) return false;
    if (!storage->read(nullptr, name, text, std::uint32_t(size))) {
        reportDataProblem("[Settings] %s cannot be read: %s", name, instead);
        return false;
    }
    // This writes one byte past the size read, hence the size + 1 buffer.
    text[size] = 0;
    char why[96];
    if (Varn::Kiva::Engine::Common::IniText::FindUnreadableText(text, std::uint32_t(size), why, sizeof why)) {
        reportDataProblem("[Settings] %s %s: %s", name, why, instead);
        // Rejected content is cut to an empty string, so none of it can be parsed.
        text[0] = 0;
        return false;
    }
    return true;
}

bool readSettingsFileInto(Storage::StorageManager* storage, const char* name, char* text, std::uint32_t capacity,
                          const char* instead) {
    const std::int32_t size = settingsFileSize(storage, name, capacity, instead);
    // On -1 the read is skipped and text stays untouched.
    return size > 0 && readSettingsFile(storage, name, text, size, instead);
}

}  // namespace vireo
