/*
 * Collects layer counts, screen effect switches, resolve requests and loaded resource sizes during
 * update, and prints them as text tables in draw. Three of the four pages read through a function
 * pointer that tests can replace, with the engine's own reader used when it is null. The resource
 * page packs its numbers into bit fields and unpacks them only when formatting a row. Its page
 * number comes from a shell command, which reaches the open page through a global slot.
 */
#include <app/common/debug/LoadViewer/RenderViewers.h>

#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/effect/ScreenEnvHolderSet.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPackNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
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

// One slot per page class for claimInstance and releaseInstance; the resource page's slot is also
// read by DwResourceInfo::instance().
void* gDrawLayerList = nullptr;
void* gHolderList = nullptr;
void* gResolveList = nullptr;
void* gResourceInfo = nullptr;

constexpr const char* kBlank = "\x81\x40";  // 　 (full-width blank): no value

DrawLayerCounts frameworkLayerCounts(std::int32_t layer) {
    DrawLayerCounts out{};
    if (const Fw::Draw::FrameworkDrawManager* draw = Fw::Draw::GetFrameworkDrawManager()) {
        const Fw::Draw::FrameworkDrawManager::LayerCounts c = draw->GetLayerCounts(layer);
        // The values are assigned by position, so their order has to match the declaration of
        // DrawLayerCounts.
        out = {c.drawTag, c.drawDepthTag, c.drawShadowTag, c.visibleObjects, c.occlusion};
    }
    return out;
}

// Each part is asked only if it exists; the counts of a missing renderer or effect manager stay 0.
ResolveRequests engineResolves() {
    ResolveRequests out{};
    if (const auto* renderer = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawManager()) {
        out.rendererColor = renderer->GetResolveCounts().color;
        out.rendererDepth = renderer->GetResolveCounts().depth;
    }
    if (Fw::Framework* framework = Fw::GetApplication())
        if (const auto* effects = framework->GetVfxManager()) effects->GetResolveCounts(out.effectColor, out.effectDepth);
    // Post effects report a yes or no for depth only, so there is no count and no colour value.
    out.postEffectDepth = Fw::Graphics::PostEffectController::GetInstance().needsDepthResolve();
    return out;
}

// A 16-byte name as text (at most 15 characters).
void copyName(char (&out)[16], const FixedName& name) {
    std::memcpy(out, name.chars, 15);
    out[15] = '\0';
}

// Fills out with one record per loaded character and returns their number, or 0 without a loader
// or without room.
std::int32_t characterSources(DwResourceSource* out, std::int32_t capacity) {
    loader::ChrLoader* chr = loader::ChrLoader::installed();
    if (chr == nullptr || capacity <= 0) return 0;
    // Static, so every call overwrites the same table; everything needed later is copied to out
    // before returning.
    static loader::ChrLoadReportRecord report[DwResourceInfo::kSources];
    // The request is limited by the size of report as well as by capacity, so neither table can
    // overflow.
    const std::int32_t n = chr->getLoadReport(report, capacity < DwResourceInfo::kSources ? capacity : DwResourceInfo::kSources);
    for (std::int32_t i = 0; i < n; ++i) {
        const loader::ChrLoadReportRecord& r = report[i];
        DwResourceSource& s = out[i];
        s = DwResourceSource{};
        copyName(s.names[0], r.spec);
        // names[1] to names[3] belong to resources[0] to resources[2]; formatRecord prints them in
        // these pairs.
        copyName(s.names[1], r.model);
        copyName(s.names[2], r.extraModel1);
        copyName(s.names[3], r.extraModel2);
        s.referenceCount = r.referenceCount;
        s.type = r.otherTypeMask;
        for (std::int32_t m = 0; m < 3; ++m) {
            s.modelCounts[m] = r.modelCounts[m];
            s.resources[m] = r.nodes[m];
        }
    }
    return n;
}

// Blocks have just a name and one resource. Their reference count, type and model counts stay 0
// from the fresh record.
std::int32_t blockSources(DwResourceSource* out, std::int32_t capacity) {
    loader::BgLoader* bg = loader::getBgLoader();
    if (bg == nullptr || capacity <= 0) return 0;
    loader::LoaderEntry* entries[DwResourceInfo::kSources];
    const std::int32_t n = bg->listEntries(entries, capacity < DwResourceInfo::kSources ? capacity : DwResourceInfo::kSources);
    for (std::int32_t i = 0; i < n; ++i) {
        out[i] = DwResourceSource{};
        copyName(out[i].names[0], entries[i]->name);
        out[i].resources[0] = entries[i]->node;
    }
    return n;
}

