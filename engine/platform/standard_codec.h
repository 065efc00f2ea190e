#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/core/bytes.h"
#include "engine/platform/encodable_value.h"
#include "engine/platform/method_channel.h"

namespace engine {

// The standard binary encoding of channel values.
//
// A value is one type byte followed by its payload; multi-byte numbers are little-endian:
//
//   0x00 null      no payload
//   0x01 true      no payload
//   0x02 false     no payload
//   0x03 int       8 bytes, two's complement int64
//   0x04 double    8 bytes, IEEE 754 binary64 (NaN and infinities kept as they are)
//   0x05 string    size, then that many bytes of UTF-8
//   0x06 list      count, then that many values
//   0x07 map       count, then that many pairs of (key: size + UTF-8 bytes, value)
//
// A size or count is an unsigned LEB128 varint: 7 bits per byte, low group first, the high
// bit set on every byte but the last; at most 5 bytes and at most 2^32 - 1.
//
// The decoder trusts nothing: a truncated message, an unknown type byte, a size or count
// larger than the bytes that are left (every element takes at least one byte, so a forged
// count cannot make it allocate more than the message could hold), invalid UTF-8, a repeated
// map key, nesting deeper than kMaxDepth or bytes left over after the value all fail with a
// FormatError naming the problem and its byte offset. The encoder refuses what the decoder
// would refuse (invalid UTF-8, too deep) with an ArgumentError, so whatever is sent can be
// read back.
class StandardCodec {
 public:
  // Lists and maps nest at most this deep; scalars at the top level are depth 0.
  static constexpr int kMaxDepth = 64;

  static Bytes encode(const EncodableValue& value);
  // Exactly one value, nothing after it.
  static EncodableValue decode(std::span<const std::uint8_t> bytes);
};

// What the other side answered to a method call.
struct MethodEnvelope {
  enum class Kind { success, error, notImplemented };
  Kind kind = Kind::notImplemented;
  EncodableValue result;  // success
  std::string code;       // error
  std::optional<std::string> message;
  EncodableValue details;
};

// Method calls and their replies on top of StandardCodec.
//
//   call:           the method name as a string value, then the argument value (null when
//                   the call has none)
//   success reply:  0x00, then the result value
//   error reply:    0x01, then the code (string value), the message (string value or null)
//                   and the details (any value)
//   not implemented: an empty message
class StandardMethodCodec {
 public:
  static Bytes encodeMethodCall(const MethodCall& call);
  static MethodCall decodeMethodCall(std::span<const std::uint8_t> bytes);

  static Bytes encodeSuccessEnvelope(const EncodableValue& result = {});
  static Bytes encodeErrorEnvelope(const std::string& code,
                                   const std::optional<std::string>& message = {},
                                   const EncodableValue& details = {});
  static Bytes encodeNotImplementedEnvelope() { return {}; }
  static MethodEnvelope decodeEnvelope(std::span<const std::uint8_t> bytes);
};

}  // namespace engine
