// Builds widget trees from one GUI resource block (GuiResourceFormat.txt). The constructor
// checks the whole block against its size first: a block with any offset, count or record
// outside it is refused whole (one report naming the block and the field; no indexes, every
// build answers null). A good block is mapped once in place: its mapped flag is set, rotation
// keys become degrees and scrolling-image parts get their rewrite; stored offsets stay offsets.
// A damaged block whose records overlap may be changed that way and then refused.
// The block stays the caller's and must outlive the provider and every tree built from it.
// Trees built belong to the caller. No lock: one thread uses a provider at a time.
#pragma once
#include <app/common/gui/core/GuiMemoryAllocator.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Map {
class UsIntMap;
}

namespace vireo::gui {

class GuiActionObject;

// The action id of an action name, 0 when the name has none (exact, case-sensitive).
std::uint32_t guiActionIdOfName(const char* name, std::size_t length);
// Font-label selector 0-6 into the manager's font table index; 8 beyond.
std::int32_t guiFontLabelFontIndex(std::int32_t selector);
// Text parts and labels: 16 the second font (1), 28 the third (2), else the first (0).
std::int32_t guiTextFontSlot(std::int32_t selector);

class GuiResourceProvider : public GuiObject {
public:
    // name only labels the reports (null: the block's address).
    GuiResourceProvider(std::uint8_t* block, std::size_t size, std::uint32_t second, const char* name = nullptr);
    virtual ~GuiResourceProvider();
    GuiResourceProvider(const GuiResourceProvider&) = delete;
    GuiResourceProvider& operator=(const GuiResourceProvider&) = delete;

    // False when the block was null or refused.
    bool isValid() const { return block_ != nullptr; }

    GuiActionObject* createParts(std::int32_t id) { return createPartsFrom(-1, id); }
    // position among the roots, or -1 to find the root by id; null when nothing was built.
    GuiActionObject* createPartsFrom(std::int32_t position, std::int32_t id);
    // The primitive of a part (types 0, 1, 2, 3, 5, 7), or null.
    GuiActionObject* createComponent(std::int32_t partId);
    // Makes the actions of the component record at offset on object (null: only measures);
    // the record's length with its actions, tracks and keys. 0 when the provider is refused.
    std::uint32_t buildActions(std::uint32_t recordOffset, GuiActionObject* object);

    const std::uint8_t* findImagePart(std::int32_t partId) const;
    const std::uint8_t* findNineGridPart(std::int32_t partId) const;
    const std::uint8_t* getImagePartByIndex(std::uint32_t index) const;
    const std::uint8_t* findPartData(std::int32_t partId) const;

    std::uint32_t rootCount() const { return rootCount_; }
    std::uint32_t second() const { return second_; }
    // The header's format word (below 2: an old-format panel resource); 0 for a refused block.
    std::uint32_t formatWord() const { return block_ ? u32(0x00) : 0; }
    // The header's stamp (a date-like number); 0 for a refused block.
    std::int32_t stamp() const { return block_ ? std::int32_t(u32(0x08)) : 0; }

private:
    struct RootRange {
        std::uint32_t first;
        std::uint32_t end;
    };
    bool validate(const char* name);
    void mapPointer();
    void buildIndexes();
    std::uint32_t partOffset(std::int32_t partId) const;  // 0 when none
    std::uint32_t u32(std::size_t at) const;
    float f32(std::size_t at) const;
    GuiActionObject* buildRecord(std::uint32_t record, std::uint32_t tail, bool requestedRoot,
                                 GuiActionObject** root);

    std::uint8_t* block_ = nullptr;
    std::size_t size_ = 0;
    std::uint32_t second_ = 0;
    std::uint32_t componentTable_ = 0;
    std::uint32_t componentCount_ = 0;
    std::uint32_t partTable_ = 0;
    std::uint32_t partCount_ = 0;
    RootRange* rootRanges_ = nullptr;
    std::uint32_t rootCount_ = 0;
    Varn::Kiva::Engine::Vfx::Common::Map::UsIntMap* rootIndex_ = nullptr;
    Varn::Kiva::Engine::Vfx::Common::Map::UsIntMap* partIndex_ = nullptr;
};

}  // namespace vireo::gui
