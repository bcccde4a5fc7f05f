/*
 * Steps the boot logos through a small state machine and draws the one that is due, or black.
 * update alone changes the state; updateResources answers kResources by making the textures and
 * programs and kRelease by giving them back, and reports both through resourcesReady_, on which
 * update waits. After start, both therefore have to keep running for the logos to reach kFinished.
 * finish only asks for a skip and polls, so it must not block the thread that makes those calls.
 */
#include <app/common/gui/product/title/CompanyLogo.h>

#include <app/common/gui/filter/GuiNowLoadingProduct.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/io/DecompressionStream.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/StaticHandle.h>
#include <Kiva/Engine/Memory/Space.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui {

// The compiled programs (shaders/CompanyLogo.hlsl, by vireo-shaders) and the pictures
// (made by ImageMagick, embedded by vireo-logo).
namespace CompanyLogoCode {
using Varn::Kiva::Engine::Memory::Alternative::IHandle;
IHandle& SmallLogoVS();
IHandle& SmallLogoPS();
IHandle& FullScreenLogoVS();
IHandle& FullScreenLogoPS();
const CompanyLogoPicture& SmallLogoPicture();
const CompanyLogoPicture& FullScreenLogoPicture();
}  // namespace CompanyLogoCode

namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

constexpr std::int32_t kSmallIndex = 0, kFullIndex = 1;
constexpr std::uint32_t kWaitStepMs = 30;

// Set by the newest logo; a destructor clears it only when it still names that logo, so an older
// one going away does not unregister a newer.
CompanyLogo* gInstance = nullptr;

// The space's memory lies in the program: one logo at a time uses it.
alignas(16) unsigned char gSpaceMemory[CompanyLogo::kSpaceSize];

}  // namespace

const CompanyLogoPicture& CompanyLogo::picture(bool fullScreen) {
    return fullScreen ? CompanyLogoCode::FullScreenLogoPicture() : CompanyLogoCode::SmallLogoPicture();
}

const void* CompanyLogo::programCode(bool fullScreen, bool pixel, std::uint32_t* size) {
    Alt::IHandle& handle = fullScreen ? (pixel ? CompanyLogoCode::FullScreenLogoPS() : CompanyLogoCode::FullScreenLogoVS())
                                      : (pixel ? CompanyLogoCode::SmallLogoPS() : CompanyLogoCode::SmallLogoVS());
    if (size) *size = handle.GetSize();
    return handle.GetAddress();
}

CompanyLogo::CompanyLogo(Alt::ISpace* heap, const CompanyLogoPicture* small, const CompanyLogoPicture* full)
    : heap_(heap), pictures_{small ? small : &picture(false), full ? full : &picture(true)} {
    gInstance = this;
}

CompanyLogo::~CompanyLogo() {
    // The programs' objects were made inside space_, so they are released before that space is
    // destroyed.
    releaseResources();
    if (space_) Mem::DestroySpace(space_);
    space_ = nullptr;
    if (gInstance == this) gInstance = nullptr;
}

CompanyLogo* CompanyLogo::instance() { return gInstance; }

void CompanyLogo::start(bool fullScreen) {
    if (started_) return;
    showFullScreenLogo_ = fullScreen ? 1 : 0;
    started_ = 1;
}

bool CompanyLogo::canShow(bool fullScreen) const {
    const Logo& logo = logos_[fullScreen ? kFullIndex : kSmallIndex];
    return logo.texture && logo.vertex && logo.vertex->shader && logo.pixel && logo.pixel->shader;
}

void CompanyLogo::fade(float dt, bool fadingOut) {
    // At 2 per second a step of 5000 ticks (1/60 s) moves the brightness by about 0.033, so a full
    // fade takes half a second. The clamp makes a fade-out land on exactly 0.0, which update
    // compares against.
    brightness_ = std::clamp(brightness_ + (fadingOut ? -kFadePerSecond : kFadePerSecond) * dt, 0.0f, 1.0f);
}

