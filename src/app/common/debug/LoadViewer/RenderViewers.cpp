#include <app/common/debug/LoadViewer/RenderViewers.h>

#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/effect/ScreenEnvHolderSet.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Fw/Draw/FrameworkDrawManager.h>
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/Graphics/PostEffectController.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <cstdio>
#include <cstring>

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Fw = ::Varn::Kiva::Engine::Fw::Framework;

namespace vireo::debug::LoadViewer {
namespace {

void* gDrawLayerList = nullptr;
void* gHolderList = nullptr;
void* gResolveList = nullptr;

constexpr const char* kBlank = "\x81\x40";  // 　 (full-width blank): no value

DrawLayerCounts frameworkLayerCounts(std::int32_t layer) {
    DrawLayerCounts out{};
    if (const Fw::Draw::FrameworkDrawManager* draw = Fw::Draw::GetFrameworkDrawManager()) {
        const Fw::Draw::FrameworkDrawManager::LayerCounts c = draw->GetLayerCounts(layer);
        out = {c.drawTag, c.drawDepthTag, c.drawShadowTag, c.visibleObjects, c.occlusion};
    }
    return out;
}

ResolveRequests engineResolves() {
    ResolveRequests out{};
    if (const auto* renderer = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawManager()) {
        out.rendererColor = renderer->GetResolveCounts().color;
        out.rendererDepth = renderer->GetResolveCounts().depth;
    }
    if (Fw::Framework* framework = Fw::GetApplication())
        if (const auto* effects = framework->GetVfxManager()) effects->GetResolveCounts(out.effectColor, out.effectDepth);
    out.postEffectDepth = Fw::Graphics::PostEffectController::GetInstance().needsDepthResolve();
    return out;
}

DrawLayerCounts (*gLayerReader)(std::int32_t) = nullptr;
ResolveRequests (*gResolveReader)() = nullptr;

// At most 31 characters of a Shift_JIS name, never splitting a pair.
void cutName(char (&out)[32], const char* name) {
    std::size_t n = 0;
    while (name[n] != '\0' && n < 31) {
        const auto b = std::uint8_t(name[n]);
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (lead && (n + 1 >= 31 || name[n + 1] == '\0')) break;
        n += lead ? 2 : 1;
    }
    std::memcpy(out, name, n);
    out[n] = '\0';
}

}  // namespace

// ---- DrawLayerList ----

const char* DrawLayerList::layerName(std::int32_t layer) {
    static constexpr const char* kNames[kLayers] = {
        "\x82\x52\x82\x63\x95\x60\x89\xe6",  // ３Ｄ描画
        "MSAA\x8c\xe3\x82\xcc\x95\x60\x89\xe6(\x96\xa2\x8e\x67\x97\x70)",  // MSAA後の描画(未使用)
        "\x83\x7c\x83\x58\x83\x67\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x8c\xe3\x82\xcc\x95\x60\x89\xe6",  // ポストエフェクト後の描画
        "\x83\x52\x83\x93\x83\x7c\x83\x57\x83\x62\x83\x67\x95\x60\x89\xe6",  // コンポジット描画
    };
    return layer >= 0 && layer < kLayers ? kNames[layer] : "";
}

DrawLayerList::DrawLayerList() {
    claimInstance(gDrawLayerList, this, "DrawLayerList");
    for (Row*& row : rows_) row = new (viewerSpace(), Mem::MakeTag("Vireo.Debug.LoadViewer")) Row();
    rowCount_ = kLayers;
}

DrawLayerList::~DrawLayerList() {
    for (Row* row : rows_) delete row;
    delete header_;
    releaseInstance(gDrawLayerList, this, "DrawLayerList");
}

void DrawLayerList::update() {
    Component::update();
    if (header_ == nullptr && (header_ = new (viewerSpace(), Mem::MakeTag("Vireo.Debug.LoadViewer")) Row()) != nullptr)
        std::snprintf(header_->text, sizeof header_->text, "%s",
                      "  Layer                   VisibleObject  DrawShadowTag DrawDepthTag DrawTag Occlusion");
    for (std::int32_t i = 0; i < kLayers; ++i) {
        if (rows_[i] == nullptr) continue;
        const DrawLayerCounts c = gLayerReader != nullptr ? gLayerReader(i) : frameworkLayerCounts(i);
        char name[32];
        cutName(name, layerName(i));
        std::snprintf(rows_[i]->text, sizeof rows_[i]->text, "  %-32s %4d           %4d         %4d    %4d      %4d", name,
                      std::int32_t(c.visibleObjects), std::int32_t(c.drawShadowTag), std::int32_t(c.drawDepthTag),
                      std::int32_t(c.drawTag), std::int32_t(c.occlusion));
    }
    setSize(532, 64);
}

void DrawLayerList::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    if (header_ != nullptr) printText(header_->text, x + 2, y + 2, colors::kLightGrey);
    for (std::int32_t i = 0; i < kLayers; ++i)
        if (rows_[i] != nullptr) printText(rows_[i]->text, x + 2, y + 14 + kLineHeight * i, colors::kLightGrey);
}