// Replacement readers for tests; null selects the functions above.
DrawLayerCounts (*gLayerReader)(std::int32_t) = nullptr;
testing::ResourceSourceReader gCharacterReader = nullptr, gBlockReader = nullptr;
ResolveRequests (*gResolveReader)() = nullptr;

// At most 31 characters of a Shift_JIS name, never splitting a pair.
void cutName(char (&out)[32], const char* name) {
    std::size_t n = 0;
    while (name[n] != '\0' && n < 31) {
        const auto b = std::uint8_t(name[n]);
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        // A pair is copied only if both bytes fit. At n = 30 the second byte would take index 31,
        // the terminator's place, so the text ends at 30. A lead byte with nothing after it is
        // dropped as well.
        if (lead && (n + 1 >= 31 || name[n + 1] == '\0')) break;
        n += lead ? 2 : 1;
    }
    std::memcpy(out, name, n);
    out[n] = '\0';
}

}  // namespace

// ---- DrawLayerList ----

const char* DrawLayerList::layerName(std::int32_t layer) {
    // Indexed by layer number. The longest name takes 24 bytes, so cutName leaves them all whole.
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
    // The allocation may give null, which is why update and draw test every row before using it.
    for (Row*& row : rows_) row = new (viewerSpace(), Mem::MakeTag("Vireo.Debug.LoadViewer")) Row();
    rowCount_ = kLayers;
}

DrawLayerList::~DrawLayerList() {
    // Deleting null does nothing, so rows that were never allocated need no test.
    for (Row* row : rows_) delete row;
    delete header_;
    releaseInstance(gDrawLayerList, this, "DrawLayerList");
}

