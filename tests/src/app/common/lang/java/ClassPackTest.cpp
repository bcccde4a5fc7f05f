// Script classes by file id: a class pack that vireo-pack wrote from javac classes loads
// through a live file controller in superclass order and runs; damaged packages and
// classes are turned away without touching memory outside their bytes; a pack meets the
// limit of the class table; single class files load by id.
#include <gtest/gtest.h>

#include <app/common/io/FileStreamListener.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/ClassPack.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DelegateQueue.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "ClassPackWriter.h"
#include "IoFixture.h"
#include "JavaTestSupport.h"
#include "KvqWriter.h"

namespace vireo::lang::java {
namespace {

using test::callInt;
using test::classBytes;

constexpr std::uint64_t kPackId = 0x0500000001;
constexpr std::uint64_t kOtherId = 0x0500000002;
constexpr std::uint64_t kMissingId = 0x0500000099;

std::vector<std::uint8_t> toolPack() {
    std::ifstream in(std::string(VIREO_JAVA_CLASSES) + "/pack.xkq", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
void setBe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}
std::size_t entryField(std::uint32_t index, std::uint32_t field) {
    return 16 + 32 * std::size_t{index} + field;
}
// Entry names of a stored (big-endian) package, in table order.
std::vector<std::string> entryNames(const std::vector<std::uint8_t>& pack) {
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < be32(pack, 4); ++i)
        names.emplace_back(reinterpret_cast<const char*>(&pack[entryField(i, 0)]),
                           strnlen(reinterpret_cast<const char*>(&pack[entryField(i, 0)]), 16));
    return names;
}

class ClassPackTest : public io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        test::initMachine();
        baseline_ = loadedClassCount();
        context_ = JavaVm::acquireContext(kPoolNorm);
    }
    void TearDown() override {
        JavaVm::releaseContext(context_);
        testing::setStaticInitEnabled(true);
        EXPECT_EQ(loadedClassCount(), baseline_) << "classes left loaded";
        ControllerFixture::TearDown();
    }
    // Registers one archive holding these files by id (zlib streams, damaged on request).
    void archive(const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& files,
                 bool damageStreams = false) {
        std::vector<pack::PackEntry> entries;
        for (const auto& f : files)
            entries.push_back(io::test::entry(f.first, f.second, true, "script/" + std::to_string(entries.size())));
        pack::PackImage image = io::test::buildOrFail(entries);
        if (damageStreams)
            for (std::size_t i = image.image.size() / 4; i < image.image.size() / 2; ++i) image.image[i] ^= 0x5A;
        ASSERT_EQ(io::kAddListOk, registerPack(image, 8, "sys/vireo_img.win32.bin"));
        controller_->setDefaultMethodIndex(io::kMethodImage);
    }

    int baseline_ = 0;
    VmContext* context_ = nullptr;
};

TEST_F(ClassPackTest, ToolPackLoadsByFileIdInSuperclassOrderAndRuns) {
    const std::vector<std::uint8_t> pack = toolPack();
    ASSERT_FALSE(pack.empty());
    // PackBox sorts before its superclass by name; the writer puts PackShape first.
    EXPECT_EQ(entryNames(pack),
              (std::vector<std::string>{"0000PackMain", "0001PackShape", "0002PackTable", "0003PackBox"}));
    archive({{kPackId, pack}});
    LoadedClass* handles[8] = {};
    ASSERT_EQ(loadClassPack(kPackId, handles, 8), 4);
    const char* const order[] = {"PackMain", "PackShape", "PackTable", "PackBox"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(handles[i], nullptr);
        EXPECT_STREQ(classNameOf(classAt(static_cast<int>(handles[i]->slot))), order[i]);
    }
    EXPECT_EQ(handles[4], nullptr);
    // The static initialiser of PackTable ran (base 5) and PackBox() ran once on a fresh
    // instance, which counted in PackShape.made: 25 * 1000 + 4 * 100 + 3 * 10 + 3.
    int code = 0;
    EXPECT_EQ(callInt(context_, "PackMain", "run", &code), 25433);
    EXPECT_EQ(code, kCallDone);
    EXPECT_EQ(callInt(context_, "PackTable", "twice"), 10);

    unloadClassPack(handles, 4);
    for (const char* name : order) EXPECT_EQ(findClass(name), nullptr) << name;
}

