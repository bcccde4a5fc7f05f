// The GUI texture manager over packages of "txbh" entries holding ImageMagick DDS files,
// created on the stand-in device.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/sns/PhotoJobs.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <unistd.h>
#include <writers/TextureDataWriter.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/loader/GuiResourceLoader.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../../../../kiva/memory/MovableTestSupport.h"
#include "../GuiFixture.h"
#include "KvqWriter.h"

// Builds small packages in memory and feeds them to the GUI texture manager, then checks the
// records, textures and report lines that come out. A picture runs from ImageMagick through the
// engine's texture header into a package entry, and from there through the manager to a texture on
// the device. Some tests use the fixture's own manager, while those that go through the loader
// callbacks need the shared instance, which is a separate object that they create and destroy
// themselves. Reading the report lines also empties them, so tests discard earlier lines before
// they count new ones. The fuzz entry declared here is run over cut and damaged input for its
// memory accesses, with no result checked.
extern "C" int GuiTextureFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;
using Bytes = std::vector<std::uint8_t>;

// A DDS file from ImageMagick.
Bytes magickDds(const std::string& arguments) {
    // mkdtemp writes the unique name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/guitex_XXXXXX";
    if (!mkdtemp(folder)) return {};
    const std::string out = std::string(folder) + "/out.dds";
    // The command goes through the shell, which is why callers quote colours such as
    // 'rgb(10,20,30)': bare parentheses would be shell syntax. The DDS: prefix sets the output
    // format whatever the file name says.
    const int status = std::system(("convert " + arguments + " DDS:" + out).c_str());
    std::ifstream in(out, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file goes first, because rmdir removes empty folders only. The bytes are already in
    // memory by now.
    std::remove(out.c_str());
    rmdir(folder);
    // The function returns a value, so a fatal ASSERT cannot be used here. The failure is recorded
    // and the caller goes on with whatever bytes were read.
    if (status != 0 || bytes.empty()) ADD_FAILURE() << "ImageMagick failed: " << arguments;
    return bytes;
}

// The texture data of a "txbh" entry: the engine's texture header, then the file.
Bytes txbh(const Bytes& file, std::uint16_t e = 0, std::uint32_t offset = 0) {
    fixtures::TextureData data;
    data.payload = file;
    data.extraLength = e;
    data.payloadOffset = offset;
    return fixtures::WriteTextureData(data);
}

const Bytes& smallDds() {
    // ImageMagick runs on the first call and the result is kept for the rest of the process, so
    // the many tests that use this picture start one conversion between them. The returned
    // reference stays valid.
    static const Bytes file =
        magickDds("-size 8x4 xc:'rgb(10,20,30)' -define dds:compression=none -define dds:mipmaps=0");
    return file;
}

// The manager here is made with new and is not what getInstance() answers. The address of source
// is handed over as the non-null stream argument that the creating calls take; its value plays no
// part in the checks.
class GuiTextureManagerTest : public GuiHeapTest {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        GuiHeapTest::SetUp();
        textures = new GuiTextureManager();
    }
    // Undoes SetUp in reverse. The manager goes while the device still exists, since its records
    // may still hold textures. A test that replaces textures must leave a manager here that may be
    // deleted, or null.
    void TearDown() override {
        delete textures;
        GuiHeapTest::TearDown();
        RI::Finalize();
        probe::reset();
    }
    // A package that cannot be built is a recorded failure, not a stop, so the test carries on
    // with whatever was written to out.
    static Bytes package(const std::vector<pack::XkqEntrySpec>& entries) {
        Bytes out;
        std::string error;
        EXPECT_TRUE(pack::buildTypedXkq(entries, &out, &error)) << error;
        return out;
    }
    void create(const char* name, Bytes& bytes) {
        textures->createTextures(name, bytes.data(), std::uint32_t(bytes.size()), &source);
    }
    // Walks the linked records from the first, so comparing the result checks the order of the
    // records as well as their names.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto* info = textures->first(); info; info = info->next) out.push_back(info->name());
        return out;
    }

    GuiTextureManager* textures = nullptr;
    int source = 0;
};

