#include "xml/ObjectFactory.h"

#include "basic/Report.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace {

struct ClassEntry {
  ObjectFactory::Creator creator;
  std::string name;
};

struct Registry {
  std::unordered_map<uint32_t, ClassEntry> byId;
  std::unordered_map<std::type_index, uint32_t> idByType;
};

Registry& TheRegistry()
{
  static Registry registry;
  return registry;
}

std::string Demangle(const char* mangled)
{
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

bool ObjectFactory::Register(uint32_t typeId, const char* name, const std::type_info& type, Creator creator)
{
  Registry& registry = TheRegistry();
  if (registry.byId.contains(typeId)) {
    KR_REPORT("Class factory already registered, 0x%.8x", typeId);
    return false;
  }
  if (registry.idByType.contains(type)) {
    KR_REPORT("Class factory already registered, %s", name);
    return false;
  }
  registry.byId.emplace(typeId, ClassEntry{creator, name});
  registry.idByType.emplace(type, typeId);
  return true;
}

ObjectHolder<CObjectBase> ObjectFactory::Create(uint32_t typeId)
{
  const Registry& registry = TheRegistry();
  auto found = registry.byId.find(typeId);
  if (found == registry.byId.end())
    return nullptr;
  return ObjectHolder<CObjectBase>(found->second.creator());
}

int32_t ObjectFactory::GetTypeId(const CObjectBase* object)
{
  if (!object) {
    KR_REPORT("null object passed");
    return kUnregistered;
  }
  const Registry& registry = TheRegistry();
  auto found = registry.idByType.find(typeid(*object));
  return found == registry.idByType.end() ? kUnregistered : int32_t(found->second);
}

std::string ObjectFactory::GetClassName(const CObjectBase& object)
{
  const Registry& registry = TheRegistry();
  if (auto id = registry.idByType.find(typeid(object)); id != registry.idByType.end())
    return registry.byId.at(id->second).name;
  return Demangle(typeid(object).name());
}
