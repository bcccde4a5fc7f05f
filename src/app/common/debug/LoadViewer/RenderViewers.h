// Rendering state: per draw layer its visible objects and tagged draws (DrawLayerList), the
// loaded character and background resources with their models' sizes and counts
// (DwResourceInfo, 16 a page), which
// owner of the screen environment switches each screen effect (ScreenEnvHolderList), and
// whether the renderer, the effects engine and the post effects asked for intermediate copies
// of the colour and depth buffers (IntermediateResolveList). All only read. Main thread, in
// the viewer pass.
#pragma once
#include <cstddef>
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>
#include <app/common/debug_terminal/Shell.h>

#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace vireo::debug::LoadViewer {

struct DrawLayerCounts {
    std::uint32_t drawTag, drawDepthTag, drawShadowTag, visibleObjects, occlusion;
};

// What the resolve page shows; counts of requests, 0 for an owner that is not there.
struct ResolveRequests {
    std::uint32_t rendererColor, rendererDepth;
    std::uint32_t effectColor, effectDepth;
    bool postEffectDepth;
};

class DrawLayerList : public Pane {
public:
    static constexpr std::int32_t kLayers = 4;
    class Row : public ::Varn::Kiva::Engine::Memory::Object {
    public:
        char text[256] = {};
        std::uint32_t x = 0, y = 0;
    };
    // Makes the four rows.
    DrawLayerList();
    ~DrawLayerList() override;
    void update() override;
    void draw() override;
    static const char* layerName(std::int32_t layer);

private:
    Row* rows_[kLayers] = {};
    std::uint32_t rowCount_ = 0;
    Row* header_ = nullptr;
};

// One resource as the resource page reads it: a character entry of the character loader's
// report, or a loaded background block (its name and its one resource in the model place).
struct DwResourceSource {
    char names[4][16];  // entry, model, reference models 0 and 1
    std::int32_t referenceCount, type, modelCounts[3];
    ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* resources[3];
};

class DwResourceInfo : public Pane {
public:
    static constexpr std::int32_t kRecords = 16;
    static constexpr std::int32_t kSources = 256;  // character entries and blocks together
    struct Record {
        std::uint32_t counts;  // bit 0 used; 6 bits each the entry's and three models' counts; 4 bits the type
        std::uint32_t sizes;   // 10 bits each the three models' KB
        char names[4][16];
        char materialPack[16];
    };
    DwResourceInfo();
    ~DwResourceInfo() override;
    void update() override;
    void draw() override;
    // The first entry shown is page x 16 (the debug shell's "viewer dwres page <n>").
    void setPage(std::uint32_t page) { page_ = page; }
    std::uint32_t page() const { return page_; }
    std::uint32_t shownCount() const { return shownCount_; }
    std::int32_t chrTotal() const { return chrTotal_; }
    std::int32_t bgTotal() const { return bgTotal_; }
    const Record& record(std::int32_t k) const { return records_[k]; }
    // The page's header text and record k's line.
    void formatHeader(char* out, std::size_t size) const;
    void formatRecord(std::int32_t k, char* out, std::size_t size) const;
    // The open page, or null.
    static DwResourceInfo* instance();

private:
    std::uint32_t page_ = 0, shownCount_ = 0;
    std::int32_t chrTotal_ = 0, bgTotal_ = 0;
    Record records_[kRecords] = {};
};

class ScreenEnvHolderList : public Pane {
public:
    static constexpr std::int32_t kLines = 14;
    ScreenEnvHolderList();
    ~ScreenEnvHolderList() override;
    void update() override;
    void draw() override;
    const char* line(std::int32_t k) const { return lines_[k]; }

private:
    char lines_[kLines][64] = {};
};

class IntermediateResolveList : public Pane {
public:
    static constexpr std::int32_t kLines = 4;
    IntermediateResolveList();
    ~IntermediateResolveList() override;
    void update() override;
    void draw() override;
    const char* line(std::int32_t k) const { return lines_[k]; }

private:
    char lines_[kLines][24] = {};
};

// The debug shell's "viewer dwres page <n>" (n up to 15, as the 256 entries need): true
// when the arguments were this command.
bool selectResourcePage(const std::vector<terminal::ShellString>& arguments, terminal::IOutputStream& output);

namespace testing {
// Readers in place of the framework's draw manager and of the renderer, the effects engine
// and the post effects (null: theirs again).
void setLayerCountsReader(DrawLayerCounts (*reader)(std::int32_t layer));
void setResolveReader(ResolveRequests (*reader)());
// Readers in place of the character loader's report and the background loader's blocks:
// each fills at most capacity sources and returns how many (null: the loaders' again).
using ResourceSourceReader = std::int32_t (*)(DwResourceSource* out, std::int32_t capacity);
void setResourceReaders(ResourceSourceReader characters, ResourceSourceReader blocks);
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