// All three entries hold the same valid texture data, so it is the type "bin", not the contents,
// that keeps gr_c out of the records.
TEST_F(GuiTextureManagerTest, PackageEntriesOfTypeTxbhBecomeCreatedRecords) {
    const Bytes header = txbh(smallDds());
    Bytes bytes =
        package({{"gr_a", "txbh", header, ""}, {"gr_b", "txbh", header, ""}, {"gr_c", "bin", header, ""}});
    create("system", bytes);
    ASSERT_EQ(names(), (std::vector<std::string>{"gr_a", "gr_b"}));
    auto* a = textures->getTexture("gr_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->state, GuiTextureManager::kStateCreated);
    ASSERT_NE(a->drawTexture(), nullptr);
    EXPECT_EQ(a->drawTexture()->width, 8u);
    EXPECT_EQ(a->drawTexture()->height, 4u);
    EXPECT_STREQ(a->package.c_str(), "system");
    // An empty name and a null name are both answered with null, like a name that has no record.
    EXPECT_EQ(textures->getTexture(""), nullptr);
    EXPECT_EQ(textures->getTexture(nullptr), nullptr);
    EXPECT_EQ(textures->getTexture("gr_c"), nullptr);
    // A load request searches nothing: answered as without it, with one line.
    EXPECT_EQ(textures->getTexture("gr_z", "system", true), nullptr);
    EXPECT_EQ(count(reports(), "is not searched for"), 1);
}

// A picture made at run time: the photo package's one "txbh" entry names a GTEX that keeps
// its level apart, so the pixels come from the bank given with the package, or there is none.
TEST_F(GuiTextureManagerTest, ATextureThatKeepsItsLevelApartTakesItFromTheBank) {
    std::uint8_t header[256];
    sns::writePhotoPackageHeader(header, "#backup", 4, 2);
    // Twice the 32 bytes that a 4 x 2 picture of 4 bytes a pixel needs, so that a longer bank can
    // be tried too. The step of 5 gives 64 different byte values even after wrapping at 256, so a
    // shifted or swapped row would show.
    Bytes pixels(64);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 5 + 1);
    struct Case {
        const char* what;
        const std::uint8_t* bank;
        std::uint32_t bankSize;
        bool made;
    };
    // The limit is exact: 4 x 2 x 4 = 32 bytes make the texture, 31 do not, and bytes beyond the
    // 32 are ignored.
    const Case cases[] = {
        {"no bank", nullptr, 0, false},
        {"a bank a byte short", pixels.data(), 31, false},
        {"the whole picture", pixels.data(), 32, true},
        {"a longer bank", pixels.data(), 64, true},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so nothing done to the buffer in one case can reach the
        // next.
        Bytes bytes(header, header + sizeof header);
        textures->createTextures("fb998", bytes.data(), std::uint32_t(bytes.size()), &source, c.bank, c.bankSize);
        GuiTextureManager::TextureInfo* info = textures->getTexture("#backup");
        // The record exists even when its texture could not be made. Failure shows in the state
        // and in the null texture, not in a missing record.
        ASSERT_NE(info, nullptr) << c.what;
        ASSERT_EQ(info->drawTexture() != nullptr, c.made) << c.what;
        EXPECT_EQ(info->state, c.made ? GuiTextureManager::kStateCreated : GuiTextureManager::kStateFailed) << c.what;
        if (c.made) {
            RI::Texture* t = info->drawTexture();
            EXPECT_EQ(t->width, 4u);
            EXPECT_EQ(t->height, 2u);
            EXPECT_EQ(t->format, 4u) << "A8R8G8B8";
            plat::gpu::LockedRect locked{};
            ASSERT_EQ(t->texture->LockRect(0, &locked, nullptr, 0), plat::gpu::Result::Ok) << c.what;
            // Rows are compared one at a time because the locked pitch may be wider than the 4 x 4
            // = 16 bytes of a row, while the bank's rows follow each other without gaps.
            for (std::uint32_t row = 0; row < 2; ++row)
                EXPECT_EQ(0, std::memcmp(static_cast<const std::uint8_t*>(locked.bits) + row * locked.pitch,
                                         pixels.data() + row * 16, 16))
                    << c.what << " row " << row;
            t->texture->UnlockRect(0);
        }
        // Destroying goes by package name, not texture name. The list must be empty again before
        // the next case, because a lookup gives the first record of a name and an old one would
        // hide the new.
        textures->destroyTextures("fb998");
        EXPECT_EQ(textures->count(), 0) << c.what;
    }
    reports();
}

