// Buffered writing of one output file, under the rules of every saved file
// (plat::ReplacingFile). The bytes go to a new temporary file in the
// target's folder (mode 0666 less the umask, as a plain creation would
// give); the target itself is only replaced by commit(), so that a run that
// fails or stops half-way leaves an older file as it was. A target
// that exists as something other than a regular file (a folder, a device, a
// FIFO; links followed) is refused when the stream is made and again at
// commit, so it is never replaced. Every write, flush and close is checked:
// a failure raises bzException "Błąd zapisu pliku <target>: <reason>" (the
// target shown as cp1250 text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Export.h"
#include "platform/FileReplace.h"

namespace swde {

using plat::AnsiString;

class OLVCORE_API bzOutFileStream {
 public:
  // Creates the temporary file beside target; the buffer holds at least two
  // bytes (a line end goes in whole). With background, a full buffer is
  // written by a thread of the stream's own while the caller fills a second
  // one: the copy of the bytes into the system's cache no longer holds up
  // the caller. A failure of such a write is raised by the next call that
  // writes, by check or by close, so always before commit.
  bzOutFileStream(const AnsiString& target, std::size_t bufferSize, bool background = false);
  // A temporary file that was not committed is removed.
  virtual ~bzOutFileStream();
  bzOutFileStream(const bzOutFileStream&) = delete;
  bzOutFileStream& operator=(const bzOutFileStream&) = delete;

  // The text, then CR LF.
  void putLine(std::string_view text);
  // The bytes as they are.
  void putBytes(std::string_view bytes);
  // Writes the buffered bytes to the file (in the background: hands them
  // to the stream's thread once its write before is done).
  void putBuff();
  // Waits for a write in the background; raises its failure.
  void check();
  // Flushes, syncs and closes the file; the temporary file stays until
  // commit or discard.
  void close();
  // Renames the closed temporary file to the target.
  void commit();
  // Removes the temporary file (also an open one); no failure is raised.
  void discard() noexcept;

  // Bytes the file has taken so far (in the background: as far as the last
  // write, check or close looked).
  std::uint64_t getPosition() const { return written_; }
  // The file written: the target, or the file it names when it is a link to
  // a regular file.
  const AnsiString& target() const { return target_; }
  const std::string& tempPath() const { return file_.temporary(); }

 private:
  [[noreturn]] void fail(int err) const;
  struct Writer;

  // The new file and the rules of putting it in place.
  plat::ReplacingFile file_;
  AnsiString target_;
  bool open_ = true;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  // Declared last: its thread is joined before the file goes.
  std::unique_ptr<Writer> writer_;
};

}  // namespace swde
