// The default draw-environment container and its objects. An object reads its record through
// the layout's chunk and double-buffers what it builds: the runtime record and light lists of
// the previous record stay in the back slot until the next Initialize, so the renderer never
// sees a half-built list. Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Common/PointerMap.h>
#include <Kiva/Engine/Lay/Calyra/External/Dw/DrawEnv/LayoutDrawEnv.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {
class LightNode;
}

namespace Varn::Kiva::Engine::Lay::Default::External::Dw::DrawEnv {

namespace CD = ::Varn::Kiva::Engine::Lay::Calyra::External::Dw::DrawEnv;
namespace CL = ::Varn::Kiva::Engine::Lay::Calyra::Layout;
using ::Varn::Kiva::Engine::Lay::Calyra::TLayAddress_;

class LayoutDrawEnvContainer;

// One light list of a runtime record, from the renderer memory space.
struct LightSet;

class LayoutDrawEnvObject : public Calyra::LayoutMemoryObject, public CD::ILayoutDrawEnvObject {
public:
    LayoutDrawEnvObject(LayoutDrawEnvContainer* container, const CL::LayoutRecordRef& data);
    ~LayoutDrawEnvObject() override;

    TLayAddress_ GetData() override { return Data.Address(); }
    std::int32_t GetGroupCount() override;
    std::int32_t GetSubGroupCount(std::int32_t i) override;
    std::uint32_t GetSubGroupValue(std::int32_t i, std::int32_t j) override;
    std::int32_t GetItemCount(std::int32_t i, std::int32_t j) override;
    std::uint8_t GetItemType(std::int32_t i, std::int32_t j, std::int32_t k) override;
    std::uint32_t GetItemWord0(std::int32_t i, std::int32_t j, std::int32_t k) override;
    std::uint32_t GetItemWord12(std::int32_t i, std::int32_t j, std::int32_t k) override;
    std::uint32_t GetItemWord4(std::int32_t i, std::int32_t j, std::int32_t k) override;
    std::int32_t GetLightMemberCount() override;
    std::uint8_t GetLightMemberType(std::int32_t i) override;
    std::uint32_t GetLightMemberId(std::int32_t i) override;
    std::uint32_t GetLightMemberInstanceId(std::int32_t i) override;
    std::uint32_t GetLightListValue() override;
    std::uint32_t GetLightMemberWord4(std::int32_t i) override;
    std::uint32_t GetPairTable() override;
    std::uint32_t GetPairSecond(std::int32_t i) override;
    std::uint32_t GetPairFirst(std::int32_t i) override;
    void OnCubeMapUpdated(::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutBaseObject*) override {}
    float GetFloatValue() override;
    std::uint32_t GetWordValue() override;
    void UpdateWind(const std::int32_t* time) override;
    void OnLayoutInitialized(CL::ILayoutManager* layout) override;
    ::Varn::Kiva::Engine::Dw::Renderer::DrawEnvRuntime* GetRuntime() override { return Front.Runtime; }
    const char* GetName() override;
    void AddRef() override { ++RefCount; }
    void Release() override;
    bool Initialize(const CL::LayoutRecordRef& record, CL::ILayoutManager* layout) override;

    // The previous record's runtime record, kept until the next Initialize.
    ::Varn::Kiva::Engine::Dw::Renderer::DrawEnvRuntime* GetBackRuntime() { return Back.Runtime; }
    std::size_t GetLightListCount() const { return Front.LightLists.size(); }

    struct Slot {
        ::Varn::Kiva::Engine::Dw::Renderer::DrawEnvRuntime* Runtime = nullptr;
        std::vector<LightSet*> LightLists;
    };

    CL::LayoutRecordRef Data;
    LayoutDrawEnvContainer* Container;
    std::int32_t RefCount = 1;
    Slot Front;
    Slot Back;
    CL::LayoutRecordRef InitializedData;

private:
    static void ClearLightLists(Slot& slot);
    LightSet* BuildLightList(const CL::LayoutRecordRef& record, CL::ILayoutManager* layout);
    // Gives every wind the record's entries name this object and its entry's wind vector.
    void HandOverWind(const CL::LayoutRecordRef& record, CL::ILayoutManager* layout);
};

class LayoutDrawEnvContainer : public Calyra::LayoutMemoryObject, public CD::ILayoutDrawEnvContainer {
public:
    LayoutDrawEnvContainer();
    // A container that outlives the layout memory its map and objects came from forgets them
    // (they went with it) with one report instead of touching them; so does DestroyAll.
    ~LayoutDrawEnvContainer() override;

    CD::ILayoutDrawEnvObject* CreateDrawEnvObject(const CL::LayoutRecordRef& record) override;
    bool DestroyDrawEnvObject(CD::ILayoutDrawEnvObject* object) override;
    void DestroyAll() override;
    CD::ILayoutDrawEnvObject* FindByAddress(TLayAddress_ address) override;
    CD::ILayoutDrawEnvObject* FindByName(const char* name) override;
    CD::ILayoutDrawEnvObjectIterator* CreateIterator() override;
    void ForEachUpdateWind(const std::int32_t* time) override;
    void ForEachLayoutInitialized(CL::ILayoutManager* layout) override;

    std::size_t GetCount() const { return Objects.GetUsed(); }

    Calyra::Common::TPointerMap<CD::ILayoutDrawEnvObject> Objects;

private:
    bool LostMemory() const;
    std::uint32_t releaseCount_ = 0;  // the layout memory's release count when the map last took memory
};

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Dw::DrawEnv