TEST_F(GuiTextureManagerTest, ButtonSetSwitchChoosesWhichSheetIsButtonSet01) {
    Bytes plain = txbh(magickDds("-size 8x8 xc:red -define dds:compression=none -define dds:mipmaps=0"));
    Bytes publishing =
        txbh(magickDds("-size 16x16 xc:blue -define dds:compression=none -define dds:mipmaps=0"));
    // The two sheets differ in size, so the width tells which was taken. Off, button_set01 is kept
    // at 8 and button_set01_ is dropped; on, the 16-wide button_set01_ takes the name button_set01
    // and the other is dropped. The switch is set before the package is created, and either way
    // one record results.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        textures->setButtonSetSwitch(on);
        Bytes bytes =
            package({{"button_set01", "txbh", plain, ""}, {"button_set01_", "txbh", publishing, ""}});
        create("system", bytes);
        ASSERT_EQ(names(), std::vector<std::string>{"button_set01"});
        EXPECT_EQ(textures->getTexture("button_set01")->drawTexture()->width, on ? 16u : 8u);
        textures->destroyTextures("system");
        EXPECT_EQ(textures->count(), 0);
    }
}

TEST_F(GuiTextureManagerTest, HeaderLengthAndDataOffsetPlaceTheFileAndAreChecked) {
    struct Case {
        const char* what;
        Bytes header;
        bool made;
    };
    Bytes e48 = txbh(smallDds(), 48);      // data at 96
    Bytes e49 = txbh(smallDds(), 49, 60);  // offset read at 48
    // With e at 60 the data offset is read from byte 48. The bytes ff ff ff 7f are 0x7fffffff in
    // little-endian order, far beyond the entry, so the file cannot be placed.
    Bytes far = txbh(smallDds(), 60);
    far[48] = far[49] = far[50] = 0xff;
    far[51] = 0x7f;
    // 48 + 40 = 88 is the full size of this entry, which leaves no byte for a file.
    Bytes shortE = txbh({}, 40);  // 48 + e is the entry's end
    Bytes tiny(10, 0);
    const Case cases[] = {{"e 48", e48, true},
                          {"e 49", e49, true},
                          {"offset past the entry", far, false},
                          {"e past the entry", shortE, false},
                          {"no room for e", tiny, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = package({{"tex", "txbh", c.header, ""}});
        create("pack", bytes);
        auto* info = textures->getTexture("tex");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->state, c.made ? GuiTextureManager::kStateCreated : GuiTextureManager::kStateFailed);
        EXPECT_EQ(info->drawTexture() != nullptr, c.made);
        // Counting within the loop relies on reports() emptying the lines: three cases fail with
        // the same text, and each must find one line, not the sum so far.
        EXPECT_EQ(count(reports(), "[GUI] メニューテクスチャの生成に失敗しました tex"), c.made ? 0 : 1);
        textures->destroyTextures("pack");
    }
    std::uint32_t at = 0, length = 0;
    // For e = 48 the file starts at 48 + 48 = 96. For e = 49 the same sum would give 97, but the
    // answer is the stored offset, 60. The length found there is that of the whole DDS file.
    ASSERT_TRUE(GuiTextureManager::locateTextureData(e48.data(), std::uint32_t(e48.size()), &at, &length));
    EXPECT_EQ(at, 96u);
    ASSERT_TRUE(GuiTextureManager::locateTextureData(e49.data(), std::uint32_t(e49.size()), &at, &length));
    EXPECT_EQ(at, 60u);
    EXPECT_EQ(length, smallDds().size());
}

