// Test helpers for the scene graph: a capture of the module's log callback and a node kind
// that counts its destructions.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/DagNode.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <string>
#include <utility>
#include <vector>

namespace sgtest {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Mem = ::Varn::Kiva::Engine::Memory;

inline constexpr Mem::AllocTag kTestTag = Mem::MakeTag("Test.SceneGraph");

class LogCapture {
public:
    // The target is set before the callback is swapped, so Sink finds a capture from its first
    // message. The destructor undoes this in reverse. Use one capture at a time: the destructor
    // sets Current() to null and does not return to an outer capture.
    LogCapture() : previous_(SG::logCallback) {
        Current() = this;
        SG::logCallback = &Sink;
    }
    ~LogCapture() {
        SG::logCallback = previous_;
        Current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::pair<int, std::string>>& Lines() const { return lines_; }
    // The level must match exactly, while the text may sit anywhere in the message.
    bool Has(int level, const std::string& part) const {
        for (const auto& line : lines_)
            if (line.first == level && line.second.find(part) != std::string::npos) return true;
        return false;
    }

private:
    // The callback is a plain function without a context argument, so the static Sink finds its
    // capture through this shared pointer.
    static LogCapture*& Current() {
        static LogCapture* current = nullptr;
        return current;
    }
    // The callback gets the text first, but lines are stored as level, then text. The string
    // copies the text.
    static void Sink(const char* text, int level) {
        if (Current()) Current()->lines_.emplace_back(level, text);
    }
    SG::LogCallback previous_;
    std::vector<std::pair<int, std::string>> lines_;
};

// A DagNode kind that adds one to *deaths when destroyed.
class CountedNode : public SG::NodeTrait<CountedNode, SG::DagNode> {
public:
    static SG::NodeTypeInfo typeInfo;
    // A null counter turns counting off; otherwise the counter must outlive the node.
    explicit CountedNode(int* deaths = nullptr) : deaths_(deaths) {}
    ~CountedNode() override {
        if (deaths_) ++*deaths_;
    }

private:
    int* deaths_;
};

inline CountedNode* NewCounted(int* deaths = nullptr) { return new (kTestTag) CountedNode(deaths); }

}  // namespace sgtest
