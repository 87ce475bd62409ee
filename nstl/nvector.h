#pragma once
// nvector: a vector of values. Memory comes from the general heap, or from a pool attached at construction
// (a std::pmr::memory_resource); pool memory is never returned to the general heap by the vector.
//
// One thread at a time, like any standard container.

#include <memory_resource>
#include <vector>

namespace NStl {

template <class T>
using nvector = std::pmr::vector<T>;

}  // namespace NStl
