// The invisible component behind every toolkit window, covering the screen: the debug
// windows' entry point. A right release on the game picture shows its context menu at the
// cursor, whose entries open the outliner, the debug pad and the photo camera's settings at
// the menu's place; any press on the picture hides the menu. A left press takes the mouse
// capture until the next left release anywhere, which picks at the cursor.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <kiva/util/chervil/Menu.h>

namespace vireo::debug {

class BackgroundScreenWindow : public ::Varn::Kiva::Util::Chervil::Component {
public:
    class ContextMenu : public ::Varn::Kiva::Util::Chervil::Menu, public ::Varn::Kiva::Util::Chervil::ActionEvent {
    public:
        enum Item : std::int32_t { kOutliner = 0, kDebugPad = 1, kSnsCamera = 2 };
        ContextMenu();
        void OnAction(::Varn::Kiva::Util::Chervil::Component* source, std::int32_t value) override;
        // Off the desktop.
        void Hide();
        // Back on the desktop in front, its top-left corner at (x, y) on the screen.
        void Show(std::int32_t x, std::int32_t y);
    };

    // The ray from the camera through the cursor (x, y) of a w x h screen: origin the
    // camera's position, direction through the unprojected near-plane point (NDC in double).
    // False (out unchanged) for an empty screen or a projection without inverse.
    struct PickRay {
        ::Varn::Kiva::Engine::Math::Vector origin, direction;
    };
    static bool ComputePickRay(const ::Varn::Kiva::Engine::Math::Matrix44& view,
                               const ::Varn::Kiva::Engine::Math::Matrix44& projection, std::int32_t x, std::int32_t y,
                               std::int32_t w, std::int32_t h, PickRay* out);

    BackgroundScreenWindow();
    ~BackgroundScreenWindow() override;

    void Update() override;
    bool OnLeftButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnRightButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnLeftButtonUp(std::int32_t x, std::int32_t y) override;
    bool OnRightButtonUp(std::int32_t x, std::int32_t y) override;

    ContextMenu* menu = nullptr;  // owned; null without memory

private:
    void Pick(std::int32_t x, std::int32_t y);
};

}  // namespace vireo::debug
