// vireo-java [--max-seconds N] CLASSDIR CLASS METHOD
// Loads every ".class" file of CLASSDIR (superclasses before their subclasses, since static
// initialisation runs after each load), calls the static int METHOD() of CLASS in a
// context of the high pool on the main thread, and prints the result as the last line of
// standard output. Exits 1 with a message on standard error when loading or running fails,
// or when the run (loading included) lasts longer than N seconds: a script that loops for
// ever cannot be stopped from inside the machine, so a watchdog thread ends the process.
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vireo::lang::java;

struct ClassFile {
    std::string path;
    std::vector<unsigned char> bytes;
    std::string name;
    std::string super;
    bool loaded = false;
};

bool collect(const plat::fs::FolderEntry& entry, void* context) {
    const std::size_t n = std::strlen(entry.name);
    if (!entry.isFolder && n > 6 && std::strcmp(entry.name + n - 6, ".class") == 0)
        static_cast<std::vector<std::string>*>(context)->push_back(entry.name);
    return true;
}

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    const plat::fs::Handle h = plat::fs::open(path.c_str(), plat::fs::kOpenRead);
    if (h == plat::fs::kInvalidHandle) return false;
    const std::int64_t size = plat::fs::size(h);
    bool ok = size >= 0 && size < (std::int64_t{1} << 30);
    if (ok) {
        out.resize(static_cast<std::size_t>(size));
        ok = plat::fs::read(h, out.data(), size) == size;
    }
    plat::fs::close(h);
    return ok;
}

int fail(const char* format, const char* a, const char* b = "") {
    std::fprintf(stderr, "vireo-java: ");
    std::fprintf(stderr, format, a, b);
    std::fprintf(stderr, "\n");
    return 1;
}

// Ends the process with exit code 1 unless finished is set within the limit.
struct Watchdog {
    plat::os::Event finished{true, false};
    std::uint32_t seconds = 0;
    std::string what;
    plat::os::Thread thread;

    static void run(void* argument) {
        auto* self = static_cast<Watchdog*>(argument);
        if (self->finished.Wait(self->seconds * 1000u) == plat::os::WaitResult::Signaled) return;
        std::fprintf(stderr, "vireo-java: %s still running after %u s (--max-seconds): stopped\n",
                     self->what.c_str(), self->seconds);
        std::fflush(stdout);
        std::fflush(stderr);
        plat::os::exitImmediately(1);
    }
};

// A whole number of seconds from 1 to 1,000,000, or 0 when the text is not one.
std::uint32_t parseSeconds(const char* text) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end != text && *end == 0 && n >= 1 && n <= 1000000 ? static_cast<std::uint32_t>(n) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t maxSeconds = 0;
    if (argc >= 3 && std::strcmp(argv[1], "--max-seconds") == 0) {
        maxSeconds = parseSeconds(argv[2]);
        if (!maxSeconds) {
            std::fprintf(stderr,
                         "vireo-java: --max-seconds takes a whole number of seconds from 1 to 1000000\n");
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: vireo-java [--max-seconds N] CLASSDIR CLASS METHOD\n");
        return 2;
    }
    Watchdog watchdog;
    if (maxSeconds) {
        watchdog.seconds = maxSeconds;
        watchdog.what = std::string(argv[2]) + "." + argv[3];
        plat::os::ThreadStart start;
        start.entry = Watchdog::run;
        start.argument = &watchdog;
        start.name = "vireo-java watchdog";
        if (!watchdog.thread.Start(start)) return fail("cannot start the %s watchdog", "--max-seconds");
    }
    // Every way out of main after this point stops the watchdog first.
    struct StopWatchdog {
        Watchdog& w;
        ~StopWatchdog() {
            if (!w.thread.IsStarted()) return;
            w.finished.Set();
            w.thread.Join();
        }
    } stopWatchdog{watchdog};
    vireo::ThreadUtil::initialize();
    vireo::initDebugLog();
    initScriptMachine();

    std::vector<std::string> names;
    if (plat::fs::listFolder(argv[1], collect, &names) < 0) return fail("cannot list %s", argv[1]);
    std::vector<ClassFile> files;
    for (const std::string& n : names) {
        ClassFile f;
        f.path = std::string(argv[1]) + "/" + n;
        if (!readFile(f.path, f.bytes)) return fail("cannot read %s", f.path.c_str());
        char thisName[256];
        char superName[256];
        if (!peekClassNames(f.bytes.data(), f.bytes.size(), thisName, sizeof thisName, superName,
                            sizeof superName))
            return fail("%s is not a readable class file", f.path.c_str());
        f.name = thisName;
        f.super = superName;
        files.push_back(std::move(f));
    }
    // A class loads once no class still waiting is its superclass.
    for (std::size_t done = 0; done < files.size();) {
        bool progressed = false;
        for (ClassFile& f : files) {
            if (f.loaded) continue;
            bool superWaiting = false;
            for (const ClassFile& g : files)
                superWaiting = superWaiting || (!g.loaded && &g != &f && g.name == f.super);
            if (superWaiting) continue;
            if (!loadClassFileLocked(f.bytes.data(), f.bytes.size()))
                return fail("cannot load %s", f.path.c_str());
            f.loaded = true;
            progressed = true;
            ++done;
        }
        if (!progressed) return fail("superclass cycle among the classes of %s", argv[1]);
    }

    std::string className = argv[2];
    for (char& ch : className)
        if (ch == '.') ch = '/';
    VmContext* context = JavaVm::acquireContext(kPoolHigh);
    VmSlot result{};
    const int r = callByName(context, className.c_str(), argv[3], nullptr, 0, &result, kHostInt);
    JavaVm::releaseContext(context);
    if (r == kCallNoMethod) return fail("%s has no static int %s()", className.c_str(), argv[3]);
    if (r != kCallDone) return fail("calling %s.%s failed", className.c_str(), argv[3]);
    std::printf("%d\n", static_cast<std::int32_t>(result.value));
    return 0;
}
