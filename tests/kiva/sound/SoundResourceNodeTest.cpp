// Sound resource nodes: the node's name, type and id, the default node's own image copy
// registered as a bank for its life, its removal waiting for the bank's sounds, and the
// factory building nodes from a resource package.
#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>
#include <ResourcePackageWriter.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "support/SoundFixture.h"

namespace {

namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace Driver = Varn::Kiva::Engine::Sd::Driver;
namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;
namespace R = SG::Resource;
namespace Mem = Varn::Kiva::Engine::Memory;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;
using Driver::DefaultSoundResourceNode;
using Driver::SoundResourceNodeFactory;
using soundtest::Tone;

const std::uint32_t kHxqf = R::MakeTypeCode("hxqf");
// A node logs this line each time it finds its bank still in use while it is being destroyed. The
// text says that a sound is about to be destroyed without having been stopped.
const char kRemoveMessage[] = "[SD][DRIVER] DefaultSoundResourceNode: サウンドを停止せず破棄しようとしてます";

class SoundResourceNodeTest : public soundtest::SoundFixture {
protected:
    // Builds a bank with one sound, one track and one piece of audio of 4800 / 48000 = 0.1
    // seconds. Callers pass only the track text, which decides how long the sound lasts.
    qzbtest::Bytes Image(const char* track) {
        qzbtest::BankSpec spec;
        spec.sounds = {Sound(1, {0})};
        spec.tracks = {tracktest::Assemble(track)};
        spec.audio = {qzbtest::PcmAudio(Tone(4800, 16000.0), 1, 48000)};
        return qzbtest::Build(spec);
    }
    // Asks through a controller, so a removed bank and an id of 0 or one never given can be
    // treated alike.
    static bool BankExists(std::uint32_t id) {
        Driver::BankController c;
        SoundSystem::GetBankController(c, id);
        return c.IsLoaded();
    }
};

TEST_F(SoundResourceNodeTest, NodeKeepsItsOwnCopyAsABankForItsLife) {
    // The track only waits 50 ms and ends, so its sound is over well within the Run(200) below and
    // the bank is free when the node is deleted.
    qzbtest::Bytes image = Image("Wait ms=50\nEnd");
    auto* node = new (Mem::MakeTag(nullptr))
        DefaultSoundResourceNode("12345last_fifteen_ch", &kHxqf, image.data(), std::uint32_t(image.size()));
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(kHxqf, node->GetResourceType());
    EXPECT_STREQ("12345last_fifteen_ch", node->GetName());
    EXPECT_EQ(R::NameKey("last_fifteen_ch"), node->GetResourceId());  // the name's last 15 characters
    ASSERT_NE(image.data(), node->GetData());
    const std::uint32_t bank = node->GetBankId();
    ASSERT_NE(0u, bank);
    EXPECT_TRUE(BankExists(bank));
    EXPECT_EQ(bank, Driver::BankOf(node));
    // The caller's image is wiped before the play. If the bank still pointed into it, the sound
    // could not start.
    std::memset(image.data(), 0, image.size());  // the bank reads the node's copy
    EXPECT_GT(SoundSystem::PlaySoundForId(bank, 0, 1.0f, nullptr), 0);
    Run(200);
    delete node;
    EXPECT_FALSE(BankExists(bank));
    EXPECT_FALSE(Logged(kRemoveMessage));
}

TEST_F(SoundResourceNodeTest, NodesTheDriverCannotTakeHaveNoBank) {
    qzbtest::Bytes image = Image("Wait ms=50\nEnd");
    const std::uint8_t garbage[64] = {1, 2, 3};
    auto* refused = new (Mem::MakeTag(nullptr)) DefaultSoundResourceNode("junk", &kHxqf, garbage, sizeof garbage);
    ASSERT_NE(nullptr, refused);
    EXPECT_EQ(0u, refused->GetBankId());
    // A refused node still holds its copy of the data; only the bank id shows the refusal.
    EXPECT_EQ(0, std::memcmp(garbage, refused->GetData(), sizeof garbage));
    delete refused;

    // A size field claiming more than the copy holds: refused rather than read past the copy.
    qzbtest::Bytes shortened = image;
    // Overwrites the size field at offset 16 with 64 bytes more than there are, while the size
    // passed to the node stays true, so the two disagree.
    qzbtest::Put32(shortened, 16, std::uint32_t(image.size() + 64));
    auto* overlong = new (Mem::MakeTag(nullptr)) DefaultSoundResourceNode("long", &kHxqf, shortened.data(), std::uint32_t(shortened.size()));
    ASSERT_NE(nullptr, overlong);
    EXPECT_EQ(0u, overlong->GetBankId());
    delete overlong;

    // Made before the sound system starts: no bank, and destruction only frees the copy.
    SoundSystem::Shutdown(false);
    auto* early = new (Mem::MakeTag(nullptr)) DefaultSoundResourceNode("early", &kHxqf, image.data(), std::uint32_t(image.size()));
    ASSERT_NE(nullptr, early);
    EXPECT_EQ(0u, early->GetBankId());
    delete early;
    EXPECT_FALSE(Logged(kRemoveMessage));
}

// A log sink that other threads may write to while the test reads it.
class SharedLog {
public:
    // The previous callback is saved for the destructor. Current is set before Sink is installed,
    // so the first line that arrives already finds its log.
    SharedLog() : previous_(Varn::Kiva::Engine::engineLogCallback) {
        Current() = this;
        Varn::Kiva::Engine::engineLogCallback = &Sink;
    }
    ~SharedLog() {
        // The reverse of the constructor: Sink is taken out first, then the pointer it uses is
        // cleared.
        Varn::Kiva::Engine::engineLogCallback = previous_;
        Current() = nullptr;
    }
    // Counts the lines logged at level 2 that contain the text; the same text at another level is
    // not counted.
    int Count(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& l : lines_) n += l.first == 2 && l.second.find(text) != std::string::npos;
        return n;
    }
    std::size_t Size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_.size();
    }

