// The scene's issuer of task ids: the ids that posters of commands 56, 70, 93, 94, 136 and
// 227 watch until the command's work is done. The scene owns one, made at construction by
// the installed factory (the game makes one over the script task ids); with no factory the
// scene issues no ids (0) and says so once.
#pragma once
#include <cstdint>

namespace vireo::scene {

class SceneTaskIdServer {
public:
    virtual ~SceneTaskIdServer() = default;
    virtual std::uint32_t issueId() = 0;
    // An id that is not live is left alone; 0 does nothing.
    virtual void releaseId(std::uint32_t id) = 0;
    // False for 0; true while the id is live.
    virtual bool isKnownId(std::uint32_t id) const = 0;
};

using SceneTaskIdServerFactory = SceneTaskIdServer* (*)();
void setSceneTaskIdServerFactory(SceneTaskIdServerFactory factory);

// Runs a static script method with no arguments and gives its int result; installed by the
// game over the script machine (null: no script runs, the result is 0).
using SceneScriptCaller = std::int32_t (*)(const char* className, const char* methodName);
void setSceneScriptCaller(SceneScriptCaller caller);

}  // namespace vireo::scene
