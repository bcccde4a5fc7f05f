/*
 * Turns the scene's camera view into the listener's placement and sends it to the driver proxy.
 * Both update methods go through place, which stores the view and the position, and then
 * listenerMatrix, which reads them back, so place must run first. refresh repeats this from the
 * stored view.
 */
#include <app/common/sound/Listener.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/driver/BusProxy.h>

#include <new>

namespace vireo::sound {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

struct Listener::State {
    Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    Matrix44 view{};
    float ratio = 0.5f;

    static void* operator new(std::size_t size) { return allocateSoundPoolObject(size); }
    static void operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }
};

void* Listener::operator new(std::size_t size) { return allocateSoundPoolObject(size); }
void Listener::operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

// refresh may run before any update, and it then places the listener from this identity view.
Listener::Listener(driver::IListenerProxy* proxy) : proxy_(proxy), state_(new State) { state_->view.setIdentity(); }

Listener::~Listener() {
    delete state_;
    delete proxy_;
}

void Listener::place(const Matrix44& view, const Vector* target) {
    state_->view = view;
    // The inverse of the view is the camera's own transform, and its row 3 holds the camera's
    // position.
    Matrix44 camera;
    view.inverseAffine(camera);
    const Vector c(camera[3].x, camera[3].y, camera[3].z, 1.0f);
    if (!target) {
        state_->position = c;
        return;
    }
    // With the ratio 0.5, a camera at x 10 and a target at x 20 put the listener at x 15. The
    // blended w stays in position only: listenerMatrix writes 1 instead.
    const float r = state_->ratio;
    state_->position = Vector(c.x + (target->x - c.x) * r, c.y + (target->y - c.y) * r, c.z + (target->z - c.z) * r,
                              c.w + (target->w - c.w) * r);
}

// The camera's orientation, moved to the listener's position, as a view matrix.
Matrix44 Listener::listenerMatrix() const {
    Matrix44 camera;
    state_->view.inverseAffine(camera);
    camera[3] = Vector(state_->position.x, state_->position.y, state_->position.z, 1.0f);
    Matrix44 out;
    camera.inverseAffine(out);
    return out;
}

// The proxy's view input answers nothing: the placement's answer stands for both.
bool Listener::updateFromCamera(const Matrix44& view) {
    place(view, nullptr);
    const bool placed = proxy_->setMatrix(listenerMatrix());
    proxy_->setViewMatrix(view);
    return placed;
}

bool Listener::updateFromCameraAndTarget(const Matrix44& view, const Vector& target) {
    place(view, &target);
    const bool placed = proxy_->setMatrix(listenerMatrix());
    proxy_->setViewMatrix(view);
    return placed;
}

void Listener::refresh() {
    // Copied because place takes the view by reference and writes state_->view itself.
    const Matrix44 view = state_->view;
    place(view, nullptr);
    proxy_->setMatrix(listenerMatrix());
}

// Asks the driver, whereas position() gives the placement computed here.
void Listener::getPosition(Vector& out) { proxy_->getPosition(out); }

const Vector& Listener::position() const { return state_->position; }
float Listener::blendRatio() const { return state_->ratio; }

}  // namespace vireo::sound
