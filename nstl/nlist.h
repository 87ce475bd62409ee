#pragma once
// nlist: a circular doubly linked list with a sentinel node (the standard list) whose erase reports
// "Erase of invalid iterator" for the sentinel (end()) instead of corrupting the list.
//
// Memory comes from the general heap, or from a pool attached at construction (a
// std::pmr::memory_resource); pool memory is never returned to the general heap by the list.
//
// One thread at a time, like any standard container.

#include "basic/Report.h"

#include <list>
#include <memory_resource>

namespace NStl {

template <class T>
class nlist : public std::pmr::list<T> {
  using Base = std::pmr::list<T>;

public:
  using typename Base::const_iterator;
  using typename Base::iterator;
  using Base::Base;

  // Erasing at the sentinel changes nothing and returns end().
  iterator erase(const_iterator position)
  {
    if (position == this->cend()) {
      KR_REPORT("Erase of invalid iterator");
      return this->end();
    }
    return Base::erase(position);
  }
  iterator erase(const_iterator first, const_iterator last) { return Base::erase(first, last); }
};

}  // namespace NStl
