#pragma once
// hash_map: a vector of bucket heads, each a singly linked chain, with bucket counts taken from a fixed
// table of primes (PrimeBucketCount). A new entry goes to the head of its bucket's chain; the map grows
// to the next prime when it holds more entries than buckets. Iteration runs bucket by bucket.
//
// Names (anything convertible to std::string_view) hash with NameHash and may be looked up by view.
//
// One thread at a time, like any standard container.

#include "nstl/NameHash.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace NStl {

inline constexpr std::array<uint32_t, 30> kPrimeBucketCounts = {
  13u,        29u,        53u,        97u,         193u,        389u,        769u,        1543u,
  3079u,      6151u,      12289u,     24593u,      49157u,      98317u,      196613u,     393241u,
  786433u,    1572869u,   3145739u,   6291469u,    12582917u,   25165843u,   50331653u,   100663319u,
  201326611u, 402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u};

// The smallest table entry not below `wanted`; the largest entry when none is.
constexpr uint32_t PrimeBucketCount(uint64_t wanted)
{
  const auto found = std::lower_bound(kPrimeBucketCounts.begin(), kPrimeBucketCounts.end(), wanted);
  return found == kPrimeBucketCounts.end() ? kPrimeBucketCounts.back() : *found;
}

namespace Detail {
template <class Key>
constexpr bool kIsName = std::is_convertible_v<const Key&, std::string_view>;
}  // namespace Detail

template <class Key>
using DefaultHash = std::conditional_t<Detail::kIsName<Key>, NameHash, std::hash<Key>>;
template <class Key>
using DefaultEqual = std::conditional_t<Detail::kIsName<Key>, std::equal_to<>, std::equal_to<Key>>;

template <class Key, class Value, class Hash = DefaultHash<Key>, class Equal = DefaultEqual<Key>>
class hash_map {
public:
  using key_type = Key;
  using mapped_type = Value;
  using value_type = std::pair<const Key, Value>;

private:
  struct Node {
    template <class... Args>
    explicit Node(Node* next, Args&&... args) : m_next(next), m_value(std::forward<Args>(args)...)
    {
    }
    Node* m_next;
    value_type m_value;
  };

  template <bool Const>
  class Iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = hash_map::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;

    Iterator() = default;
    template <bool OtherConst, class = std::enable_if_t<Const && !OtherConst>>
    Iterator(const Iterator<OtherConst>& other) : m_buckets(other.m_buckets), m_bucket(other.m_bucket), m_node(other.m_node)
    {
    }

    reference operator*() const { return m_node->m_value; }
    pointer operator->() const { return &m_node->m_value; }
    Iterator& operator++()
    {
      m_node = m_node->m_next;
      while (!m_node && ++m_bucket < m_buckets->size())
        m_node = (*m_buckets)[m_bucket];
      return *this;
    }
    Iterator operator++(int)
    {
      Iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_node == b.m_node; }

  private:
    friend class hash_map;
    template <bool>
    friend class Iterator;
    Iterator(const std::vector<Node*>* buckets, size_t bucket, Node* node) : m_buckets(buckets), m_bucket(bucket), m_node(node)
    {
    }

    const std::vector<Node*>* m_buckets = nullptr;
    size_t m_bucket = 0;
    Node* m_node = nullptr;
  };

