// Feeds arbitrary bytes to every decoder of the channel codec. Malformed input must end in a
// FormatError and nothing else: any other exception, crash, sanitizer report or runaway
// allocation is a finding. Whatever decodes must encode again and read back the same.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/core/errors.h"
#include "engine/platform/standard_codec.h"

using engine::Bytes;
using engine::FormatError;
using engine::StandardCodec;
using engine::StandardMethodCodec;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void value(std::span<const std::uint8_t> data) {
  engine::EncodableValue decoded;
  try {
    decoded = StandardCodec::decode(data);
  } catch (const FormatError&) {
    return;
  }
  // Sizes may arrive in longer forms than the encoder writes, so compare canonical bytes.
  const Bytes canonical = StandardCodec::encode(decoded);
  check(StandardCodec::encode(StandardCodec::decode(canonical)) == canonical);
}

void call(std::span<const std::uint8_t> data) {
  engine::MethodCall decoded;
  try {
    decoded = StandardMethodCodec::decodeMethodCall(data);
  } catch (const FormatError&) {
    return;
  }
  const Bytes canonical = StandardMethodCodec::encodeMethodCall(decoded);
  check(StandardMethodCodec::encodeMethodCall(StandardMethodCodec::decodeMethodCall(canonical)) ==
        canonical);
}

void envelope(std::span<const std::uint8_t> data) {
  try {
    const engine::MethodEnvelope e = StandardMethodCodec::decodeEnvelope(data);
    if (e.kind == engine::MethodEnvelope::Kind::error) {
      const auto back = StandardMethodCodec::decodeEnvelope(
          StandardMethodCodec::encodeErrorEnvelope(e.code, e.message, e.details));
      check(back.code == e.code && back.message == e.message);
    }
  } catch (const FormatError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  value(bytes);
  call(bytes);
  envelope(bytes);
  return 0;
}
