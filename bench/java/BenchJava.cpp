// Times the kernels through the script machine as the game runs scripts (a high-pool
// context on the main thread), then on the JVM interpreters, and prints each kernel's
// script machine time as a ratio to theirs (below 1: the script machine is faster), with
// the geometric mean of the ratios over all kernels.
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vireo::lang::java;

// Superclasses before their subclasses: static initialisation runs after each load.
const char* const kClasses[] = {"Actor", "Brute", "Archer", "Item", "Kernels"};
const char* const kKernels[] = {"calls",        "arrayLoop",   "allocation",  "fieldAccess",
                                "stateMachine", "tableLookup", "objectGraph", "textWork",
                                "sorting",      "matrix",      "series",      "colour"};

std::map<std::string, double> timeOnJvm(const char* option) {
    std::map<std::string, double> ns;
    std::string command = std::string(JAVA_PROGRAM) + " " + option + " -cp " KERNEL_CLASSES " TimeKernels";
    for (const char* kernel : kKernels) command += std::string(" ") + kernel;
    command += " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return ns;
    char name[64];
    double value;
    while (std::fscanf(p, "%63s %lf", name, &value) == 2) ns[name] = value;
    pclose(p);
    return ns;
}

}  // namespace

int main() {
    vireo::ThreadUtil::initialize();
    vireo::initDebugLog();
    initScriptMachine();
    for (const char* name : kClasses) {
        std::ifstream in(std::string(KERNEL_CLASSES "/") + name + ".class", std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        if (!loadClassFileLocked(bytes.data(), bytes.size())) {
            std::fprintf(stderr, "bench_java: cannot load %s.class\n", name);
            return 1;
        }
    }
    std::map<std::string, double> vm;
    VmContext* context = JavaVm::acquireContext(kPoolHigh);
    for (const char* kernel : kKernels) {
        double best = 1e300;
        for (int run = 0; run < 4; ++run) {
            VmSlot result{};
            const auto start = std::chrono::steady_clock::now();
            callByName(context, "Kernels", kernel, nullptr, 0, &result, kHostInt);
            const double ns =
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
            if (run > 0) best = std::min(best, ns);
        }
        vm[kernel] = best;
    }
    JavaVm::releaseContext(context);

    const std::map<std::string, double> xint = timeOnJvm("-Xint");
    const std::map<std::string, double> zero = timeOnJvm("-zero");
    std::printf("%-12s %12s %14s %14s\n", "kernel", "vireo-java ms", "/ java -Xint", "/ java -zero");
    double logSum[2] = {0, 0};
    int counted[2] = {0, 0};
    for (const char* kernel : kKernels) {
        auto ratio = [&](const std::map<std::string, double>& other, int which) {
            auto it = other.find(kernel);
            if (it == other.end() || it->second <= 0) return -1.0;
            const double r = vm[kernel] / it->second;
            logSum[which] += std::log(r);
            ++counted[which];
            return r;
        };
        const double rx = ratio(xint, 0);
        const double rz = ratio(zero, 1);
        std::printf("%-12s %12.2f %14.2f %14.2f\n", kernel, vm[kernel] / 1e6, rx, rz);
    }
    auto mean = [&](int which) { return counted[which] ? std::exp(logSum[which] / counted[which]) : -1.0; };
    std::printf("%-12s %12s %14.2f %14.2f\n", "geomean", "", mean(0), mean(1));
    std::printf("(ratios below 1: vireo-java is faster; -1: that VM is not installed)\n");
    return 0;
}
