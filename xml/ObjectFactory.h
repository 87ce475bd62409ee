#pragma once
// ObjectFactory: the process-wide class registry from a 32-bit class type id to a creator, and from a
// run-time type to its id. The serialiser uses it to name the classes of shared objects in a document and
// to create them again when reading.
//
// Threads: registration happens before use (start-up, one thread); afterwards the registry is only read,
// from any thread.

#include "basic/ObjectBase.h"

#include <cstdint>
#include <string>
#include <typeinfo>

class ObjectFactory {
public:
  using Creator = CObjectBase* (*)();
  static constexpr int32_t kUnregistered = -1;

  // Registers `creator` for `typeId` and the run-time `type` named `name`. An id or a type registered
  // before reports "Class factory already registered, 0x%.8x" / "..., %s" and keeps the first registration.
  static bool Register(uint32_t typeId, const char* name, const std::type_info& type, Creator creator);
  template <class T>
  static bool Register(uint32_t typeId, const char* name)
  {
    return Register(typeId, name, typeid(T), []() -> CObjectBase* { return new T(); });
  }

  // A new object of the class registered under `typeId`; null for an unknown id.
  static ObjectHolder<CObjectBase> Create(uint32_t typeId);
  // The id of the object's class; kUnregistered when the class is not registered. A null object reports
  // "null object passed".
  static int32_t GetTypeId(const CObjectBase* object);
  // The class's registered name, else its C++ name (for reports).
  static std::string GetClassName(const CObjectBase& object);
};
