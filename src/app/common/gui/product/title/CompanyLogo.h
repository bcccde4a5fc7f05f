// The boot logos, shown while the game starts, before the GUI exists: the full-screen logo
// (area 0 in run mode 1 only) fades in, holds and fades out at 3.5 s (from 1.5 s once the
// start-up asked to skip), then the small logo fades in and stays until a skip is asked and
// 1.5 s have passed, then fades out; fades run at 2 per second. It draws straight to the
// screen with its own two program pairs and two pictures carried in the program (a DDS
// header and zlib-deflated pixels each), made in the application's resource step and
// released there once the logos are over. A logo whose picture or programs could not be made
// is passed over (the small one once a skip is asked), so the logos always end. Not a screen
// of the GUI manager: the application owns it. start, update, draw and updateResources run on
// the main thread; requestSkip and isRunning come from the start-up thread under the
// application lock. The flags are written by one side and read by the other.
#pragma once
#include <Kiva/Engine/Memory/Object.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace Varn::Kiva::Engine::Memory {
class Space;
}
namespace Varn::Kiva::Engine::Memory::Alternative {
class ISpace;
class IHandle;
}  // namespace Varn::Kiva::Engine::Memory::Alternative
namespace Varn::Kiva::Engine::Dw::RenderInterface {
class VertexShader;
class PixelShader;
class Texture;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace vireo::gui {

// A picture carried in the program: its 128-byte DDS header and its deflated pixels.
struct CompanyLogoPicture {
    const std::uint8_t* header;
    const std::uint8_t* pixels;
    std::uint32_t deflatedSize;
    std::uint32_t inflatedSize;
};

class CompanyLogo : public Varn::Kiva::Engine::Memory::Object {
public:
    enum State : std::int32_t {
        kWaiting = 0,
        kResources = 1,
        kFullScreen = 3,
        kSmall = 4,
        kRelease = 5,
        kFinished = 6,
    };
    static constexpr const char* kSpaceName = "CompanySpace";
    static constexpr std::uint32_t kSpaceSize = 46320;
    static constexpr const char* kBlockLabel = "Vireo.GUI.CompanyLogo";
    static constexpr std::uint32_t kBlockAlignment = 128;
    static constexpr std::uint32_t kHeaderSize = 128;
    static constexpr std::uint32_t kSmallPixels = 32768;   // 512 x 64, DXT5
    static constexpr std::uint32_t kFullPixels = 921600;   // 1280 x 720, 8-bit luminance
    static constexpr std::uint32_t kSmallBlockSize = kHeaderSize + kSmallPixels;
    static constexpr std::uint32_t kFullBlockSize = kHeaderSize + kFullPixels;
    static constexpr float kFadePerSecond = 2.0f;
    static constexpr float kHoldSeconds = 1.5f;
    static constexpr float kFullScreenEndSeconds = 3.5f;
    static constexpr float kDivision = 0.35555556f;
    static constexpr float kSmallWidth = 512.0f, kSmallHeight = 64.0f;
    static constexpr std::int32_t kTicksPerSecond = 300000;

    // The pictures carried in the program, and the compiled programs (pixel or vertex, of the
    // full-screen or the small pair) with their size.
    static const CompanyLogoPicture& picture(bool fullScreen);
    static const void* programCode(bool fullScreen, bool pixel, std::uint32_t* size);

    // heap: where the picture blocks come from (null: the resource separate heap); small and
    // full: other pictures than the program's (tests).
    explicit CompanyLogo(Varn::Kiva::Engine::Memory::Alternative::ISpace* heap = nullptr,
                         const CompanyLogoPicture* small = nullptr, const CompanyLogoPicture* full = nullptr);
    ~CompanyLogo() override;
    CompanyLogo(const CompanyLogo&) = delete;
    CompanyLogo& operator=(const CompanyLogo&) = delete;

    // The registered logo (the last one made, while it lives), or null.
    static CompanyLogo* instance();

    // Only the first call counts.
    void start(bool fullScreen);
    void requestSkip() { skipRequested_.store(1); }
    bool isRunning() const { return state_.load() != kFinished; }
    // step in ticks of 1/300000 s.
    void update(std::int32_t step);
    void updateResources();
    void draw();

    // Under the caller's lock (lock and unlock with context) until the logos are over: asks to
    // skip and sleeps 30 ms between looks. Returns early when leaving answers true (null:
    // never), false then.
    bool finish(void (*lock)(void*), void (*unlock)(void*), bool (*leaving)(void*), void* context);

    std::int32_t state() const { return state_.load(); }
    float brightness() const { return brightness_; }
    float elapsed() const { return elapsed_; }
    bool resourcesReady() const { return resourcesReady_.load() != 0; }
    bool isStarted() const { return started_ != 0; }
    bool showsFullScreenLogo() const { return showFullScreenLogo_ != 0; }
    // The logo's texture and programs were made.
    bool canShow(bool fullScreen) const;

private:
    struct Logo {
        std::unique_ptr<Varn::Kiva::Engine::Dw::RenderInterface::VertexShader> vertex;
        std::unique_ptr<Varn::Kiva::Engine::Dw::RenderInterface::PixelShader> pixel;
        Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture = nullptr;
        Varn::Kiva::Engine::Memory::Alternative::IHandle* block = nullptr;
        std::uint32_t screenRectangle = 0, textureRectangle = 0, brightness = 0, division = 0;  // constant handles
    };
    void makeResources();
    void makePicture(Logo& logo, const CompanyLogoPicture& picture, std::uint32_t expectedPixels);
    void releaseResources();
    void fade(float dt, bool fadingOut);
    void drawLogo(const Logo& logo, bool fullScreen);

    Varn::Kiva::Engine::Memory::Alternative::ISpace* heap_;
    const CompanyLogoPicture* pictures_[2];  // small, full screen
    Varn::Kiva::Engine::Memory::Space* space_ = nullptr;
    Logo logos_[2];  // small, full screen
    std::atomic<std::int32_t> state_{kWaiting};
    std::atomic<std::uint8_t> resourcesReady_{0};
    std::atomic<std::uint8_t> skipRequested_{0};
    std::uint8_t showFullScreenLogo_ = 0;
    std::uint8_t started_ = 0;
    std::uint8_t resourcesMade_ = 0;
    std::uint8_t fadingOut3_ = 0;
    std::uint8_t fadingOut4_ = 0;
    float elapsed_ = 0.0f;
    float brightness_ = 0.0f;
};

}  // namespace vireo::gui
