// Internal to the fs module: error recording, engine-to-host path resolution and the
// hooks of the test rig.
#pragma once
#include <cstddef>
#include <cstdint>

#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Path.h>
#include <plat/fs/Testing.h>

namespace plat::fs::detail {

void setError(Error error);
// Records errno as the thread's error.
void setErrorFromErrno(int err);

// Resolves an engine path into a host path buffer of kMaxPath; records InvalidPath when
// it fails.
bool toHost(const char* path, char (&host)[kMaxPath]);

// The drive map as raw bytes, for the rig (null: the live map).
void copyDriveMap(void* to, const void* from);
std::size_t driveMapBytes();

// Rig hooks; all cheap when no rig is alive.
bool injectedFailure(testing::Operation op, const char* hostPath);
std::int64_t readLimit();
std::int64_t writeLimit();
// -1 when no override is set.
std::int64_t freeSpaceOverride();
// Writes the override into out; false when none is set.
bool userFolderOverride(UserFolder which, char* out, std::size_t capacity);

}  // namespace plat::fs::detail
