#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileObject.h>
#include <app/common/sound/ResourceGroup.h>
#include <app/common/sound/SoundResourceNode.h>
#include <app/common/sound/StreamReader.h>
#include <app/common/sound/StreamResource.h>
#include <app/common/sound/driver/BankService.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <plat/os/Process.h>
#include <util/lib_sys/ThreadUtil.h>

#include <PackWriter.h>
#include <writers/QzbWriter.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SoundFileFixture.h"

using namespace vireo::sound;
using Varn::Kiva::Engine::Sd::Driver::StreamReadRequest;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;

namespace {

FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
std::int32_t count(const std::string& text, const std::string& part) {
    std::int32_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Counts what the reader asks of its file.
class CountingFileReader final : public IStreamFileReader {
public:
    bool open(const FixedName& name, std::uint64_t fileId) override {
        opened = name.c_str();
        this->fileId = fileId;
        return openResult;
    }
    void close() override { ++closes; }
    std::int64_t read(void*, std::uint64_t, std::uint64_t size) override {
        ++reads;
        return std::int64_t(size);
    }
    std::string opened;
    std::uint64_t fileId = 0;
    bool openResult = true;
    int reads = 0, closes = 0;
};

StreamReadRequest request(std::uint32_t size, std::int32_t buffered, std::int32_t ring) {
    static std::uint8_t sink[64];
    StreamReadRequest r;
    r.destination = sink;
    r.size = size;
    r.buffered = buffered;
    r.ringSize = ring;
    return r;
}

std::uint32_t gSceneFlags = 0;

class StreamReaderTest : public SoundFiles {
protected:
    void SetUp() override {
        SoundFiles::SetUp();
        SoundLoaderHost host = soundLoaderHost();
        host.sceneFlagWord = [] { return gSceneFlags; };
        setSoundLoaderHost(host);
        gSceneFlags = 0;
    }
    void TearDown() override {
        releaseResidentStream();
        setResidentStreamName(FixedName{});
        SoundFiles::TearDown();
    }
};

TEST_F(StreamReaderTest, RefillsAreThrottledByFillAndTheSceneFlag) {
    addFile("music_field", Bytes(16, 0));
    auto* file = new CountingFileReader;
    StreamReader reader(file);
    EXPECT_EQ(reader.Read(request(64, 0, 0)), 0) << "inactive";
    ASSERT_TRUE(reader.activate(N("music_field"), 42));
    EXPECT_EQ(file->opened, "music_field");
    EXPECT_EQ(file->fileId, getStreamFileId(N("music_field")));
    struct Case {
        std::uint32_t size;
        std::int32_t buffered, ring;
        std::uint32_t flags;
        bool reads;
    };
    const std::int32_t small = std::int32_t(StreamReader::kSmallBufferSize);
    const std::int32_t big = std::int32_t(StreamReader::kBigBufferSize);
    const Case cases[] = {
        {0, 0, small, 0, false},  // nothing asked
        {64, 0, 0, 0, true},      // before streaming: no ring yet
        {64, 57881, small, 0, false},  // 70.0 %
        {64, 57872, small, 0, true},   // 69.99 %
        {64, 81920, big, 0, true},
        {64, 81921, big, 0, false},
        {64, 81921, big, 1u << 5, true},
        {64, 200000, big, 1u << 4, false},
    };
    for (const Case& c : cases) {
        gSceneFlags = c.flags;
        const int before = file->reads;
        const std::int32_t got = reader.Read(request(c.size, c.buffered, c.ring));
        EXPECT_EQ(file->reads - before, c.reads ? 1 : 0) << c.buffered << "/" << c.ring;
        EXPECT_EQ(got, c.reads ? std::int32_t(c.size) : 0) << c.buffered << "/" << c.ring;
    }
    EXPECT_EQ(reader.getBank(), 42u);
    reader.deactivate();
    EXPECT_FALSE(reader.isActive());
    EXPECT_EQ(file->closes, 1);
    EXPECT_EQ(reader.Read(request(64, 0, 0)), 0);
    EXPECT_EQ(file->reads, 4);
}

TEST_F(StreamReaderTest, AStreamTheDictionaryLacksIsReportedAndLeavesTheReaderInactive) {
    auto* file = new CountingFileReader;
    StreamReader reader(file);
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(reader.activate(N("music_none"), 7));
    EXPECT_TRUE(has(capture.Text(), "vireo::sound::StreamReader::activate():  サウンド: 辞書に存在しないストリームファイル"
                                    "[music_none]を再生しようとした"))
        << capture.Text();
    EXPECT_FALSE(reader.isActive());
    EXPECT_EQ(file->opened, "") << "no file was opened";
    addFile("music_shut", Bytes(16, 0));
    file->openResult = false;
    EXPECT_FALSE(reader.activate(N("music_shut"), 7));
    EXPECT_FALSE(reader.isActive());
}

TEST_F(StreamReaderTest, BuffersTakeTheirTypesSizeAndGoBackWithTheReader) {
    EXPECT_EQ(StreamReader::bufferSizeOf(1), 82687u);
    EXPECT_EQ(StreamReader::bufferSizeOf(2), 330750u);
    EXPECT_EQ(StreamReader::bufferSizeOf(0), 165375u);
    EXPECT_EQ(StreamReader::bufferSizeOf(7), 165375u);
    const std::int32_t live = liveBlocks;
    {
        StreamReader reader;
        reader.createBuffer(2);
        EXPECT_EQ(reader.bufferSize(), 330750u);
        EXPECT_NE(reader.bufferAddress(), nullptr);
        EXPECT_EQ(liveBlocks, live + 1);
    }
    EXPECT_EQ(liveBlocks, live);
}

// The resident image: an empty name never loads; a named one is served from memory, and a
// read at or past its end copies nothing.
TEST_F(StreamReaderTest, TheResidentImageServesReadsFromMemory) {
    EXPECT_FALSE(loadResidentStream());
    Bytes image(1000);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 7);
    addFile("st_resident", image);
    setResidentStreamName(N("st_resident"));
    ASSERT_TRUE(loadResidentStream());
    StreamReader::DefaultStreamFileReader file;
    ASSERT_TRUE(file.open(N("st_resident"), 0));
    EXPECT_TRUE(file.inMemoryMode());
    std::uint8_t out[200] = {};
    EXPECT_EQ(file.read(out, 100, 50), 50);
    EXPECT_EQ(out[0], std::uint8_t(100 * 7));
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(file.read(out, 950, 100), 50) << "cut at the image's end";
    EXPECT_EQ(out[49], std::uint8_t(999 * 7));
    EXPECT_EQ(file.read(out, 1000, 10), 0);
    EXPECT_EQ(file.read(out, 5000, 10), 0) << "past the end: nothing copied";
    EXPECT_EQ(count(capture.Text(), "の読み込みエラー。ファイル長を越えての読み込み"), 3) << capture.Text();
    file.close();
    EXPECT_FALSE(file.inMemoryMode());
}

// A real file controller over an archive: the open runs on the file thread, and until it has
// run, reads answer 0; errors are reported once per code.
class StreamFileTest : public StreamReaderTest {
protected:
    void SetUp() override {
        StreamReaderTest::SetUp();
        vireo::ThreadUtil::initialize();
        memory_.resize(kStreamRegion);
        const std::uint32_t third = kStreamRegion / 3;
        controller_ = new vireo::io::FileController(memory_.data(), third, memory_.data() + third, 2 * third);
        controller_->setDataFolders(folder_.Path(), 0);
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);  // as the game sets it
        ASSERT_TRUE(plat::fs::createFolders((std::string(folder_.Path()) + "/sys").c_str()));
    }
    void TearDown() override {
        for (auto& list : lists_) controller_->removeFileList(list.data());
        delete controller_;
        StreamReaderTest::TearDown();
    }
    void archive(const std::string& name, const Bytes& bytes) {
        addFile(name, bytes);
        vireo::pack::PackEntry entry;
        entry.id = getStreamFileId(N(name));
        entry.data = bytes;
        entry.path = "sound/stream/" + name + ".qzb";
        vireo::pack::PackImage image;
        std::string why;
        ASSERT_TRUE(vireo::pack::buildPack({entry}, &image, &why)) << why;
        const std::string imagePath = std::string(folder_.Path()) + "/sys/img.bin";
        plat::fs::Handle h =
            plat::fs::open(imagePath.c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
        ASSERT_NE(plat::fs::kInvalidHandle, h);
        plat::fs::write(h, image.image.data(), std::int64_t(image.image.size()));
        plat::fs::close(h);
        lists_.push_back(image.list);
        ASSERT_GE(controller_->addFileList(8, lists_.back().data(), std::uint32_t(lists_.back().size()), "sys/img.bin", 0,
                                           0, 0),
                  0);
    }

    static constexpr std::uint32_t kStreamRegion = 3 * 1024 * 1024;
    plat::fs::testing::TempFolder folder_;
    std::vector<std::uint8_t> memory_;
    vireo::io::FileController* controller_ = nullptr;
    std::vector<Bytes> lists_;

public:
    StreamFileTest() { lists_.reserve(8); }
};

TEST_F(StreamFileTest, TheDefaultReaderOpensOnTheFileThreadAndReadsTheArchivedStream) {
    Bytes stream(5000);
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = std::uint8_t(i ^ 0x5a);
    archive("music_town", stream);
    StreamReader reader;
    ASSERT_TRUE(reader.activate(N("music_town"), 3));
    controller_->waitFileReadIdle();
    std::uint8_t out[100] = {};
    StreamReadRequest r = request(100, 0, 0);
    r.destination = out;
    r.offset = 4000;
    EXPECT_EQ(reader.Read(r), 100);
    EXPECT_EQ(out[0], std::uint8_t(4000 ^ 0x5a));
    {
        // Two failing reads in a row: one report; the next good read clears the error.
        plat::fs::testing::FailureInjection failures;
        failures.Fail(plat::fs::testing::Operation::Read, 2);
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(reader.Read(r), 0);
        EXPECT_EQ(reader.Read(r), 0);
        EXPECT_EQ(count(capture.Text(), "サウンド: ストリームファイル[music_town] の読み込みエラー. errorNum = -1"), 1)
            << capture.Text();
    }
    EXPECT_EQ(reader.Read(r), 100);
    reader.deactivate();
    controller_->waitFileReadIdle();
    EXPECT_EQ(controller_->fileObjectsInUse(), 0) << "the close gave the file object back";

    plat::os::testing::DebugOutputCapture capture;
    StreamReader::DefaultStreamFileReader missing;
    EXPECT_FALSE(missing.open(N("music_gone"), 0xA008000999ull));
    EXPECT_TRUE(has(capture.Text(), "サウンド: ストリームファイル[music_gone]が存在しないか、メモリが足りない"))
        << capture.Text();
}

// The six readers of the bank service: big streams take 0 and 1 first, normal ones 2 to 5,
// and a seventh stream finds none.
class BankStreamTest : public StreamFileTest {
protected:
    void SetUp() override {
        StreamFileTest::SetUp();
        plat::audio::setOutput(plat::audio::Output::Null);
        SoundSystem::Initialize(0, "MAX_SOUND 8\nMAX_BANK 16\nBUS A 8 2D\nEND\n");
        service_.reset(new vireo::sound::driver::BankService);
    }
    void TearDown() override {
        service_.reset();
        SoundSystem::StopEverything();
        SoundSystem::Shutdown(false);
        SoundSystem::testing::Reset();
        plat::audio::testing::reset();
        StreamFileTest::TearDown();
    }
    // A real one-sound stream file: the driver's stream thread reads its head while the test
    // runs, and a head it refuses would take the bank away at a moment of its own choosing.
    static Bytes StreamFile() {
        return qzbtest::BuildStream(qzbtest::PcmAudio(std::vector<std::int16_t>(4800, 1000), 1, 48000));
    }
    std::unique_ptr<vireo::sound::driver::BankService> service_;
};

TEST_F(BankStreamTest, ReadersAreChosenByBufferAndASeventhStreamIsRefused) {
    archive("music_a", StreamFile());
    std::vector<std::uint32_t> ids;
    plat::os::testing::DebugOutputCapture capture;
    std::uint32_t id = 0;
    // Two big ones fill readers 0 and 1; the third big one takes reader 2, reported.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(service_->createStreamBank(&id, N("music_a"), true), 0u) << i;
        ids.push_back(id);
    }
    EXPECT_EQ(count(capture.Text(), "サウンド: ビッグストリームバッファーを確保できませんでした[music_a]"), 1)
        << capture.Text();
    EXPECT_EQ(service_->findReader(ids[0]), &service_->reader(0));
    EXPECT_EQ(service_->findReader(ids[2]), &service_->reader(2));
    Varn::Kiva::Engine::Sd::Driver::BankController bank;
    SoundSystem::GetBankController(bank, ids[0]);
    EXPECT_EQ(bank.GetMusicOption(), 1) << "a music stream";
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(service_->createStreamBank(&id, N("music_a"), false), 0u) << i;
        ids.push_back(id);
    }
    EXPECT_EQ(service_->createStreamBank(&id, N("music_a"), false), 0u);
    EXPECT_EQ(id, 0u);
    EXPECT_TRUE(has(capture.Text(), "ストリームを最大本数(6)以上再生しようとしたため[music_a]は再生されません"));
    // A removed bank frees its reader for the next stream.
    FixedName outcome{};
    EXPECT_EQ(service_->removeData(&outcome, ids[3]), FixedName::fromText("success"));
    EXPECT_FALSE(service_->reader(3).isActive());
    EXPECT_EQ(service_->findReader(ids[3]), nullptr);
    ASSERT_NE(service_->createStreamBank(&id, N("music_a"), false), 0u);
    EXPECT_EQ(service_->findReader(id), &service_->reader(3));
    // A stream whose file the dictionary lacks leaves no bank behind.
    const std::int32_t banks = SoundSystem::GetBankCountInUse();
    service_->removeData(&outcome, id);
    EXPECT_EQ(service_->createStreamBank(&id, N("music_unknown"), false), 0u);
    EXPECT_EQ(SoundSystem::GetBankCountInUse(), banks - 1);
    controller_->waitFileReadIdle();
}

