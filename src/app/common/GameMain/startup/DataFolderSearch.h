// Finds the game's data: from a start folder upward, the first folder that holds a folder
// named exactly "tarka_data" (case-sensitive).
#pragma once
#include <cstddef>

namespace vireo {

constexpr const char* kDataFolderName = "tarka_data";

// Writes the folder holding "tarka_data" (absolute) into out. False when the walk reaches
// the root, a folder cannot be listed, or the result does not fit.
bool findDataFolder(const char* startFolder, char* out, std::size_t capacity);

}  // namespace vireo
