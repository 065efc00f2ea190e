/*
 * Tests StandardCodec, which turns EncodableValue trees into bytes and back; StandardMethodCodec,
 * which frames method calls and reply envelopes with it; and the order and look-up of
 * EncodableMap. Round-trip tests cover every value type, and byte-level tests fix the wire format.
 * Malformed-input tests check that decode throws FormatError with a message naming the problem and
 * its byte offset, while encode throws ArgumentError for invalid UTF-8 or too deep a nesting. The
 * helpers build nested lists and a sample tree, and compare values bit for bit through their
 * encodings.
 */
#include "engine/platform/standard_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "engine/core/errors.h"

using namespace engine;

namespace {

// Wraps the int 1 in depth single-element lists: nested(2) is [[1]], and nested(0) is just 1.
EncodableValue nested(int depth) {
  EncodableValue v = 1;
  for (int i = 0; i < depth; ++i) v = EncodableList{v};
  return v;
}

EncodableValue sample() {
  // Holds every value type, empty containers and a non-ASCII string in one tree.
  return EncodableMap{
      {"list", EncodableList{1, 2.5, "x", EncodableValue(), true, EncodableList{}, EncodableMap{}}},
      {"name", "Zizoz ü"},
      {"rect", EncodableMap{{"left", 101.0}, {"top", 153.0}}},
  };
}

// Returns the FormatError's message, or "decoded" if decoding succeeds; any other exception type
// propagates.
std::string formatErrorOf(const Bytes& bytes) {
  try {
    StandardCodec::decode(bytes);
  } catch (const FormatError& e) {
    return e.what();
  }
  return "decoded";
}

// Bit-exact equality, so NaN and -0.0 compare as what they are.
bool sameBits(const EncodableValue& a, const EncodableValue& b) {
  return StandardCodec::encode(a) == StandardCodec::encode(b);
}

struct RoundTrip {
  const char* name;
  EncodableValue value;
};

// Lets gtest print a failing case by its name instead of dumping the parameter's bytes.
void PrintTo(const RoundTrip& r, std::ostream* os) {
  *os << r.name;
}

class CodecRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodecRoundTrip, DecodingTheEncodingGivesTheSameValue) {
  const EncodableValue& value = GetParam().value;
  const Bytes bytes = StandardCodec::encode(value);
  const EncodableValue back = StandardCodec::decode(bytes);
  EXPECT_TRUE(sameBits(back, value)) << toDebugString(back);
  // index() is the variant alternative, so an int must not come back as a double, or the other way
  // round.
  EXPECT_EQ(back.index(), value.index());
  const auto* d = value.getIf<double>();
  // NaN is unequal to itself under ==, so the plain equality check is skipped for it and sameBits
  // alone covers it.
  if (!(d && std::isnan(*d))) {
    EXPECT_EQ(back, value);
  }
}