// ---- ScreenEnvHolderList ----

ScreenEnvHolderList::ScreenEnvHolderList() { claimInstance(gHolderList, this, "ScreenEnvHolderList"); }
ScreenEnvHolderList::~ScreenEnvHolderList() { releaseInstance(gHolderList, this, "ScreenEnvHolderList"); }

void ScreenEnvHolderList::update() {
    Component::update();
    using Set = effect::ScreenEnvHolderSet;
    static constexpr const char* kRows[Set::kEffectCount] = {
        "Shadow", "ShadowDirection", "PropagateMesh", "CelestialSphere", "DepthSphere", "VolumetricLight", "DepthOfField",
        "DepthOfField2", "ChromaticAberration", "Glare", "FilmicCorrection", "ColorCorrectionMatrix",
        "ColorCorrectionLookUpTable",
    };
    static constexpr std::int32_t kColumns[6] = {Set::kDebug,    Set::kGui,         Set::kEffects,
                                                 Set::kCutscene, Set::kApplication, Set::kLayout};
    const Set* set = effect::getScreenEnvHolderSet();
    std::snprintf(lines_[0], sizeof lines_[0], "                           %s", "DBG GUI VFX CUT APL LAY");
    for (std::int32_t r = 0; r < Set::kEffectCount; ++r) {
        const char* mark[6];
        for (std::int32_t c = 0; c < 6; ++c) {
            const std::uint8_t* onOff = set != nullptr ? set->holders[kColumns[c]].effects[r] : nullptr;
            mark[c] = onOff == nullptr ? kBlank : *onOff != 0 ? kMarkYes : kMarkNo;
        }
        std::snprintf(lines_[r + 1], sizeof lines_[r + 1], "%-27s %s  %s  %s  %s  %s  %s", kRows[r], mark[0], mark[1],
                      mark[2], mark[3], mark[4], mark[5]);
    }
    setSize(304, 172);
}

void ScreenEnvHolderList::draw() {
    for (std::int32_t k = 0; k < kLines; ++k)
        printText(lines_[k], std::int32_t(getX()) + 2, std::int32_t(getY()) + 2 + kLineHeight * k, colors::kLightGrey);
}

// ---- IntermediateResolveList ----

IntermediateResolveList::IntermediateResolveList() { claimInstance(gResolveList, this, "IntermediateResolveList"); }
IntermediateResolveList::~IntermediateResolveList() { releaseInstance(gResolveList, this, "IntermediateResolveList"); }

void IntermediateResolveList::update() {
    Component::update();
    const ResolveRequests r = gResolveReader != nullptr ? gResolveReader() : engineResolves();
    auto mark = [](bool on) { return on ? kMarkYes : kBlank; };
    std::snprintf(lines_[0], sizeof lines_[0], "%s", "           Color Depth");
    std::snprintf(lines_[1], sizeof lines_[1], "Renderer    %s    %s  ", mark(r.rendererColor > 0), mark(r.rendererDepth > 0));
    std::snprintf(lines_[2], sizeof lines_[2], "Effect      %s    %s  ", mark(r.effectColor > 0), mark(r.effectDepth > 0));
    std::snprintf(lines_[3], sizeof lines_[3], "PostEffect  %s    %s  ", kBlank, mark(r.postEffectDepth));
    setSize(142, 52);
}

void IntermediateResolveList::draw() {
    for (std::int32_t k = 0; k < kLines; ++k)
        printText(lines_[k], std::int32_t(getX()) + 2, std::int32_t(getY()) + 2 + kLineHeight * k, colors::kLightGrey);
}

namespace testing {
void setLayerCountsReader(DrawLayerCounts (*reader)(std::int32_t layer)) { gLayerReader = reader; }
void setResolveReader(ResolveRequests (*reader)()) { gResolveReader = reader; }
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
