#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;

// A string-keyed map that keeps its keys in insertion order, so a message is encoded with
// its keys in the order the sender wrote them. Keys are unique: inserting a key that is
// already present keeps the first value, as std::map does. Equality ignores order.
// Iteration yields (key, value) pairs of references. Look-up and insertion take constant time
// on average, whatever the keys are; erasing takes linear time.
class EncodableMap {
 public:
  using Entry = std::pair<const std::string&, const EncodableValue&>;

  class const_iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = Entry;
    struct Arrow {
      Entry entry;
      const Entry* operator->() const { return &entry; }
    };
    const_iterator() = default;
    const_iterator(const EncodableMap* map, std::size_t index) : _map(map), _index(index) {}
    Entry operator*() const;
    Arrow operator->() const { return Arrow{**this}; }
    const_iterator& operator++() {
      ++_index;
      return *this;
    }
    const_iterator operator++(int) {
      auto old = *this;
      ++_index;
      return old;
    }
    bool operator==(const const_iterator& o) const { return _index == o._index; }
    std::size_t index() const { return _index; }

   private:
    const EncodableMap* _map = nullptr;
    std::size_t _index = 0;
  };

  EncodableMap();
  EncodableMap(std::initializer_list<std::pair<std::string, EncodableValue>> entries);
  // Defined where the entries' type is complete.
  EncodableMap(const EncodableMap& other);
  EncodableMap(EncodableMap&& other) noexcept;
  EncodableMap& operator=(const EncodableMap& other);
  EncodableMap& operator=(EncodableMap&& other) noexcept;
  ~EncodableMap();

  // Adds the key at the end; false (and nothing changes) when the key is present.
  std::pair<const_iterator, bool> emplace(std::string key, EncodableValue value);
  EncodableValue& operator[](const std::string& key);
  const EncodableValue& at(const std::string& key) const;  // std::out_of_range when absent
  const_iterator find(const std::string& key) const;
  std::size_t count(const std::string& key) const { return find(key) != end() ? 1 : 0; }
  bool contains(const std::string& key) const { return count(key) != 0; }
  std::size_t erase(const std::string& key);
  // Makes room for `n` entries, so adding up to that many moves nothing.
  void reserve(std::size_t n);

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  bool operator==(const EncodableMap& other) const;

 private:
  // One place of the key index: the entry's position plus one (0: empty) and the high half of
  // its key's hash, which rules out most other keys without reading them.
  struct Slot {
    std::uint32_t entry = 0;
    std::uint32_t tag = 0;
  };

  // The slot that holds `key`, or the empty slot where it would go. Needs a non-empty index.
  std::size_t slotOf(std::string_view key, std::uint64_t hash) const;
  // Indexes every entry again in `capacity` slots (a power of two).
  void reindex(std::size_t capacity);

  // A key and its value; defined below, once EncodableValue is.
  struct Item;

  // The entries in insertion order.
  std::vector<Item> _items;
  // An open-addressing hash index over `_items`, at most half full; empty while the map is.
  std::vector<Slot> _slots;
};

// A value that crosses a method channel: null, bool, 64-bit int, double, UTF-8 string, list,
// or string-keyed map.
class EncodableValue : public std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                           EncodableList, EncodableMap> {
 public:
  using Base = std::variant<std::monostate, bool, std::int64_t, double, std::string, EncodableList,
                            EncodableMap>;
  using Base::Base;
  EncodableValue() : Base(std::monostate{}) {}
  EncodableValue(int v) : Base(std::int64_t(v)) {}
  EncodableValue(const char* v) : Base(std::string(v)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(*this); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(*this);
  }
  template <typename T>
  const T& as() const {
    return std::get<T>(*this);
  }
  template <typename T>
  const T* getIf() const {
    return std::get_if<T>(this);
  }
  const Base& base() const { return *this; }
};

struct EncodableMap::Item {
  std::string key;
  EncodableValue value;
};

inline std::size_t EncodableMap::size() const {
  return _items.size();
}

// Debug text form, e.g. {left: 101, top: 153.5} or [1, "a", null].
std::string toDebugString(const EncodableValue& value);

}  // namespace engine
