/*
 * Provides the test rig of the fs module: temporary folders, a replaceable drive map, replaced
 * user folders, and failures or limits injected into file calls. The objects work by scope, their
 * constructors switching something on and their destructors undoing it. The detail functions are
 * the other side, asked by the file and folder code. An atomic flag lets them return at once when
 * no rig is alive; otherwise they read the shared rules under gRigLock.
 */
#include <plat/fs/Testing.h>

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <plat/os/Process.h>

#include "FsLocal.h"

namespace plat::fs {
namespace {

// Operations index the rule and call arrays directly, so kCount must stay above the values in use.
constexpr int kOperations = int(testing::Operation::kCount);

// One rule per operation: a second Fail for the same operation replaces the first. skip is the
// number of matching calls still let through before failures begin.
struct Rule {
    bool active;
    int remaining;  // -1: without end
    int skip;
    char pathPart[256];
};

// All zero means no rules and no limits, except for freeSpace, where 0 is a real value and -1
// means unset.
struct RigState {
    Rule rules[kOperations];
    int calls[kOperations];
    std::int64_t readLimit;
    std::int64_t writeLimit;
    std::int64_t freeSpace;
};

std::mutex gRigLock;
std::atomic<bool> gRigAlive{false};
RigState gRig;  // guarded by gRigLock

std::atomic<bool> gUserOverride{false};
char gDocuments[kMaxPath];  // written only while no override is alive
char gApplicationData[kMaxPath];

}  // namespace

namespace detail {

// Decides whether this call should fail and uses up the rule as it goes. With count 2 and skip 1,
// the first matching call passes, the second and third fail, and later ones pass.
bool injectedFailure(testing::Operation op, const char* hostPath) {
    if (!gRigAlive.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> guard(gRigLock);
    // Checked again under the lock, as the rig may have been destroyed between the first test and
    // here.
    if (!gRigAlive.load(std::memory_order_relaxed)) return false;
    int index = int(op);
    // Counted before any rule is looked at, so Calls() includes calls that went through normally.
    ++gRig.calls[index];
    Rule& rule = gRig.rules[index];
    if (!rule.active || rule.remaining == 0) return false;
    // Reads, writes and seeks pass no path, so a rule with a path part does not match them. A call
    // that does not match leaves skip and remaining untouched.
    if (rule.pathPart[0] && (!hostPath || !std::strstr(hostPath, rule.pathPart))) return false;
    if (rule.skip > 0) {
        --rule.skip;
        return false;
    }
    if (rule.remaining > 0) --rule.remaining;
    return true;
}

std::int64_t readLimit() {
    if (!gRigAlive.load(std::memory_order_acquire)) return 0;
    std::lock_guard<std::mutex> guard(gRigLock);
    return gRig.readLimit;
}

std::int64_t writeLimit() {
    if (!gRigAlive.load(std::memory_order_acquire)) return 0;
    std::lock_guard<std::mutex> guard(gRigLock);
    return gRig.writeLimit;
}

std::int64_t freeSpaceOverride() {
    if (!gRigAlive.load(std::memory_order_acquire)) return -1;
    std::lock_guard<std::mutex> guard(gRigLock);
    return gRig.freeSpace;
}

// Takes no lock: the strings are written before the flag is set and stay unchanged while it is. An
// empty string means this folder is not overridden, and the normal lookup goes on.
bool userFolderOverride(UserFolder which, char* out, std::size_t capacity) {
    if (!gUserOverride.load(std::memory_order_acquire)) return false;
    const char* folder = which == UserFolder::Documents ? gDocuments : gApplicationData;
    if (folder[0] == '\0') return false;
    std::size_t length = std::strlen(folder);
    if (length + 1 > capacity) return false;
    std::memcpy(out, folder, length + 1);
    return true;
}

}  // namespace detail

namespace testing {
namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    // Zero tells nftw to carry on, so one entry that cannot be removed does not stop the rest.
    return 0;
}

}  // namespace

TempFolder::TempFolder() {
    const char* base = getenv("TMPDIR");
    if (!base || base[0] != '/') base = "/tmp";
    std::snprintf(path_, sizeof path_, "%s/plat-fs-XXXXXX", base);
    // mkdtemp replaces the X characters in path_ itself, so path_ then holds the name of the
    // folder it made.
    if (!mkdtemp(path_)) plat::os::fatal("TempFolder: cannot create a folder under %s", base);
}

// FTW_DEPTH visits contents before their folder, which must be empty to be removed. FTW_PHYS does
// not follow links, so a link is deleted and its target left alone. Up to 16 descriptors are held
// open during the walk.
TempFolder::~TempFolder() { nftw(path_, removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

UserFolderOverride::UserFolderOverride(const char* documents, const char* applicationData) {
    if (gUserOverride.load()) plat::os::fatal("UserFolderOverride: already active");
    std::snprintf(gDocuments, sizeof gDocuments, "%s", documents ? documents : "");
    std::snprintf(gApplicationData, sizeof gApplicationData, "%s", applicationData ? applicationData : "");
    // The release store comes after both strings are written; a reader that sees the flag through
    // its acquire load also sees the strings.
    gUserOverride.store(true, std::memory_order_release);
}

UserFolderOverride::~UserFolderOverride() { gUserOverride.store(false, std::memory_order_release); }

ScopedDriveMap::ScopedDriveMap() : saved_(std::malloc(detail::driveMapBytes())) {
    if (!saved_) plat::os::fatal("ScopedDriveMap: out of memory");
    detail::copyDriveMap(saved_, nullptr);
    // Starts the scope with no drives at all, C included, so a test maps what it needs.
    for (char c = 'A'; c <= 'Z'; ++c) mapDrive(c, nullptr);
}

ScopedDriveMap::~ScopedDriveMap() {
    detail::copyDriveMap(nullptr, saved_);
    std::free(saved_);
}

FailureInjection::FailureInjection() {
    std::lock_guard<std::mutex> guard(gRigLock);
    if (gRigAlive.load()) plat::os::fatal("FailureInjection: already active");
    std::memset(&gRig, 0, sizeof gRig);
    // Zero from the memset would be taken as a full volume.
    gRig.freeSpace = -1;
    gRigAlive.store(true, std::memory_order_release);
}

FailureInjection::~FailureInjection() {
    std::lock_guard<std::mutex> guard(gRigLock);
    gRigAlive.store(false, std::memory_order_release);
}

// A negative count fails without end and a count of 0 fails nothing. A null or empty pathPart
// matches any path; a longer one is cut to 255 characters.
void FailureInjection::Fail(Operation op, int count, int skip, const char* pathPart) {
    std::lock_guard<std::mutex> guard(gRigLock);
    Rule& rule = gRig.rules[int(op)];
    rule.active = true;
    rule.remaining = count < 0 ? -1 : count;
    rule.skip = skip;
    std::snprintf(rule.pathPart, sizeof rule.pathPart, "%s", pathPart ? pathPart : "");
}

// Caps each read call, not their total; 0 takes the cap away again.
void FailureInjection::LimitRead(std::int64_t bytes) {
    std::lock_guard<std::mutex> guard(gRigLock);
    gRig.readLimit = bytes;
}

void FailureInjection::LimitWrite(std::int64_t bytes) {
    std::lock_guard<std::mutex> guard(gRigLock);
    gRig.writeLimit = bytes;
}

void FailureInjection::SetFreeSpace(std::int64_t bytes) {
    std::lock_guard<std::mutex> guard(gRigLock);
    gRig.freeSpace = bytes;
}

// Counts since this rig was constructed, as the constructor clears the totals of an earlier one.
int FailureInjection::Calls(Operation op) const {
    std::lock_guard<std::mutex> guard(gRigLock);
    return gRig.calls[int(op)];
}

}  // namespace testing
}  // namespace plat::fs
