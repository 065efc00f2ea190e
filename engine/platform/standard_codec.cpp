/*
 * Encodes channel values and method envelopes as tagged bytes and decodes them back. Writer
 * appends one type byte per value, then a little-endian 8-byte int or double, or a base-128 size
 * followed by UTF-8 bytes, list elements or key/value pairs. Reader walks a byte span the same way
 * and checks every size against the bytes left, UTF-8, nesting depth and repeated map keys,
 * throwing FormatError with a byte offset. Each public function uses one Writer or Reader, and the
 * decoders demand that the input end exactly where the last value does.
 */
#include "engine/platform/standard_codec.h"

#include <algorithm>

#include <cmath>
#include <cstring>

#include "engine/core/errors.h"

namespace engine {
namespace {

enum Type : std::uint8_t {
  kNull = 0x00,
  kTrue = 0x01,
  kFalse = 0x02,
  kInt = 0x03,
  kDouble = 0x04,
  kString = 0x05,
  kList = 0x06,
  kMap = 0x07,
};

enum Envelope : std::uint8_t { kSuccess = 0x00, kError = 0x01 };

// Sizes fit in 32 bits, and five varint bytes of 7 bits each (35 bits) hold any of them.
constexpr std::uint64_t kMaxSize = 0xFFFFFFFFu;
constexpr int kMaxVarintBytes = 5;

std::string hexByte(std::uint8_t b) {
  static const char* digits = "0123456789abcdef";
  // For example, 0x3A gives "0x3a".
  return std::string("0x") + digits[b >> 4] + digits[b & 0xF];
}

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF. Returns the offset of the first bad byte, or nullopt.
std::optional<std::size_t> invalidUtf8At(const std::uint8_t* s, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    std::uint8_t lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 are left out, since they could only start overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      // E0 needs a second byte of at least A0 (no overlong form), and ED at most 9F (no
      // surrogates); F0 needs at least 90 and F4 at most 8F (nothing above U+10FFFF).
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    // The lead needs `extra` bytes after it: with n - i = 2 and extra = 2, the sequence is cut
    // short and is reported at the lead.
    if (n - i <= std::size_t(extra)) return i;
    if (s[i + 1] < lo || s[i + 1] > hi) return i;
    // Bytes after the second only need the 10xxxxxx form.
    for (int k = 2; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
    }
    i += std::size_t(extra) + 1;
  }
  return std::nullopt;
}

// ---- encoding ----

class Writer {
 public:
  Bytes bytes;

  void byte(std::uint8_t b) { bytes.push_back(b); }
  void fixed64(std::uint64_t v) {
    // Lowest byte first.
    for (int i = 0; i < 8; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
  }
  // Base-128, with the low 7-bit group first and the high bit set on every byte but the last: 300
  // becomes 0xAC 0x02.
  void size(std::size_t n) {
    if (n > kMaxSize) throw ArgumentError("Channel value too large: " + std::to_string(n));
    std::uint64_t v = n;
    while (v >= 0x80) {
      bytes.push_back(std::uint8_t(v | 0x80));
      v >>= 7;
    }
    bytes.push_back(std::uint8_t(v));
  }
  void text(const std::string& s) {
    if (invalidUtf8At(reinterpret_cast<const std::uint8_t*>(s.data()), s.size())) {
      throw ArgumentError("Channel string is not valid UTF-8");
    }
    size(s.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
  }

  void value(const EncodableValue& v, int depth) {
    if (const auto* b = v.getIf<bool>()) {
      byte(*b ? kTrue : kFalse);
    } else if (const auto* i = v.getIf<std::int64_t>()) {
      byte(kInt);
      // A negative int goes out as its two's-complement bits through the unsigned cast.
      fixed64(std::uint64_t(*i));
    } else if (const auto* d = v.getIf<double>()) {
      byte(kDouble);
      std::uint64_t raw;
      // The double's bit pattern, copied as it is.
      std::memcpy(&raw, d, sizeof raw);
      fixed64(raw);
    } else if (const auto* s = v.getIf<std::string>()) {
      byte(kString);
      text(*s);
    } else if (const auto* list = v.getIf<EncodableList>()) {
      // Checked before any byte of the container is written; the depth counts the containers that
      // enclose this value.
      enter(depth);
      byte(kList);
      size(list->size());
      for (const auto& e : *list) value(e, depth + 1);
    } else if (const auto* map = v.getIf<EncodableMap>()) {
      enter(depth);
      byte(kMap);
      size(map->size());
      // Keys go out in the map's insertion order.
      for (const auto& [k, e] : *map) {
        text(k);
        value(e, depth + 1);
      }
    } else {
      // Only std::monostate is left here, and it encodes as null.
      byte(kNull);
    }
  }

 private:
  static void enter(int depth) {
    // A container at depth d is nesting level d + 1, so a top-level list is level 1.
    if (depth + 1 > StandardCodec::kMaxDepth) {
      throw ArgumentError("Channel value nested deeper than " +
                          std::to_string(StandardCodec::kMaxDepth));
    }
  }
};

// ---- decoding ----

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}

