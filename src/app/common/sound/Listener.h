// The one listener 3-D sounds are heard from: part of the way from the camera towards a point
// of interest (the player), with the camera's orientation. The scene hands it the camera's
// view matrix each frame; it sends the driver the listener's own view matrix and the camera's.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstddef>

namespace vireo::sound {

namespace driver {
class IListenerProxy;
}

class Listener {
public:
    // Takes the proxy (never null).
    explicit Listener(driver::IListenerProxy* proxy);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // The listener stands at the camera.
    bool updateFromCamera(const Varn::Kiva::Engine::Math::Matrix44& view);
    // The listener stands between the camera and target, by the blend ratio (0.5).
    bool updateFromCameraAndTarget(const Varn::Kiva::Engine::Math::Matrix44& view,
                                   const Varn::Kiva::Engine::Math::Vector& target);
    // At the camera of the stored view again; only the listener matrix is sent.
    void refresh();
    void getPosition(Varn::Kiva::Engine::Math::Vector& out);

    const Varn::Kiva::Engine::Math::Vector& position() const;
    float blendRatio() const;

private:
    struct State;
    void place(const Varn::Kiva::Engine::Math::Matrix44& view, const Varn::Kiva::Engine::Math::Vector* target);
    Varn::Kiva::Engine::Math::Matrix44 listenerMatrix() const;

    driver::IListenerProxy* proxy_;
    State* state_;
};

}  // namespace vireo::sound