// Counts what the class files take from the memory the game hands in, and gives it back.
class CountingAllocator : public io::IFileMemoryAllocator {
public:
    void* allocate(std::size_t size) override {
        ++allocations;
        return ::operator new(size);
    }
    void release(void* pointer) override {
        ++releases;
        ::operator delete(pointer);
    }
    int allocations = 0;
    int releases = 0;
};

TEST_F(ClassPackTest, FilesAreReadIntoTheHandedInMemoryAndGiveItBack) {
    CountingAllocator counting;
    setClassPackAllocator(&counting);
    archive({{kPackId, toolPack()}});
    LoadedClass* handles[8] = {};
    const std::int32_t loaded = loadClassPack(kPackId, handles, 8);
    // A pack the file controller cannot find reads nothing.
    EXPECT_EQ(loadClassPack(kMissingId, handles + 4, 4), 0);
    setClassPackAllocator(nullptr);
    ASSERT_EQ(loaded, 4);
    EXPECT_EQ(counting.allocations, 1);
    EXPECT_EQ(counting.releases, 1);
    unloadClassPack(handles, 4);
}

TEST_F(ClassPackTest, WriterOrdersEveryClassAfterItsSuperclassWhateverTheGivenOrder) {
    std::vector<pack::ClassFileBytes> classes;
    for (const char* name : {"PackBox", "PackMain", "PackTable", "PackShape"})
        classes.push_back({name, classBytes("pack", name)});
    std::vector<std::uint8_t> built;
    std::string error;
    ASSERT_TRUE(pack::buildClassPack(classes, &built, &error)) << error;
    // Otherwise the given order holds.
    EXPECT_EQ(entryNames(built),
              (std::vector<std::string>{"0000PackMain", "0001PackTable", "0002PackShape", "0003PackBox"}));

    classes.push_back({"not a class", {0xCA, 0xFE}});
    EXPECT_FALSE(pack::buildClassPack(classes, &built, &error));
    EXPECT_NE(error.find("not a class"), std::string::npos);
    EXPECT_FALSE(pack::buildClassPack({}, &built, &error));
}

// javac cannot name a class "#PackTable": the writer renames it, in the class and in the class
// that calls it, and both run under the new name.
TEST_F(ClassPackTest, ARenamedClassLoadsAndRunsUnderItsNewName) {
    std::vector<pack::ClassFileBytes> classes;
    for (const char* name : {"PackMain", "PackShape", "PackTable", "PackBox"})
        classes.push_back({name, classBytes("pack", name)});
    std::string error;
    const std::vector<std::uint8_t> box = classes[3].bytes;
    for (pack::ClassFileBytes& c : classes) ASSERT_TRUE(pack::renameClass(&c, "PackTable", "#PackTable", &error)) << error;
    EXPECT_EQ(classes[3].bytes, box) << "a class that does not name it is kept byte for byte";
    std::vector<std::uint8_t> built;
    ASSERT_TRUE(pack::buildClassPack(classes, &built, &error)) << error;
    archive({{kPackId, built}});
    LoadedClass* handles[8] = {};
    ASSERT_EQ(loadClassPack(kPackId, handles, 8), 4);
    EXPECT_EQ(findClass("PackTable"), nullptr);
    EXPECT_EQ(callInt(context_, "#PackTable", "twice"), 10);
    EXPECT_EQ(callInt(context_, "PackMain", "run"), 25433);
    unloadClassPack(handles, 4);

    // A cut pool and a file that is no class are refused.
    pack::ClassFileBytes cut{"cut", classBytes("pack", "PackTable")};
    cut.bytes.resize(40);
    EXPECT_FALSE(pack::renameClass(&cut, "PackTable", "#PackTable", &error));
    EXPECT_NE(error.find("cut"), std::string::npos) << error;
    pack::ClassFileBytes other{"other", {1, 2, 3}};
    EXPECT_FALSE(pack::renameClass(&other, "PackTable", "#PackTable", &error));
}

