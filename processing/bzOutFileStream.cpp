#include "processing/bzOutFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "processing/bzException.h"

namespace swde {

bzOutFileStream::bzOutFileStream(const AnsiString& target, std::size_t bufferSize)
    : file_(target, "." + plat::extractFileName(plat::resolveWriteTarget(target)) + "."),
      target_(file_.target()),
      buffer_(bufferSize < 2 ? 2 : bufferSize) {
  if (const int err = file_.error()) fail(err);
}

bzOutFileStream::~bzOutFileStream() = default;

void bzOutFileStream::fail(int err) const {
  throw bzException(plat::cp("Błąd zapisu pliku ") + plat::fileNameToCp1250(target_) + ": " +
                    plat::fileWriteErrorReason(err));
}

void bzOutFileStream::putLine(std::string_view text) {
  putBytes(text);
  if (buffer_.size() - used_ < 2) putBuff();
  buffer_[used_++] = '\r';
  buffer_[used_++] = '\n';
}

void bzOutFileStream::putBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) putBuff();
    const std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void bzOutFileStream::putBuff() {
  if (used_ == 0) return;
  if (!open_) fail(EBADF);
  if (!file_.write(buffer_.data(), used_)) fail(file_.error());
  written_ += used_;
  used_ = 0;
}

void bzOutFileStream::close() {
  if (!open_) return;
  putBuff();
  open_ = false;
  if (const int err = file_.finish()) fail(err);
}

void bzOutFileStream::commit() {
  close();
  if (const int err = file_.commit()) fail(err);
}

void bzOutFileStream::discard() noexcept {
  open_ = false;
  file_.abandon();
}

}  // namespace swde
