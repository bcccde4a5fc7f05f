/*
 * Brings the script machine up once per process, loads compiled fixture classes into it, and
 * resets it after each test. A global test environment runs the start-up, and
 * MachineTest::TearDown then restores the shared settings and checks that every context pool is
 * fully returned. The loading and calling helpers work on the same program-wide class table, so a
 * class loaded by one test stays visible until that reset. The natives list reader stands apart
 * and only parses text.
 */
#include "JavaTestSupport.h"

#include <app/common/lang/java/vm/PreparedCode.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace vireo::lang::java::test {

std::vector<std::uint8_t> classBytes(const std::string& group, const std::string& name) {
    // Binary mode and the stream buffer iterators keep every byte, including those that look like
    // whitespace or line ends. A file that can't be opened yields an empty vector.
    std::ifstream in(std::string(VIREO_JAVA_CLASSES) + "/" + group + "/" + name + ".class", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void initMachine() {
    ThreadUtil::initialize();
    initDebugLog();
    initScriptMachine();
}

void restoreMachine() {
    testing::unloadAllClasses();
    testing::setStaticInitEnabled(true);
    testing::setPreparedCodeEnabled(true);
    setNativeTable(nullptr);
    setScriptSheetLookup(nullptr);
    clearScriptDb();
}

// The pools are counted, not emptied: a test, or a fixture derived from this one, must release its
// contexts before this runs.
void MachineTest::TearDown() {
    restoreMachine();
    for (int pool = 0; pool < kPoolCount; ++pool)
        EXPECT_EQ(testing::poolInUse(pool), 0u) << "contexts of pool " << pool << " still held";
}

namespace {
// The machine starts once per process, before the first test of any order.
class MachineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { initMachine(); }
};
// The initialiser does the work: it registers the environment before main starts, and nothing
// needs to read the pointer afterwards. The test framework owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new MachineEnvironment);
}  // namespace

LoadedClass* loadFixture(const std::string& group, const std::string& name) {
    const std::vector<std::uint8_t> bytes = classBytes(group, name);
    // These checks record a failure but don't stop the test, so a caller may still receive null
    // and should assert on the handle before using it.
    EXPECT_FALSE(bytes.empty()) << group << "/" << name;
    LoadedClass* handle = loadClassFileLocked(bytes.data(), bytes.size());
    EXPECT_NE(handle, nullptr) << group << "/" << name;
    return handle;
}

std::int32_t callInt(VmContext* context, const char* className, const char* method, int* code) {
    VmSlot result{};
    const int r = callByName(context, className, method, nullptr, 0, &result, kHostInt);
    if (code) *code = r;
    return static_cast<std::int32_t>(result.value);
}

// Each pass steps over one argument. For "(I[JLjava/lang/String;)V" it counts I, then skips '['
// and counts J, then jumps from L to the semicolon, giving 3. A long counts once. The descriptor
// must start with '(' and contain ')'.
int ListedNative::arguments() const {
    int n = 0;
    for (std::size_t i = 1; descriptor[i] != ')'; ++i, ++n) {
        while (descriptor[i] == '[') ++i;
        if (descriptor[i] == 'L') i = descriptor.find(';', i);
    }
    return n;
}

std::vector<ListedNative> listedNatives(const char* path) {
    std::ifstream in(path);
    std::vector<ListedNative> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ListedNative n;
        // Fields are separated by whitespace, and anything after the fourth is ignored.
        fields >> n.className >> n.row >> n.method >> n.descriptor;
        out.push_back(n);
    }
    return out;
}

}  // namespace vireo::lang::java::test
