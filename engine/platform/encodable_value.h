#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;

// A string-keyed map that keeps its keys in insertion order, so a message is encoded with
// its keys in the order the sender wrote them. Keys are unique: inserting a key that is
// already present keeps the first value, as std::map does. Equality ignores order.
// Iteration yields (key, value) pairs of references. Look-up and insertion take logarithmic
// time, whatever the keys are; erasing takes linear time.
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

  EncodableMap() = default;
  EncodableMap(std::initializer_list<std::pair<std::string, EncodableValue>> entries);

  // Adds the key at the end; false (and nothing changes) when the key is present.
  std::pair<const_iterator, bool> emplace(std::string key, EncodableValue value);
  EncodableValue& operator[](const std::string& key);
  const EncodableValue& at(const std::string& key) const;  // std::out_of_range when absent
  const_iterator find(const std::string& key) const;
  std::size_t count(const std::string& key) const { return find(key) != end() ? 1 : 0; }
  bool contains(const std::string& key) const { return count(key) != 0; }
  std::size_t erase(const std::string& key);

  std::size_t size() const { return _keys.size(); }
  bool empty() const { return _keys.empty(); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, _keys.size()}; }

  bool operator==(const EncodableMap& other) const;

 private:
  // The entries in insertion order, and each key's position in them. A tree rather than a
  // hash table: the keys come from channel messages, and a tree has no worst case that chosen
  // keys could provoke.
  std::vector<std::string> _keys;
  std::vector<EncodableValue> _values;
  std::map<std::string, std::size_t, std::less<>> _positions;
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

// Debug text form, e.g. {left: 101, top: 153.5} or [1, "a", null].
std::string toDebugString(const EncodableValue& value);

}  // namespace engine