TEST_F(ClassPackTest, DamagedPackagesAreRefusedAndLoadNothing) {
    const std::vector<std::uint8_t> good = toolPack();
    ASSERT_GE(good.size(), 16u + 4 * 32);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"a class file, not a package", classBytes("pack", "PackTable")});
    cases.push_back({"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 10)});
    cases.push_back({"package cut in half", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)});
    Case count{"entry count past the end", good};
    setBe32(count.bytes, 4, 0x7FFFFFFF);
    cases.push_back(count);
    Case offset{"entry offset past the end", good};
    setBe32(offset.bytes, entryField(1, 16), std::uint32_t(good.size()) + 1);
    cases.push_back(offset);
    Case size{"entry size past the end", good};
    setBe32(size.bytes, entryField(3, 20), std::uint32_t(good.size()));
    cases.push_back(size);
    Case wrap{"entry offset and size wrap around", good};
    setBe32(wrap.bytes, entryField(0, 16), 0xFFFFFFF0u);
    setBe32(wrap.bytes, entryField(0, 20), 0x20u);
    cases.push_back(wrap);

    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> files;
    for (std::size_t i = 0; i < cases.size(); ++i) files.emplace_back(kPackId + i, cases[i].bytes);
    archive(files);
    ::testing::internal::CaptureStdout();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        LoadedClass* handles[8] = {};
        EXPECT_EQ(loadClassPack(kPackId + i, handles, 8), -1) << cases[i].name;
        EXPECT_EQ(loadedClassCount(), baseline_) << cases[i].name;
        EXPECT_EQ(handles[0], nullptr) << cases[i].name;
    }
    ::testing::internal::GetCapturedStdout();
}

TEST_F(ClassPackTest, MissingFileGivesZeroAndAFailedReadGivesMinusOne) {
    const std::vector<std::uint8_t> pack = toolPack();
    // The file is listed and opens, but its stream does not inflate.
    archive({{kPackId, pack}}, true);
    LoadedClass* handles[8] = {};
    ::testing::internal::CaptureStdout();
    const std::int32_t missing = loadClassPack(kMissingId, handles, 8);
    const std::int32_t unreadable = loadClassPack(kPackId, handles, 8);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(unreadable, -1);
    EXPECT_EQ(handles[0], nullptr);
}

TEST_F(ClassPackTest, ADamagedClassIsLeftOutAndTheRestLoad) {
    std::vector<std::uint8_t> pack = toolPack();
    const std::vector<std::string> names = entryNames(pack);
    std::uint32_t table = 4;
    for (std::uint32_t i = 0; i < names.size(); ++i)
        if (names[i].find("PackTable") != std::string::npos) table = i;
    ASSERT_LT(table, 4u);
    // A constant pool count far beyond the class's bytes.
    const std::uint32_t at = be32(pack, entryField(table, 16));
    pack[at + 8] = 0xFF;
    pack[at + 9] = 0xFF;
    archive({{kPackId, pack}});
    LoadedClass* handles[8] = {};
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(loadClassPack(kPackId, handles, 8), 3);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(findClass("PackTable"), nullptr);
    EXPECT_NE(findClass("PackBox"), nullptr);
    EXPECT_EQ(handles[3], nullptr);
    unloadClassPack(handles, 3);
}

TEST_F(ClassPackTest, AnEntryWithoutDataEndsTheList) {
    std::vector<std::uint8_t> pack = toolPack();
    setBe32(pack, entryField(2, 16), 0);
    archive({{kPackId, pack}});
    LoadedClass* handles[8] = {};
    ASSERT_EQ(loadClassPack(kPackId, handles, 8), 2);
    EXPECT_NE(findClass("PackShape"), nullptr);
    EXPECT_EQ(findClass("PackBox"), nullptr);
    unloadClassPack(handles, 2);
}

TEST_F(ClassPackTest, MoreClassesThanRoomStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    archive({{kPackId, toolPack()}});
    LoadedClass* handles[3] = {};
    EXPECT_DEATH(loadClassPack(kPackId, handles, 3), "holds 4 classes, room for 3");
    EXPECT_EQ(loadedClassCount(), baseline_);
}

TEST_F(ClassPackTest, APackFillsTheClassTableAndTheClassesPastItAreLeftOut) {
    testing::setStaticInitEnabled(false);
    const std::vector<std::uint8_t> k000 = classBytes("load", "K000");
    ASSERT_FALSE(k000.empty());
    auto renamed = [&](int n) {
        char name[16];
        std::snprintf(name, sizeof name, "K%03d", n % 1000);
        std::vector<std::uint8_t> copy = k000;
        for (std::size_t i = 0; i + 4 <= copy.size(); ++i)
            if (std::memcmp(&copy[i], "K000", 4) == 0) std::memcpy(&copy[i], name, 4);
        return copy;
    };
    std::vector<LoadedClass*> singles;
    for (int n = 0; loadedClassCount() < kMaxClasses - 2; ++n) {
        const std::vector<std::uint8_t> copy = renamed(n);
        singles.push_back(loadClassFile(copy.data(), copy.size()));
        ASSERT_NE(singles.back(), nullptr) << n;
    }
    std::vector<pack::ClassFileBytes> classes;
    for (int n = 900; n < 904; ++n) classes.push_back({"K" + std::to_string(n), renamed(n)});
    std::vector<std::uint8_t> pack;
    std::string error;
    ASSERT_TRUE(pack::buildClassPack(classes, &pack, &error)) << error;
    archive({{kPackId, pack}});

    LoadedClass* handles[4] = {};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(loadClassPack(kPackId, handles, 4), 2);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("class file load max count over!"), std::string::npos);
    EXPECT_EQ(loadedClassCount(), kMaxClasses);
    EXPECT_NE(findClass("K901"), nullptr);
    EXPECT_EQ(findClass("K902"), nullptr);
    EXPECT_EQ(handles[2], nullptr);

    unloadClassPack(handles, 2);
    for (LoadedClass* h : singles) unloadClassFile(h);
}

// A game thread that runs one body, as the game's initialiser thread loads its packs.
class GameThread {
public:
    explicit GameThread(std::function<void()> body) : body_(std::move(body)) {
        thread_.start(&GameThread::entry, 0x10000, reinterpret_cast<std::uintptr_t>(this), nullptr, "Test.Game",
                      false, 0);
    }
    ~GameThread() { thread_.release(); }

private:
    static void entry(std::uint32_t low, std::uint32_t high) {
        reinterpret_cast<GameThread*>(std::uint64_t{high} << 32 | low)->body_();
    }
    std::function<void()> body_;
    AppThread thread_;
};

DelegateQueue::Word noWork(DelegateQueue::Word, DelegateQueue::Word, DelegateQueue::Word) {
    return 0;
}