TEST_F(GuiTextureManagerTest, PackagelessNamesMakeFaceAndSaveIconTextures) {
    const Bytes dds = smallDds();
    struct Case {
        const char* name;
        std::uint32_t width, height, format;
    };
    // Without package data the name alone decides. face12 gets a 256 x 64 texture, while a bare
    // face and face0 both get a single pixel, so a missing number is treated like number 0.
    const Case faces[] = {{"face12", 256, 64, 26}, {"face", 1, 1, 24}, {"face0", 1, 1, 24}};
    for (const Case& c : faces) {
        SCOPED_TRACE(c.name);
        textures->createTextures(c.name, nullptr, 0, &source);
        auto* info = textures->getTexture(c.name);
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->drawTexture(), nullptr);
        EXPECT_EQ(info->drawTexture()->width, c.width);
        EXPECT_EQ(info->drawTexture()->height, c.height);
        EXPECT_EQ(info->drawTexture()->format, c.format);
        textures->destroyTextures(c.name);
    }
    // Save icons: the loader names them by the hexadecimal pair of 1234 and the slot.
    const FixedName iconName = FixedName::formatHexIdPair(1234, 3);
    textures->createTextures(iconName.c_str(), nullptr, 0, &source, dds.data(), std::uint32_t(dds.size()));
    auto* icon = textures->getTexture(iconName.c_str());
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->drawTexture(), nullptr);
    EXPECT_EQ(icon->drawTexture()->width, 8u);
    // 1234 is 4d2 in hexadecimal, and a name starting with that half is taken as a save icon. The
    // pair of 1235 makes no record even with a good picture, and neither does a plain name, so the
    // count stays at 1.
    const FixedName other = FixedName::formatHexIdPair(1235, 3);
    textures->createTextures(other.c_str(), nullptr, 0, &source, dds.data(), std::uint32_t(dds.size()));
    textures->createTextures("other", nullptr, 0, &source);
    EXPECT_EQ(textures->count(), 1);
}

// A save icon from the GUI loader: its picture (the image file's bytes in the notice's stream)
// becomes the texture of its pair name; a picture that did not load makes none and one line
// names it; bytes that are no picture leave no record standing for one.
TEST_F(GuiTextureManagerTest, ARegisteredSaveIconIsTheTextureOfItsPairName) {
    // registerSaveIcon works on the shared instance, so the fixture's manager is swapped for it
    // and the lookups below read the same records.
    delete textures;
    textures = GuiTextureManager::createInstance();
    ASSERT_NE(textures, nullptr);
    memtest::SeparateHeap heap(1 << 16);
    // Copies the bytes into a handle of the movable heap, between Lock and Unlock because the
    // address is needed for that long. A failed allocation comes back as null, untouched.
    auto stream = [&](const Bytes& bytes) {
        auto* handle = heap->AllocateHandle(bytes.size(), 16, "icon");
        if (handle) std::memcpy(handle->Lock(), bytes.data(), bytes.size()), handle->Unlock();
        return handle;
    };
    const FixedName name = FixedName::formatHexIdPair(1234, 2);
    loader::GuiLoadNotice notice{name, nullptr, nullptr, 0, 0, 0, 0, 0};
    notice.imageFileId = 0x4008002340ull;

    reports();
    // The notice has no stream yet, which stands for a picture that did not load and gives -1. The
    // calls below show the other two outcomes: 0 for a texture made, and a positive number for
    // bytes that arrived but are no picture.
    EXPECT_EQ(api::registerSaveIcon(notice, 2, 0), -1);
    EXPECT_EQ(textures->getTexture(name.c_str()), nullptr);
    // Kept in a variable because reading the lines empties them, and they are needed twice: for
    // the count and for the failure message.
    const std::string said = reports();
    EXPECT_EQ(count(said, "[GUI] save icon <00004d2_0000002> of entry 2: its picture (file 0x4008002340) did not load: "
                          "the slot shows no picture"),
              1)
        << said;

    notice.stream = stream(smallDds());
    ASSERT_NE(notice.stream, nullptr);
    EXPECT_EQ(api::registerSaveIcon(notice, 2, 0), 0);
    auto* icon = textures->getTexture(name.c_str());
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->drawTexture(), nullptr);
    EXPECT_EQ(icon->drawTexture()->width, 8u);
    // Again (the header loaded anew): one record still.
    EXPECT_EQ(api::registerSaveIcon(notice, 2, 0), 0);
    EXPECT_EQ(textures->count(), 1);
    heap->FreeHandle(notice.stream);

    // The name still has its good texture from the calls above. Registering bytes that are no
    // picture must take that record away as well, so an outdated icon does not stay in the slot.
    notice.stream = stream(Bytes(64, 0x5a));
    EXPECT_GT(api::registerSaveIcon(notice, 2, 0), 0);
    EXPECT_EQ(textures->getTexture(name.c_str()), nullptr) << "no record for a picture that cannot be drawn";
    heap->FreeHandle(notice.stream);
    GuiTextureManager::destroyInstance();
    // TearDown deletes whatever textures points to. The instance is already gone, so a new manager
    // takes its place to avoid a second delete.
    textures = new GuiTextureManager();
}

