// How recorded (golden) outputs write bytes and sums as plain text: a
// difference shows in a diff as the byte or the sum that changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Crc32.h"

namespace testsupport {

// Printable ASCII as it is; every other byte, and the backslash, as \xHH.
inline std::string escaped(std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (const unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// v as eight lower-case hex digits.
inline std::string hex8(std::uint32_t v) {
  static const char kHex[] = "0123456789abcdef";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = kHex[v & 15];
  return out;
}

// The CRC-32 of s.
inline std::uint32_t crcOf(std::string_view s) {
  return plat::crc32Update(plat::kCrc32Start, s.data(), s.size());
}

// s with every from (not empty) replaced by to, left to right.
inline std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// A recorded output kept as its length and sum: "<length> <crc>".
struct Digest {
  std::size_t length = 0;
  std::uint32_t crc = 0;
  bool operator==(const Digest&) const = default;
};

inline std::string digestText(const Digest& d) {
  return std::to_string(d.length) + " " + hex8(d.crc);
}

inline Digest digestOf(const std::string& canonical) {
  return {canonical.size(), crcOf(canonical)};
}

}  // namespace testsupport
