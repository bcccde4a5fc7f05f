// The keyboard side of the text entry: subclasses the main window's procedure to receive its
// key, character and input-method messages and feeds them to the open TextInputWindow. The
// window carries the property "OskImpl" naming this object while it exists. Main thread.
#pragma once
#include <cstdint>

#include <plat/window/Window.h>

namespace vireo::io::osk {

class TextInputWindow;

class OskImpl {
public:
    static constexpr const char* kPropertyName = "OskImpl";
    static constexpr std::int32_t kCompositionX = 328;
    static constexpr std::int32_t kCompositionY = 128;

    // resultBuffer (maxLength + 1 units) is borrowed and must outlive this object. Without a
    // main window nothing is subclassed (a log line says so); the pad still works.
    OskImpl(char16_t* resultBuffer, std::int32_t maxLength);
    // Puts the previous procedure back, removes the property, closes the input-method editor
    // when there is one and destroys an open window.
    ~OskImpl();
    OskImpl(const OskImpl&) = delete;
    OskImpl& operator=(const OskImpl&) = delete;

    // Replaces an open window with a new, open one; the result buffer is emptied and the
    // editor opened at (328, 128) when there is one. 0.
    std::int32_t openWindow();
    void destroyWindow();
    TextInputWindow* window() const { return window_; }

    // 0 accepted, 1 cancelled.
    std::int32_t result() const { return result_; }
    void setResult(std::int32_t result) { result_ = result; }
    bool hasIme() const { return imePresent_ != 0; }
    plat::window::Window mainWindow() const { return mainWindow_; }

    static std::int64_t windowProc(plat::window::Window window, std::uint32_t message, std::uint64_t wParam,
                                   std::int64_t lParam);

private:
    std::int64_t handle(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
    std::int64_t passOn(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
    // Copies the window's whole text into the result buffer.
    void copyText();
    std::int32_t room() const;

    char16_t* resultBuffer_;
    std::int32_t maxLength_;
    plat::window::WindowProc previousProc_ = nullptr;
    TextInputWindow* window_ = nullptr;
    std::int32_t result_ = 0;
    std::int32_t imePresent_ = 0;
    plat::window::Window mainWindow_ = 0;
};

}  // namespace vireo::io::osk