// The driver's stream banks read into their readers' buffers and call the readers on the
// stream read thread: the service going while they stream takes every bank of its readers
// from the driver (waiting out a step that runs) before a reader or buffer is freed. Rounds
// end the service at different moments of the banks' heads and streams (bounded in time).
TEST_F(BankStreamTest, TheServiceTakesItsStreamBanksFromTheDriverBeforeItsBuffersGo) {
    archive("music_a", StreamFile());
    const std::int32_t before = SoundSystem::GetBankCountInUse();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 24 && std::chrono::steady_clock::now() < deadline; ++round) {
        if (!service_) service_.reset(new vireo::sound::driver::BankService);
        std::vector<std::uint32_t> ids;
        std::uint32_t id = 0;
        for (int i = 0; i < vireo::sound::driver::BankService::kReaderCount; ++i) {
            ASSERT_NE(service_->createStreamBank(&id, N("music_a"), i < 2), 0u) << round << " " << i;
            ids.push_back(id);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 6));
        service_.reset();
        // The closed readers' file objects go back to the controller's 32 only once its read
        // thread is idle; under load several rounds' worth would otherwise still be out.
        controller_->waitFileReadIdle();
        EXPECT_EQ(SoundSystem::GetBankCountInUse(), before) << "round " << round;
        std::uint32_t left[16] = {};
        const std::int32_t n = SoundSystem::GetBankIds(left, 16);
        for (std::int32_t i = 0; i < n; ++i)
            EXPECT_EQ(std::find(ids.begin(), ids.end(), left[i]), ids.end()) << "round " << round;
    }
    controller_->waitFileReadIdle();
}

