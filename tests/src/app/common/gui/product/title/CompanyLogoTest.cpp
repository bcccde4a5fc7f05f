// The boot logo on the stand-in device, stepped in ticks of 1/30 s: the full-screen logo's
// fade and marks, the small logo's hold, the skip taking effect at 1.5 s, the pictures carried
// in the program, what it draws in each state, a logo whose picture could not be made passed
// over, the resources released before the end, and the start-up's wait on a thread of its own.
#include <app/common/gui/filter/GuiNowLoadingProduct.h>
#include <app/common/gui/product/title/CompanyLogo.h>
#include <app/common/io/DecompressionStream.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace probe = ::plat::gpu::testing;

// Steps one logo object by hand and checks its state, brightness and the device calls it makes.
// The fixture builds device and target first, then the logo over a heap whose limit decides which
// pictures get a block. update moves time and state on, while updateResources makes or releases
// the pictures, so a start needs update, updateResources and update again, in that order. Times
// are counted in whole steps, so 0.5 s is 15 steps and the tolerances are fractions or multiples
// of one step. The last test moves the waiting side to a second thread and takes a mutex around
// each frame.
constexpr std::int32_t kStep = 10000;  // 1/30 s
constexpr float kStepSeconds = 1.0f / 30.0f;

// A heap that refuses blocks above a size, over the C runtime heap.
class LimitedHeap final : public Alt::ISpace {
public:
    // The default limit that make passes, the largest size_t, refuses nothing, because no size
    // compares above it.
    explicit LimitedHeap(std::size_t limit) : limit_(limit), inner_(Alt::createSystemHeapSpace("test heap")) {}
    // Blocks come from the inner heap, so whatever holds one has to give it back before this runs.
    ~LimitedHeap() override { Alt::destroySystemHeapSpace(inner_); }
    ISpace* GetSpace() override { return this; }
    std::uint32_t GetKind() override { return inner_->GetKind(); }
    // A refused request returns null before anything is recorded, so the count, alignment and
    // label describe accepted blocks only. A size equal to the limit passes: with 1024, a request
    // for 1024 bytes is forwarded and one for 1025 is not.
    Alt::IHandle* AllocateHandle(std::size_t size, std::uint32_t alignment, const char* label) override {
        if (size > limit_) return nullptr;
        ++allocations;
        lastAlignment = alignment;
        lastLabel = label;
        return inner_->AllocateHandle(size, alignment, label);
    }
    void FreeHandle(Alt::IHandle* handle) override { inner_->FreeHandle(handle); }
    void CompactLow() override {}
    void NotifyCompactionCandidates() override {}
    void CompactAlternating() override {}
    std::size_t GetSize() override { return 0; }
    void* GetMemory() override { return nullptr; }
    const char* GetName() override { return "test heap"; }
    void Lock() override {}
    void Unlock() override {}
    bool IsCompacting() override { return false; }
    void SetHooks(Alt::HandleAllocHook, Alt::HandleFreeHook) override {}
    Alt::IDebugSpace* GetDebugSpace() override { return nullptr; }

    std::int32_t allocations = 0;
    std::uint32_t lastAlignment = 0;
    // Holds the caller's pointer, not a copy, so the text must still exist when a test compares
    // it.
    const char* lastLabel = nullptr;

private:
    std::size_t limit_;
    Alt::SystemHeapSpace* inner_;
};

class CompanyLogoTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kWidth = 64, kHeight = 32;
    // The journal is reset before the device exists, so each test starts from an empty record. The
    // target is what drawOnce binds. A failed assertion here makes the test framework skip the
    // test body.
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        target = RI::CreateTexture2D(kWidth, kHeight, 1, RI::kUsageRenderTarget, 4);
        ASSERT_NE(target, nullptr);
    }
    // The logo goes first, while the device that made its resources is still up. Left to the
    // fixture's destructor, it would be destroyed only after Finalize.
    void TearDown() override {
        logo.reset();
        RI::DestroyTexture(target);
        RI::Finalize();
        probe::reset();
    }
    // The logo before its heap: its blocks go back first.
    CompanyLogo* make(std::size_t heapLimit = std::size_t(-1)) {
        // Matters on a second make within one test: assigning the new heap destroys the old one,
        // in which the previous logo still has its blocks.
        logo.reset();
        heap = std::make_unique<LimitedHeap>(heapLimit);
        logo.reset(new (Mem::MakeTag("test logo")) CompanyLogo(heap.get()));
        return logo.get();
    }
    // Started and through the resource step: the first logo's state.
    void startAndMake(bool fullScreen) {
        // The first update takes the logo from waiting to kResources, updateResources makes the
        // pictures there, and the second update enters the first logo. A failed assertion leaves
        // only this helper, not the calling test, which is why callers check the state again.
        logo->start(fullScreen);
        logo->update(kStep);
        ASSERT_EQ(logo->state(), CompanyLogo::kResources);
        logo->updateResources();
        ASSERT_TRUE(logo->resourcesReady());
        logo->update(kStep);
    }
    // Steps until the state changes, at most the seconds; the seconds it took.
    float runUntilLeaves(std::int32_t state, float seconds) {
        // Returns 0 without a step when the logo is already in another state. A result of at least
        // the given seconds means that the limit ended the loop. The step that leaves the state is
        // also followed by updateResources, so on reaching kRelease the release step has already
        // run once.
        float t = 0.0f;
        while (logo->state() == state && t < seconds) {
            logo->update(kStep);
            logo->updateResources();
            t += kStepSeconds;
        }
        return t;
    }
    // The journal is cleared after the target is bound and the scene begun, and copied before the
    // scene ends, so it holds just the calls made by draw.
    std::vector<probe::Entry> drawOnce() {
        RI::SetColorTarget(0, target->levelSurface);
        RI::SetDepthTarget(nullptr);
        RI::BeginScene();
        probe::clearJournal();
        logo->draw();
        std::vector<probe::Entry> journal = probe::journal();
        RI::EndScene();
        return journal;
    }
    static std::size_t countOf(const std::vector<probe::Entry>& journal, probe::Op op) {
        std::size_t n = 0;
        for (const auto& e : journal) n += e.op == op ? 1 : 0;
        return n;
    }

    RI::Texture* target = nullptr;
    std::unique_ptr<LimitedHeap> heap;
    std::unique_ptr<CompanyLogo> logo;
};

TEST(CompanyLogoPictures, ThePicturesInflateToTheirImages) {
    io::initDecompressionHeap();
    struct Case {
        bool fullScreen;
        std::uint32_t pixels, width, height;
        bool compressed;
    };
    for (const Case& c : {Case{false, CompanyLogo::kSmallPixels, 512, 64, true},
                          Case{true, CompanyLogo::kFullPixels, 1280, 720, false}}) {
        const CompanyLogoPicture& p = CompanyLogo::picture(c.fullScreen);
        // Checked before the buffer is sized from the same number, since the inflated bytes are
        // written straight into it.
        ASSERT_EQ(p.inflatedSize, c.pixels);
        std::vector<std::uint8_t> file(CompanyLogo::kHeaderSize + c.pixels);
        std::memcpy(file.data(), p.header, CompanyLogo::kHeaderSize);
        io::DecompressionStream stream;
        stream.acquire();
        // The header is carried as it is and only the pixels are deflated. Inflating them directly
        // behind the copied header gives one continuous picture file, which DDSInformation can
        // then read as a whole.
        ASSERT_EQ(stream.inflateWhole(p.pixels, p.deflatedSize, file.data() + CompanyLogo::kHeaderSize, c.pixels),
                  io::kInflateOk);
        const RI::DDSInformation info(file.data(), std::uint32_t(file.size()));
        ASSERT_TRUE(info.valid);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.compressed, c.compressed);
        EXPECT_EQ(info.levelCount[0], 1u);
        // Something is drawn: not every pixel byte is the same.
        bool varied = false;
        // Starts at the second pixel byte, so that the first comparison is between two pixel bytes
        // and never with the last byte of the header.
        for (std::size_t i = CompanyLogo::kHeaderSize + 1; i < file.size() && !varied; ++i) varied = file[i] != file[i - 1];
        EXPECT_TRUE(varied);
    }
    for (const bool full : {false, true})
        for (const bool pixel : {false, true}) {
            std::uint32_t size = 0;
            EXPECT_NE(CompanyLogo::programCode(full, pixel, &size), nullptr);
            EXPECT_GT(size, 0u);
        }
}

