/*
 * Keeps named matrices in a vector that is searched from the front by exact name; entries are only
 * appended or overwritten, so an index stays valid as long as the table.
 */
#include <Kiva/Engine/Dw/Renderer/DrawableNodeController.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

using ::Varn::Kiva::Engine::Math::Matrix44;

std::int32_t DrawableNodeController::AddAttachment(const char* name, const Matrix44& matrix) {
    if (!name) return -1;
    const std::int32_t found = FindAttachment(name);
    if (found >= 0) {
        entries_[std::size_t(found)].matrix = matrix;
        return found;
    }
    entries_.push_back({name, matrix});
    return std::int32_t(entries_.size()) - 1;
}

std::int32_t DrawableNodeController::FindAttachment(const char* name) const {
    if (!name) return -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return std::int32_t(i);
    return -1;
}

// Takes the plain index, without kAttachmentBit. The pointer leads into the vector, so an
// AddAttachment that appends can invalidate it; fetch it again afterwards.
const Matrix44* DrawableNodeController::GetAttachmentMatrix(std::int32_t index) const {
    return index >= 0 && index < GetAttachmentCount() ? &entries_[std::size_t(index)].matrix : nullptr;
}

bool DrawableNodeController::SetAttachmentMatrix(std::int32_t index, const Matrix44& matrix) {
    if (index < 0 || index >= GetAttachmentCount()) return false;
    entries_[std::size_t(index)].matrix = matrix;
    return true;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