  std::size_t offset() const { return _pos; }
  std::size_t remaining() const { return _bytes.size() - _pos; }
  bool atEnd() const { return _pos == _bytes.size(); }

  // Offsets count from the start of the whole input.
  [[noreturn]] void fail(const std::string& problem, std::size_t at) const {
    throw FormatError(problem + " at byte " + std::to_string(at));
  }

  void need(std::size_t n, const char* what) const {
    if (remaining() < n) {
      fail(std::string("Message ends inside ") + what + " (needs " + std::to_string(n) +
               " bytes, " + std::to_string(remaining()) + " left)",
           _pos);
    }
  }

  std::uint8_t byte(const char* what) {
    need(1, what);
    return _bytes[_pos++];
  }

  std::uint64_t fixed64(const char* what) {
    need(8, what);
    std::uint64_t v = 0;
    // Lowest byte first, as Writer::fixed64 writes it.
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(_bytes[_pos + std::size_t(i)]) << (8 * i);
    _pos += 8;
    return v;
  }

  // A size or count; never more than what is left, as each unit takes at least one byte.
  std::size_t size(const char* what) {
    const std::size_t start = _pos;
    std::uint64_t v = 0;
    for (int i = 0;; ++i) {
      // At most five bytes are read: the check fires before a sixth byte would be read.
      if (i == kMaxVarintBytes) fail(std::string("Overlong size of ") + what, start);
      const std::uint8_t b = byte(what);
      v |= std::uint64_t(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
    }
    // Five bytes can carry up to 35 bits, so values above 32 bits are rejected here.
    if (v > kMaxSize) fail(std::string("Size of ") + what + " out of range", start);
    if (v > remaining()) {
      fail(std::string("Size of ") + what + " (" + std::to_string(v) + ") exceeds the remaining " +
               std::to_string(remaining()) + " bytes",
           start);
    }
    return std::size_t(v);
  }

  std::string text(const char* what) {
    const std::size_t n = size(what);
    // Safe to point at n bytes: size() has already checked n against what is left.
    const std::uint8_t* p = _bytes.data() + _pos;
    // The bad byte's offset is given within the whole message, not within the string.
    if (auto bad = invalidUtf8At(p, n)) fail(std::string("Invalid UTF-8 in ") + what, _pos + *bad);
    _pos += n;
    return std::string(reinterpret_cast<const char*>(p), n);
  }

  EncodableValue value(int depth) {
    // Kept so errors about this value point at its type byte.
    const std::size_t start = _pos;
    const std::uint8_t type = byte("a value");
    switch (type) {
      case kNull:
        return EncodableValue();
      case kTrue:
        return EncodableValue(true);
      case kFalse:
        return EncodableValue(false);
      case kInt:
        // The unsigned bits turn back into the signed int that was written.
        return EncodableValue(std::int64_t(fixed64("an int")));
      case kDouble: {
        const std::uint64_t raw = fixed64("a double");
        double d;
        std::memcpy(&d, &raw, sizeof d);
        return EncodableValue(d);
      }
      case kString:
        return EncodableValue(text("a string"));
      case kList: {
        enter(depth, start);
        const std::size_t n = size("a list");
        EncodableList list;
        // Bounded by the message length, since size() never returns more than the bytes left.
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i) list.push_back(value(depth + 1));
        return EncodableValue(std::move(list));
      }
      case kMap: {
        enter(depth, start);
        const std::size_t n = size("a map");
        EncodableMap map;
        // Room for them all at once; every entry takes at least two bytes (a key size and a
        // type byte), so a forged count reserves no more than the message could hold.
        map.reserve(std::min(n, remaining() / 2));
        for (std::size_t i = 0; i < n; ++i) {
          // Kept so a repeated key is reported where that key begins.
          const std::size_t keyAt = _pos;
          std::string key = text("a map key");
          EncodableValue v = value(depth + 1);
          // A duplicate key is an error here, instead of the first value being kept as emplace
          // would do.
          if (!map.emplace(std::move(key), std::move(v)).second) {
            fail("Repeated map key", keyAt);
          }
        }
        return EncodableValue(std::move(map));
      }
      default:
        // fail never returns, so this case needs no return value.
        fail("Unknown value type " + hexByte(type), start);
    }
  }