void CompanyLogo::update(std::int32_t step) {
    const float dt = float(step) / float(kTicksPerSecond);
    const bool skip = skipRequested_.load() != 0;
    switch (state_.load()) {
    case kWaiting:
        if (started_) {
            elapsed_ = brightness_ = 0.0f;
            state_.store(kResources);
        }
        break;
    case kResources:
        if (resourcesReady()) {
            elapsed_ = brightness_ = 0.0f;
            // A logo without its picture is passed over.
            state_.store(showFullScreenLogo_ && canShow(true) ? kFullScreen : kSmall);
        }
        break;
    case kFullScreen:
        elapsed_ += dt;
        // Before 1.5 s a skip is remembered but not obeyed; from 1.5 s it starts the fade, and
        // from 3.5 s the fade starts anyway. A skip asked at 0.2 s gives black at about 2.0 s, no
        // skip at about 4.0 s.
        if (elapsed_ >= kHoldSeconds) fadingOut3_ = elapsed_ < kFullScreenEndSeconds ? skip : 1;
        fade(dt, fadingOut3_);
        // Brightness can also be 0 at the start of the fade-in, so the zero counts only while
        // fading out.
        if (fadingOut3_ && brightness_ == 0.0f) {
            elapsed_ = brightness_ = 0.0f;
            state_.store(kSmall);
        }
        break;
    case kSmall:
        if (!canShow(false)) {
            // Without its picture the small logo leaves the screen black until the skip, with no
            // hold time.
            if (skip) state_.store(kRelease);
            break;
        }
        elapsed_ += dt;
        if (elapsed_ >= kHoldSeconds) fadingOut4_ = skip;
        fade(dt, fadingOut4_);
        if (fadingOut4_ && brightness_ == 0.0f) state_.store(kRelease);
        break;
    case kRelease:
        // kFinished comes only after updateResources has cleared the flag, so once isRunning
        // answers false the textures and programs have been released.
        if (!resourcesReady()) {
            state_.store(kFinished);
            debugPrintf("[CompanyLogo] the logos are done\n");
        }
        break;
    default: break;
    }
}

void CompanyLogo::updateResources() {
    const std::int32_t state = state_.load();
    // resourcesMade_ is not cleared again, so the making is tried once, even when it fails.
    if (state == kResources && !resourcesMade_) {
        resourcesMade_ = 1;
        makeResources();
        // Whatever could be made: a logo that could not is passed over, never waited for.
        resourcesReady_.store(1);
    } else if (state == kRelease && resourcesReady()) {
        // Released first, flag cleared second: update takes the cleared flag as leave to finish.
        releaseResources();
        resourcesReady_.store(0);
    }
}

void CompanyLogo::makeResources() {
    if (!space_) space_ = Mem::CreateSpace(Mem::kComplexLink, kSpaceSize, gSpaceMemory, kSpaceName);
    // The programs' objects live in the logo's own space.
    if (space_) Mem::PushCurrentSpace(space_);
    for (const bool full : {false, true}) {
        Logo& logo = logos_[full ? kFullIndex : kSmallIndex];
        std::uint32_t vertexSize = 0, pixelSize = 0;
        const void* vertexCode = programCode(full, false, &vertexSize);
        const void* pixelCode = programCode(full, true, &pixelSize);
        RI::CreateVertexShader(logo.vertex, vertexCode, vertexSize);
        RI::CreatePixelShader(logo.pixel, pixelCode, pixelSize);
        if (logo.pixel) {
            const RI::ShaderConstantTable& constants = logo.pixel->constants;
            // The rectangles belong to the small program and the division to the full-screen one;
            // the handles a program does not use stay 0, and drawLogo leaves them alone.
            logo.screenRectangle = full ? 0 : RI::FnvNameIndex::find(constants, "s_screenRectangle");
            logo.textureRectangle = full ? 0 : RI::FnvNameIndex::find(constants, "s_textureRectangle");
            logo.brightness = RI::FnvNameIndex::find(constants, "s_brightness");
            logo.division = full ? RI::FnvNameIndex::find(constants, "s_division") : 0;
        }
    }
    // Popped before the pictures are made: they take their blocks from heap_ or the separate heap,
    // and a full-screen block of 921728 bytes could not fit in the 46320 of this space.
    if (space_) Mem::PopCurrentSpace();
    makePicture(logos_[kSmallIndex], *pictures_[kSmallIndex], kSmallPixels);
    makePicture(logos_[kFullIndex], *pictures_[kFullIndex], kFullPixels);
    for (const bool full : {false, true})
        if (!canShow(full))
            debugPrintf("[CompanyLogo] the %s logo could not be made: it is passed over\n", full ? "full-screen" : "small");
}

void CompanyLogo::makePicture(Logo& logo, const CompanyLogoPicture& picture, std::uint32_t expectedPixels) {
    // The stored size must match exactly, because the block is cut for expectedPixels and the
    // inflater is given that much room.
    if (picture.inflatedSize != expectedPixels || !picture.header || !picture.pixels) return;
    Alt::ISpace* heap = heap_ ? heap_ : Alt::GetResourceSeparateHeap();
    const std::uint32_t size = kHeaderSize + expectedPixels;
    Alt::IHandle* block = heap ? heap->AllocateHandle(size, kBlockAlignment, kBlockLabel) : nullptr;
    if (!block) return;
    auto* bytes = static_cast<std::uint8_t*>(block->Lock());
    // Header and pixels lie back to back, 128 bytes then 32768 or 921600, which gives the texture
    // call a complete DDS image in memory.
    std::memcpy(bytes, picture.header, kHeaderSize);
    io::initDecompressionHeap();
    io::DecompressionStream stream;
    stream.acquire();
    const bool inflated =
        stream.inflateWhole(picture.pixels, picture.deflatedSize, bytes + kHeaderSize, expectedPixels) == io::kInflateOk;
    stream.release();
    logo.texture = inflated ? RI::CreateTextureOfKind(2, bytes, size) : nullptr;
    block->Unlock();
    if (!logo.texture) {
        // On failure the block goes back at once and logo.block stays null, so canShow is false
        // and releaseResources has no block to free.
        heap->FreeHandle(block);
        return;
    }
    logo.block = block;
}

