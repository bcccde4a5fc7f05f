// Finding a window of another process of the same user and bringing it to the front. Each
// process that has a window of a class binds a datagram socket named after the class in the
// user's runtime folder; another process finds the class by connecting to it and asks for the
// front with one datagram. A socket left by a process that died refuses connections and is
// replaced.
#include <errno.h>
#include <plat/os/Instance.h>
#include <plat/os/Process.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "WindowLocal.h"

namespace plat::window::detail {
namespace {

constexpr char kForegroundRequest[] = "front";

struct Publication {
    std::string className;
    std::string path;
    int fd = -1;
    std::atomic<bool> stop{false};
    std::thread listener;
};

std::mutex gPublishLock;
std::vector<std::unique_ptr<Publication>> gPublished;  // guarded by gPublishLock

// FNV-1a of the class name keeps the path short (socket paths hold at most 107 bytes).
std::string socketPath(const std::string& className) {
    const std::string folder = plat::os::userRuntimeFolder();
    if (folder.empty()) return std::string();
    std::uint32_t h = 0x811C9DC5u;
    for (unsigned char c : className) h = (h ^ c) * 16777619u;
    char name[32];
    std::snprintf(name, sizeof name, "/window-%08x.sock", h);
    const std::string path = folder + name;
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

bool fillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when a live process is bound at path.
bool someoneListens(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, &address)) return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool live = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return live;
}

void listen(Publication* p) {
    while (!p->stop.load()) {
        pollfd pfd{p->fd, POLLIN, 0};
        if (poll(&pfd, 1, 50) <= 0) continue;
        char buffer[16];
        const ssize_t n = recv(p->fd, buffer, sizeof buffer, 0);
        if (n == ssize_t(sizeof kForegroundRequest - 1) &&
            std::memcmp(buffer, kForegroundRequest, std::size_t(n)) == 0)
            foregroundRequested(p->className);
    }
}

}  // namespace

void publishClass(const std::string& className) {
    const std::string path = socketPath(className);
    if (path.empty()) return;
    sockaddr_un address;
    if (!fillAddress(path, &address)) return;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EADDRINUSE || someoneListens(path)) {
            // Another live process has this class published: it stays the one found.
            close(fd);
            return;
        }
        unlink(path.c_str());  // left by a process that died
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return;
        }
    }
    auto p = std::make_unique<Publication>();
    p->className = className;
    p->path = path;
    p->fd = fd;
    p->listener = std::thread(listen, p.get());
    std::lock_guard<std::mutex> g(gPublishLock);
    gPublished.push_back(std::move(p));
}

void unpublishClass(const std::string& className) {
    std::unique_ptr<Publication> p;
    {
        std::lock_guard<std::mutex> g(gPublishLock);
        for (auto it = gPublished.begin(); it != gPublished.end(); ++it) {
            if ((*it)->className == className) {
                p = std::move(*it);
                gPublished.erase(it);
                // The list's storage may come from the game's heap, which is gone before
                // static destructors run: give it back with the last entry.
                if (gPublished.empty()) std::vector<std::unique_ptr<Publication>>().swap(gPublished);
                break;
            }
        }
    }
    if (!p) return;
    p->stop.store(true);
    if (p->listener.joinable()) p->listener.join();
    unlink(p->path.c_str());
    close(p->fd);
}

void unpublishAll() {
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> g(gPublishLock);
        for (const auto& p : gPublished) names.push_back(p->className);
    }
    for (const std::string& name : names) unpublishClass(name);
}

std::string findRemote(const std::string& className) {
    const std::string path = socketPath(className);
    if (path.empty() || !someoneListens(path)) return std::string();
    return path;
}

bool sendForegroundRequest(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, &address)) return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const ssize_t n = sendto(fd, kForegroundRequest, sizeof kForegroundRequest - 1, 0,
                             reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(fd);
    return n == ssize_t(sizeof kForegroundRequest - 1);
}

void foregroundRequested(const std::string& className) {
    Window target = 0;
    {
        std::lock_guard<std::mutex> g(state().lock);
        for (auto& [id, w] : state().windows) {
            if (w.className == className) {
                target = id;
                ++w.counters.remoteForegroundRequests;
                break;
            }
        }
    }
    if (target) setForegroundWindow(target);
}

}  // namespace plat::window::detail
