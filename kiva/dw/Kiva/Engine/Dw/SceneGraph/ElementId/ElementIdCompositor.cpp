/*
 * Presents several containers as one by turning a joint index into a container and an index local
 * to it. Locate does this for the indexed queries, which then forward the call or answer a
 * default. Counts are summed anew on each call, so a container whose count changes shifts the
 * numbers of those after it. The slots are plain pointers that are never deleted here, so the
 * containers must outlive their use.
 */
#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdCompositor.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph::ElementId {

bool ElementIdCompositor::Add(const IElementIdContainer* container) {
    if (!container) return false;
    // A reference to the slot, so that the assignment below reaches the array. Adding a container
    // twice takes two slots and lists its elements twice.
    for (const IElementIdContainer*& slot : slots_)
        if (!slot) {
            slot = container;
            return true;
        }
    return false;
}

// Slots fill from the front and are never cleared, so the first null ends the list.
std::int32_t ElementIdCompositor::GetContainerCount() const {
    std::int32_t n = 0;
    while (n < kSlots && slots_[n]) ++n;
    return n;
}

// Containers are searched in the order they were added, so an earlier one hides an equal name in a
// later one. With counts 3 and 5, local index 2 in the second container becomes 5.
std::int32_t ElementIdCompositor::FindElement(const char* name) const {
    std::int32_t before = 0;
    for (std::int32_t k = 0; k < GetContainerCount(); ++k) {
        const std::int32_t local = slots_[k]->FindElement(name);
        // An empty parser answers 0 for every name: it holds nothing to find.
        if (local >= 0 && local < slots_[k]->GetElementCount()) return before + local;
        before += slots_[k]->GetElementCount();
    }
    return -1;
}

std::uint16_t ElementIdCompositor::GetElementCount() const {
    std::uint32_t total = 0;
    for (std::int32_t k = 0; k < GetContainerCount(); ++k) total += slots_[k]->GetElementCount();
    return std::uint16_t(total);
}

// The reverse of the sum in FindElement: with counts 3 and 5, index 4 passes the first container,
// becomes 1 and lands in the second. local is written only on success.
const IElementIdContainer* ElementIdCompositor::Locate(std::int32_t i, std::int32_t* local) const {
    if (i < 0 || i >= GetElementCount()) return nullptr;
    for (std::int32_t k = 0; k < GetContainerCount(); ++k) {
        const std::int32_t n = slots_[k]->GetElementCount();
        if (i < n) {
            *local = i;
            return slots_[k];
        }
        i -= n;
    }
    return nullptr;
}

const char* ElementIdCompositor::GetJointName(std::int32_t i) const {
    std::int32_t l = 0;
    const IElementIdContainer* c = Locate(i, &l);
    return c ? c->GetJointName(l) : nullptr;
}

const char* ElementIdCompositor::GetElementName(std::int32_t i) const {
    std::int32_t l = 0;
    const IElementIdContainer* c = Locate(i, &l);
    return c ? c->GetElementName(l) : nullptr;
}

Math::Vector ElementIdCompositor::GetPosition(std::int32_t i) const {
    std::int32_t l = 0;
    const IElementIdContainer* c = Locate(i, &l);
    // Built from the raw floats, so a container that answers null for them yields the origin.
    const float* p = c ? c->GetPositionData(l) : nullptr;
    return p ? Math::Vector(p[0], p[1], p[2], 1.0f) : Math::Vector(0, 0, 0, 1);
}

Math::Vector ElementIdCompositor::GetExtraPoint(std::int32_t i) const {
    std::int32_t l = 0;
    const IElementIdContainer* c = Locate(i, &l);
    return c ? c->GetExtraPoint(l) : Math::Vector(0, 0, 0, 1);
}

bool ElementIdCompositor::HasInfluences(std::int32_t i) const {
    std::int32_t l = 0;
    const IElementIdContainer* c = Locate(i, &l);
    return c && c->HasInfluences(l);
}

const char* ElementIdCompositor::GetInfluenceJointName(std::int32_t i, std::int32_t j) const {
    std::int32_t l = 0;
    const IElementIdContainer* c = Locate(i, &l);
    // Only the element index is translated; j goes through as it is, and the container decides on
    // its range.
    return c ? c->GetInfluenceJointName(l, j) : nullptr;
}

float ElementIdCompositor::GetInfluenceWeight(std::int32_t i, std::int32_t j) const {
    std::int32_t l = 0;
    const IElementIdContainer* c = Locate(i, &l);
    return c ? c->GetInfluenceWeight(l, j) : 0.0f;
}

Math::Vector ElementIdCompositor::GetInfluencePoint(std::int32_t i) const {
    std::int32_t l = 0;
    const IElementIdContainer* c = Locate(i, &l);
    return c ? c->GetInfluencePoint(l) : Math::Vector(0, 0, 0, 0);
}

Math::Vector ElementIdCompositor::GetInfluenceDirection(std::int32_t i) const {
    std::int32_t l = 0;
    const IElementIdContainer* c = Locate(i, &l);
    return c ? c->GetInfluenceDirection(l) : Math::Vector(0, 1, 0, 0);
}

float ElementIdCompositor::GetInfluenceFactor(std::int32_t i) const {
    std::int32_t l = 0;
    const IElementIdContainer* c = Locate(i, &l);
    // A factor of 1 leaves whatever it scales unchanged.
    return c ? c->GetInfluenceFactor(l) : 1.0f;
}

const float* ElementIdCompositor::GetPositionData(std::int32_t i) const {
    std::int32_t l = 0;
    const IElementIdContainer* c = Locate(i, &l);
    // The pointer is the container's own, so it is good only while that container's data stays in
    // place.
    return c ? c->GetPositionData(l) : nullptr;
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::ElementId
