// Path forms. The engine writes Windows-style paths: '\' separators and drive letters.
// Here '\' always becomes '/', and a drive path "X:\rest" becomes <folder of X>/rest
// through a small drive map (C: is the host root "/" until changed), so the engine's
// rule "a name with a drive letter is a real file, one without is a cloud name" keeps
// working. Names that come from data are joined to their root with joinDataPath, which
// refuses any name that could leave the root.
#pragma once
#include <cstddef>

namespace plat::fs {

// Longest host path the module handles, terminator included.
constexpr std::size_t kMaxPath = 4096;

// True when path begins with a drive letter and ':'.
bool hasDriveLetter(const char* path);

// Maps drive letter (either case) to a host folder; a null folder removes the mapping.
// False for a letter outside A-Z or a folder too long.
bool mapDrive(char letter, const char* hostFolder);

// Engine path to host path: separators turned to '/', a drive path resolved through the
// map (".." never climbs above the drive's folder, as on a real drive). False when the
// drive is not mapped or the result does not fit.
bool resolvePath(const char* path, char* out, std::size_t capacity);

// Host path to drive path "X:/rest" through the mapped folder that is the longest prefix
// of hostPath; false when none holds it or it does not fit.
bool toDrivePath(const char* hostPath, char* out, std::size_t capacity);

// A name from data is safe when it is relative and stays below its root: not empty, no
// leading separator, no drive prefix, no ".." component ('\' counts as a separator).
bool isSafeDataName(const char* name);

// out = root + "/" + name with '\' turned to '/'; false (out left empty) when the name
// is unsafe or the result does not fit.
bool joinDataPath(char* out, std::size_t capacity, const char* root, const char* name);

}  // namespace plat::fs
