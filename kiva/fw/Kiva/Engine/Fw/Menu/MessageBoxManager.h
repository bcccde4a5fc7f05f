// Shows modal message boxes on a thread of its own so that the frame never waits for one.
// There is no window system in this build yet: Start, Show and Stop do nothing and say so
// once in the engine log. One instance is published at a time.
#pragma once

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Fw::Framework::Menu {

class MessageBoxManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    MessageBoxManager();
    ~MessageBoxManager() override;

    void Start();
    // The caller keeps both texts alive; null in either does nothing.
    void Show(const char* caption, const char* text);
    void Stop();
};

MessageBoxManager* GetMessageBoxManager();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu
