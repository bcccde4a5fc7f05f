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
#include <util/lib_gf/FileIdProbe.h>

#include "../io/IoFixture.h"
#include "KvqWriter.h"

using namespace vireo::loader;
using vireo::ds::Datasheet;
using vireo::ds::DatasheetManager;

namespace {

FixedName N(const char* text) {
    return FixedName::fromText(text);
}

std::uint64_t sheetId(const char* name) {
    return FileIdProbe::makeFileId(3, N(name), 0, nullptr);
}

std::vector<std::uint8_t> kvq(const std::string& text, bool older = false) {
    vireo::pack::KvqSheet s;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &s, &error)) << error;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(vireo::pack::buildKvq(s, older, &out, &error)) << error;
    return out;
}

const char kVireoFields[] =
    "field fVal\nfield iVal1\nfield sResourceName\nfield fPosX\nfield fPosY\nfield fPosZ\n";

// Records what the script class group hands over.
class ClassListDouble : public IScriptClassSink {
public:
    void* prepareClassImage(const std::uint8_t* data, std::uint32_t size) override {
        images.emplace_back(reinterpret_cast<const char*>(data), size);
        return &images.back();
    }
    bool registerClassImage(std::int32_t number, void* image) override {
        numbers.push_back(number);
        registered.push_back(*static_cast<std::string*>(image));
        return true;
    }
    std::vector<std::string> images;
    std::vector<std::int32_t> numbers;
    std::vector<std::string> registered;

    ClassListDouble() { images.reserve(16); }
};

class DatasheetLoading : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        DatasheetManager::createInstance();
        std::vector<vireo::pack::PackEntry> entries;
        auto add = [&](std::uint64_t id, std::vector<std::uint8_t> bytes) {
            const std::string path = "db/test/" + std::to_string(entries.size()) + ".bin";
            entries.push_back(vireo::io::test::entry(id, std::move(bytes), false, path));
        };
        add(sheetId("r_vireo"), kvq(std::string("sheet r_vireo\n") + kVireoFields + "row one 1 2 chr/c001 0 0 0\n"));
        add(sheetId("z0001"),
            kvq(std::string("sheet r_vireo\n") + kVireoFields + "row two 2 3 chr/c002 1 1 1\n"));
        add(sheetId("z0002"), kvq(std::string("sheet r_vireo\n") + kVireoFields +
                                      "row three 3 4 chr/c003 0 0 0\nrow four 4 5 chr/c004 0 0 0\n"));
        add(sheetId("a0001"), kvq("sheet r_movie\nfield uA\nfield uB\nrow m 1 2\n", true));
        add(FileIdProbe::makeFileId(5, FixedName::formatHexIdPair(0x12, 0), 0, nullptr), {'c', '0'});
        add(FileIdProbe::makeFileId(5, FixedName::formatHexIdPair(0x12, 1), 0, nullptr), {'c', '1'});
        add(FileIdProbe::makeFileId(5, FixedName::formatHexIdPair(0x12, 3), 0, nullptr), {'c', '3', '!'});
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(entries), 0, "sys/loader_img.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        manager_ = DatasheetManager::instance();
    }
    void TearDown() override {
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
    ASSERT_EQ(0, loader_.loadUnderParent(N("z0001"), N("r_vireo")));
    Datasheet* parent = manager_->find(N("r_vireo"));
    Datasheet* child = manager_->find(N("z0001"));
    ASSERT_NE(nullptr, parent);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(child, parent->subSheet(0));
    EXPECT_TRUE(child->hasParents());
    // The child's rows are read with the parent's schema.
    EXPECT_NE(nullptr, parent->findRecord(N("two"), true));
    EXPECT_EQ(2, parent->getCount(true));
}

TEST_F(DatasheetLoading, UnknownOrEmptyParentGivesNoParent) {
    for (const char* parentName : {"", "nosuch"}) {
        SCOPED_TRACE(parentName);
        loader_.loadUnderParent(N("z0001"), N(parentName));
        Datasheet* child = manager_->find(N("z0001"));
        ASSERT_NE(nullptr, child);
        EXPECT_FALSE(child->hasParents());
        loader_.unload(N("z0001"));
        EXPECT_EQ(nullptr, manager_->find(N("z0001")));
    }
}

TEST_F(DatasheetLoading, LoadingTwiceRegistersOnceAndUpdates) {
    ASSERT_EQ(0, loader_.loadSheet(N("r_vireo"), FixedName{}, vireoSchema()));
    const std::int32_t count = manager_->count();
    EXPECT_EQ(0, loader_.loadSheet(N("r_vireo"), FixedName{}, vireoSchema()));
    EXPECT_EQ(count, manager_->count());
    EXPECT_NE(nullptr, manager_->find(N("r_vireo"))->findRecord(N("one")));
}

TEST_F(DatasheetLoading, FailuresFreeTheFileDataOnce) {
    EXPECT_EQ(kSheetFileMissing, loader_.load(N("z0099")));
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
    ClassListDouble classes;
    loader_.setScriptClassSink(&classes);
    EXPECT_EQ(3, loader_.loadScriptClassGroup(0x12));
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2}), classes.numbers);
    EXPECT_EQ((std::vector<std::string>{"c0", "c1", "c3!"}), classes.registered);
    // Without a class list nothing is registered.
    loader_.setScriptClassSink(nullptr);
    EXPECT_EQ(0, loader_.loadScriptClassGroup(0x12));
}

TEST_F(DatasheetLoading, Commands2And56OnALoaderThread) {
    vireo::main::initScriptTaskIds(0);
    {
        AsyncLoaderManager async;
        AsyncLoadServices services;
        services.datasheetLoader = &loader_;
        async.setServices(services);
        ASSERT_EQ(0, loader_.loadSheet(N("r_vireo"), FixedName{}, vireoSchema()));
        AsyncLoader* l = async.loader(4);
        l->requestDatasheetLoad(N("z0001"), N("r_vireo"));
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