void CompanyLogo::releaseResources() {
    // Runs at kRelease and again from the destructor, so each pointer is cleared as it is given
    // up. The texture goes before the block with the bytes it was made from, and the block goes
    // back to its own space, since heap_ may be null.
    for (Logo& logo : logos_) {
        RI::DestroyTexture(logo.texture);
        logo.texture = nullptr;
        if (logo.block) {
            if (Alt::ISpace* heap = logo.block->GetSpace()) heap->FreeHandle(logo.block);
        }
        logo.block = nullptr;
        logo.vertex.reset();
        logo.pixel.reset();
    }
}

void CompanyLogo::draw() {
    const std::int32_t state = state_.load();
    if (state == kFullScreen && canShow(true)) {
        drawLogo(logos_[kFullIndex], true);
    } else if (state == kSmall && canShow(false)) {
        drawLogo(logos_[kSmallIndex], false);
    } else if (state != kFinished) {
        // Black until a logo shows, and between the logos and the game.
        const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        RI::Clear(1, black, 1.0f, 0);
    }
}

void CompanyLogo::drawLogo(const Logo& logo, bool fullScreen) {
    float width = 1280.0f, height = 720.0f;
    if (RI::Surface* target = RI::GetColorTarget(0)) {
        width = float(std::max(1u, target->desc.width));
        height = float(std::max(1u, target->desc.height));
    }
    constexpr std::uint32_t kClamp = 2, kLinear = 2, kNoMip = 0;
    RI::SetDepthEnable(false);
    RI::SetAlphaTestEnable(false);
    // With blending off the fade comes from the brightness constant alone, and the old contents of
    // the target do not show through.
    RI::SetAlphaBlendEnable(false);
    RI::SetCullMode(0);
    RI::renderSetTexture(0, logo.texture);
    RI::setSamplerAddress(0, kClamp, kClamp, kClamp, 0);
    RI::setSamplerFilter(0, kLinear, kLinear, kNoMip, 0);
    RI::renderSetVertexShader(logo.vertex.get());
    RI::renderSetPixelShader(logo.pixel.get());
    const float brightness[4] = {brightness_, brightness_, brightness_, brightness_};
    RI::setShaderConstantByHandle(logo.pixel.get(), logo.brightness, brightness);
    if (fullScreen) {
        const float division[4] = {kDivision, kDivision, kDivision, kDivision};
        RI::setShaderConstantByHandle(logo.pixel.get(), logo.division, division);
    } else {
        const float screen[4] = {width, height, 0.0f, 0.0f};
        const float texture[4] = {kSmallWidth, kSmallHeight, 0.0f, 0.0f};
        RI::setShaderConstantByHandle(logo.pixel.get(), logo.screenRectangle, screen);
        RI::setShaderConstantByHandle(logo.pixel.get(), logo.textureRectangle, texture);
    }
    float quad[4][5];
    filter::GuiNowLoadingFilter::fullScreenQuad(quad, width, height);
    RI::DrawPrimitiveUP(RI::kPrimitiveTriangleFan, 4, RI::kVertexPosition | RI::VertexTexCoords(1), sizeof quad[0],
                        quad);
    RI::renderSetVertexShader(nullptr);
    RI::renderSetPixelShader(nullptr);
    RI::renderSetTexture(0, nullptr);
    // The calls above set states without going through the manager's render context, which
    // therefore has to forget the ones it remembers.
    if (GuiManager* manager = getGuiManager()) manager->getRenderContext().forgetDrawStates();
}

bool CompanyLogo::finish(void (*lock)(void*), void (*unlock)(void*), bool (*leaving)(void*), void* context) {
    for (;;) {
        // The test and the skip share one hold of the lock; it is let go before leaving and the
        // sleep, so that another thread can take it and move the logos on.
        if (lock) lock(context);
        const bool running = isRunning();
        if (running) requestSkip();
        if (unlock) unlock(context);
        if (!running) return true;
        if (leaving && leaving(context)) return false;
        plat::os::sleepMilliseconds(kWaitStepMs);
    }
}

}  // namespace vireo::gui
