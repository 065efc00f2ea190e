/*
 * Renders EncodableValue trees as debug text and implements EncodableMap as a vector of items kept
 * in insertion order, indexed by an open-addressing slot table. A slot holds a 1-based item index
 * (0 marks it free) and the upper 32 bits of the key's hash, so most probes reject a key without
 * comparing strings. Inserting grows the table to keep it at most half full. Erasing rebuilds it
 * because later items shift down. Iteration walks the items in insertion order.
 */
#include "engine/platform/encodable_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

namespace engine {
namespace {

// NaN and the infinities get fixed words. Everything else uses to_chars's shortest round-trip
// form, so 1e20 prints as "1e+20" and gets no ".0".
std::string doubleText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
  std::string text(buffer, end);
  // A whole double still reads as a double: 101.0, not 101.
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

// List elements and map values are always quoted. Map keys are written bare, and a value of none
// of these kinds adds nothing.
void write(std::string& out, const EncodableValue& value, bool quoteStrings) {
  if (value.isNull()) {
    out += "null";
  } else if (const auto* b = value.getIf<bool>()) {
    out += *b ? "true" : "false";
  } else if (const auto* i = value.getIf<std::int64_t>()) {
    out += std::to_string(*i);
  } else if (const auto* d = value.getIf<double>()) {
    out += doubleText(*d);
  } else if (const auto* s = value.getIf<std::string>()) {
    if (quoteStrings) {
      out += '"';
      out += *s;
      out += '"';
    } else {
      out += *s;
    }
  } else if (const auto* list = value.getIf<EncodableList>()) {
    out += '[';
    bool first = true;
    for (const auto& e : *list) {
      if (!first) out += ", ";
      first = false;
      write(out, e, true);
    }
    out += ']';
  } else if (const auto* map = value.getIf<EncodableMap>()) {
    out += '{';
    bool first = true;
    for (const auto& [k, e] : *map) {
      if (!first) out += ", ";
      first = false;
      out += k;
      out += ": ";
      write(out, e, true);
    }
    out += '}';
  }
}

std::uint64_t rotl(std::uint64_t x, int bits) {
  return (x << bits) | (x >> (64 - bits));
}

// SipHash-1-3 under a key drawn once per process. Map keys come from channel messages; with a
// secret key nobody can choose keys that land in the same slots and make each look-up slow.
std::uint64_t keyHash(std::string_view text) {
  // Drawn once per process, on the first hash. Each 64-bit half combines two 32-bit draws from
  // random_device, which may throw.
  static const std::array<std::uint64_t, 2> secret = [] {
    std::array<std::uint64_t, 2> k{};
    try {
      std::random_device random;
      for (auto& half : k) half = (std::uint64_t(random()) << 32) ^ random();
    } catch (const std::exception&) {
      // No entropy source: a less secret key still spreads keys evenly.
      k = {std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()),
           std::uint64_t(reinterpret_cast<std::uintptr_t>(&k))};
    }
    return k;
  }();
  std::uint64_t v0 = secret[0] ^ 0x736f6d6570736575ULL;
  std::uint64_t v1 = secret[1] ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = secret[0] ^ 0x6c7967656e657261ULL;
  std::uint64_t v3 = secret[1] ^ 0x7465646279746573ULL;
  // One mixing round over the four state words. It runs once per 8-byte block and three more times
  // at the end.
  const auto round = [&] {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  };
  // The length rounded down to a multiple of 8: a 13-byte key hashes bytes 0 to 7 as one word,
  // then a tail of 5.
  const std::size_t whole = text.size() & ~std::size_t(7);
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t word;
    // memcpy reads the word from any alignment, in host byte order.
    std::memcpy(&word, text.data() + i, sizeof word);
    v3 ^= word;
    round();
    v0 ^= word;
  }
  // The tail word puts the length's low byte at the top and the leftover bytes from the bottom up.
  // For 13 bytes, the value 13 goes in bits 56 to 63 and bytes 8 to 12 in bits 0 to 39.
  std::uint64_t last = std::uint64_t(text.size()) << 56;
  for (std::size_t i = whole; i < text.size(); ++i) {
    last |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * (i - whole));
  }
  v3 ^= last;
  round();
  v0 ^= last;
  // Finalization marks the state, then three rounds run before the four words fold into one.
  v2 ^= 0xff;
  round();
  round();
  round();
  return v0 ^ v1 ^ v2 ^ v3;
}

// Slots are chosen by the hash's low bits, so the high half gives a largely independent check on
// the key.
std::uint32_t tagOf(std::uint64_t hash) {
  return std::uint32_t(hash >> 32);
}

}  // namespace

// A string on its own reads as itself; inside a list or map it is quoted so that "1" and 1
// stay apart.
std::string toDebugString(const EncodableValue& value) {
  std::string out;
  write(out, value, false);
  return out;
}

