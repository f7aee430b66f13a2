#include "processing/bzOutFileStream.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "processing/bzException.h"

namespace swde {

// The thread that writes the full buffers of a stream in the background, one
// at a time: the caller hands over a buffer (busy) and fills the other one
// meanwhile; it waits for the thread only when it has the next one full.
struct bzOutFileStream::Writer {
  explicit Writer(plat::ReplacingFile& file, std::size_t size) : file(file), buffer(size) {
    thread = std::thread([this] { run(); });
  }
  ~Writer() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    thread.join();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return busy || stopping; });
      if (!busy) return;
      // The caller touches neither the file nor this buffer while busy.
      lock.unlock();
      const int err = file.write(buffer.data(), used) ? 0 : file.error();
      lock.lock();
      if (err && !failure) failure = err;
      if (!err) taken += used;
      busy = false;
      changed.notify_all();
    }
  }
  // The failure of the writes so far, once the one in flight is done; the
  // bytes written since the last call go to written.
  int wait(std::uint64_t& written) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return !busy; });
    written += taken;
    taken = 0;
    return failure;
  }
  // Takes the bytes of full (used of them), giving its own buffer back in
  // exchange; the thread is idle.
  void hand(std::vector<char>& full, std::size_t n) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      buffer.swap(full);
      used = n;
      busy = true;
    }
    changed.notify_all();
  }

  plat::ReplacingFile& file;
  std::vector<char> buffer;
  std::size_t used = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool busy = false;
  bool stopping = false;
  int failure = 0;
  std::uint64_t taken = 0;  // bytes written and not yet counted by the stream
  std::thread thread;
};

bzOutFileStream::bzOutFileStream(const AnsiString& target, std::size_t bufferSize, bool background)
    : file_(target, "." + plat::extractFileName(plat::resolveWriteTarget(target)) + "."),
      target_(file_.target()),
      buffer_(bufferSize < 2 ? 2 : bufferSize) {
  if (const int err = file_.error()) fail(err);
  if (background) {
    try {
      writer_ = std::make_unique<Writer>(file_, buffer_.size());
    } catch (const std::system_error&) {
      // No thread to be had: the caller's thread writes, as without it.
    }
  }
}

bzOutFileStream::~bzOutFileStream() = default;

void bzOutFileStream::check() {
  if (!writer_) return;
  if (const int err = writer_->wait(written_)) fail(err);
}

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
  if (writer_) {
    check();
    writer_->hand(buffer_, used_);
    used_ = 0;
    return;
  }
  if (!file_.write(buffer_.data(), used_)) fail(file_.error());
  written_ += used_;
  used_ = 0;
}

void bzOutFileStream::close() {
  if (!open_) return;
  putBuff();
  check();
  open_ = false;
  if (const int err = file_.finish()) fail(err);
}

void bzOutFileStream::commit() {
  close();
  if (const int err = file_.commit()) fail(err);
}

void bzOutFileStream::discard() noexcept {
  // The write in flight ends first; its failure no longer matters.
  std::uint64_t written = 0;
  if (writer_) writer_->wait(written);
  open_ = false;
  file_.abandon();
}

}  // namespace swde