void DrawLayerList::update() {
    Component::update();
    // Made by the first update and kept; a failed allocation is tried again on the next one.
    if (header_ == nullptr && (header_ = new (viewerSpace(), Mem::MakeTag("Vireo.Debug.LoadViewer")) Row()) != nullptr)
        std::snprintf(header_->text, sizeof header_->text, "%s",
                      "  Layer                   VisibleObject  DrawShadowTag DrawDepthTag DrawTag Occlusion");
    for (std::int32_t i = 0; i < kLayers; ++i) {
        if (rows_[i] == nullptr) continue;
        const DrawLayerCounts c = gLayerReader != nullptr ? gLayerReader(i) : frameworkLayerCounts(i);
        char name[32];
        cutName(name, layerName(i));
        // The arguments follow the header's columns, not the member order of DrawLayerCounts, so
        // header and format have to change together.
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

// ---- DwResourceInfo ----

DwResourceInfo::DwResourceInfo() { claimInstance(gResourceInfo, this, "DwResourceInfo"); }
DwResourceInfo::~DwResourceInfo() { releaseInstance(gResourceInfo, this, "DwResourceInfo"); }
// Null while no page is open. The cast is valid because only this class's constructor and
// destructor hand the slot over.
DwResourceInfo* DwResourceInfo::instance() { return static_cast<DwResourceInfo*>(gResourceInfo); }

// Rebuilds the table of all sources, adds up the totals over all of them, then fills records only
// for the selected page.
void DwResourceInfo::update() {
    Component::update();
    namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    // The character entries, then the blocks, in one table that stops when full.
    static DwResourceSource sources[kSources];
    // Characters take the first places and blocks start right behind them, so an index below
    // characters marks a character. If characters fill the table, the block reader gets capacity
    // 0.
    const std::int32_t characters = (gCharacterReader ? gCharacterReader : characterSources)(sources, kSources);
    const std::int32_t blocks =
        (gBlockReader ? gBlockReader : blockSources)(sources + characters, kSources - characters);
    const std::int32_t n = characters + blocks;
    // A missing resource counts as 0 bytes.
    auto bytesOf = [](Res::ResourceNode* node) { return node != nullptr ? node->GetTotalMemorySize() : 0; };
    // The totals cover every source in the table, so they stay the same from page to page.
    chrTotal_ = bgTotal_ = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t total = bytesOf(sources[i].resources[0]) + bytesOf(sources[i].resources[1]) +
                                   bytesOf(sources[i].resources[2]);
        (i < characters ? chrTotal_ : bgTotal_) += total;
    }
    shownCount_ = 0;
    for (Record& r : records_) r = Record{};
    // Computed in 64 bits so that a large page number cannot wrap round to a low index; a page
    // past the end simply shows no rows.
    const std::uint64_t first = std::uint64_t(page_) * kRecords;
    for (std::int32_t k = 0; k < kRecords && first + std::uint64_t(k) < std::uint64_t(n); ++k) {
        const DwResourceSource& src = sources[first + std::uint64_t(k)];
        Record& r = records_[k];
        std::memcpy(r.names, src.names, sizeof r.names);
        std::uint32_t sizes = 0;
        for (std::int32_t m = 0; m < 3; ++m) {
            const auto bytes = std::uint32_t(bytesOf(src.resources[m]));
            // Rounds up to whole kilobytes, so 1500 bytes give 2523 / 1024 = 2. Each model has 10
            // bits, a range of 0 to 1023.
            sizes |= ((bytes + 1023) / 1024 & 0x3FFu) << (10 * m);
        }
        r.sizes = sizes;
        // Bit 0 marks the record as used. The reference count starts at bit 1, the three model
        // counts at bits 7, 13 and 19, each 6 bits wide, and the type takes 4 bits from bit 25.
        // References 2 and a first model count of 1 give 1 + 4 + 128 = 133. formatRecord relies on
        // the same shifts.
        r.counts = 1u | (std::uint32_t(src.referenceCount) & 0x3Fu) << 1 | (std::uint32_t(src.modelCounts[0]) & 0x3Fu) << 7 |
                   (std::uint32_t(src.modelCounts[1]) & 0x3Fu) << 13 | (std::uint32_t(src.modelCounts[2]) & 0x3Fu) << 19 |
                   (std::uint32_t(src.type) & 0xFu) << 25;
        // Stays in place when there is no first model or the model has no material pack node.
        std::snprintf(r.materialPack, sizeof r.materialPack, "%s", "----");
        if (Res::ResourceNode* model = src.resources[0]) {
            // FindNode takes the type by pointer, so the constant needs a variable of its own.
            const std::uint32_t type = ::Varn::Kiva::Engine::Dw::Renderer::kTypeMaterialPack;
            if (Res::ResourceNode* pack = model->FindNode(&type, true))
                std::snprintf(r.materialPack, sizeof r.materialPack, "%s", pack->GetName());
        }
        ++shownCount_;
    }
    setSize(979, shownCount_ * kLineHeight + 16);
}

// These totals round down while the rows round up, so a single resource of 1500 bytes counts as 1
// here and as 2 in its row.
void DwResourceInfo::formatHeader(char* out, std::size_t size) const {
    std::snprintf(out, size,
                  "Name            Total Type Ref Model           Size Ref RefModel0       Size Ref RefModel1       Size "
                  "Ref  MatPack         AllTotal chr:%d bg:%d",
                  chrTotal_ / 1024, bgTotal_ / 1024);
}

void DwResourceInfo::formatRecord(std::int32_t k, char* out, std::size_t size) const {
    const Record& r = records_[k];
    // Takes the model's 10 bits back out of sizes; m = 1 reads bits 10 to 19.
    auto kb = [&](std::int32_t m) { return std::int32_t(r.sizes >> (10 * m) & 0x3FFu); };
    auto count = [&](std::int32_t shift) { return std::int32_t(r.counts >> shift & 0x3Fu); };
    std::snprintf(out, size, "%-16s%5d %4d %3d %-16s%4d %3d %-16s%4d %3d %-16s%4d %3d  %-15s", r.names[0],
                  kb(0) + kb(1) + kb(2), std::int32_t(r.counts >> 25 & 0xFu), count(1), r.names[1], kb(0), count(7),
                  r.names[2], kb(1), count(13), r.names[3], kb(2), count(19), r.materialPack);
}

void DwResourceInfo::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    char text[256];
    formatHeader(text, sizeof text);
    printText(text, x + 4, y + 2, colors::kLightGrey);
    // update fills records from index 0 without gaps and clears the rest, so the first one without
    // bit 0 ends the table.
    for (std::int32_t k = 0; k < kRecords && (records_[k].counts & 1u); ++k) {
        formatRecord(k, text, sizeof text);
        printText(text, x + 4, y + 14 + kLineHeight * k, colors::kLightGrey);
    }
}

