// Fixtures for the layout building tests: the process's object factory with the library's
// own core (blocks can be refused), test base objects of any type with a chosen number of
// resource references, instances whose translation a test sets, and a string list.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LayoutTestSupport.h"

namespace laytest {

namespace L = Varn::Kiva::Engine::Lay::Calyra::Layout;
namespace LMath = Varn::Kiva::Engine::Math;

class ITestTypeObject : public L::ILayoutBaseObject {};

// A base object with `resources` resource references named "res<i>" of type 0x62727400 + i.
class TypeObject : public L::LayoutBaseObject<ITestTypeObject> {
public:
    TypeObject(std::int32_t type, std::int32_t resources) : type_(type), resources_(resources) {
        for (std::int32_t i = 0; i < 4; ++i) names_[i] = ::FixedName::fromText(("res" + std::to_string(i)).c_str());
    }
    std::int32_t GetType() override { return type_; }
    std::int32_t GetResourceCount() override { return resources_; }
    const ::FixedName* GetResourceName(std::int32_t i) override { return i >= 0 && i < 4 ? &names_[i] : nullptr; }
    std::uint32_t GetResourceTypeCode(std::int32_t i) override { return 0x62727400u + std::uint32_t(i); }
    void OnBlockBuilt(L::ILayoutBlock*, L::ILayoutManager*) override { ++blocksBuilt; }
    void OnLayoutBuilt(L::ILayoutManager*) override { ++layoutsBuilt; }
    void Setup(const L::LayoutSetupContext&) override { ++setups; }
    bool BindResources(L::ILayoutResourceBindInfo*) override {
        ++binds;
        return true;
    }
    int blocksBuilt = 0, layoutsBuilt = 0, setups = 0, binds = 0;

private:
    std::int32_t type_;
    std::int32_t resources_;
    ::FixedName names_[4];
};

class TypeCreator : public L::LayoutBaseObjectCreator {
public:
    TypeCreator(std::int32_t type, const char* path, std::int32_t resources)
        : LayoutBaseObjectCreator(type, path), resources_(resources) {}
    L::ILayoutBaseObject* CreateBaseObject() override {
        return new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Layout.BaseObj")) TypeObject(GetType(), resources_);
    }

private:
    std::int32_t resources_;
};

// An instance whose translation the test sets; the other transforms are the record's.
class PlacedInstance : public L::LayoutInstanceObject {
public:
    void GetLocalTranslation(LMath::Vector* out) override {
        if (placed) *out = at;
        else LayoutInstanceObject::GetLocalTranslation(out);
    }
    void Place(float x, float y, float z) {
        at = LMath::Vector(x, y, z, 1.0f);
        placed = true;
    }
    void SetActive(bool on) override {
        active = on ? 1 : 0;
        LayoutInstanceObject::SetActive(on);
    }
    LMath::Vector at;
    bool placed = false;
    int active = -1;  // the last SetActive; -1 before any
};

// The library's core; blocks are refused while refuseBlocks is set, instances are PlacedInstances.
class BuildCore : public L::DefaultLayoutObjectFactoryCore {
public:
    explicit BuildCore(L::ILayoutObjectFactory* factory) : DefaultLayoutObjectFactoryCore(factory) {}
    L::ILayoutInstanceObject* CreateInstanceObject(const L::LayoutRecordRef&) override {
        return new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Layout.InstObj")) PlacedInstance;
    }
    L::ILayoutBlock* CreateBlock() override { return refuseBlocks ? nullptr : DefaultLayoutObjectFactoryCore::CreateBlock(); }
    bool refuseBlocks = false;
};

class Lines : public Varn::Kiva::Engine::Lay::Calyra::Common::ILayoutStringList {
public:
    void Append(const char* line) override { all.emplace_back(line); }
    bool Has(const std::string& line) const {
        for (const auto& l : all)
            if (l == line) return true;
        return false;
    }
    bool HasPrefix(const std::string& prefix) const {
        for (const auto& l : all)
            if (l.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }
    std::vector<std::string> all;
};

// Installs a fresh object factory with a BuildCore and creators of the types listed
// (type 8 with two resource references, the others none); removes it afterwards.
class FactoryFixture : public LayMemoryFixture {
protected:
    void SetUp() override {
        LayMemoryFixture::SetUp();
        namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
        ASSERT_EQ(Lay::GetLayoutObjectFactory(), nullptr);
        factory_ = new (Lay::LayTag("Kiva.Lay.Factory")) L::LayoutObjectFactory;
        ASSERT_NE(factory_, nullptr);
        core_ = new (Lay::LayTag("Kiva.Lay.Factory.etc")) BuildCore(factory_);
        factory_->SetCore(core_);
        const std::pair<std::int32_t, const char*> types[] = {
            {1, "BaseObjects/BG/BGChipBaseObject"}, {8, "BaseObjects/TriggerBox/TriggerBoxBaseObject"},
            {13, "BaseObjects/ScreenEnv/ScreenEnvBaseObject"}};
        for (auto [type, path] : types)
            ASSERT_TRUE(laytest::ReplaceCreator(factory_, new (Lay::LayTag("Kiva.Lay.Factory.BaseObjCtr"))
                                                      TypeCreator(type, path, type == 8 ? 2 : 0)));
        Lay::SetLayoutObjectFactory(factory_);
    }
    void TearDown() override {
        Varn::Kiva::Engine::Lay::Calyra::SetLayoutObjectFactory(nullptr);  // deletes it
        LayMemoryFixture::TearDown();
    }
    std::int32_t Live(const char* category) {
        L::LayoutFactoryStatistics s;
        factory_->GetStatistics(category, &s);
        return s.live;
    }
    PlacedInstance* Instance(float x, float y, float z, L::ILayoutBaseObject* base = nullptr) {
        auto* instance = static_cast<PlacedInstance*>(factory_->CreateInstanceObject(L::LayoutRecordRef{}));
        instance->Place(x, y, z);
        if (base) instance->SetBaseObject(base);
        return instance;
    }

    L::LayoutObjectFactory* factory_ = nullptr;
    BuildCore* core_ = nullptr;
};

}  // namespace laytest
