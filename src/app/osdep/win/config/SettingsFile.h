// Reads the user's small settings files whole through the storage manager. A file that is
// there but cannot be used (no regular file, empty, past its size limit, a failed read, or
// bytes that are no settings text: a NUL, or not UTF-8) is named in one line on standard
// error with what the game does instead, and the caller keeps its defaults; a missing file
// is no fault and says nothing. Any thread that may wait for the storage manager.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework::Storage {
class StorageManager;
}

namespace vireo {

// The size to read name with, 1 to limit - 1 bytes; -1 when the file is missing, or unusable
// (then said: "[Settings] <name> is empty: <instead>"). storage null: -1.
std::int32_t settingsFileSize(Varn::Kiva::Engine::Fw::Framework::Storage::StorageManager* storage,
                              const char* name, std::uint32_t limit, const char* instead);

// Reads size bytes (as settingsFileSize gave them) into text, which holds size + 1, and
// terminates it; false, said in one line, when the read fails or the bytes are no text.
bool readSettingsFile(Varn::Kiva::Engine::Fw::Framework::Storage::StorageManager* storage, const char* name,
                      char* text, std::int32_t size, const char* instead);

// Both steps into a buffer of capacity bytes (files of 1 to capacity - 1 bytes).
bool readSettingsFileInto(Varn::Kiva::Engine::Fw::Framework::Storage::StorageManager* storage, const char* name,
                          char* text, std::uint32_t capacity, const char* instead);

}  // namespace vireo
