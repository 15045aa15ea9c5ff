#pragma once

// The object type behind `document::Json`: members kept in insertion order
// in one vector, with a hash index over the keys once an object has more
// than a handful of members, so that building or searching an object of n
// members costs O(n) and not O(n^2). Keys are hashed with a key drawn once
// per process, so a file cannot be crafted to make every key collide.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvel::document::detail {

// SipHash-1-3 of `key` under the process's random key.
std::uint64_t seeded_key_hash(std::string_view key) noexcept;

// A table of slots, zero when free, in one pointer: an object without an
// index pays eight bytes for it. The slot count is kept in front.
class SlotTable {
 public:
  SlotTable() noexcept = default;
  explicit SlotTable(std::size_t count) : data_(new std::uint64_t[count + 1]()) {
    data_[0] = count;
  }
  SlotTable(const SlotTable& other) : SlotTable() {
    if (other.data_) {
      data_.reset(new std::uint64_t[other.size() + 1]);
      std::copy(other.data_.get(), other.data_.get() + other.size() + 1, data_.get());
    }
  }
  SlotTable(SlotTable&&) noexcept = default;
  SlotTable& operator=(const SlotTable& other) {
    SlotTable copy(other);
    swap(copy);
    return *this;
  }
  SlotTable& operator=(SlotTable&&) noexcept = default;

  bool empty() const noexcept { return !data_; }
  std::size_t size() const noexcept { return data_ ? data_[0] : 0; }
  std::uint64_t& operator[](std::size_t i) noexcept { return data_[i + 1]; }
  std::uint64_t operator[](std::size_t i) const noexcept { return data_[i + 1]; }
  void clear() noexcept { data_.reset(); }
  void swap(SlotTable& other) noexcept { data_.swap(other.data_); }

 private:
  std::unique_ptr<std::uint64_t[]> data_;
};