TEST_F(GuiTextureManagerTest, MapTexturesRenameAndDestroyByPackage) {
    // A null stream means that no texture is wanted, so no record is made.
    textures->createMapTexture("navimap", nullptr, 128);
    EXPECT_EQ(textures->count(), 0);
    textures->createMapTexture("navimap", &source, 128);
    ASSERT_NE(textures->getTexture("navimap"), nullptr);
    EXPECT_EQ(textures->getTexture("navimap")->drawTexture()->width, 128u);
    EXPECT_EQ(textures->getTexture("navimap")->drawTexture()->format, 24u);

    const Bytes header = txbh(smallDds());
    Bytes one = package({{"gr_a", "txbh", header, ""}});
    Bytes two = package({{"gr_a", "txbh", header, ""}, {"gr_b", "txbh", header, ""}});
    create("first", one);
    create("second", two);
    // The first record of a name wins; renaming works within the named package only.
    EXPECT_STREQ(textures->getTexture("gr_a")->package.c_str(), "first");
    // The record of the same name in "first" comes earlier in the list but is left alone. The new
    // name is cut to 16 characters: gr_renamed_long_name is stored as gr_renamed_long_, and is
    // looked up that way.
    EXPECT_TRUE(textures->renameTexture("second", "gr_a", "gr_renamed_long_name"));
    EXPECT_STREQ(textures->getTexture("gr_renamed_long_")->package.c_str(), "second");
    EXPECT_FALSE(textures->renameTexture("second", "gr_zz", "x"));
    textures->destroyTextures("first");
    // Taking out the first package's gr_a leaves the other records in their order, and the map
    // texture outlasts both packages.
    EXPECT_EQ(names(), (std::vector<std::string>{"navimap", "gr_renamed_long_", "gr_b"}));
    textures->destroyTextures("second");
    EXPECT_EQ(names(), std::vector<std::string>{"navimap"});
}

TEST_F(GuiTextureManagerTest, UpdateCreatesWaitingRecordsAndReportsFailures) {
    const Bytes good = txbh(smallDds());
    const Bytes bad = txbh(Bytes(8, 0));
    Bytes bytes = package({{"good", "txbh", good, ""}, {"bad", "txbh", bad, ""}});
    create("pack", bytes);
    // Creating the package has already reported the bad entry once. Those lines are dropped so
    // that the count at the end sees those of update() alone.
    reports();
    // Puts the records back to where they wait for their texture. The pointer is cleared after the
    // texture is destroyed; otherwise the record would keep the address of a dead texture.
    for (auto* info = textures->first(); info; info = info->next) {
        RI::DestroyTexture(info->textureB);
        info->textureB = nullptr;
        info->state = GuiTextureManager::kStateWaiting;
    }
    textures->update();
    EXPECT_EQ(textures->getTexture("good")->state, GuiTextureManager::kStateCreated);
    EXPECT_NE(textures->getTexture("good")->drawTexture(), nullptr);
    EXPECT_EQ(textures->getTexture("bad")->state, GuiTextureManager::kStateFailed);
    // The line from update() has a b before the name, unlike the one from createTextures, so this
    // count also shows which path failed.
    EXPECT_EQ(count(reports(), "メニューテクスチャの生成に失敗しましたb bad"), 1);
}