TEST_F(CompanyLogoTest, TheFullScreenLogoFadesInHoldsAndHandsOverAtThreeAndAHalfSeconds) {
    make();
    EXPECT_EQ(CompanyLogo::instance(), logo.get());
    logo->update(kStep);
    logo->updateResources();
    EXPECT_EQ(logo->state(), CompanyLogo::kWaiting) << "nothing before start";
    startAndMake(true);
    ASSERT_EQ(logo->state(), CompanyLogo::kFullScreen);
    EXPECT_EQ(heap->lastAlignment, CompanyLogo::kBlockAlignment);
    EXPECT_STREQ(heap->lastLabel, CompanyLogo::kBlockLabel);
    // One block for each picture: the small logo's is made now too, although the full-screen logo
    // comes first.
    EXPECT_EQ(heap->allocations, 2);
    // 14 steps are 0.467 s, just short of the full brightness that the 15th step reaches at 0.5 s.
    for (int i = 0; i < 14; ++i) logo->update(kStep);
    EXPECT_LT(logo->brightness(), 1.0f);
    logo->update(kStep);
    EXPECT_FLOAT_EQ(logo->brightness(), 1.0f) << "full after 0.5 s";
    // Held until 3.5 s, then black in 0.5 s.
    while (logo->elapsed() + kStepSeconds / 2 < CompanyLogo::kFullScreenEndSeconds) logo->update(kStep);
    // The half step of slack in the loop makes it stop on the step that reaches 3.5 s even if the
    // summed floats fall a little short. One step more could already be darker.
    EXPECT_FLOAT_EQ(logo->brightness(), 1.0f);
    EXPECT_EQ(logo->state(), CompanyLogo::kFullScreen);
    const float fade = runUntilLeaves(CompanyLogo::kFullScreen, 2.0f);
    // The 0.5 s fade plus one step for the change of state, about 0.533 s. The tolerance accepts
    // 15 to 17 steps.
    EXPECT_NEAR(fade, 0.5f + kStepSeconds, kStepSeconds * 1.5f);
    EXPECT_EQ(logo->state(), CompanyLogo::kSmall);
    EXPECT_FLOAT_EQ(logo->brightness(), 0.0f) << "the small logo from black";
    // A second start changes nothing.
    logo->start(false);
    EXPECT_TRUE(logo->showsFullScreenLogo());
}

TEST_F(CompanyLogoTest, TheSmallLogoStaysUntilASkipAndTheSkipWaitsForOneAndAHalfSeconds) {
    make();
    startAndMake(false);
    // A result of ten seconds or more shows that the limit ran out, not that the state changed.
    ASSERT_EQ(logo->state(), CompanyLogo::kSmall) << "any other start begins with the small logo";
    // Ten seconds without a skip: it stays at full brightness.
    EXPECT_GE(runUntilLeaves(CompanyLogo::kSmall, 10.0f), 10.0f);
    EXPECT_FLOAT_EQ(logo->brightness(), 1.0f);
    // The 1.5 s hold is long past, so the fade-out can begin at once and two seconds are ample.
    logo->requestSkip();
    runUntilLeaves(CompanyLogo::kSmall, 2.0f);
    EXPECT_EQ(logo->state(), CompanyLogo::kRelease);
    // The resource step releases, then the logos are over.
    logo->updateResources();
    EXPECT_FALSE(logo->resourcesReady());
    EXPECT_FALSE(logo->canShow(false));
    logo->update(kStep);
    EXPECT_EQ(logo->state(), CompanyLogo::kFinished);
    EXPECT_FALSE(logo->isRunning());
}

