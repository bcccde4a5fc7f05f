// Layout managers: a panel keeps a clone of one and runs it at the start of each update.
#pragma once
#include <kiva/util/chervil/Component.h>

namespace Varn::Kiva::Util::Chervil {

class LayoutManager : public Detail::BaseAllocator {
public:
    ~LayoutManager() override = default;
    virtual void Layout() {}
    // Null (one log line) without memory.
    virtual LayoutManager* Clone() const = 0;
    virtual bool FillsWidth() { return false; }
    virtual bool FillsHeight() { return false; }
    void SetTarget(Container* container) { target = container; }

    Container* target = nullptr;  // not owned
};

// One row (axis 0) or one column (axis 1); another axis places nothing.
class BoxLayout : public LayoutManager {
public:
    BoxLayout(std::int32_t axis, std::int32_t gap) : axis(axis), gap(gap) {}
    void Layout() override;
    LayoutManager* Clone() const override;
    bool FillsWidth() override { return axis == 1; }
    bool FillsHeight() override { return axis == 0; }
    std::int32_t axis, gap;
};

// Docks the children by their region; the target keeps its size.
class BorderLayout : public LayoutManager {
public:
    explicit BorderLayout(std::int32_t gap) : gap(gap) {}
    void Layout() override;
    LayoutManager* Clone() const override;
    bool FillsWidth() override { return true; }
    bool FillsHeight() override { return true; }
    std::int32_t gap;
};

// Rows that break at the target's width; the target's height follows.
class FlowLayout : public LayoutManager {
public:
    explicit FlowLayout(std::int32_t gap) : gap(gap) {}
    void Layout() override;
    LayoutManager* Clone() const override;
    bool FillsWidth() override { return wrapped; }
    std::int32_t gap;
    bool wrapped = false;
};

}  // namespace Varn::Kiva::Util::Chervil
