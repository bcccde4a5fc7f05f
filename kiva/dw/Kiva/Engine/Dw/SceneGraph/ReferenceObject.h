// The intrusive reference count of scene-graph objects and its holder. The count word keeps
// the number of references in bits 0-30; bit 31 set marks an owner-managed object, which is
// not deleted when its count falls to 0. A new object has count 0 and deletes itself when its
// last reference goes. AddRef, Release and SetAutoDelete are atomic: any thread may call them.
#pragma once
#include <Kiva/Engine/Memory/Object.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

class ReferenceObject : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr std::uint32_t kOwnerManaged = 0x80000000u;
    static constexpr std::uint32_t kCountMask = 0x7FFFFFFFu;

    ReferenceObject() = default;
    ReferenceObject(const ReferenceObject&) = delete;
    ReferenceObject& operator=(const ReferenceObject&) = delete;
    // Destroying an auto-delete object that is still referenced stops the program: someone
    // holds a pointer that is about to dangle.
    ~ReferenceObject() override;

    // Returns the whole word as it was before (bit 31 included).
    std::uint32_t AddRef();
    // Returns the references left (0 when this was the last; the object is then deleted
    // unless it is owner-managed).
    std::uint32_t Release();
    // true: deleted with its last reference; false: the owner deletes it. The count bits
    // are never touched.
    void SetAutoDelete(bool on);

    std::uint32_t GetCountWord() const { return count_.load(std::memory_order_acquire); }
    std::uint32_t GetRefCount() const { return GetCountWord() & kCountMask; }

private:
    std::atomic<std::uint32_t> count_{0};
};

// Holds one counted reference on a ReferenceObject (or a class derived from it): copying
// adds one, destroying or resetting drops it. Moving hands the reference over.
template <class T>
class ReferencePtr {
public:
    ReferencePtr() = default;
    ReferencePtr(T* object) : object_(object) {  // NOLINT: implicit, as a raw pointer converts
        if (object_) object_->AddRef();
    }
    ReferencePtr(const ReferencePtr& other) : ReferencePtr(other.object_) {}
    ReferencePtr(ReferencePtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    ReferencePtr(const ReferencePtr<U>& other) : ReferencePtr(other.Get()) {}
    ~ReferencePtr() { Reset(); }

    ReferencePtr& operator=(const ReferencePtr& other) {
        ReferencePtr(other).Swap(*this);
        return *this;
    }
    ReferencePtr& operator=(ReferencePtr&& other) noexcept {
        ReferencePtr(std::move(other)).Swap(*this);
        return *this;
    }
    ReferencePtr& operator=(T* object) {
        ReferencePtr(object).Swap(*this);
        return *this;
    }

    void Reset() {
        if (T* object = std::exchange(object_, nullptr)) object->Release();
    }
    void Swap(ReferencePtr& other) noexcept { std::swap(object_, other.object_); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