TEST_F(CompanyLogoTest, ASkipBeforeOneAndAHalfSecondsActsThere) {
    make();
    startAndMake(true);
    // At 0.4 s the logo is still fading in, so the skip arrives before the earliest moment at
    // which it may act.
    for (int i = 0; i < 12; ++i) logo->update(kStep);  // 0.4 s
    logo->requestSkip();
    float t = 0.4f;
    for (float before = logo->brightness(); logo->state() == CompanyLogo::kFullScreen && t < 5.0f;) {
        logo->update(kStep);
        t += kStepSeconds;
        // The first fall in brightness marks the start of the fade-out. Steps that rise or stay
        // level only move the value compared against.
        if (logo->brightness() < before) break;
        before = logo->brightness();
    }
    EXPECT_NEAR(t, CompanyLogo::kHoldSeconds, kStepSeconds * 1.5f) << "the fade-out starts at 1.5 s";
    runUntilLeaves(CompanyLogo::kFullScreen, 1.0f);
    ASSERT_EQ(logo->state(), CompanyLogo::kSmall);
    // The skip stands: the small logo leaves at its own 1.5 s, after its fade.
    const float small = runUntilLeaves(CompanyLogo::kSmall, 4.0f);
    // No second skip is requested, so the first one must outlive the change of logo: 1.5 s of hold
    // and 0.5 s of fade, within three steps.
    EXPECT_NEAR(small, 1.5f + 0.5f, kStepSeconds * 3);
}

TEST_F(CompanyLogoTest, ALogoWithoutItsPictureIsPassedOver) {
    // The full-screen block does not fit: straight to the small logo.
    make(CompanyLogo::kSmallBlockSize);
    startAndMake(true);
    // The limit equals the small block's size, which still passes, while the full-screen block is
    // refused. resourcesReady held all the same: it tells that the resource step has run, not that
    // both pictures exist.
    EXPECT_TRUE(logo->canShow(false));
    EXPECT_FALSE(logo->canShow(true));
    EXPECT_EQ(logo->state(), CompanyLogo::kSmall);
    // Neither fits: no logo, over once a skip is asked.
    make(1024);
    startAndMake(false);
    EXPECT_EQ(logo->state(), CompanyLogo::kSmall);
    // 60 steps are 2 s, past the 1.5 s hold, so it is the absent skip that keeps the state here.
    for (int i = 0; i < 60; ++i) logo->update(kStep);
    EXPECT_EQ(logo->state(), CompanyLogo::kSmall);
    logo->requestSkip();
    logo->update(kStep);
    // One update is enough, as there is no visible logo to fade out.
    EXPECT_EQ(logo->state(), CompanyLogo::kRelease);
    logo->updateResources();
    logo->update(kStep);
    EXPECT_EQ(logo->state(), CompanyLogo::kFinished);
    // A picture of the wrong size is not made either.
    CompanyLogoPicture wrong = CompanyLogo::picture(false);
    // Only the size differs from the real picture, and the new heap has no limit, so the refusal
    // can come from the size check alone.
    wrong.inflatedSize = 1000;
    logo.reset();
    heap = std::make_unique<LimitedHeap>(std::size_t(-1));
    logo.reset(new (Mem::MakeTag("test logo")) CompanyLogo(heap.get(), &wrong, nullptr));
    startAndMake(true);
    EXPECT_EQ(logo->state(), CompanyLogo::kFullScreen);
    EXPECT_FALSE(logo->canShow(false));
    // The small picture is turned down before a block is requested for it, otherwise the count
    // would be 2.
    EXPECT_EQ(heap->allocations, 1) << "only the full-screen block";
}

