/*
 * Reads a report file through one buffered block. get and append copy bytes across block
 * boundaries, calling fill whenever an offset falls outside the buffer. readHeader walks the file
 * list from offset 0 and returns where the records begin. readRecord parses a 16-byte head and
 * then the text, leaving next_ at the following record; readUnit hands those records to the paging
 * as units. attach resets the buffer position so a newly attached file starts with an empty
 * buffer.
 */
#include "viewers/RepRecordReader.h"

#include <algorithm>
#include <cstring>

#include "platform/Exception.h"
#include "platform/FileStream.h"
#include "platform/FileSystem.h"
#include "viewers/LRepFileList.h"
#include "viewers/ReadBlock.h"

namespace olv {

namespace {

// Little-endian: the bytes 01 00 00 00 give 1.
std::uint32_t u32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::int32_t i32(const char* p) {
  return static_cast<std::int32_t>(u32(p));
}

// Only 0xFFFFFFFF becomes -1; every other value keeps its unsigned value.
std::int64_t fromDisk(std::uint32_t v) {
  return v == 0xFFFFFFFFu ? -1 : std::int64_t{v};
}

}  // namespace

// The block size is raised to at least kRecordHead bytes.
RepRecordReader::RepRecordReader(std::size_t readBlock)
    : readBlock_(std::max<std::size_t>(readBlock, kRecordHead)) {}

void RepRecordReader::attach(plat::InputFile* in) {
  in_ = in;
  bufStart_ = 0;
  bufLen_ = 0;
  next_ = 0;
  failed_ = false;
}

bool RepRecordReader::fill(std::uint64_t offset) {
  return readBlockAt(in_, offset, readBlock_, buf_, bufStart_, bufLen_, failed_) && bufLen_ > 0;
}

bool RepRecordReader::get(std::uint64_t offset, char* out, std::size_t n) {
  while (n > 0) {
    // A refill happens only when offset lies outside [bufStart_, bufStart_ + bufLen_). fill fails
    // on an empty read, so a file that ends early returns false instead of looping with k == 0.
    if (offset < bufStart_ || offset >= bufStart_ + bufLen_) {
      if (!fill(offset)) return false;
    }
    // Example: buffer 0..65536, offset 65530, n 16 gives 6 bytes now and 10 after refilling at
    // 65536.
    const std::size_t k = std::min(n, static_cast<std::size_t>(bufStart_ + bufLen_ - offset));
    std::memcpy(out, buf_.data() + (offset - bufStart_), k);
    out += k;
    offset += k;
    n -= k;
  }
  return true;
}

bool RepRecordReader::append(std::uint64_t offset, std::size_t n, std::string& text) {
  while (n > 0) {
    if (offset < bufStart_ || offset >= bufStart_ + bufLen_) {
      if (!fill(offset)) return false;
    }
    const std::size_t k = std::min(n, static_cast<std::size_t>(bufStart_ + bufLen_ - offset));
    text.append(buf_.data() + (offset - bufStart_), k);
    offset += k;
    n -= k;
  }
  return true;
}

int RepRecordReader::readHeader(LRepFileList& files, std::uint64_t& firstRecord) {
  files.clear();
  if (!in_) return 2;
  const std::uint64_t size = in_->size();
  char word[4];
  if (!get(0, word, 4)) return 2;
  const std::int32_t count = i32(word);
  if (count < 0) return 2;
  if (count == 0) return 1;
  std::uint64_t pos = 4;
  std::string path;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!get(pos, word, 4)) return 2;
    pos += 4;
    const std::int32_t n = i32(word);
    // The length is checked against the bytes behind its word before anything is appended, so an
    // oversized length returns 2.
    if (n < 0 || static_cast<std::uint64_t>(n) > size - pos) return 2;
    path.clear();
    if (!append(pos, static_cast<std::size_t>(n), path)) return 2;
    pos += static_cast<std::uint64_t>(n);
    // An empty path adds no entry to files.
    if (!path.empty()) files.addFile(plat::extractFileName(path), path);
  }
  firstRecord = pos;
  return 0;
}

bool RepRecordReader::readRecord(std::uint64_t offset, LRepLineInfo* info, std::string* text) {
  // Set first, so a failed read leaves next() at the offset asked for.
  next_ = offset;
  if (!in_) return false;
  const std::uint64_t size = in_->size();
  // offset < size is tested first, so size - offset cannot wrap.
  if (offset >= size || size - offset < kRecordHead) return false;
  char head[kRecordHead];
  if (!get(offset, head, sizeof head)) return false;
  const std::int32_t n = i32(head + 12);
  const std::uint64_t body = offset + kRecordHead;
  if (n < 0 || static_cast<std::uint64_t>(n) > size - body) return false;
  // With info given, the text goes into info->text and the text argument is ignored.
  std::string* into = info ? &info->text : text;
  if (into) {
    into->clear();
    if (!append(body, static_cast<std::size_t>(n), *into)) return false;
  }
  if (info) {
    info->line = fromDisk(u32(head));
    info->fileIndex = i32(head + 4);
    info->filePos = fromDisk(u32(head + 8));
  }
  next_ = body + static_cast<std::uint64_t>(n);
  return true;
}

bool RepRecordReader::read(std::uint64_t offset, LRepLineInfo* info) {
  return readRecord(offset, info, nullptr);
}

std::uint64_t RepRecordReader::size() const {
  return in_ ? in_->size() : 0;
}

bool RepRecordReader::readUnit(std::uint64_t offset, std::string* text, std::uint64_t& next) {
  const bool ok = readRecord(offset, nullptr, text);
  next = next_;
  return ok;
}

}  // namespace olv
