// The merged metadata sections of the part result: SN (its NS and NU lines),
// SP and ST made from the models the first pass filled from both inputs.
// Every entry of the first model comes, then the entries of the second
// whose key the first lacks, each in the byte order of keys; a record type
// in both takes the second's line groups of codes the first lacks. The
// merge process (bzMergeProcess::mergeMetadata) hands each text to the part
// result in one write.
#pragma once

#include "metadata/Metadata.h"
#include "platform/AnsiString.h"
#include "platform/Export.h"

namespace swde {

using plat::AnsiString;

class OLVCORE_API bzMergeMetadata {
 public:
  // The models' entries are walked with their own cursors, hence not const;
  // nothing in them changes.
  bzMergeMetadata(Metadata& first, Metadata& second) : a_(first), b_(second) {}

  // The file's start line, the SN section's start line and its NS lines.
  AnsiString contexts();
  // The NU lines and the SN section's end line.
  AnsiString userContexts();
  // The SP section: B lines, then W lines.
  AnsiString attributes();
  // The ST section: a TD record per record type.
  AnsiString types();
  // The four above in the order of the file.
  AnsiString text();

 private:
  Metadata& a_;
  Metadata& b_;
};

}  // namespace swde
