// A drawable's second joint table: named attachment nodes with their world matrices. The
// drawable's joint lookup searches it before the skeleton and falls back on its
// "KivaDefault" entry; an index into it carries kAttachmentBit. Main thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawableNodeController {
public:
    static constexpr std::int32_t kAttachmentBit = 0x1000000;

    // The new entry's index; an existing name gets its matrix replaced and keeps its index.
    std::int32_t AddAttachment(const char* name, const ::Varn::Kiva::Engine::Math::Matrix44& matrix);
    // -1 for a null name or one the table lacks.
    std::int32_t FindAttachment(const char* name) const;
    std::int32_t GetAttachmentCount() const { return std::int32_t(entries_.size()); }
    // Null outside the table.
    const ::Varn::Kiva::Engine::Math::Matrix44* GetAttachmentMatrix(std::int32_t index) const;
    // False (nothing written) outside the table.
    bool SetAttachmentMatrix(std::int32_t index, const ::Varn::Kiva::Engine::Math::Matrix44& matrix);

private:
    struct Entry {
        std::string name;
        ::Varn::Kiva::Engine::Math::Matrix44 matrix;
    };
    std::vector<Entry> entries_;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
