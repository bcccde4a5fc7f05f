#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlockManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceSharedFolder.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>

#include <string>
#include <vector>

#include "LayoutDoubles.h"
#include "LayoutTestSupport.h"

namespace {

namespace Lay = laytest::Lay;
namespace L = Lay::Layout;

struct TestBlock : L::testdoubles::NullBlock {
    explicit TestBlock(int* alive) : alive_(alive) { ++*alive_; }
    ~TestBlock() override { --*alive_; }
    int* alive_;
};

// A core that makes blocks only; everything else is null.
struct BlockCore : L::ILayoutObjectFactoryCore {
    int* alive;
    explicit BlockCore(int* a) : alive(a) {}
    L::ILayoutInstanceObject* CreateInstanceObject(const L::LayoutRecordRef&) override { return nullptr; }
    void DestroyInstanceObject(L::ILayoutInstanceObject*) override {}
    L::ILayoutInstanceObjectProperty* CreateInstanceObjectProperty(std::int32_t) override { return nullptr; }
    void DestroyInstanceObjectProperty(L::ILayoutInstanceObjectProperty*) override {}
    L::ILayoutUnitInfo* CreateUnitInfo() override { return nullptr; }
    void DestroyUnitInfo(L::ILayoutUnitInfo*) override {}
    L::ILayoutInstanceSharedFolder* CreateSharedFolder() override { return nullptr; }
    void DestroySharedFolder(L::ILayoutInstanceSharedFolder*) override {}
    L::ILayoutBaseObject* CreateBaseObject(std::int32_t) override { return nullptr; }
    void DestroyBaseObject(L::ILayoutBaseObject*) override {}
    L::ILayoutBaseObjectManager* CreateBaseObjectManager() override { return nullptr; }
    void DestroyBaseObjectManager(L::ILayoutBaseObjectManager*) override {}
    L::ILayoutBlock* CreateBlock() override { return new TestBlock(alive); }
    void DestroyBlock(L::ILayoutBlock* block) override { delete block; }
    L::ILayoutBlockManager* CreateBlockManager() override { return nullptr; }
    void DestroyBlockManager(L::ILayoutBlockManager*) override {}
    L::ILayoutManager* CreateLayout(L::ILayoutWorld*) override { return nullptr; }
    void DestroyLayout(L::ILayoutManager*) override {}
};

struct TestBaseObject : L::LayoutBaseObject<L::ILayoutBaseObject> {
    explicit TestBaseObject(std::int32_t t) : type(t) {}
    std::int32_t GetType() override { return type; }
    std::int32_t type;
};

struct TestCreator : L::ILayoutBaseObjectCreator {
    TestCreator(std::int32_t t, const char* p, std::vector<std::string>* log) : type(t), path(p), log(log) {}
    ~TestCreator() override { log->push_back("deleted " + std::to_string(type)); }
    L::ILayoutBaseObject* CreateBaseObject() override { return new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) TestBaseObject(type); }
    void DestroyObject(L::ILayoutBaseObject* object) override {
        log->push_back("destroy base " + std::to_string(type));
        delete object;
    }
    L::ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override { return nullptr; }
    void DestroyObject(L::ILayoutInstanceObjectProperty* property) override { delete property; }
    std::int32_t GetType() override { return type; }
    bool IsTypeNameCrc(std::uint32_t crc) override { return crc == Lay::NameCrc32(path); }
    bool IsTypeName(const char* text) override { return std::string(text) == path; }
    std::int32_t type;
    const char* path;
    std::vector<std::string>* log;
};

class LayoutObjectFactoryTest : public laytest::LayMemoryFixture {
protected:
    L::LayoutFactoryStatistics Statistics(const char* name) {
        L::LayoutFactoryStatistics s;
        EXPECT_TRUE(factory->GetStatistics(name, &s)) << name;
        return s;
    }
    void SetUp() override {
        laytest::LayMemoryFixture::SetUp();
        factory = new (Lay::LayTag("Kiva.Lay.Factory")) L::LayoutObjectFactory();
        ASSERT_NE(factory, nullptr);
    }
    void TearDown() override {
        delete factory;
        laytest::LayMemoryFixture::TearDown();
    }
    L::LayoutObjectFactory* factory = nullptr;
};

