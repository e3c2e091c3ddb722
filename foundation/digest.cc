#include "foundation/digest.h"

#include <cstdint>
#include <cstring>

namespace qs {

namespace {

uint64_t rotl(uint64_t v, int by) {
  return (v << by) | (v >> (64 - by));
}

/// Spreads every bit of v over the whole word.
uint64_t finish(uint64_t v) {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdull;
  v ^= v >> 33;
  v *= 0xc4ceb9fe1a85ec53ull;
  return v ^ (v >> 33);
}

/// Two multiply-and-rotate hashes with their own constants over the same
/// 8-byte words (in the host's byte order: digests are compared on the
/// machine that made them), the length mixed in first. Each step is one to
/// one in the state and in the word, so two contents of one length that
/// differ in one word always differ after it.
struct Lanes {
  uint64_t a, b;

  explicit Lanes(size_t length)
      : a(0x9e3779b97f4a7c15ull ^ length), b(0xcbf29ce484222325ull + length * 0x100000001b3ull) {}

  void add(uint64_t w) {
    a = rotl(a ^ (w * 0x87c37b91114253d5ull), 31) * 0x4cf5ad432745937full;
    b = rotl(b + (w * 0x52dce729a4c3b1d7ull), 27) * 0x9e3779b97f4a7c15ull + 0x38495ab5ull;
  }
};

/// The 16 hexadecimal digits of v into at.
void writehex(char* at, uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int k = 15; k >= 0; --k, v >>= 4) at[k] = kDigits[v & 15];
}

}  // namespace

std::string digest(std::string_view bytes) {
  char hex[32];
  digestinto(bytes, hex);
  return std::string(hex, sizeof hex);
}

void digestinto(std::string_view bytes, char* out) {
  Lanes h(bytes.size());
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h.add(w);
  }
  // The last bytes, with a marker above them.
  uint64_t tail = 1;
  for (size_t k = bytes.size(); k > i; --k)
    tail = (tail << 8) | static_cast<unsigned char>(bytes[k - 1]);
  h.add(tail);
  writehex(out, finish(h.a));
  writehex(out + 16, finish(h.b));
}

}  // namespace qs