public:
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  // `wantedBuckets` is rounded up by PrimeBucketCount.
  explicit hash_map(size_t wantedBuckets = 10) : m_buckets(PrimeBucketCount(wantedBuckets), nullptr) {}
  hash_map(const hash_map& other) : hash_map(other.m_size > other.bucket_count() ? other.m_size : other.bucket_count())
  {
    for (const value_type& entry : other)
      try_emplace(entry.first, entry.second);
  }
  hash_map(hash_map&& other) noexcept
    : m_buckets(std::exchange(other.m_buckets, std::vector<Node*>())), m_size(std::exchange(other.m_size, 0))
  {
  }
  hash_map& operator=(hash_map other) noexcept
  {
    m_buckets.swap(other.m_buckets);
    std::swap(m_size, other.m_size);
    return *this;
  }
  ~hash_map() { clear(); }

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  size_t bucket_count() const { return m_buckets.size(); }

  iterator begin() { return First<iterator>(); }
  iterator end() { return iterator(); }
  const_iterator begin() const { return First<const_iterator>(); }
  const_iterator end() const { return const_iterator(); }

  template <class K = Key>
  iterator find(const K& key)
  {
    auto [bucket, node] = Locate(key);
    return node ? iterator(&m_buckets, bucket, node) : end();
  }
  template <class K = Key>
  const_iterator find(const K& key) const
  {
    auto [bucket, node] = Locate(key);
    return node ? const_iterator(&m_buckets, bucket, node) : end();
  }
  template <class K = Key>
  bool contains(const K& key) const
  {
    return Locate(key).second != nullptr;
  }

  // Adds the entry unless the key is present; `second` tells whether it was added.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args)
  {
    if (iterator found = find(key); found != end())
      return {found, false};
    if (m_size + 1 > m_buckets.size())
      Rehash(PrimeBucketCount(m_size + 1));
    const size_t bucket = BucketOf(key);
    Node* node = new Node(m_buckets[bucket], std::piecewise_construct, std::forward_as_tuple(key),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    m_buckets[bucket] = node;
    ++m_size;
    return {iterator(&m_buckets, bucket, node), true};
  }
  std::pair<iterator, bool> insert(const value_type& entry) { return try_emplace(entry.first, entry.second); }
  template <class V>
  std::pair<iterator, bool> insert_or_assign(const Key& key, V&& value)
  {
    auto result = try_emplace(key, std::forward<V>(value));
    if (!result.second)
      result.first->second = std::forward<V>(value);
    return result;
  }
  Value& operator[](const Key& key) { return try_emplace(key).first->second; }

  template <class K = Key>
    requires(!std::is_convertible_v<const K&, const_iterator>)
  size_t erase(const K& key)
  {
    if (m_buckets.empty())  // moved-from
      return 0;
    for (Node** link = &m_buckets[BucketOf(key)]; *link; link = &(*link)->m_next) {
      if (m_equal((*link)->m_value.first, key)) {
        Unlink(link);
        return 1;
      }
    }
    return 0;
  }
  // Returns the entry after the erased one.
  iterator erase(const_iterator position)
  {
    iterator next(&m_buckets, position.m_bucket, position.m_node);
    ++next;
    Node** link = &m_buckets[position.m_bucket];
    while (*link != position.m_node)
      link = &(*link)->m_next;
    Unlink(link);
    return next;
  }

  void clear()
  {
    for (Node*& head : m_buckets)
      while (head)
        delete std::exchange(head, head->m_next);
    m_size = 0;
  }

  // Moves every entry to PrimeBucketCount(wantedBuckets) buckets.
  void rehash(size_t wantedBuckets) { Rehash(PrimeBucketCount(wantedBuckets)); }

private:
  template <class K>
  size_t BucketOf(const K& key) const
  {
    return size_t(m_hash(key) % m_buckets.size());
  }

  template <class K>
  std::pair<size_t, Node*> Locate(const K& key) const
  {
    if (m_buckets.empty())  // moved-from
      return {0, nullptr};
    const size_t bucket = BucketOf(key);
    for (Node* node = m_buckets[bucket]; node; node = node->m_next)
      if (m_equal(node->m_value.first, key))
        return {bucket, node};
    return {bucket, nullptr};
  }

  template <class It>
  It First() const
  {
    for (size_t bucket = 0; bucket < m_buckets.size(); ++bucket)
      if (m_buckets[bucket])
        return It(&m_buckets, bucket, m_buckets[bucket]);
    return It();
  }

  void Unlink(Node** link)
  {
    delete std::exchange(*link, (*link)->m_next);
    --m_size;
  }

  void Rehash(size_t count)
  {
    std::vector<Node*> buckets(count, nullptr);
    for (Node* head : m_buckets) {
      while (head) {
        Node* node = std::exchange(head, head->m_next);
        Node*& target = buckets[size_t(m_hash(node->m_value.first) % count)];
        node->m_next = target;
        target = node;
      }
    }
    m_buckets.swap(buckets);
  }

  std::vector<Node*> m_buckets;
  size_t m_size = 0;
  [[no_unique_address]] Hash m_hash;
  [[no_unique_address]] Equal m_equal;
};

}  // namespace NStl
