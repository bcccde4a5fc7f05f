// The toolkit's basic controls: a one-line text, a button that reports clicks and a check box.
#pragma once
#include <kiva/util/chervil/Component.h>

namespace Varn::Kiva::Util::Chervil {

class Text : public Component {
public:
    Text();
    explicit Text(const char* text);
    // Same text: nothing. Alignment 0 sizes the component to the text. False (text unchanged)
    // without memory for it.
    bool SetText(const char* text);
    const char* GetText() const { return text.Length() ? text.Data() : nullptr; }
    void FitToText();
    bool AddClickListener(ClickEvent* listener) { return clickListeners.Add(listener); }

    void Draw(std::int32_t x, std::int32_t y, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
              std::int32_t clipHeight) override;
    void OnDecideRepeat() override;

    Detail::String text;
    // 0 left, sized to the text; 2 centred; 3 right; other values left with a fixed size.
    std::int32_t alignment = 0;
    Detail::ListenerList<ClickEvent> clickListeners;
};

class Button : public Container {
public:
    Button();
    explicit Button(const char* label);
    bool SetLabel(const char* text);
    void FitToLabel();
    bool AddClickListener(ClickEvent* listener) { return clickListeners.Add(listener); }
    bool AddActionListener(ActionEvent* listener) { return actionListeners.Add(listener); }

    bool OnLeftButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnLeftButtonUp(std::int32_t x, std::int32_t y) override;
    void Draw(std::int32_t x, std::int32_t y, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
              std::int32_t clipHeight) override;
    void SetSize(std::int32_t width, std::int32_t height) override;
    void OnDecideRepeat() override;
    void OnCancelRepeat() override;

    Frame frame;
    Text label;
    Detail::ListenerList<ClickEvent> clickListeners;
    Detail::ListenerList<ActionEvent> actionListeners;

private:
    void Notify();
};

class CheckBox : public Container, public ClickEvent {
public:
    CheckBox();
    void SetTicked(bool value);
    bool IsTicked() const { return ticked; }
    bool SetText(const char* text);
    bool AddActionListener(ActionEvent* listener) { return listeners.Add(listener); }

    bool OnLeftButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnLeftButtonUp(std::int32_t x, std::int32_t y) override;
    void OnClick(Component* source) override;
    void OnDecideRepeat() override;

    Button mark;
    Text caption;
    bool ticked = false;
    Detail::ListenerList<ActionEvent> listeners;
};

}  // namespace Varn::Kiva::Util::Chervil