TEST_F(ClassPackTest, LoadsAndUnloadsFromAGameThreadRunOnTheQueuesThread) {
    archive({{kPackId, toolPack()}});
    DelegateQueue mainQueue(nullptr, 4096);
    mainQueue.setAlive(true);
    setClassPackQueue(&mainQueue);
    LoadedClass* handles[8] = {};
    std::atomic<int> step{0};
    std::atomic<std::int32_t> loaded{0};
    {
        GameThread game([&] {
            loaded = loadClassPack(kPackId, handles, 8);
            step = 1;
            unloadClassPack(handles, loaded);
            step = 2;
        });
        // This thread is the main thread: it runs the queue, as it does every frame.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (step.load() < 2 && std::chrono::steady_clock::now() < deadline) {
            mainQueue.run();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    setClassPackQueue(nullptr);
    ASSERT_EQ(step.load(), 2);
    EXPECT_EQ(loaded.load(), 4);
    EXPECT_EQ(findClass("PackBox"), nullptr);
    // Both went through the queue as waited calls (serials 1 and 2).
    EXPECT_EQ(mainQueue.postForSerial(noWork, nullptr), 3u);
}

TEST_F(ClassPackTest, ResidentGroupsStayLoadedAndMissingOrDamagedGroupsFail) {
    std::vector<std::uint8_t> damaged = toolPack();
    setBe32(damaged, 4, 0x10000);
    archive({{kPackId, toolPack()}, {kOtherId, damaged}});
    ::testing::internal::CaptureStdout();
    const bool good = loadClassGroup(kPackId);
    const bool bad = loadClassGroup(kOtherId);
    const bool missing = loadClassGroup(kMissingId);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(good);
    EXPECT_FALSE(bad);
    EXPECT_FALSE(missing);
    EXPECT_EQ(loadedClassCount(), baseline_ + 4);
    EXPECT_EQ(callInt(context_, "PackMain", "run"), 25433);
    testing::unloadClassGroups();
    EXPECT_EQ(findClass("PackMain"), nullptr);
}

TEST_F(ClassPackTest, EveryResidentGroupOfTheDemoDataLoadsAndItsInitialiserRan) {
    controller_->setDataFolders(VIREO_DEMO_DATA, 0);
    std::ifstream in(std::string(VIREO_DEMO_DATA) + "/sys/filelist.win32.bin", std::ios::binary);
    const std::vector<std::uint8_t> list{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(io::kAddListOk, registerList(list, 8, "sys/vireo_img.win32.bin"));
    controller_->setDefaultMethodIndex(io::kMethodImage);
    const std::uint64_t groups[] = {0x4001000001, 0x4001000002, 0x4001000003, 0x4001000004,
                                    0x4001000005, 0x4001000006, 0x4001000106, 0x4001000107,
                                    0x4001000108, 0x4001000109, 0x400100010A, 0x4001000400};
    for (std::uint64_t id : groups) EXPECT_TRUE(loadClassGroup(id)) << std::hex << id;
    // Twelve group classes, the resident script with its GUI tour, choice demo and quest
    // scripts, the quest window's script, the zone's main script, the characters' two default
    // state-machine classes, the heroine's walk and the battle's damage expression; the
    // battle resident group's five battle scene scripts and their battle native class; the
    // settlement's talks (what they share, and the stall keeper's, the smith's, the
    // innkeeper's, the board keeper's and the reward giver's) and its welcome.
    EXPECT_EQ(loadedClassCount(), baseline_ + 35);
    EXPECT_NE(findClass("SettlementIntro"), nullptr);
    // The quest window's script under the name the window calls it by: the shepherd's count.
    const VmHostArg shepherd{kHostInt, 1003, nullptr};
    VmSlot needed{};
    EXPECT_EQ(JavaVm::callClassMethod("#QuestWindow", "scm_qst_max", &shepherd, 1, &needed, kHostInt), kCallDone);
    EXPECT_EQ(needed.value, 3u);
    EXPECT_EQ(findClass("QuestWindow"), nullptr);
    EXPECT_NE(findClass("btl/sys/ApiExpression"), nullptr);
    EXPECT_NE(findClass("btl/fsm/FsmBase"), nullptr);
    EXPECT_NE(findClass("btl/fsm/FsmContext"), nullptr);
    EXPECT_EQ(callInt(context_, "demo/ScriptGroup00", "isLoaded"), 1);
    // The resident script entry the application runs each frame is there; it opens the demo
    // screen through the window natives, so the window natives' test runs it.
    EXPECT_NE(findClass("VireoResident"), nullptr);
    EXPECT_NE(findClass("scr255"), nullptr);
    EXPECT_EQ(callInt(context_, "demo/ScriptGroup10", "isLoaded"), 1);
    EXPECT_EQ(callInt(context_, "demo/BattleResident", "isLoaded"), 1);
    testing::unloadClassGroups();
}

TEST_F(ClassPackTest, SingleClassFilesLoadById) {
    const std::vector<std::uint8_t> table = classBytes("pack", "PackTable");
    const std::vector<std::uint8_t> cut(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(table.size() - 7));
    archive({{kPackId, table}, {kOtherId, cut}});

    LoadedClass* handle = loadClassFileById(kPackId);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(callInt(context_, "PackTable", "twice"), 10);
    unloadClassFile(handle);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(loadClassFileById(kOtherId), nullptr);
    EXPECT_EQ(loadClassFileById(kMissingId), nullptr);
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace vireo::lang::java