TEST_F(LayoutObjectFactoryTest, CountsWhatItsCoreMakesAndDestroys) {
    int alive = 0;
    factory->SetCore(new BlockCore(&alive));
    L::ILayoutBlock* blocks[3];
    for (auto& b : blocks) b = factory->CreateBlock();
    EXPECT_EQ(alive, 3);
    for (auto* b : blocks) factory->DestroyBlock(b);
    factory->DestroyBlock(nullptr);
    EXPECT_EQ(alive, 0);
    const L::LayoutFactoryStatistics s = Statistics("Block");
    EXPECT_EQ(s.live, 0);
    EXPECT_EQ(s.highest, 3);
    EXPECT_EQ(s.creations, 3u);
    EXPECT_EQ(s.destructions, 3u);
    // A failed creation counts nothing.
    EXPECT_EQ(factory->CreateBlockManager(), nullptr);
    EXPECT_EQ(Statistics("BlockMgr").creations, 0u);
}

TEST_F(LayoutObjectFactoryTest, FrozenCategoriesIgnoreChanges) {
    int alive = 0;
    factory->SetCore(new BlockCore(&alive));
    factory->SetStatisticsFrozen(L::kFactoryBlock, true);
    factory->DestroyBlock(factory->CreateBlock());
    EXPECT_EQ(Statistics("Block").creations, 0u);
    factory->SetStatisticsFrozen(L::kFactoryBlock, false);
    L::ILayoutBlock* b = factory->CreateBlock();
    EXPECT_EQ(Statistics("Block").live, 1);
    factory->DestroyBlock(b);
}

TEST_F(LayoutObjectFactoryTest, StatisticsAnswerOnlyForTheirCategories) {
    L::LayoutFactoryStatistics record{7, 8, 9, 10};
    EXPECT_FALSE(factory->GetStatistics("Nothing", &record));
    EXPECT_FALSE(factory->GetStatistics(nullptr, &record));
    EXPECT_EQ(record.live, 7);
    EXPECT_EQ(record.destructions, 10u);
    Lay::Common::TDynamicArray<const char*> names;
    names.PushBack("stale");
    factory->GetStatisticsCategories(&names);
    std::vector<std::string> got(names.begin(), names.end());
    EXPECT_EQ(got, (std::vector<std::string>{"InstObj", "InstProp", "UnitInfo", "SharedFolder", "BaseObj",
                                             "BaseObjMgr", "Block", "BlockMgr", "LayoutMgr"}));
}

// Four bytes after prefix that give the whole text the CRC-32 target (the register is run
// backwards through the table for the indexes, then forwards for the bytes); false when a
// byte would be 0, which would end the text.
bool forgeCrc(const std::string& prefix, std::uint32_t target, std::string* out) {
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        table[i] = c;
    }
    std::uint32_t reg = ~target;
    std::uint8_t index[4];
    for (int k = 3; k >= 0; --k) {
        std::uint32_t i = 0;
        while (i < 256 && (table[i] >> 24) != (reg >> 24)) ++i;
        index[k] = std::uint8_t(i);
        reg = (reg ^ table[i]) << 8;
    }
    std::uint32_t r = 0xFFFFFFFFu;
    for (unsigned char ch : prefix) r = table[(r ^ ch) & 0xFF] ^ (r >> 8);
    *out = prefix;
    for (int k = 0; k < 4; ++k) {
        const std::uint8_t byte = std::uint8_t((r ^ index[k]) & 0xFF);
        if (byte == 0) return false;
        out->push_back(char(byte));
        r = table[(r ^ byte) & 0xFF] ^ (r >> 8);
    }
    return true;
}

TEST_F(LayoutObjectFactoryTest, CategoriesAreFoundByHashAndTextTogether) {
    L::LayoutFactoryStatistics s;
    struct Case {
        const char* name;
        bool found;
    } cases[] = {{"LayoutMgr", true}, {"InstObj", true}, {"Block", true}, {"layoutmgr", false}, {"", false},
                 {nullptr, false}};
    for (const Case& c : cases) EXPECT_EQ(c.found, factory->GetStatistics(c.name, &s)) << (c.name ? c.name : "null");
    // A text with the CRC-32 of "Block" but other characters is no category.
    std::string twin;
    bool forged = false;
    for (char last = 'a'; last <= 'z' && !forged; ++last) forged = forgeCrc(std::string("Blo") + last, Lay::NameCrc32("Block"), &twin);
    ASSERT_TRUE(forged);
    ASSERT_EQ(Lay::NameCrc32(twin.c_str()), Lay::NameCrc32("Block"));
    ASSERT_NE(twin, "Block");
    EXPECT_FALSE(factory->GetStatistics(twin.c_str(), &s));
}