TEST_F(CompanyLogoTest, ItClearsUntilALogoShowsAndDrawsAFanAtTheHalfPixelOffsets) {
    make();
    auto clears = [&] { return countOf(drawOnce(), probe::Op::Clear); };
    EXPECT_EQ(clears(), 1u) << "state 0";
    logo->start(true);
    logo->update(kStep);
    EXPECT_EQ(clears(), 1u) << "state 1";
    logo->updateResources();
    logo->update(kStep);
    ASSERT_EQ(logo->state(), CompanyLogo::kFullScreen);
    for (const CompanyLogo::State state : {CompanyLogo::kFullScreen, CompanyLogo::kSmall}) {
        const std::vector<probe::Entry> journal = drawOnce();
        EXPECT_EQ(countOf(journal, probe::Op::Clear), 0u);
        std::vector<const probe::Entry*> drawn;
        for (const auto& e : journal)
            if (e.op == probe::Op::DrawUser) drawn.push_back(&e);
        ASSERT_EQ(drawn.size(), 1u) << state;
        // A vertex is five floats of four bytes, so four of them fill the 80 bytes copied into the
        // array below.
        EXPECT_EQ(drawn[0]->stride, 20u);
        ASSERT_EQ(drawn[0]->vertices.size(), 4u * 20u);
        float vertices[4][5], expected[4][5];
        std::memcpy(vertices, drawn[0]->vertices.data(), sizeof vertices);
        filter::GuiNowLoadingFilter::fullScreenQuad(expected, float(kWidth), float(kHeight));
        for (int v = 0; v < 4; ++v)
            for (int c = 0; c < 5; ++c) EXPECT_FLOAT_EQ(vertices[v][c], expected[v][c]) << v << "," << c;
        // Clip space is 2 units high, so half a pixel of 32 rows is 1/32 and the edge lies at
        // -0.96875 instead of -1.
        EXPECT_FLOAT_EQ(vertices[2][1], 1.0f / kHeight - 1.0f);
        // The small logo's program takes the brightness and two rectangles, the full-screen one
        // the brightness and the division.
        EXPECT_GE(countOf(journal, probe::Op::SetPixelShaderConstant), state == CompanyLogo::kSmall ? 3u : 2u);
        // Carries the logo over to the small one for the second pass. On that pass the state
        // already differs, so the call returns without a step.
        runUntilLeaves(CompanyLogo::kFullScreen, 5.0f);
    }
    logo->requestSkip();
    runUntilLeaves(CompanyLogo::kSmall, 3.0f);
    ASSERT_EQ(logo->state(), CompanyLogo::kRelease);
    EXPECT_EQ(clears(), 1u) << "state 5";
}

TEST_F(CompanyLogoTest, TheStartUpsWaitReturnsOnceTheLogoEnds) {
    make();
    // Nothing in this test requests a skip, although the small logo holds until there is one.
    startAndMake(false);
    std::mutex application;
    // The callbacks capture nothing and reach the lock and the flag through the void pointer. The
    // waiter is joined before this goes out of scope.
    struct Context {
        std::mutex* lock;
        std::atomic<bool> leaving{false};
    } context{&application};
    std::atomic<bool> returned{false}, finished{false};
    std::thread waiter([&] {
        finished = logo->finish([](void* c) { static_cast<Context*>(c)->lock->lock(); },
                                [](void* c) { static_cast<Context*>(c)->lock->unlock(); },
                                [](void* c) { return static_cast<Context*>(c)->leaving.load(); }, &context);
        // Set after the result is stored, so once the main loop sees it, the outcome is already
        // there.
        returned = true;
    });
    // The main thread's frames, under the application lock, until the wait has returned (at
    // most 20 s of logo time and 10 s of real time).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int frame = 0; frame < 600 && !returned && std::chrono::steady_clock::now() < until; ++frame) {
        {
            std::lock_guard<std::mutex> hold(application);
            logo->update(kStep);
            logo->updateResources();
        }
        // Sleeps with the lock released, which gives the waiting thread its turn to take it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // If the frames ran out first, the flag gives the wait a reason to stop. Without it, join
    // would block for as long as finish does.
    if (!returned) context.leaving = true;
    waiter.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(logo->state(), CompanyLogo::kFinished);
}

}  // namespace
}  // namespace vireo::gui::test
