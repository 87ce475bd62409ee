/*
 * Appending builds each element in the last chunk, or in a new chunk linked behind it when that
 * one is full, so growth allocates once per 64 elements. Iteration and cleanup rest on one rule: a
 * linked chunk holds at least one element, and each chunk before the last is full. The list owns
 * its chunks through raw pointers, which moves and swaps hand over and clear() frees.
 */
#pragma once
// nchunked_list: an append-only sequence stored as a chain of chunks of 64 elements. Elements never move
// once added, so pointers to them stay valid until clear() or destruction. An iterator is (chunk, index);
// advancing one that is at no chunk (end(), or default-made) reports "Incrementing invalid iterator".
//
// One thread at a time, like any standard container.

#include "basic/Report.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

namespace NStl {

template <class T>
class nchunked_list {
public:
  static constexpr size_t kChunkSize = 64;

private:
  struct Chunk {
    alignas(T) std::byte m_storage[sizeof(T) * kChunkSize];
    // Number of constructed elements at the front of m_storage. Slots from here on are raw memory
    // that must not be read or destroyed.
    size_t m_used = 0;
    Chunk* m_next = nullptr;

    T* Element(size_t index) { return std::launder(reinterpret_cast<T*>(m_storage)) + index; }
  };

  template <bool Const>
  class Iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using reference = std::conditional_t<Const, const T&, T&>;

    Iterator() = default;
    // A mutable iterator converts to a const one.
    template <bool OtherConst, class = std::enable_if_t<Const && !OtherConst>>
    Iterator(const Iterator<OtherConst>& other) : m_chunk(other.m_chunk), m_index(other.m_index)
    {
    }

    reference operator*() const { return *m_chunk->Element(m_index); }
    pointer operator->() const { return m_chunk->Element(m_index); }
    Iterator& operator++()
    {
      if (!m_chunk) {
        KR_REPORT("Incrementing invalid iterator");
        return *this;
      }
      // Leaving the last element sets m_chunk to the null m_next and the index to 0, which is
      // exactly what end() holds. With 70 elements, index 63 of the first chunk steps to index 0
      // of the second, and index 5 there steps to end().
      if (++m_index == m_chunk->m_used) {
        m_chunk = m_chunk->m_next;
        m_index = 0;
      }
      return *this;
    }
    Iterator operator++(int)
    {
      Iterator old = *this;
      ++*this;
      return old;
    }
    // The position inside the current chunk.
    size_t IndexInChunk() const { return m_index; }

    friend bool operator==(const Iterator& a, const Iterator& b)
    {
      return a.m_chunk == b.m_chunk && a.m_index == b.m_index;
    }

  private:
    friend class nchunked_list;
    template <bool>
    friend class Iterator;
    Iterator(Chunk* chunk, size_t index) : m_chunk(chunk), m_index(index) {}

    Chunk* m_chunk = nullptr;
    size_t m_index = 0;
  };

public:
  using value_type = T;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  nchunked_list() = default;
  nchunked_list(const nchunked_list& other)
  {
    for (const T& value : other)
      push_back(value);
  }
  nchunked_list(nchunked_list&& other) noexcept
    : m_first(std::exchange(other.m_first, nullptr)),
      m_last(std::exchange(other.m_last, nullptr)),
      m_size(std::exchange(other.m_size, 0))
  {
  }
  // The by-value argument is copied or moved before the swap, so a copy that throws leaves this
  // list as it was. The old elements die with other.
  nchunked_list& operator=(nchunked_list other) noexcept
  {
    std::swap(m_first, other.m_first);
    std::swap(m_last, other.m_last);
    std::swap(m_size, other.m_size);
    return *this;
  }
  ~nchunked_list() { clear(); }

  template <class... Args>
  T& emplace_back(Args&&... args)
  {
    if (!m_last || m_last->m_used == kChunkSize) {
      std::unique_ptr<Chunk> chunk(new Chunk);  // the storage stays uninitialised
      Chunk* added = chunk.get();
      // The chunk is linked only after the constructor succeeds. If it throws, unique_ptr frees
      // the chunk and no empty one is left for begin() to point at.
      T* element = std::construct_at(added->Element(0), std::forward<Args>(args)...);
      (m_last ? m_last->m_next : m_first) = chunk.release();
      m_last = added;
      m_last->m_used = 1;
      ++m_size;
      return *element;
    }
    T* element = std::construct_at(m_last->Element(m_last->m_used), std::forward<Args>(args)...);
    // Counted after construction, so a throwing constructor leaves no slot that clear() would
    // wrongly destroy.
    ++m_last->m_used;
    ++m_size;
    return *element;
  }
  T& push_back(const T& value) { return emplace_back(value); }
  T& push_back(T&& value) { return emplace_back(std::move(value)); }

  void clear()
  {
    for (Chunk* chunk = m_first; chunk;) {
      for (size_t i = 0; i < chunk->m_used; ++i)
        std::destroy_at(chunk->Element(i));
      // exchange moves chunk on to its successor before the old one is freed, so m_next is not
      // read from deleted memory.
      delete std::exchange(chunk, chunk->m_next);
    }
    m_first = m_last = nullptr;
    m_size = 0;
  }

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  // front() and back() need a non-empty list: m_first and m_last are null in an empty one.
  T& front() { return *m_first->Element(0); }
  const T& front() const { return *m_first->Element(0); }
  T& back() { return *m_last->Element(m_last->m_used - 1); }
  const T& back() const { return *m_last->Element(m_last->m_used - 1); }

  iterator begin() { return iterator(m_first, 0); }
  iterator end() { return iterator(); }
  const_iterator begin() const { return const_iterator(m_first, 0); }
  const_iterator end() const { return const_iterator(); }

private:
  Chunk* m_first = nullptr;
  Chunk* m_last = nullptr;
  size_t m_size = 0;
};

}  // namespace NStl