TEST_F(LayoutObjectFactoryTest, CreatorRegistryNeverOverwritesAndSearchesInTypeOrder) {
    factory->RemoveAllCreators();  // the built-in ones
    std::vector<std::string> log;
    auto* sound = new TestCreator(6, "BaseObjects/SE/SEBaseObject", &log);
    auto* light = new TestCreator(4, "BaseObjects/Light/LightBaseObject", &log);
    auto* alsoLight = new TestCreator(9, "BaseObjects/Light/LightBaseObject", &log);
    EXPECT_TRUE(factory->RegisterCreator(sound));
    EXPECT_TRUE(factory->RegisterCreator(alsoLight));
    EXPECT_TRUE(factory->RegisterCreator(light));
    auto* duplicate = new TestCreator(6, "Other", &log);
    EXPECT_FALSE(factory->RegisterCreator(duplicate));
    EXPECT_EQ(factory->FindCreator(6), sound);

    EXPECT_EQ(factory->FindCreatorForClassPath("BaseObjects/Light/LightBaseObject"), light) << "type 4 before 9";
    EXPECT_EQ(factory->FindCreatorForClassPath("BaseObjects/Nothing"), nullptr);
    std::int32_t type = -1;
    EXPECT_TRUE(factory->GetTypeForClassPath("BaseObjects/SE/SEBaseObject", &type));
    EXPECT_EQ(type, 6);
    type = -1;
    EXPECT_FALSE(factory->GetTypeForClass(Lay::NameCrc32("BaseObjects/Nothing"), &type));
    EXPECT_EQ(type, -1);

    EXPECT_TRUE(factory->UnregisterCreator(6));
    EXPECT_FALSE(factory->UnregisterCreator(6));
    EXPECT_TRUE(factory->RegisterCreator(duplicate));
    delete sound;  // unregistered creators go back to the caller

    L::ILayoutBaseObject* object = factory->CreateBaseObject(4);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(factory->CreateBaseObject(12), nullptr);
    EXPECT_EQ(Statistics("BaseObj").live, 1);
    factory->DestroyBaseObject(object);
    EXPECT_EQ(Statistics("BaseObj").live, 0);

    log.clear();
    factory->RemoveAllCreators();
    EXPECT_EQ(log, (std::vector<std::string>{"deleted 4", "deleted 6", "deleted 9"}));
    EXPECT_EQ(factory->FindCreator(4), nullptr);
    EXPECT_EQ(Label(5).liveBytes, 0u) << "registry nodes back in the layout memory";
}

TEST_F(LayoutObjectFactoryTest, DefaultCoreMakesTheLibrarysOwnKinds) {
    L::ILayoutBlock* block = factory->CreateBlock();
    L::ILayoutBlockManager* blocks = factory->CreateBlockManager();
    L::ILayoutUnitInfo* unit = factory->CreateUnitInfo();
    L::ILayoutInstanceSharedFolder* folder = factory->CreateSharedFolder();
    ASSERT_NE(block, nullptr);
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Statistics("Block").live, 1);
    EXPECT_EQ(Statistics("SharedFolder").live, 1);
    EXPECT_EQ(factory->CreateInstanceObjectProperty(3), nullptr) << "no creator of type 3";
    factory->DestroyBlock(block);
    factory->DestroyBlockManager(blocks);
    factory->DestroyUnitInfo(unit);
    factory->DestroySharedFolder(folder);
    for (const char* category : {"Block", "BlockMgr", "UnitInfo", "SharedFolder"})
        EXPECT_EQ(Statistics(category).live, 0) << category;
}

TEST_F(LayoutObjectFactoryTest, DestructionReportsEveryCategoryWithLiveObjects) {
    int alive = 0;
    factory->SetCore(new BlockCore(&alive));
    L::ILayoutBlock* a = factory->CreateBlock();
    L::ILayoutBlock* b = factory->CreateBlock();
    {
        memtest::LogCapture log;
        delete factory;
        factory = nullptr;
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].first, 2);
        EXPECT_NE(log.Lines()[0].second.find("2 Block"), std::string::npos) << log.Text();
    }
    delete a;
    delete b;
    EXPECT_EQ(Stats().caller.liveBytes, 0u) << "factory, core and statistics freed";
}

}  // namespace
