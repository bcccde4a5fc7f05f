#include <kiva/util/chervil/Chervil.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

namespace Varn::Kiva::Util::Chervil {
namespace {
std::uint32_t gWidth = 0, gHeight = 0;
float gElapsed = 0.0f;
Container gRoot;
::Varn::Kiva::Engine::SaidOnce gToldAbsent;
}  // namespace

bool Container::Add(Window* window) {
    if (!window) return false;
    if (count_ >= kMaxChildren) {
        delete window;
        return false;
    }
    children_[count_++] = window;
    return true;
}

void Container::DeleteChildren() {
    for (std::uint32_t i = 0; i < count_; ++i) delete children_[i];
    count_ = 0;
}

void SetDisplaySize(std::uint32_t width, std::uint32_t height) {
    gWidth = width;
    gHeight = height;
    gToldAbsent.Log("[Chervil] the debug UI widgets are not in this build: nothing is drawn\n", 5);
}

void GetDisplaySize(std::uint32_t* width, std::uint32_t* height) {
    *width = gWidth;
    *height = gHeight;
}

void Update(float frames) { gElapsed += frames; }
float GetElapsedFrames() { return gElapsed; }
Container& GetRootContainer() { return gRoot; }

void Shutdown() {
    gRoot.DeleteChildren();
    gWidth = gHeight = 0;
    gElapsed = 0.0f;
}

}  // namespace Varn::Kiva::Util::Chervil
