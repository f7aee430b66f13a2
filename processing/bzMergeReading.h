// The merge's reading of an input's objects in its first pass: an object
// made from the lines of its SO record (its header's fields, its key, its
// text parts as the spool keeps them, its reference lines), and the quick
// way's chunk of the SO section: its bytes cut into lines, each checked and
// taken into an object. bzMergeProcess uses it a line at a time in its
// record walk (readObject) and a chunk at a time on every core in its quick
// way (quickSectionSO); both thus make the same objects of the same lines.
// One per thread: it holds the object in hand and the buffers of its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "merge/Mgobject.h"
#include "platform/AnsiString.h"
#include "platform/Export.h"
#include "processing/bzMergeRules.h"
#include "syntax/Sxcodes.h"

namespace swde {

class sxLine;

class OLVCORE_API bzMergeReading {
 public:
  // The input read and the run's settings that change what is read.
  struct Input {
    int index = 0;                                    // 0 or 1: the objects' fileIndex
    std::uint8_t format = lcSWDE;                     // the input's format, as the reader found it
    std::uint8_t kind = bzMergeRules::kindUndecided;  // what the numbering checks
    bool skipComments = false;
    bool skipWhiteChars = false;
  };

  // rules: whose appendLine writes the text parts; it must outlive this.
  bzMergeReading(const bzMergeRules& rules, const Input& input);

  const Input& input() const { return input_; }

  // Field i of line as the merge reads it: trimmed when blanks are skipped;
  // empty when the line lacks it.
  std::string_view field(const sxLine& line, std::size_t i) const;
  // The object's header fields, comment, line number, position and input
  // from the header line of its record.
  void fillObjectInfo(const sxLine& header, mgObject& object) const;

  // One object: start, then the record's lines (the header first) until
  // line gives false at the record's end line, which is not taken; then
  // finish. The text parts stay here until the next start.
  void start(mgObject& object, bzMergeRules::Reader reader);
  bool line(const sxLine& l, bool header);
  // Gives the object its part.
  void finish();
  // How many text parts the object parks in the spool, and each of them.
  int parked() const { return geometry_ ? mgObject::kParts : 1; }
  const AnsiString& part(int k) const { return parts_[k]; }

  // What one chunk of the SO section gives: its objects in order, whether
  // each is of a type outside the catalogue, their text parts (textStart an
  // offset into text), and the lines read. The objects' line numbers count
  // from the chunk's first line as 1; their positions are the input's.
  struct Chunk {
    std::vector<std::unique_ptr<mgObject>> objects;
    std::vector<std::uint8_t> uncatalogued;
    // The first object the numbering refuses (its place and verdict); the
    // numbers themselves are given in order as the chunk is taken over.
    std::size_t refusedAt = SIZE_MAX;
    bzMergeRules::Verdict refusal;
    AnsiString text;
    std::uint64_t lines = 0;
  };
  // The records of bytes (whole records of section, which start at byte
  // from of the input) into chunk; false when a line is not one a record
  // walk over a sound file reads so, or the bytes are not whole records.
  // It is for speed alone: the record walk is the reference, and the
  // quick-way tests prove over random inputs that both give the same.
  // verdicts: the rules whose verdicts on each object (not its number) the
  // numbering in order will keep; made: where the objects' memory comes
  // from.
  bool readChunk(std::string_view bytes, std::uint64_t from, std::int32_t section,
                 const bzMergeRules& verdicts, mgObjectBatch& made, Chunk& chunk);

 private:
  // Appends the line as the spool keeps it to text part k.
  void add(const sxLine& line, int k);

  const bzMergeRules& rules_;
  Input input_;
  AnsiString parts_[mgObject::kParts];
  mgObject* o_ = nullptr;
  bzMergeRules::Reader reader_ = bzMergeRules::Reader::another;
  bool geometry_ = false, inGeometry_ = false, keyFound_ = false, keySearch_ = false;
  std::vector<std::string_view> fields_;  // reused from line to line
};

}  // namespace swde