// Handles "dwres page <number>". False means the command is not this one; true means it was taken,
// even if all it did was write a message.
bool selectResourcePage(const std::vector<terminal::ShellString>& arguments, terminal::IOutputStream& output) {
    if (arguments.empty() || arguments[0] != "dwres") return false;
    constexpr std::uint32_t kPages = DwResourceInfo::kSources / DwResourceInfo::kRecords;
    std::uint32_t page = 0;
    // At most two characters are accepted, so the number cannot go above 99 or overflow.
    bool valid = arguments.size() == 3 && arguments[1] == "page" && !arguments[2].empty() && arguments[2].size() <= 2;
    // Stops at the first character that is not a digit; page is then meaningless, but valid is
    // false and it goes unused. "07" is accepted as 7.
    for (std::size_t i = 0; valid && i < arguments[2].size(); ++i) {
        const char ch = arguments[2][i];
        valid = ch >= '0' && ch <= '9';
        page = page * 10 + std::uint32_t(ch - '0');
    }
    if (!valid || page >= kPages) {
        output.write("usage: viewer dwres page <0-15>");
        return true;
    }
    DwResourceInfo* info = DwResourceInfo::instance();
    if (info == nullptr) {
        output.write("viewer: DwResourceInfo is not open");
        return true;
    }
    // Shown from the next update on, which is where the records are rebuilt.
    info->setPage(page);
    return true;
}

// ---- ScreenEnvHolderList ----

ScreenEnvHolderList::ScreenEnvHolderList() { claimInstance(gHolderList, this, "ScreenEnvHolderList"); }
ScreenEnvHolderList::~ScreenEnvHolderList() { releaseInstance(gHolderList, this, "ScreenEnvHolderList"); }

void ScreenEnvHolderList::update() {
    Component::update();
    using Set = effect::ScreenEnvHolderSet;
    // The order has to follow the effect index of the holders, since each name is paired with
    // effects[r].
    static constexpr const char* kRows[Set::kEffectCount] = {
        "Shadow", "ShadowDirection", "PropagateMesh", "CelestialSphere", "DepthSphere", "VolumetricLight", "DepthOfField",
        "DepthOfField2", "ChromaticAberration", "Glare", "FilmicCorrection", "ColorCorrectionMatrix",
        "ColorCorrectionLookUpTable",
    };
    // Holder numbers in the order of the heading's columns, DBG to LAY; reordering one requires
    // reordering the other.
    static constexpr std::int32_t kColumns[6] = {Set::kDebug,    Set::kGui,         Set::kEffects,
                                                 Set::kCutscene, Set::kApplication, Set::kLayout};
    const Set* set = effect::getScreenEnvHolderSet();
    std::snprintf(lines_[0], sizeof lines_[0], "                           %s", "DBG GUI VFX CUT APL LAY");
    for (std::int32_t r = 0; r < Set::kEffectCount; ++r) {
        const char* mark[6];
        for (std::int32_t c = 0; c < 6; ++c) {
            const std::uint8_t* onOff = set != nullptr ? set->holders[kColumns[c]].effects[r] : nullptr;
            // Three cases: blank when the holder has no entry for the effect or there is no set at
            // all, else a mark for on or off.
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
    // Only whether something was requested is shown, not how often: counts of 1 and 5 give the
    // same mark.
    auto mark = [](bool on) { return on ? kMarkYes : kBlank; };
    std::snprintf(lines_[0], sizeof lines_[0], "%s", "           Color Depth");
    std::snprintf(lines_[1], sizeof lines_[1], "Renderer    %s    %s  ", mark(r.rendererColor > 0), mark(r.rendererDepth > 0));
    std::snprintf(lines_[2], sizeof lines_[2], "Effect      %s    %s  ", mark(r.effectColor > 0), mark(r.effectDepth > 0));
    // The colour cell is always blank, because post effects have no colour request to report.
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
// Null brings back the loader's own list for that half. A reader must not return more than the
// capacity it was given, since update uses the number unchecked as an offset and loop bound.
void setResourceReaders(ResourceSourceReader characters, ResourceSourceReader blocks) {
    gCharacterReader = characters;
    gBlockReader = blocks;
}
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
