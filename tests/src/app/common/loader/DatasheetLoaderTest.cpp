/*
 * Runs DatasheetLoader against a small archive and checks which sheets and script classes end up
 * registered. SetUp turns sheet text into binary images and files each under an ID, so a test asks
 * by name, the loader finds the matching file, and the result is looked up in the shared
 * DatasheetManager. A parent has to be loaded before its child, because the child joins it by
 * name. Script class files go to ClassListDouble instead, whose lists are checked together with
 * captured debug output. The last test repeats a load and an unload as requests on a loader
 * thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include "../io/IoFixture.h"
#include "KvqWriter.h"

using namespace vireo::loader;
using vireo::ds::Datasheet;
using vireo::ds::DatasheetManager;

namespace {

FixedName N(const char* text) {
    return FixedName::fromText(text);
}

// The first argument is part of the ID: sheets are filed under 3 and the script class files in
// SetUp under 5. An entry and a request meet only if both use the same number.
std::uint64_t sheetId(const char* name) {
    return FileIdProbe::makeFileId(3, N(name), 0, nullptr);
}

// Parse and build errors are recorded with EXPECT, so the helper still returns whatever bytes it
// has and the writer's message appears in the test output. Passing older as true gives the layout
// that the failure test needs.
std::vector<std::uint8_t> kvq(const std::string& text, bool older = false) {
    vireo::pack::KvqSheet s;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &s, &error)) << error;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(vireo::pack::buildKvq(s, older, &out, &error)) << error;
    return out;
}

// Sheets written with this one field list can all be read with the r_vireo schema. That lets z0001
// act as a child of r_vireo and z0002 as a replacement for it.
const char kVireoFields[] =
    "field fVal\nfield iVal1\nfield sResourceName\nfield fPosX\nfield fPosY\nfield fPosZ\n";

// Records what the script class group hands over; refuses files that begin with "bad" and,
// while closed, takes no image into its list.
class ClassListDouble : public IScriptClassSink {
public:
    // The handle given out is the address of the string stored in images, and the two methods
    // below cast it back to std::string. Returning nullptr refuses the file, and as nothing was
    // stored there is no handle to release later.
    void* prepareClassImage(const std::uint8_t* data, std::uint32_t size) override {
        std::string bytes(reinterpret_cast<const char*>(data), size);
        if (bytes.rfind("bad", 0) == 0) return nullptr;
        images.push_back(bytes);
        return &images.back();
    }
    // The closed check comes first, so a rejected image leaves neither a number nor a copy here.
    // After false the image still belongs to the caller, which is expected to pass it to
    // releaseClassImage.
    bool registerClassImage(std::int32_t number, void* image) override {
        if (closed) return false;
        numbers.push_back(number);
        registered.push_back(*static_cast<std::string*>(image));
        return true;
    }
    void releaseClassImage(void* image) override { released.push_back(*static_cast<std::string*>(image)); }
    std::vector<std::string> images;
    std::vector<std::int32_t> numbers;
    std::vector<std::string> registered;
    std::vector<std::string> released;
    bool closed = false;

    // Handles are addresses of vector elements, so images must not reallocate while one is in use.
    // A group's files are numbered 0 to 255, at most 256 of them, which fits in the reserved 300.
    ClassListDouble() { images.reserve(300); }
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class DatasheetLoading : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        DatasheetManager::createInstance();
        std::vector<vireo::pack::PackEntry> entries;
        auto add = [&](std::uint64_t id, std::vector<std::uint8_t> bytes) {
            // The path is built before the entry is pushed, so the first entry gets 0.bin, the
            // second 1.bin, and no two paths are equal.
            const std::string path = "db/test/" + std::to_string(entries.size()) + ".bin";
            entries.push_back(vireo::io::test::entry(id, std::move(bytes), false, path));
        };
        // This parent sheet has a single row, "one". The row counts and the refused reload in the
        // tests depend on that.
        add(sheetId("r_vireo"), kvq(std::string("sheet r_vireo\n") + kVireoFields + "row one 1 2 chr/c001 0 0 0\n"));
        add(sheetId("z0001"),
            kvq(std::string("sheet r_vireo\n") + kVireoFields + "row two 2 3 chr/c002 1 1 1\n"));
        add(sheetId("z0002"), kvq(std::string("sheet r_vireo\n") + kVireoFields +
                                      "row three 3 4 chr/c003 0 0 0\nrow four 4 5 chr/c004 0 0 0\n"));
        // Passing true selects the older layout, which loadSheet answers with kSheetNoDescriptors.
        add(sheetId("a0001"), kvq("sheet r_movie\nfield uA\nfield uB\nrow m 1 2\n", true));
        // Group 0x12 has files 0, 1, 3, 4, 5 and 255. Number 2 is left out as the gap, 4 begins
        // with "bad" so that the sink refuses it, and 5 has no bytes.
        add(FileIdProbe::makeFileId(5, FixedName::formatHexIdPair(0x12, 0), 0, nullptr), {'c', '0'});
        add(FileIdProbe::makeFileId(5, FixedName::formatHexIdPair(0x12, 1), 0, nullptr), {'c', '1'});
        add(FileIdProbe::makeFileId(5, FixedName::formatHexIdPair(0x12, 3), 0, nullptr), {'c', '3', '!'});
        add(FileIdProbe::makeFileId(5, FixedName::formatHexIdPair(0x12, 4), 0, nullptr), {'b', 'a', 'd'});
        add(FileIdProbe::makeFileId(5, FixedName::formatHexIdPair(0x12, 5), 0, nullptr), {});
        add(FileIdProbe::makeFileId(5, FixedName::formatHexIdPair(0x12, 255), 0, nullptr), {'c', 'z'});
        // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
        // archive.
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(entries), 0, "sys/loader_img.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        manager_ = DatasheetManager::instance();
    }
    void TearDown() override {
        // The manager is a process-wide instance, so it is destroyed here to keep one test's
        // sheets out of the next.
        DatasheetManager::destroyInstance();
        ControllerFixture::TearDown();
    }
    vireo::ds::DatasheetSchema vireoSchema() { return vireo::ds::findResidentSchema("r_vireo")->schema(); }

    DatasheetLoader loader_;
    DatasheetManager* manager_ = nullptr;
};

}  // namespace

TEST_F(DatasheetLoading, ChildSheetJoinsARegisteredParent) {
    ASSERT_EQ(0, loader_.loadSheet(N("r_vireo"), FixedName{}, vireoSchema()));
    // The parent is given by name and looked up among the registered sheets, so r_vireo has to be
    // loaded first.
    ASSERT_EQ(0, loader_.loadUnderParent(N("z0001"), N("r_vireo")));
    Datasheet* parent = manager_->find(N("r_vireo"));
    Datasheet* child = manager_->find(N("z0001"));
    ASSERT_NE(nullptr, parent);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(child, parent->subSheet(0));
    EXPECT_TRUE(child->hasParents());
    // The child's rows are read with the parent's schema.
    EXPECT_NE(nullptr, parent->findRecord(N("two"), true));
    // With true the count takes in sub-sheets: row "one" of the parent plus row "two" of the child
    // makes 2.
    EXPECT_EQ(2, parent->getCount(true));
}

TEST_F(DatasheetLoading, UnknownOrEmptyParentGivesNoParent) {
    // The empty name and a name that is not registered must end the same way: the child is
    // registered but stands alone.
    for (const char* parentName : {"", "nosuch"}) {
        SCOPED_TRACE(parentName);
        loader_.loadUnderParent(N("z0001"), N(parentName));
        Datasheet* child = manager_->find(N("z0001"));
        ASSERT_NE(nullptr, child);
        EXPECT_FALSE(child->hasParents());
        // Unloading ends the round, so the second parent name starts without a z0001 left from the
        // first.
        loader_.unload(N("z0001"));
        EXPECT_EQ(nullptr, manager_->find(N("z0001")));
    }
}

TEST_F(DatasheetLoading, LoadingTwiceRegistersOnceAndUpdates) {
    ASSERT_EQ(0, loader_.loadSheet(N("r_vireo"), FixedName{}, vireoSchema()));
    const std::int32_t count = manager_->count();
    EXPECT_EQ(0, loader_.loadSheet(N("r_vireo"), FixedName{}, vireoSchema()));
    // The second load reports success as well, so the unchanged count is what shows that it did
    // not add another entry.
    EXPECT_EQ(count, manager_->count());
    EXPECT_NE(nullptr, manager_->find(N("r_vireo"))->findRecord(N("one")));
}

TEST_F(DatasheetLoading, FailuresFreeTheFileDataOnce) {
    EXPECT_EQ(kSheetFileMissing, loader_.load(N("z0099")));
    // loadRegistryTable is static and gets its allocator as an argument. The loader itself serves
    // as one here, while a later test passes a plain DatasheetAllocator.
    EXPECT_EQ(kSheetFileMissing, DatasheetLoader::loadRegistryTable(&loader_, N("z0099"), vireoSchema()));
    // An old layout without descriptors cannot be mapped (-2): nothing registered.
    EXPECT_EQ(vireo::ds::kSheetNoDescriptors,
              loader_.loadSheet(N("a0001"), FixedName{}, vireo::ds::findResidentSchema("r_movie")->schema()));
    EXPECT_EQ(nullptr, manager_->find(N("a0001")));
    // A reload that would grow the sheet is refused (-5); the loaded one stays.
    ASSERT_EQ(0, loader_.loadSheetById(N("r_vireo"), FixedName{}, sheetId("r_vireo"), vireoSchema()));
    EXPECT_EQ(vireo::ds::kSheetSizeChanged,
              loader_.loadSheetById(N("r_vireo"), FixedName{}, sheetId("z0002"), vireoSchema()));
    EXPECT_NE(nullptr, manager_->find(N("r_vireo"))->findRecord(N("one")));
}

TEST_F(DatasheetLoading, RegistryTableComesFromItsOwnFile) {
    DatasheetAllocator allocator;
    EXPECT_EQ(0, DatasheetLoader::loadRegistryTable(&allocator, N("r_vireo"), vireoSchema()));
    EXPECT_NE(nullptr, manager_->find(N("r_vireo")));
}

TEST_F(DatasheetLoading, ScriptClassGroupWithAGapRegistersConsecutively) {
    // The log switch is global, so its state is kept and put back on the last line. The checks in
    // between are all EXPECT, which do not leave the function early.
    const bool logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    ClassListDouble classes;
    loader_.setScriptClassSink(&classes);
    // Files 0, 1, 3 and 255 register under 0-3; the refused file 4 and the empty file 5 get
    // one report each and no number; the walk stops at 255.
    EXPECT_EQ(4, loader_.loadScriptClassGroup(0x12));
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3}), classes.numbers);
    EXPECT_EQ((std::vector<std::string>{"c0", "c1", "c3!", "cz"}), classes.registered);
    EXPECT_TRUE(classes.released.empty());
    std::string log = capture.Text();
    // Files 0, 1, 3, 4 and 255 have bytes and get one such line each. The missing 2 and the empty
    // 5 get none.
    EXPECT_EQ(5u, occurrences(log, "javacode ")) << log;
    EXPECT_EQ(2u, occurrences(log, "  size 3\n"));  // "c3!" and "bad"
    EXPECT_EQ(1u, occurrences(log, "script class 0000012_0000004 (3 bytes) was refused"));
    // The previous check pins the full text for file 4, and this one shows that no other file was
    // refused. The next pair does the same for file 5.
    EXPECT_EQ(1u, occurrences(log, "was refused"));
    EXPECT_EQ(1u, occurrences(log, "script class 0000012_0000005 is empty or could not be read"));
    EXPECT_EQ(1u, occurrences(log, "could not be read"));
    EXPECT_EQ(0u, occurrences(log, "class list"));

    // A list that takes nothing: every image is given back with its report.
    capture.Clear();
    // Images are still prepared while the list is closed, and only the registration fails. That is
    // the path on which the loader must release them.
    classes.closed = true;
    classes.numbers.clear();
    EXPECT_EQ(0, loader_.loadScriptClassGroup(0x12));
    EXPECT_TRUE(classes.numbers.empty());
    // "bad" is absent because its preparation returned nullptr, so there was no image to give
    // back.
    EXPECT_EQ((std::vector<std::string>{"c0", "c1", "c3!", "cz"}), classes.released);
    EXPECT_EQ(4u, occurrences(capture.Text(), "no zone class list takes it"));

    // A group without files registers nothing and says nothing of a class list.
    capture.Clear();
    classes.closed = false;
    classes.numbers.clear();
    EXPECT_EQ(0, loader_.loadScriptClassGroup(0x13));
    EXPECT_TRUE(classes.numbers.empty());
    EXPECT_EQ(std::string::npos, capture.Text().find("class"));

    // Nothing to prepare the files: one report, nothing read.
    capture.Clear();
    // The loader holds a plain pointer to a local object and outlives it, so the sink has to be
    // detached before classes goes out of scope.
    loader_.setScriptClassSink(nullptr);
    EXPECT_EQ(0, loader_.loadScriptClassGroup(0x12));
    log = capture.Text();
    EXPECT_EQ(1u, occurrences(log, "nothing prepares class files"));
    EXPECT_EQ(0u, occurrences(log, "javacode"));
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn);
}

TEST_F(DatasheetLoading, Commands2And56OnALoaderThread) {
    // The task IDs are set up before the loader manager exists and reset after it is gone. The
    // inner block ends the manager's life in between.
    vireo::main::initScriptTaskIds(0);
    {
        AsyncLoaderManager async;
        AsyncLoadServices services;
        services.datasheetLoader = &loader_;
        async.setServices(services);
        ASSERT_EQ(0, loader_.loadSheet(N("r_vireo"), FixedName{}, vireoSchema()));
        AsyncLoader* l = async.loader(4);
        l->requestDatasheetLoad(N("z0001"), N("r_vireo"));
        // The request is carried out on another thread, so the manager may be searched only after
        // the queue has drained. The unload below waits for the same reason.
        l->waitIdle(0);
        Datasheet* child = manager_->find(N("z0001"));
        ASSERT_NE(nullptr, child);
        EXPECT_EQ(child, manager_->find(N("r_vireo"))->subSheet(0));
        l->requestDatasheetUnload(N("z0001"));
        l->waitIdle(0);
        EXPECT_EQ(nullptr, manager_->find(N("z0001")));
    }
    vireo::main::testing::resetScriptTaskIds();
}
