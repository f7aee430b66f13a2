// Small texts the tests make: lines joined with the CR LF that SWDE files
// and the merge's work files end their lines with, and a known text with
// one change at the first place it can be made.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Lines joined, each ended with CR LF.
inline std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (const std::string_view l : lines) (out += l) += "\r\n";
  return out;
}
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) (out += l) += "\r\n";
  return out;
}

// text with its first from made to; a from that is not there fails the
// test (the text is then given back as it was).
inline std::string changed(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace testsupport