EncodableMap::Entry EncodableMap::const_iterator::operator*() const {
  const Item& item = _map->_items[_index];
  return Entry(item.key, item.value);
}

EncodableMap::EncodableMap() = default;
EncodableMap::EncodableMap(const EncodableMap& other) = default;
EncodableMap::EncodableMap(EncodableMap&& other) noexcept = default;
EncodableMap& EncodableMap::operator=(const EncodableMap& other) = default;
EncodableMap& EncodableMap::operator=(EncodableMap&& other) noexcept = default;
EncodableMap::~EncodableMap() = default;

// emplace keeps the first value given for a key, so a key repeated in the list is ignored.
EncodableMap::EncodableMap(std::initializer_list<std::pair<std::string, EncodableValue>> entries) {
  for (const auto& [key, value] : entries) emplace(key, value);
}

// Needs a non-empty power-of-two table. Returns the slot that holds key, or the first free slot on
// its probe path. The half-full limit ensures a free slot exists, so the loop ends.
std::size_t EncodableMap::slotOf(std::string_view key, std::uint64_t hash) const {
  const std::size_t mask = _slots.size() - 1;
  const std::uint32_t tag = tagOf(hash);
  // Linear probing: at most half the slots are taken, so a free one comes soon.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = _slots[i];
    if (slot.entry == 0 || (slot.tag == tag && _items[slot.entry - 1].key == key)) return i;
  }
}

void EncodableMap::reindex(std::size_t capacity) {
  _slots.assign(capacity, Slot{});
  for (std::size_t i = 0; i < _items.size(); ++i) {
    const std::uint64_t hash = keyHash(_items[i].key);
    _slots[slotOf(_items[i].key, hash)] = Slot{std::uint32_t(i + 1), tagOf(hash)};
  }
}

std::pair<EncodableMap::const_iterator, bool> EncodableMap::emplace(std::string key,
                                                                    EncodableValue value) {
  // Grows before probing, even when the key already exists. With 8 slots the fourth insert fits
  // (2*4 = 8), and the fifth doubles the table to 16.
  if (2 * (_items.size() + 1) > _slots.size()) {
    reindex(std::max<std::size_t>(8, 2 * _slots.size()));
  }
  const std::uint64_t hash = keyHash(key);
  Slot& slot = _slots[slotOf(key, hash)];
  // An existing key keeps its old value; the new value is dropped and false reports that.
  if (slot.entry != 0) return {const_iterator(this, slot.entry - 1), false};
  slot = Slot{std::uint32_t(_items.size() + 1), tagOf(hash)};
  _items.push_back(Item{std::move(key), std::move(value)});
  return {const_iterator(this, _items.size() - 1), true};
}

void EncodableMap::reserve(std::size_t n) {
  if (n == 0) return;
  _items.reserve(n);
  // Starts from at least 8 and doubles until twice n fits: for n = 5 it goes from 8 to 16. It
  // never shrinks the table.
  std::size_t capacity = std::max<std::size_t>(8, _slots.size());
  while (capacity < 2 * n) capacity *= 2;
  if (capacity > _slots.size()) reindex(capacity);
}

EncodableValue& EncodableMap::operator[](const std::string& key) {
  // A missing key is first inserted with a default EncodableValue.
  const auto index = emplace(key, EncodableValue()).first.index();
  return _items[index].value;
}

const EncodableValue& EncodableMap::at(const std::string& key) const {
  auto it = find(key);
  if (it == end()) throw std::out_of_range("EncodableMap has no key " + key);
  return _items[it.index()].value;
}

EncodableMap::const_iterator EncodableMap::find(const std::string& key) const {
  // No slots means nothing was ever inserted. An end iterator carries the index _items.size().
  if (_slots.empty()) return end();
  const Slot& slot = _slots[slotOf(key, keyHash(key))];
  return const_iterator(this, slot.entry == 0 ? _items.size() : slot.entry - 1);
}

std::size_t EncodableMap::erase(const std::string& key) {
  const std::size_t index = find(key).index();
  if (index == _items.size()) return 0;
  // Costs a vector shift plus a full rehash, and the table keeps its size.
  _items.erase(_items.begin() + std::ptrdiff_t(index));
  // The entries after it moved up by one.
  reindex(_slots.size());
  return 1;
}

// Ignores order: the sizes must match and every key must be found in other with an equal value.
bool EncodableMap::operator==(const EncodableMap& other) const {
  if (size() != other.size()) return false;
  for (const Item& item : _items) {
    const auto it = other.find(item.key);
    if (it == other.end() || !(other._items[it.index()].value == item.value)) return false;
  }
  return true;
}

}  // namespace engine