private:
    // The log callback is a plain function with no room for an object, so Sink finds its log
    // through this pointer. That allows one SharedLog at a time.
    static SharedLog*& Current() {
        static SharedLog* current = nullptr;
        return current;
    }
    static int Sink(const char* text, int level) {
        if (SharedLog* log = Current()) {
            std::lock_guard<std::mutex> lock(log->mutex_);
            log->lines_.emplace_back(level, text);
        }
        return 0;
    }
    Varn::Kiva::Engine::EngineLogFunction previous_;
    // Guards lines_, which Sink fills from whichever thread logs while the test thread counts.
    std::mutex mutex_;
    std::vector<std::pair<int, std::string>> lines_;
};

TEST_F(SoundResourceNodeTest, DestroyingANodeWhileItsSoundPlaysStopsTheSoundAndWaitsForTheBank) {
    // The track waits 100000 ms after its note, far beyond the test's deadline, so the sound
    // cannot end by itself and free the bank.
    qzbtest::Bytes image = Image("SelectAudio bank=1 index=0\nNoteOn\nWait ms=100000\nEnd");
    auto* node = new (Mem::MakeTag(nullptr)) DefaultSoundResourceNode("playing", &kHxqf, image.data(), std::uint32_t(image.size()));
    ASSERT_NE(nullptr, node);
    const std::uint32_t bank = node->GetBankId();
    ASSERT_NE(0u, bank);
    ASSERT_GT(SoundSystem::PlaySoundForId(bank, 0, 1.0f, nullptr), 0);
    Run(50);
    ASSERT_EQ(1, sounds_->GetSoundCount());

    SharedLog log;
    std::atomic<bool> done{false};
    // The delete blocks until the bank is free, and that needs updates, which this thread runs; on
    // a single thread it would wait for ever. No ASSERT may come before the join, because leaving
    // the test with the thread unjoined would end the program.
    std::thread destroyer([&] {
        delete node;
        done = true;
    });
    // Updates run only once the node has found its bank busy, so at least one attempt fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log.Count(kRemoveMessage) == 0 && !done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (!done && std::chrono::steady_clock::now() < deadline) {
        SoundSystem::UpdateMSEC();
        SoundSystem::UpdateVSYNC(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    // Taken before the rescue below, so a delete that ends only through StopEverything still fails
    // the test.
    const bool finished = done;
    if (!finished) {  // let the destroyer end so the test can report rather than hang
        SoundSystem::StopEverything();
        // At most 100 rounds of 20 ms, about two more seconds.
        for (int i = 0; i < 100 && !done; ++i) SoundSystem::UpdateVSYNC(16), std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    destroyer.join();
    ASSERT_TRUE(finished);
    const int failures = log.Count(kRemoveMessage);
    EXPECT_GE(failures, 1);
    // An upper bound as well, so a node that retried without waiting between attempts would fail
    // here.
    EXPECT_LE(failures, 20);  // a few 16 ms waits
    EXPECT_EQ(0, sounds_->GetSoundCount());
    EXPECT_FALSE(BankExists(bank));
}

TEST_F(SoundResourceNodeTest, FactoryStoresNullWhenTheNodeCannotBeAllocated) {
    SoundResourceNodeFactory factory;
    EXPECT_FALSE(factory.TakesHandle());
    // Far too small for the node and its copy of the image, so the allocation must fail.
    alignas(16) static std::uint8_t memory[256];
    Mem::Space* tiny = Mem::CreateSpace(Mem::kSystemHeap, sizeof memory, memory, "TinySoundNodeSpace");
    ASSERT_NE(nullptr, tiny);
    // While this space is current, the factory's allocations come from it. It is popped before the
    // checks so that later allocations go elsewhere.
    Mem::PushCurrentSpace(tiny);
    SG::ReferencePtr<R::ResourceNode> out;
    qzbtest::Bytes image = Image("End");
    factory.CreateNodeFromMemory(out, &kHxqf, "big", image.data(), std::uint32_t(image.size()), 0);
    Mem::PopCurrentSpace();
    // The factory must report the failure as a null pointer. It also means that out holds nothing
    // from the tiny space when that is destroyed.
    EXPECT_EQ(nullptr, out.Get());
    Mem::DestroySpace(tiny);
}

TEST_F(SoundResourceNodeTest, PackageEntriesOfTheSoundTypeBecomeRegisteredNodes) {
    Alt::ISpace* heap = Alt::createSystemHeapSpace("TestResourceHeap");
    Alt::SetResourceSeparateHeap(heap);
    // Drops any set left from before, so the factory is registered in a new one.
    R::DestroyResourceFactorySet();
    R::GetResourceFactorySet()->RegisterFactory(kHxqf, new (Mem::MakeTag(nullptr)) SoundResourceNodeFactory());

    qzbtest::Bytes bankImage = Image("End");
    // The package writer makes the type code with its own function. It has to equal kHxqf, or the
    // factory would not be chosen for this entry.
    std::vector<std::uint8_t> image = vireo::pack::buildResourcePackage(
        {{"se/system_click", vireo::pack::makeTypeCode("hxqf"), 0, 7, {bankImage.begin(), bankImage.end()}}});
    Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData package(image.data(), std::uint32_t(image.size()));
    std::uint32_t bank = 0;
    {
        // The inner scope ends the life of the whole tree while the sound system still runs. The
        // bank id is kept outside it for the check afterwards.
        SG::ReferencePtr<SG::DagNode> parent(new (Mem::MakeTag(nullptr)) R::ResourceRoot(R::NameKey("holder")));
        ASSERT_NE(nullptr, R::BuildResourceTree(parent.Get(), R::NameKey("sounds"), &package));
        // The first child is the package's root and the child below it the folder \"se\"; the node
        // inside keeps only the part of the name after the slash.
        SG::DagNode* folder = parent->GetFirstChild()->GetFirstChild();
        ASSERT_NE(nullptr, folder);
        auto* node = SG::DownCast<Driver::SoundResourceNode>(folder->GetFirstChild());
        ASSERT_NE(nullptr, node);
        EXPECT_TRUE(SG::IsExactly(node, DefaultSoundResourceNode::typeInfo));
        EXPECT_STREQ("system_click", node->GetName());
        bank = node->GetBankId();
        EXPECT_NE(0u, bank);
        EXPECT_TRUE(BankExists(bank));
    }
    EXPECT_FALSE(BankExists(bank));  // the tree's release removed it
    // The factory set goes first, then the heap is taken out of use, and only then is it
    // destroyed, so nothing can allocate from a heap that is gone.
    R::DestroyResourceFactorySet();
    Alt::SetResourceSeparateHeap(nullptr);
    Alt::destroyAlternativeSpace(heap);
}

}  // namespace