  void expectEnd() const {
    if (!atEnd()) {
      fail(std::to_string(remaining()) + " unexpected bytes after the message", _pos);
    }
  }

 private:
  void enter(int depth, std::size_t at) const {
    if (depth + 1 > StandardCodec::kMaxDepth) {
      fail("Values nested deeper than " + std::to_string(StandardCodec::kMaxDepth), at);
    }
  }

  std::span<const std::uint8_t> _bytes;
  std::size_t _pos = 0;
};

}  // namespace

Bytes StandardCodec::encode(const EncodableValue& value) {
  Writer w;
  w.value(value, 0);
  return std::move(w.bytes);
}

EncodableValue StandardCodec::decode(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  EncodableValue v = r.value(0);
  // Bytes left after the value are an error.
  r.expectEnd();
  return v;
}

Bytes StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
  Writer w;
  // A call is two top-level values, the method name as a string and then the arguments, each
  // starting at depth 0.
  w.value(EncodableValue(call.method), 0);
  w.value(call.arguments, 0);
  return std::move(w.bytes);
}

MethodCall StandardMethodCodec::decodeMethodCall(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  EncodableValue name = r.value(0);
  // Offset 0 is the name's type byte.
  if (!name.is<std::string>()) r.fail("Method name is not a string", 0);
  // The elements of a braced initializer are evaluated left to right, so the arguments are read
  // after the name.
  MethodCall call{name.as<std::string>(), r.value(0)};
  r.expectEnd();
  return call;
}

Bytes StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& result) {
  Writer w;
  w.byte(kSuccess);
  w.value(result, 0);
  return std::move(w.bytes);
}

Bytes StandardMethodCodec::encodeErrorEnvelope(const std::string& code,
                                               const std::optional<std::string>& message,
                                               const EncodableValue& details) {
  Writer w;
  w.byte(kError);
  w.value(EncodableValue(code), 0);
  // An absent message is written as null.
  w.value(message ? EncodableValue(*message) : EncodableValue(), 0);
  w.value(details, 0);
  return std::move(w.bytes);
}

MethodEnvelope StandardMethodCodec::decodeEnvelope(std::span<const std::uint8_t> bytes) {
  MethodEnvelope envelope;
  // An empty reply has no kind byte and goes back default-constructed.
  if (bytes.empty()) return envelope;  // not implemented
  Reader r(bytes);
  const std::uint8_t kind = r.byte("a reply");
  if (kind == kSuccess) {
    envelope.kind = MethodEnvelope::Kind::success;
    envelope.result = r.value(0);
  } else if (kind == kError) {
    envelope.kind = MethodEnvelope::Kind::error;
    const std::size_t codeAt = r.offset();
    EncodableValue code = r.value(0);
    // Reported at the code's type byte.
    if (!code.is<std::string>()) r.fail("Error code is not a string", codeAt);
    envelope.code = code.as<std::string>();
    const std::size_t messageAt = r.offset();
    EncodableValue message = r.value(0);
    // A null message leaves envelope.message empty, and any other type is rejected.
    if (message.is<std::string>()) {
      envelope.message = message.as<std::string>();
    } else if (!message.isNull()) {
      r.fail("Error message is neither a string nor null", messageAt);
    }
    envelope.details = r.value(0);
  } else {
    // Offset 0 is the kind byte.
    r.fail("Unknown reply type " + hexByte(kind), 0);
  }
  // Extra bytes after either kind of envelope are an error.
  r.expectEnd();
  return envelope;
}

}  // namespace engine