TEST_F(GuiTextureManagerTest, ManagerAnswersHasTextureFromTheInstance) {
    GuiTextureManager* instance = GuiTextureManager::createInstance();
    ASSERT_NE(instance, nullptr);
    // A second call returns the existing instance instead of replacing it, so records made earlier
    // are kept.
    EXPECT_EQ(GuiTextureManager::createInstance(), instance);
    instance->createMapTexture("thumb", &source, 4);
    GuiManager manager;
    EXPECT_TRUE(manager.hasTexture("thumb"));
    EXPECT_FALSE(manager.hasTexture("other"));
    GuiTextureManager::destroyInstance();
    EXPECT_EQ(GuiTextureManager::getInstance(), nullptr);
    // The manager asks for the instance at the time of the call and answers false once it is gone,
    // so it may outlive the instance.
    EXPECT_FALSE(manager.hasTexture("thumb"));
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

TEST_F(GuiTextureManagerTest, LoaderCallbacksReachTheInstance) {
    const Bytes header = txbh(smallDds());
    Bytes bytes = package({{"gr_a", "txbh", header, ""}});
    Bytes notPackage(64, 7);
    // Without the instance: one line each, nothing made.
    api::createGuiTextures("system", bytes.data(), std::uint32_t(bytes.size()), &source);
    api::destroyGuiTextures("system");
    EXPECT_EQ(count(reports(), "the GUI texture manager does not exist"), 2);

    GuiTextureManager* instance = GuiTextureManager::createInstance();
    ASSERT_NE(instance, nullptr);
    api::createGuiTextures("system", bytes.data(), std::uint32_t(bytes.size()), &source);
    api::createGuiTextures("gui_other", notPackage.data(), std::uint32_t(notPackage.size()), &source);
    api::createGuiTextures("face7", nullptr, 0, &source);
    api::createGuiMapTextures("map01", &source, 64);
    EXPECT_NE(instance->getTexture("gr_a"), nullptr);
    EXPECT_EQ(instance->getTexture("face7")->drawTexture()->width, 256u);
    EXPECT_EQ(instance->getTexture("map01")->drawTexture()->width, 64u);
    // The three are gr_a, face7 and map01. The 64 bytes that are no package left no record behind.
    EXPECT_EQ(instance->count(), 3);
    api::destroyGuiTextures("system");
    EXPECT_EQ(instance->getTexture("gr_a"), nullptr);
    GuiTextureManager::destroyInstance();
}

// A face picture comes from the GUI loader as its own image file (no data file): the texture is
// that picture; a face whose file is missing gives no texture (a blank one would show).
TEST_F(GuiTextureManagerTest, AFacePictureFileIsItsTextureAndAMissingOneNone) {
    // The size differs from the 256 x 64 that a numbered face gets without a picture, so a width
    // of 32 proves that the file was used.
    const Bytes picture = magickDds("-size 32x16 xc:'rgb(200,150,100)' -define dds:compression=none -define dds:mipmaps=0");
    GuiTextureManager* instance = GuiTextureManager::createInstance();
    ASSERT_NE(instance, nullptr);
    reports();
    int stream = 0;
    api::createGuiTextures("face002", nullptr, 0, &stream, picture.data(), std::uint32_t(picture.size()));
    const GuiTextureManager::TextureInfo* face = instance->getTexture("face002");
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->drawTexture(), nullptr);
    EXPECT_EQ(face->drawTexture()->width, 32u);
    EXPECT_EQ(face->drawTexture()->height, 16u);
    // The null stream is what marks the picture as missing. In the test above, face7 came without
    // picture bytes but with a stream, and did get its blank texture.
    api::createGuiTextures("face005", nullptr, 0, nullptr, nullptr, 0);
    EXPECT_EQ(instance->getTexture("face005"), nullptr);
    EXPECT_EQ(count(reports(), "face picture <face005> did not load"), 1);
    api::destroyGuiTextures("face002");
    EXPECT_EQ(instance->getTexture("face002"), nullptr);
    GuiTextureManager::destroyInstance();
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

// Every cut of a real package, and bytes of its headers damaged, are read within their entries.
TEST_F(GuiTextureManagerTest, FuzzEntryReadsCutAndDamagedPackages) {
    const Bytes header = txbh(smallDds(), 49);
    const Bytes bytes = package({{"button_set01", "txbh", header, ""}, {"gr_b", "txbh", header, ""}});
    for (std::size_t n = 0; n <= bytes.size(); n += 3) GuiTextureFuzzEntry(bytes.data(), n);
    // The last two positions are counted back from the end of the package and so fall in the last
    // entry's texture header. Byte 48 is where the data offset is read, because e is 49.
    for (std::size_t at :
         {std::size_t(16 + 20), bytes.size() - header.size() + 14, bytes.size() - header.size() + 48}) {
        Bytes damaged = bytes;
        damaged[at] ^= 0xff;
        damaged[at + 1] ^= 0x7f;
        GuiTextureFuzzEntry(damaged.data(), damaged.size());
    }
    // A picture made at run time with its pixels as the input's tail, whole and cut.
    Bytes picture(256 + 64, 0x5A);
    sns::writePhotoPackageHeader(picture.data(), "#backup", 4, 2);
    picture[3] = 1;
    // The first 256 bytes are the header and the last 64 the pixels, so the lengths cut first
    // through one and then through the other. 320 is a multiple of 5, so the last run gets the
    // whole picture.
    for (std::size_t n = 0; n <= picture.size(); n += 5) GuiTextureFuzzEntry(picture.data(), n);
    picture[203] ^= 0x40;  // a width the bank cannot hold
    GuiTextureFuzzEntry(picture.data(), picture.size());
    reports();
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

// What the loader's notice needs to name damage found once a package is in use: how many of
// its textures could not be made and the first one's name, a package that is none, a map
// picture whose file is no picture.
TEST_F(GuiTextureManagerTest, CallbacksTellWhichTexturesCouldNotBeMade) {
    const Bytes good = txbh(smallDds());
    Bytes broken = good;
    // The file is the tail of the entry, so its start is the entry's size less the file's.
    // Spoiling just those 4 bytes leaves the engine's header intact: the data is still found, but
    // no texture can be made from it.
    for (std::size_t i = broken.size() - smallDds().size(); i < broken.size() - smallDds().size() + 4; ++i)
        broken[i] ^= 0xFF;  // the DDS magic
    GuiTextureManager* instance = GuiTextureManager::createInstance();
    ASSERT_NE(instance, nullptr);
    struct Case {
        const char* what;
        Bytes bytes;
        std::int32_t failed;
        const char* first;
    } cases[] = {
        {"all good", package({{"gr_a", "txbh", good, ""}, {"gr_b", "txbh", good, ""}}), 0, nullptr},
        {"two of three damaged",
         package({{"gr_a", "txbh", good, ""}, {"gr_b", "txbh", broken, ""}, {"gr_c", "txbh", broken, ""}}), 2, "gr_b"},
        {"no package magic", Bytes(64, 7), api::kNotAGuiPackage, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null text, so the null expected when no texture failed must have been
        // written by the call.
        const char* first = "unset";
        // The result is the number of textures that failed, or kNotAGuiPackage. With gr_b and gr_c
        // damaged it is 2, and first names gr_b, the earlier of them in package order.
        EXPECT_EQ(api::createGuiTextures("pk", c.bytes.data(), std::uint32_t(c.bytes.size()), &source, nullptr, 0,
                                         &first),
                  c.failed);
        if (c.first)
            EXPECT_STREQ(first, c.first);
        else
            EXPECT_EQ(first, nullptr);
        api::destroyGuiTextures("pk");
    }
    // A package whose entry table does not fit it is none either, though its magic is there.
    Bytes cut = package({{"gr_a", "txbh", good, ""}});
    // 20 bytes keep the magic but cut off the entry table, so the size has to be checked as well
    // as the magic.
    cut.resize(20);
    EXPECT_EQ(api::createGuiTextures("pk", cut.data(), std::uint32_t(cut.size()), &source), api::kNotAGuiPackage);

    const Bytes picture = smallDds();
    const Bytes noPicture(200, 0x5A);
    EXPECT_TRUE(api::createGuiMapTextures("map01", &source, 64, picture.data(), std::uint32_t(picture.size())));
    EXPECT_FALSE(api::createGuiMapTextures("map02", &source, 64, noPicture.data(), std::uint32_t(noPicture.size())));
    // True here means that nothing went wrong, not that a texture exists. False is kept for a
    // picture that was given and could not be used, as with map02.
    EXPECT_TRUE(api::createGuiMapTextures("map03", nullptr, 64)) << "no texture asked for";
    GuiTextureManager::destroyInstance();
}

}  // namespace
}  // namespace vireo::gui::test
