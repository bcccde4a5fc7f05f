#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Dw/Animation/MotionLayerStack.h>

#include <algorithm>
#include <cmath>

namespace Varn::Kiva::Engine::Dw::Animation {

MotionLayerStack::MotionLayerStack() {
    normal_.reserve(16);
    additive_.reserve(8);
    active_.reserve(16);
}

void MotionLayerStack::AddLayer(IMotionLayer* layer, std::int32_t slot, std::uint8_t priority) {
    if (!layer) return;
    (layer->IsAdditive() ? additive_ : normal_).push_back(LayerEntry{priority, layer, slot});
    if (coverage_.size() < layer->GetTrackCount()) coverage_.resize(layer->GetTrackCount(), 0.0f);
    resolved_ = 0;
}

void MotionLayerStack::RemoveNormal(std::uint32_t index) {
    if (index < normal_.size()) normal_.erase(normal_.begin() + index);
    resolved_ = 0;
}

void MotionLayerStack::RemoveAdditive(std::uint32_t index) {
    if (index < additive_.size()) additive_.erase(additive_.begin() + index);
    resolved_ = 0;
}

bool MotionLayerStack::Contains(const IMotionLayer* layer, std::int32_t slot) const {
    for (const LayerEntry& e : normal_)
        if (e.layer == layer && e.slot == slot) return true;
    return false;
}

std::int32_t MotionLayerStack::FindPriority(const IMotionLayer* layer, std::int32_t slot) const {
    for (const std::vector<LayerEntry>* list : {&normal_, &additive_})
        for (const LayerEntry& e : *list)
            if (e.layer == layer && e.slot == slot) return e.priority;
    return 0;
}

std::uint32_t MotionLayerStack::GetSlots(std::int32_t* out, std::uint32_t max) const {
    const std::uint32_t n = std::min<std::uint32_t>(max, std::uint32_t(normal_.size()));
    for (std::uint32_t i = 0; i < n; ++i) out[i] = normal_[i].slot;
    return n;
}

void MotionLayerStack::UpdateFades() {
    fading_ = 0;
    for (const LayerEntry& e : normal_) {
        IMotionLayer* L = e.layer;
        for (std::uint32_t i = 0; i < L->GetTrackCount(); ++i) L->SetTrackBlendFactor(i, 1.0f);
        L->SetActive(0);
        bool done = true;
        if (L->IsKeepActive()) L->loopCount = 0;
        for (std::uint32_t i = 0; i < L->fades.size(); ++i) {
            FadeRecord& f = L->fades[i];
            const double a = double(L->GetTime().value) + double(L->loopCount) * double(L->GetEndTime().value);
            float g;
            if (f.kind != 0) {
                if (f.start <= a && a < double(f.start) + double(f.duration)) done = false;
                const double p = f.duration == 0.0f ? 1.0 : std::fabs(a - f.start) / std::fabs(double(f.duration));
                g = FadeCurveTable::Evaluate(f.kind - 1, float(p), L->fadeOut != 0);
                if (double(g) >= double(0.99f)) g = 1.0f;
            } else {
                g = L->fadeOut ? 0.0f : 1.0f;
            }
            L->SetTrackBlendFactor(i, g);
        }
        if (done) {
            for (FadeRecord& f : L->fades) f.kind = 0;
        } else {
            fading_ = 1;
        }
    }
}

void MotionLayerStack::Resolve() {
    active_.clear();
    auto weightOf = [](const IMotionLayer* L, std::uint32_t t) {
        return L->IsTrackEnabled(t) ? L->GetTrackWeight(t) : 0.0f;
    };
    if (!normal_.empty()) {
        std::sort(normal_.begin(), normal_.end(),
                  [](const LayerEntry& a, const LayerEntry& b) { return a.priority < b.priority; });
        const std::uint32_t tracks = normal_.front().layer->GetTrackCount();
        if (coverage_.size() < tracks) coverage_.resize(tracks, 0.0f);
        const int n = int(normal_.size());
        int m = n - 1;
        for (std::uint32_t t = 0; t < tracks; ++t) {
            coverage_[t] = 0.0f;
            for (int k = n - 1; k >= 0; --k) {
                const float w = weightOf(normal_[std::size_t(k)].layer, t);
                m = std::min(m, k);
                if (double(coverage_[t]) + double(w) >= 1.0) {
                    coverage_[t] = 1.0f;
                    break;
                }
                coverage_[t] += w;
            }
        }
        for (int k = n - 1; k >= m; --k) {
            normal_[std::size_t(k)].layer->SetActive(1);
            active_.push_back(normal_[std::size_t(k)]);
        }
        if (active_.size() > 1) {
            for (std::uint32_t t = 0; t < tracks; ++t) {
                float acc = 0.0f;
                for (const LayerEntry& e : active_) {
                    const float w = weightOf(e.layer, t);
                    if (acc + w >= 1.0f) {
                        e.layer->SetTrackBlendFactor(t, 1.0f - acc);
                        acc = 1.0f;
                    } else {
                        acc += w;
                    }
                }
            }
        }
        for (const LayerEntry& e : active_) {
            bool on = e.layer->IsKeepActive();
            for (std::uint32_t t = 0; !on && t < tracks; ++t) on = e.layer->IsTrackEnabled(t) && e.layer->GetTrackWeight(t) > 0.0f;
            e.layer->SetActive(on ? 1 : 0);
        }
    }
    for (const LayerEntry& e : additive_) {
        e.layer->SetActive(1);
        active_.push_back(e);
    }
    resolved_ = 1;
}

std::uint32_t MotionLayerStack::Count() const { return std::uint32_t(Current().size()); }

IMotionLayer* const* MotionLayerStack::GetLayerAt(std::uint32_t index) const {
    const std::vector<LayerEntry>& list = Current();
    return index < list.size() ? &list[index].layer : nullptr;
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