template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class IndexedOrderedMap {
  static_assert(std::is_same_v<Key, std::string>, "members are named by std::string keys");

 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = std::pair<const Key, T>;
  using Container = std::vector<value_type, Allocator>;
  using allocator_type = Allocator;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using reverse_iterator = typename Container::reverse_iterator;
  using const_reverse_iterator = typename Container::const_reverse_iterator;
  using size_type = typename Container::size_type;
  using difference_type = typename Container::difference_type;
  using reference = value_type&;
  using const_reference = const value_type&;
  // Members are found by equality; the JSON library takes a transparent
  // comparator as leave to look keys up by string_view or character pointer.
  using key_compare = std::equal_to<>;

  IndexedOrderedMap() = default;
  explicit IndexedOrderedMap(const Allocator& allocator) : entries_(allocator) {}
  // A key met twice keeps its first value, as `insert` does.
  template <class It>
  IndexedOrderedMap(It first, It last, const Allocator& allocator = Allocator())
      : entries_(allocator) {
    insert(first, last);
  }
  IndexedOrderedMap(std::initializer_list<value_type> init,
                    const Allocator& allocator = Allocator())
      : entries_(allocator) {
    insert(init.begin(), init.end());
  }

  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  const_iterator cbegin() const noexcept { return entries_.cbegin(); }
  const_iterator cend() const noexcept { return entries_.cend(); }
  reverse_iterator rbegin() noexcept { return entries_.rbegin(); }
  reverse_iterator rend() noexcept { return entries_.rend(); }
  const_reverse_iterator rbegin() const noexcept { return entries_.rbegin(); }
  const_reverse_iterator rend() const noexcept { return entries_.rend(); }

  size_type size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  size_type max_size() const noexcept { return entries_.max_size(); }
  // The JSON library recognises a vector-backed object by this member and
  // then re-links parents after any insertion.
  size_type capacity() const noexcept { return entries_.capacity(); }
  allocator_type get_allocator() const { return entries_.get_allocator(); }

  void reserve(size_type count) { entries_.reserve(count); }
  void clear() noexcept {
    entries_.clear();
    slots_.clear();
  }

  template <class K>
  iterator find(const K& key) {
    return begin() + static_cast<difference_type>(position_of(std::string_view(key)));
  }
  template <class K>
  const_iterator find(const K& key) const {
    return begin() + static_cast<difference_type>(position_of(std::string_view(key)));
  }
  template <class K>
  size_type count(const K& key) const {
    return position_of(std::string_view(key)) == size() ? 0 : 1;
  }
  template <class K>
  bool contains(const K& key) const {
    return count(key) != 0;
  }

  template <class K>
  T& at(const K& key) {
    const size_type position = position_of(std::string_view(key));
    if (position == size()) throw std::out_of_range("key not found");
    return entries_[position].second;
  }
  template <class K>
  const T& at(const K& key) const {
    const size_type position = position_of(std::string_view(key));
    if (position == size()) throw std::out_of_range("key not found");
    return entries_[position].second;
  }

  template <class K>
  T& operator[](K&& key) {
    return emplace(std::forward<K>(key), T{}).first->second;
  }
  template <class K>
  const T& operator[](const K& key) const {
    return at(key);
  }

  // Adds a member at the end unless one of that key is there already; the
  // existing member is then left as it is.
  template <class K, class V>
  std::pair<iterator, bool> emplace(K&& key, V&& value) {
    const std::string_view name(key);
    if (slots_.empty()) {
      const size_type existing = position_of(name);
      if (existing != size()) return {begin() + static_cast<difference_type>(existing), false};
      append(std::forward<K>(key), std::forward<V>(value), [this] {
        if (entries_.size() > unindexed_size) rebuild(entries_.size());
      });
      return {std::prev(end()), true};
    }
    // One probe finds the member or the free slot the new one takes.
    const std::uint32_t hash = short_hash(name);
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (; slots_[slot] != empty_slot; slot = (slot + 1) & mask) {
      const std::uint64_t held = slots_[slot];
      if (static_cast<std::uint32_t>(held >> 32) != hash) continue;
      const size_type position = static_cast<size_type>(held & 0xFFFF'FFFFu) - 1;
      if (std::string_view(entries_[position].first) == name) {
        return {begin() + static_cast<difference_type>(position), false};
      }
    }
    append(std::forward<K>(key), std::forward<V>(value), [this, hash, slot] {
      const size_type last = entries_.size() - 1;
      if (entries_.size() > max_indexed_size) throw std::length_error("JSON object too large");
      if (2 * entries_.size() > slots_.size()) {
        grow(2 * entries_.size());
        place(slot_of(hash, last));
      } else {
        slots_[slot] = slot_of(hash, last);
      }
    });
    return {std::prev(end()), true};
  }

  std::pair<iterator, bool> insert(const value_type& member) {
    return emplace(member.first, member.second);
  }
  std::pair<iterator, bool> insert(value_type&& member) {
    return emplace(member.first, std::move(member.second));
  }
  template <class It,
            class = std::enable_if_t<std::is_convertible_v<
                typename std::iterator_traits<It>::iterator_category, std::input_iterator_tag>>>
  void insert(It first, It last) {
    for (; first != last; ++first) emplace(first->first, first->second);
  }

  template <class K, class = std::enable_if_t<!std::is_convertible_v<K, const_iterator>>>
  size_type erase(const K& key) {
    const size_type position = position_of(std::string_view(key));
    if (position == size()) return 0;
    erase(begin() + static_cast<difference_type>(position));
    return 1;
  }
  iterator erase(iterator position) { return erase(position, std::next(position)); }
  iterator erase(iterator first, iterator last) {
    if (first == last) return first;
    const auto removed = std::distance(first, last);
    const auto offset = std::distance(entries_.begin(), first);
    // The keys are const, so the members after the gap are rebuilt in place
    // one step forward instead of being assigned.
    for (auto it = first; std::next(it, removed) != entries_.end(); ++it) {
      it->~value_type();
      new (&*it) value_type{std::move(*std::next(it, removed))};
    }
    entries_.resize(entries_.size() - static_cast<size_type>(removed));
    reindex();
    return entries_.begin() + offset;
  }

  friend bool operator==(const IndexedOrderedMap& a, const IndexedOrderedMap& b) {
    return a.entries_ == b.entries_;
  }
  friend auto operator<=>(const IndexedOrderedMap& a, const IndexedOrderedMap& b) {
    return a.entries_ <=> b.entries_;
  }

 private:
  // Up to this many members a linear search beats hashing, and small
  // objects, by far the most common, carry no index at all.
  static constexpr size_type unindexed_size = 8;
  static constexpr std::uint64_t empty_slot = 0;
  // A slot holds the key's 32-bit hash above the member's position plus one,
  // so probing and growing the table rarely touch the members themselves.
  static constexpr size_type max_indexed_size = 0xFFFF'FFFEu;

  static std::uint32_t short_hash(std::string_view key) noexcept {
    return static_cast<std::uint32_t>(seeded_key_hash(key));
  }
  static std::uint64_t slot_of(std::uint32_t hash, size_type position) noexcept {
    return (std::uint64_t{hash} << 32) | (position + 1);
  }

  // The position of the member named `key`, or size() when there is none.
  size_type position_of(std::string_view key) const noexcept {
    if (slots_.empty()) {
      for (size_type i = 0; i < entries_.size(); ++i) {
        if (std::string_view(entries_[i].first) == key) return i;
      }
      return entries_.size();
    }
    const std::uint32_t hash = short_hash(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint64_t held = slots_[slot];
      if (held == empty_slot) return entries_.size();
      if (static_cast<std::uint32_t>(held >> 32) != hash) continue;
      const size_type position = static_cast<size_type>(held & 0xFFFF'FFFFu) - 1;
      if (std::string_view(entries_[position].first) == key) return position;
    }
  }

  // Puts a slot into a table with room for it.
  void place(std::uint64_t held) noexcept {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = static_cast<std::uint32_t>(held >> 32) & mask;
    while (slots_[slot] != empty_slot) slot = (slot + 1) & mask;
    slots_[slot] = held;
  }

  // Appends a member, then lets `index` record it; a failure to index
  // takes the member out again, leaving the map as it was.
  template <class K, class V, class Index>
  void append(K&& key, V&& value, Index index) {
    entries_.emplace_back(std::forward<K>(key), std::forward<V>(value));
    try {
      index();
    } catch (...) {
      entries_.pop_back();
      throw;
    }
  }

  // After an erase, when positions have moved. An empty table means a linear
  // search, which is always right, so a table that cannot be allocated
  // leaves the map correct.
  void reindex() {
    slots_.clear();
    if (entries_.size() > unindexed_size) rebuild(entries_.size());
  }

  // A larger table holding every slot of the current one.
  void grow(size_type members) {
    SlotTable old(table_size(members));
    slots_.swap(old);
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (old[i] != empty_slot) place(old[i]);
    }
  }

  // A fresh table for every member, at least twice `members` slots.
  void rebuild(size_type members) {
    SlotTable fresh(table_size(members));
    slots_.swap(fresh);
    for (size_type i = 0; i < entries_.size(); ++i)
      place(slot_of(short_hash(entries_[i].first), i));
  }

  static std::size_t table_size(size_type members) noexcept {
    std::size_t table = 16;
    while (table < 2 * members) table *= 2;
    return table;
  }

  Container entries_;
  // Open addressing with linear probing; zero marks a free slot. Empty while
  // the object is small.
  SlotTable slots_;
};

}  // namespace orvel::document::detail
