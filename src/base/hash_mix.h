// The mixing steps that the hand-tuned hash tables build their hashes from.

#ifndef SRC_BASE_HASH_MIX_H_
#define SRC_BASE_HASH_MIX_H_

#include <cstdint>

namespace base {

// 2^64 divided by the golden ratio: multiplying by it spreads keys that
// differ in their low bits (dense ids, short words) over the high bits.
inline constexpr uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ull;

// Fibonacci hashing: the high bits of the result make a good table index.
constexpr uint64_t fibonacci_hash(uint64_t key) { return key * kGoldenGamma; }

// Folds `v` into the running hash `h`: one multiply-xorshift round, which
// brings the high bits of the product down to the low ones too.
constexpr uint64_t hash_mix(uint64_t h, uint64_t v) {
  h = fibonacci_hash(h ^ v);
  return h ^ (h >> 32);
}

// The last step of a hash built by `hash_mix`: the second multiply-xorshift
// step of MurmurHash3's finaliser, which spreads the high bits once more.
constexpr uint64_t hash_finish(uint64_t h) {
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 33);
}

}  // namespace base

#endif  // SRC_BASE_HASH_MIX_H_