// "tiny" is the smallest positive subnormal double, "embeddedNul" checks that a string is not cut
// at a zero byte, and "deepestAllowed" sits exactly at kMaxDepth.
INSTANTIATE_TEST_SUITE_P(
    EveryValueType, CodecRoundTrip,
    ::testing::Values(RoundTrip{"null", EncodableValue()}, RoundTrip{"true", true},
                      RoundTrip{"false", false}, RoundTrip{"zero", 0}, RoundTrip{"minusOne", -1},
                      RoundTrip{"int64Min", std::numeric_limits<std::int64_t>::min()},
                      RoundTrip{"int64Max", std::numeric_limits<std::int64_t>::max()},
                      RoundTrip{"doubleZero", 0.0}, RoundTrip{"negativeZero", -0.0},
                      RoundTrip{"fraction", 153.25}, RoundTrip{"tiny", 5e-324},
                      RoundTrip{"infinity", std::numeric_limits<double>::infinity()},
                      RoundTrip{"minusInfinity", -std::numeric_limits<double>::infinity()},
                      RoundTrip{"nan", std::numeric_limits<double>::quiet_NaN()},
                      RoundTrip{"emptyString", ""}, RoundTrip{"ascii", "setInteractiveRect"},
                      RoundTrip{"unicode", "é 漢字 🦊"},
                      RoundTrip{"embeddedNul", std::string("a\0b", 3)},
                      RoundTrip{"longString", std::string(300, 'z')},
                      RoundTrip{"emptyList", EncodableList{}},
                      RoundTrip{"emptyMap", EncodableMap{}}, RoundTrip{"nested", sample()},
                      RoundTrip{"deepestAllowed", nested(StandardCodec::kMaxDepth)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StandardCodec, EncodesTypeBytesLittleEndianNumbersAndVarintSizes) {
  EXPECT_EQ(StandardCodec::encode(EncodableValue()), Bytes{0x00});
  EXPECT_EQ(StandardCodec::encode(true), Bytes{0x01});
  EXPECT_EQ(StandardCodec::encode(false), Bytes{0x02});
  // Ints are type 0x03 followed by eight little-endian bytes: 0x0102 becomes 02 01 and then six
  // zeros.
  EXPECT_EQ(StandardCodec::encode(0x0102), (Bytes{0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0}));
  // Doubles are type 0x04 followed by the IEEE 754 bits in little-endian order: 1.0 is
  // 0x3FF0000000000000, so the last two bytes are F0 3F.
  EXPECT_EQ(StandardCodec::encode(1.0), (Bytes{0x04, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  // A string's size is a byte count, not a character count: "é" is two UTF-8 bytes.
  EXPECT_EQ(StandardCodec::encode("é"), (Bytes{0x05, 0x02, 0xC3, 0xA9}));
  const Bytes longText = StandardCodec::encode(std::string(300, 'a'));
  // Sizes are varints carrying 7 bits per byte, low bits first: 300 & 0x7F is 0x2C, which with the
  // continuation bit is 0xAC, and 300 >> 7 leaves 0x02.
  EXPECT_EQ(Bytes(longText.begin(), longText.begin() + 3), (Bytes{0x05, 0xAC, 0x02}));
  EXPECT_EQ(StandardCodec::encode(EncodableList{true, EncodableValue()}),
            (Bytes{0x06, 0x02, 0x01, 0x00}));
  EXPECT_EQ(StandardCodec::encode(EncodableMap{{"a", false}}),
            (Bytes{0x07, 0x01, 0x01, 'a', 0x02}));
}

TEST(StandardCodec, EveryTruncationOfAValidEncodingIsAFormatError) {
  const Bytes full = StandardCodec::encode(sample());
  // n runs from 0 to size - 1, so every proper prefix, the empty one included, is tried.
  for (std::size_t n = 0; n < full.size(); ++n) {
    const Bytes prefix(full.begin(), full.begin() + std::ptrdiff_t(n));
    EXPECT_THROW(StandardCodec::decode(prefix), FormatError) << "prefix of " << n << " bytes";
  }
}

TEST(StandardCodec, RejectsMalformedBytesWithAMessageNamingTheProblem) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  // Forged sizes are varints: FF FF FF FF 0F sets 32 bits, giving 4294967295; with 1F a 33rd bit
  // is set, which is out of range; 80 94 EB DC 03 is 20·2^7 + 107·2^14 + 92·2^21 + 3·2^28 = 1 000
  // 000 000; 80 80 80 80 80 00 spells zero in six bytes, which is overlong. ED A0 80 encodes a
  // UTF-16 surrogate, which UTF-8 forbids.
  const Case cases[] = {
      {"empty", {}, "Message ends inside a value (needs 1 bytes, 0 left) at byte 0"},
      {"short int", {0x03, 1, 2}, "Message ends inside an int (needs 8 bytes, 2 left) at byte 1"},
      {"unknown type", {0x08}, "Unknown value type 0x08 at byte 0"},
      {"forged string size",
       {0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'},
       "Size of a string (4294967295) exceeds the remaining 1 bytes at byte 1"},
      {"forged list count",
       {0x06, 0x80, 0x94, 0xEB, 0xDC, 0x03, 0x00},
       "Size of a list (1000000000) exceeds the remaining 1 bytes at byte 1"},
      {"forged map count",
       {0x07, 0x05, 0x00, 0x00},
       "Size of a map (5) exceeds the remaining 2 bytes at byte 1"},
      {"size beyond 32 bits",
       {0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F},
       "Size of a string out of range at byte 1"},
      {"overlong size",
       {0x06, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00},
       "Overlong size of a list at byte 1"},
      {"invalid utf-8", {0x05, 0x03, 'a', 0xC3, 0x28}, "Invalid UTF-8 in a string at byte 3"},
      {"surrogate", {0x05, 0x03, 0xED, 0xA0, 0x80}, "Invalid UTF-8 in a string at byte 2"},
      {"invalid key", {0x07, 0x01, 0x01, 0xFF, 0x00}, "Invalid UTF-8 in a map key at byte 3"},
      {"repeated key",
       {0x07, 0x02, 0x01, 'k', 0x00, 0x01, 'k', 0x01},
       "Repeated map key at byte 5"},
      {"trailing bytes", {0x00, 0x00, 0x00}, "2 unexpected bytes after the message at byte 1"},
  };
  // Offsets point at the bad part: the first byte of the bad UTF-8 sequence, the length byte of
  // the repeated key at 5, and the first trailing byte at 1.
  for (const auto& c : cases) EXPECT_EQ(formatErrorOf(c.bytes), c.message) << c.what;
}

TEST(StandardCodec, RejectsNestingDeeperThanTheLimitOnBothSides) {
  Bytes lists;
  // kMaxDepth + 1 lists of two bytes each (0x06 and count 1), then a null; the message gives the
  // limit as 64, and the list one level too deep starts at byte 64 × 2 = 128.
  for (int i = 0; i <= StandardCodec::kMaxDepth; ++i) lists.insert(lists.end(), {0x06, 0x01});
  lists.push_back(0x00);
  EXPECT_EQ(formatErrorOf(lists), "Values nested deeper than 64 at byte 128");
  // Encoding a value one level past the limit throws ArgumentError rather than FormatError.
  EXPECT_THROW(StandardCodec::encode(nested(StandardCodec::kMaxDepth + 1)), ArgumentError);
}

TEST(StandardCodec, RefusesToEncodeInvalidUtf8) {
  // 0xC3 starts a two-byte sequence that never finishes; map keys are checked as well.
  EXPECT_THROW(StandardCodec::encode(std::string("\xC3")), ArgumentError);
  EXPECT_THROW(StandardCodec::encode(EncodableMap{{std::string("\xFF"), 1}}), ArgumentError);
}

TEST(StandardMethodCodec, MethodCallsAndRepliesRoundTrip) {
  const MethodCall call{"setInteractiveRect", sample()};
  const MethodCall back =
      StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call));
  EXPECT_EQ(back.method, call.method);
  EXPECT_EQ(back.arguments, call.arguments);

  auto success =
      StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(true));
  EXPECT_EQ(success.kind, MethodEnvelope::Kind::success);
  EXPECT_EQ(success.result, EncodableValue(true));

  auto error = StandardMethodCodec::decodeEnvelope(
      StandardMethodCodec::encodeErrorEnvelope("bad_args", "needs a map", EncodableList{1}));
  EXPECT_EQ(error.kind, MethodEnvelope::Kind::error);
  EXPECT_EQ(error.code, "bad_args");
  EXPECT_EQ(error.message, "needs a map");
  EXPECT_EQ(error.details, EncodableValue(EncodableList{1}));

  auto noMessage =
      StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeErrorEnvelope("x"));
  EXPECT_EQ(noMessage.message, std::nullopt);

  // Empty reply bytes decode as notImplemented rather than as a format error.
  EXPECT_EQ(StandardMethodCodec::decodeEnvelope({}).kind, MethodEnvelope::Kind::notImplemented);
}

TEST(StandardMethodCodec, RejectsMalformedCallsAndReplies) {
  const Bytes call =
      StandardMethodCodec::encodeMethodCall({"showInactive", EncodableMap{{"a", 1}}});
  for (std::size_t n = 0; n < call.size(); ++n) {
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(
                     Bytes(call.begin(), call.begin() + std::ptrdiff_t(n))),
                 FormatError);
  }
  const Bytes error = StandardMethodCodec::encodeErrorEnvelope("code", "message", 1.5);
  // n starts at 1 because empty bytes decode as notImplemented, as checked above.
  for (std::size_t n = 1; n < error.size(); ++n) {
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(
                     Bytes(error.begin(), error.begin() + std::ptrdiff_t(n))),
                 FormatError);
  }
  auto messageOf = [](auto decode) {
    try {
      decode();
    } catch (const FormatError& e) {
      return std::string(e.what());
    }
    return std::string("decoded");
  };
  EXPECT_EQ(messageOf([] {
              // An int as the method name (0x03 and eight zero bytes) fails at byte 0, where the
              // name begins.
              StandardMethodCodec::decodeMethodCall(Bytes{0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
            }),
            "Method name is not a string at byte 0");
  // The reply type byte is 0x00 for success and 0x01 for error, as the cases below use; 0x02 is
  // unknown.
  EXPECT_EQ(messageOf([] { StandardMethodCodec::decodeEnvelope(Bytes{0x02}); }),
            "Unknown reply type 0x02 at byte 0");
  // After the error type byte, the code at byte 1 is null (0x00) rather than a string.
  EXPECT_EQ(messageOf([] {
              StandardMethodCodec::decodeEnvelope(Bytes{0x01, 0x00, 0x00, 0x00});
            }),
            "Error code is not a string at byte 1");
  // The code is the empty string (0x05, 0x00), and the message at byte 3 is true (0x01).
  EXPECT_EQ(messageOf([] {
              StandardMethodCodec::decodeEnvelope(Bytes{0x01, 0x05, 0x00, 0x01, 0x00});
            }),
            "Error message is neither a string nor null at byte 3");
  // A success reply with a null result takes two bytes, so the third byte is trailing.
  EXPECT_EQ(messageOf([] {
              StandardMethodCodec::decodeEnvelope(Bytes{0x00, 0x00, 0x00});
            }),
            "1 unexpected bytes after the message at byte 2");
}

TEST(EncodableValue, DebugStringReadsLikeTheValue) {
  // Ints print bare and doubles keep a fractional part; a top-level string prints without quotes,
  // while a string inside a list is quoted.
  EXPECT_EQ(toDebugString(EncodableMap{{"left", 101}, {"top", 153.5}}), "{left: 101, top: 153.5}");
  EXPECT_EQ(toDebugString(EncodableList{1, "a", EncodableValue(), 2.0, false}),
            "[1, \"a\", null, 2.0, false]");
  EXPECT_EQ(toDebugString("plain"), "plain");
  EXPECT_EQ(toDebugString(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(toDebugString(-std::numeric_limits<double>::infinity()), "-Infinity");
}

}  // namespace

namespace {

TEST(EncodableMap, KeepsInsertionOrderThroughEncodingAndKeepsTheFirstOfARepeatedKey) {
  // The repeated "left" is dropped, and the first value, 101.0, stays.
  const EncodableMap rect{
      {"left", 101.0}, {"top", 153.0}, {"width", 98.0}, {"height", 147.0}, {"left", 0.0}};
  const auto decoded = StandardCodec::decode(StandardCodec::encode(rect));
  std::vector<std::string> keys;
  for (const auto& [key, value] : decoded.as<EncodableMap>()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"left", "top", "width", "height"}));
  EXPECT_EQ(decoded.as<EncodableMap>().at("left"), EncodableValue(101.0));
  // Equality is by content, not by order.
  EXPECT_EQ(rect,
            (EncodableMap{{"height", 147.0}, {"width", 98.0}, {"top", 153.0}, {"left", 101.0}}));
  // A map with different content is unequal.
  EXPECT_NE(rect, (EncodableMap{{"left", 101.0}}));
}

TEST(EncodableMap, ALargeMapRoundTripsWithItsKeysInOrderAndFindsEveryKeyAfterAnErase) {
  // Keys in no sorted order, so a map that sorted them would show it.
  constexpr std::int64_t kKeys = 30'000;
  EncodableMap map;
  std::vector<std::string> keys;
  for (std::int64_t i = 0; i < kKeys; ++i) {
    // 7919 shares no factor with 30 000, so (i × 7919) mod 30 000 visits each of 0 to 29 999
    // exactly once in scrambled order: i = 4 gives 31 676 mod 30 000 = 1 676.
    keys.push_back("k" + std::to_string((i * 7919) % kKeys));
    ASSERT_TRUE(map.emplace(keys.back(), i).second);
  }
  // Emplacing an existing key fails and keeps the value already stored.
  ASSERT_FALSE(map.emplace(keys[123], -1).second);

  const EncodableValue decoded = StandardCodec::decode(StandardCodec::encode(map));
  const auto& back = decoded.as<EncodableMap>();
  ASSERT_EQ(back.size(), keys.size());
  std::size_t i = 0;
  for (const auto& [key, value] : back) {
    ASSERT_EQ(key, keys[i]) << i;
    // Each key's value is its insertion index, so a match checks both the order and the pairing.
    ASSERT_EQ(value, EncodableValue(std::int64_t(i))) << key;
    ++i;
  }
  EXPECT_EQ(back, map);

  // Erasing moves the later entries up; look-up and order follow.
  EncodableMap erased = back;
  EXPECT_EQ(erased.erase(keys[100]), 1u);
  // Erasing a key that is already gone returns 0.
  EXPECT_EQ(erased.erase(keys[100]), 0u);
  EXPECT_FALSE(erased.contains(keys[100]));
  EXPECT_EQ(erased.at(keys[101]), EncodableValue(std::int64_t(101)));
  EXPECT_EQ(erased.at(keys.back()), EncodableValue(kKeys - 1));
  // After the erase, position 100 holds the key inserted 101st.
  EXPECT_EQ(std::next(erased.begin(), 100)->first, keys[101]);
  erased[keys[100]] = "again";
  // operator[] on an absent key appends it: 29 999 entries plus this one puts it at kKeys - 1.
  EXPECT_EQ(std::next(erased.begin(), kKeys - 1)->first, keys[100]);
  EXPECT_EQ(erased.at(keys[100]), EncodableValue("again"));
  // Unequal because keys[100] now holds a string and has moved to the end.
  EXPECT_NE(erased, back);
}

}  // namespace
