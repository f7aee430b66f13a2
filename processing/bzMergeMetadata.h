// The metadata sections of the merge: each input's SN, SP and ST sections
// read into a model of its own (Filler, line by line or group by group as
// the first pass's reader walk hands them over), and the merged sections of
// the part result made from both models: SN (its NS and NU lines), SP and
// ST. Every entry of the first model comes, then the entries of the second
// whose key the first lacks, each in the byte order of keys; a record type
// in both takes the second's line groups of codes the first lacks. The
// merge process fills the models in its first pass (parseSectionSN, SP, ST)
// and hands each merged text to the part result in one write
// (mergeMetadata).
#pragma once

#include <string_view>

#include "metadata/Metadata.h"
#include "platform/AnsiString.h"
#include "platform/Export.h"

namespace swde {

using plat::AnsiString;

class RecordType;
class sxLine;

class OLVCORE_API bzMergeMetadata {
 public:
  // One line group of a TD record as the reader's walk found it: the code
  // of the line that opens it, whether the line that flags the group (TPW,
  // WW, WP) follows, the key a key line (TPN, WN) names, and the comments
  // of those three lines.
  struct Group {
    AnsiString code;
    AnsiString key;
    AnsiString comments[3];
    bool flagged = false;
  };

  // Fills one input's model as its sections are read. The first entry of a
  // key stays; later ones of that key are passed over. Comments are dropped
  // when skipComments is set; values are trimmed when skipWhiteChars is
  // (names always are).
  class OLVCORE_API Filler {
   public:
    Filler(Metadata& model, bool skipComments, bool skipWhiteChars)
        : model_(model), skipComments_(skipComments), skipWhiteChars_(skipWhiteChars) {}

    // A line of the SN section: an NS or NU line with its name and value
    // (the value's free text holding the comment); others are passed over.
    void contextLine(const sxLine& line);
    // A line of the SP section: a B line (an attribute type) or a W line (a
    // relation type, renamed); others are passed over.
    void attributeLine(const sxLine& line);
    // The TD line that opens a record of the ST section: its type, renamed;
    // null when the model has a type of that name (the record is passed
    // over).
    RecordType* typeLine(const sxLine& line);
    // The groups of a TD record: TP (an attribute), WE (an element, WP
    // telling a single one), WR (a relation, renamed).
    void attributeGroup(RecordType& type, const Group& g);
    void elementGroup(RecordType& type, const Group& g);
    void relationGroup(RecordType& type, const Group& g);

   private:
    std::string_view field(const sxLine& line, std::size_t i) const;

    Metadata& model_;
    bool skipComments_;
    bool skipWhiteChars_;
  };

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
