// Times the kernels through the script machine as the game runs scripts (a high-pool
// context on the main thread), then on the JVM interpreters, and prints each kernel's
// script machine time as a ratio to theirs (below 1: the script machine is faster), with
// the geometric mean of the ratios over all kernels. A second table does the same for the
// programs of Workloads.java, which the machine is not tuned on, a third for a later table
// of programs of the same kinds (Sieve, Tables, Rows, Checks, Trees), also untuned, a
// fourth for programs of other kinds (Floats, Minors, Bits, Digits, Texts, Packs), and a last
// one for code that leans on small static helpers and short-lived small arrays (Clamps,
// Shades, Normals, Series).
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

#include "../common/Figure.h"

namespace {

using namespace vireo::lang::java;

// Superclasses before their subclasses: static initialisation runs after each load.
const char* const kClasses[] = {"Actor",  "Brute",  "Archer", "Item",   "Kernels", "Workloads",
                                "Sieve",  "Tables", "Rows",   "Checks", "Trees",   "Floats",
                                "Minors", "Bits",   "Digits", "Texts",  "Packs",   "Scalar",
                                "Math2",  "Ease",   "Clamps", "Shades", "Normals", "Series"};
const char* const kKernels[] = {"calls",        "arrayLoop",   "allocation",  "fieldAccess",
                                "stateMachine", "tableLookup", "objectGraph", "textWork",
                                "sorting",      "matrix",      "series",      "colour"};
const char* const kWorkloads[] = {"Workloads.sieve",       "Workloads.bitSet",      "Workloads.editDistance",
                                  "Workloads.knapsack",    "Workloads.elimination", "Workloads.crc",
                                  "Workloads.checkDigits", "Workloads.trees"};
const char* const kPrograms[] = {"Sieve.flags",   "Sieve.words",  "Tables.lcs",
                                 "Tables.paths",  "Rows.invert",  "Checks.sums",
                                 "Checks.digits", "Trees.search", "Trees.expressions"};
// A third untuned table, of the kinds the second did not cover: float loops with division and
// roots, recursive float matrices, bit-by-bit checksums, digit tables, char-array string
// algorithms and bit-packing codecs.
const char* const kKinds[] = {"Floats.series",    "Floats.newton", "Floats.escape", "Minors.determinants",
                              "Minors.adjugates", "Bits.crcs",     "Bits.parity",   "Digits.checks",
                              "Digits.mod97",     "Texts.borders", "Texts.centres", "Packs.fields",
                              "Packs.codecs"};
// A fourth untuned table: loops calling tiny static float helpers of other classes, methods
// returning a fresh int[3] or float[3] per call, and float series with a helper call per term.
const char* const kHelpers[] = {"Clamps.levels", "Clamps.distances", "Clamps.snaps",  "Shades.hsv",
                                "Shades.ycc",    "Shades.mix",       "Normals.field", "Series.exps",
                                "Series.trig",   "Series.sums"};

template <std::size_t N>
std::map<std::string, double> timeOnJvm(const char* option, const char* const (&names)[N]) {
    std::map<std::string, double> ns;
    std::string command = std::string(JAVA_PROGRAM) + " " + option + " -cp " KERNEL_CLASSES " TimeKernels";
    for (const char* kernel : names) command += std::string(" ") + kernel;
    command += " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return ns;
    char name[64];
    double value;
    while (std::fscanf(p, "%63s %lf", name, &value) == 2) ns[name] = value;
    pclose(p);
    return ns;
}

// Best of three runs after a warm-up; name is Kernels' method or Class.method.
double timeOnMachine(VmContext* context, const std::string& name) {
    const std::size_t dot = name.find('.');
    const std::string owner = dot == std::string::npos ? "Kernels" : name.substr(0, dot);
    const std::string method = dot == std::string::npos ? name : name.substr(dot + 1);
    double best = 1e300;
    for (int run = 0; run < 4; ++run) {
        VmSlot result{};
        const auto start = std::chrono::steady_clock::now();
        callByName(context, owner.c_str(), method.c_str(), nullptr, 0, &result, kHostInt);
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        if (run > 0) best = std::min(best, ns);
    }
    return best;
}

// table names the figure rows: "<table>.<program>" and "<table>.geomean".
template <std::size_t N>
void printTable(const char* title, const char* table, const char* const (&names)[N],
                const std::map<std::string, double>& vm) {
    const std::map<std::string, double> xint = timeOnJvm("-Xint", names);
    const std::map<std::string, double> zero = timeOnJvm("-zero", names);
    std::printf("%-22s %12s %14s %14s\n", title, "vireo-java ms", "/ java -Xint", "/ java -zero");
    double logSum[2] = {0, 0};
    int counted[2] = {0, 0};
    for (const char* kernel : names) {
        auto ratio = [&](const std::map<std::string, double>& other, int which) {
            auto it = other.find(kernel);
            if (it == other.end() || it->second <= 0) return -1.0;
            const double r = vm.at(kernel) / it->second;
            logSum[which] += std::log(r);
            ++counted[which];
            return r;
        };
        const double rx = ratio(xint, 0);
        const double rz = ratio(zero, 1);
        std::printf("%-22s %12.2f %14.2f %14.2f\n", kernel, vm.at(kernel) / 1e6, rx, rz);
        if (rx >= 0) bench::PrintFigure(std::string(table) + "." + kernel, rx, "java_-Xint");
        if (rz >= 0) bench::PrintFigure(std::string(table) + "." + kernel, rz, "java_-zero");
    }
    auto mean = [&](int which) { return counted[which] ? std::exp(logSum[which] / counted[which]) : -1.0; };
    std::printf("%-22s %12s %14.2f %14.2f\n", "geomean", "", mean(0), mean(1));
    if (mean(0) >= 0) bench::PrintFigure(std::string(table) + ".geomean", mean(0), "java_-Xint");
    if (mean(1) >= 0) bench::PrintFigure(std::string(table) + ".geomean", mean(1), "java_-zero");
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
    for (const char* kernel : kKernels) vm[kernel] = timeOnMachine(context, kernel);
    for (const char* program : kWorkloads) vm[program] = timeOnMachine(context, program);
    for (const char* program : kPrograms) vm[program] = timeOnMachine(context, program);
    for (const char* program : kKinds) vm[program] = timeOnMachine(context, program);
    for (const char* program : kHelpers) vm[program] = timeOnMachine(context, program);
    JavaVm::releaseContext(context);

    printTable("kernel", "kernels", kKernels, vm);
    std::printf("\n");
    printTable("program (untuned)", "untuned", kWorkloads, vm);
    std::printf("\n");
    printTable("program (second table)", "second", kPrograms, vm);
    std::printf("\n");
    printTable("program (third table)", "third", kKinds, vm);
    std::printf("\n");
    printTable("program (fourth table)", "fourth", kHelpers, vm);
    std::printf("(ratios below 1: vireo-java is faster; -1: that VM is not installed)\n");
    return 0;
}