// The stream resource: registered in "general", it goes only once nobody else holds its node,
// and its unload frees the reader (the service answers "success").
TEST_F(BankStreamTest, AStreamResourceUnloadsThroughTheServiceAndFreesItsReader) {
    archive("music_b", StreamFile());
    ResourceGroup general(FixedName::fromText("general"));
    ASSERT_TRUE(general.addStreamResource(N("music_b"), service_.get(), false));
    const std::uint32_t id = general.getDataId(N("music_b"));
    ASSERT_NE(id, 0u);
    StreamReader* reader = service_->findReader(id);
    ASSERT_NE(reader, nullptr);
    Resource* resource = general.find(N("music_b"));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->getKindName(), FixedName::fromText("stream"));
    EXPECT_EQ(resource->getMemoryHandle(), reader->buffer());
    {
        Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SoundResourceNode> held(resource->getResourceNode(N("music_b")));
        EXPECT_FALSE(resource->unload()) << "the node is held elsewhere";
        EXPECT_TRUE(reader->isActive());
    }
    // The driver keeps the bank for as long as its stream thread is reading into it, so the
    // unload is refused then and tried again (bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool unloaded = resource->unload();
    while (!unloaded && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        unloaded = resource->unload();
    }
    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(reader->isActive());
    EXPECT_EQ(resource->getDataId(N("music_b")), 0u);
    EXPECT_TRUE(resource->unload()) << "unloaded already";
    EXPECT_TRUE(general.release(N("music_b")));
    EXPECT_TRUE(general.isEmpty());
    controller_->waitFileReadIdle();
}

}  // namespace
