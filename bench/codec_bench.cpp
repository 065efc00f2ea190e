// Channel codec figures: decoding one map of 10,000 and of 100,000 keys. Each key is looked up
// once while decoding (a repeated key is refused), so the time per key stays flat only while
// that look-up does not grow with the map.
// Usage: bench_codec [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <string>

#include "engine/platform/standard_codec.h"

namespace {

// Keys in no sorted order, values of mixed types: about what a large message would hold.
engine::Bytes encodedMap(std::int64_t keys) {
  engine::EncodableMap map;
  for (std::int64_t i = 0; i < keys; ++i) {
    const std::int64_t scrambled = (i * 7919) % keys;
    engine::EncodableValue value;
    if (i % 2 == 0) {
      value = engine::EncodableValue(scrambled);
    } else {
      value = engine::EncodableValue(static_cast<double>(i) + 0.5);
    }
    map.emplace("key_" + std::to_string(scrambled), std::move(value));
  }
  return engine::StandardCodec::encode(map);
}

void decodeMap(benchmark::State& state) {
  const std::int64_t keys = state.range(0);
  const engine::Bytes bytes = encodedMap(keys);
  for (auto _ : state) {
    engine::EncodableValue decoded = engine::StandardCodec::decode(bytes);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations() * keys);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(decodeMap)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
