// A write function for a store that takes one (the report, a merge store):
// it writes as usual until a write carries text, and from that write on
// fails as a full disk does.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

inline auto fullDiskFrom(std::string text) {
  return [text = std::move(text), full = false](int fd, const void* data, std::size_t size,
                                                off_t at) mutable -> ssize_t {
    full = full || std::string_view(static_cast<const char*>(data), size).find(text) !=
                       std::string_view::npos;
    if (!full) return ::pwrite(fd, data, size, at);
    errno = ENOSPC;
    return -1;
  };
}

}  // namespace testsupport
