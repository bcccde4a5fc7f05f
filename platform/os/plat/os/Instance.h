// Single-instance guards and restarting the program.
//
// A NamedGuard "exists" while some process holds it. It is an exclusive lock on a file in the
// user's own runtime folder ($XDG_RUNTIME_DIR, else $TMPDIR/plat-<uid>, mode 0700), so only
// processes of the same user can see or hold it, and the kernel drops the lock when its holder
// ends (a crash leaves no stale guard). Guard handles are never inherited by started programs.
#pragma once
#include <cstddef>
#include <string>

namespace plat::os {

// The user's runtime folder ($XDG_RUNTIME_DIR when it is a private folder of this user, else
// $TMPDIR/plat-<uid> or /tmp/plat-<uid>), made when missing; "" when it cannot be had (it
// exists but is not a folder owned by this user with no access for others), said in one line
// the first time only.
std::string userRuntimeFolder();

// Gives the libraries started after it (the window system's and sound server's clients read
// XDG_RUNTIME_DIR) the same private folder: sets XDG_RUNTIME_DIR to userRuntimeFolder() unless
// it names that already. It writes the environment: call it before other threads run. False
// when there is no runtime folder (as userRuntimeFolder says).
bool shareRuntimeFolder();

class NamedGuard {
public:
    enum class Result { Created, AlreadyExisted, Failed };

    NamedGuard() = default;
    ~NamedGuard() { Close(); }
    NamedGuard(const NamedGuard&) = delete;
    NamedGuard& operator=(const NamedGuard&) = delete;

    // Created: this object now holds the guard. AlreadyExisted: another holder has it and this
    // object holds nothing. Failed: no runtime folder or the lock file cannot be opened (a log
    // line says why). Any earlier hold is released first. Names may not contain '/'.
    Result Create(const char* name);
    bool IsHeld() const { return fd_ >= 0; }
    // Releases the guard (nothing when not held).
    void Close();

private:
    int fd_ = -1;
};

// The folder of the program's own executable (absolute, no trailing slash) into out; false
// when it cannot be determined or does not fit.
bool programFolder(char* out, std::size_t capacity);

// Starts the program's own executable again with these arguments (argv style, null ended;
// element 0 becomes the new argv[0]) and the current environment, never through a shell.
// Returns the new process id, or -1 with a log line.
int startOwnExecutable(char* const* arguments);

namespace testing {

// Replaces the runtime folder for this process (empty: back to the normal choice).
void setRuntimeFolder(const std::string& folder);

}  // namespace testing
}  // namespace plat::os
