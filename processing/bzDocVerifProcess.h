// The verification of a control-sum copy: recomputes the record, section and
// file sums from the lines as they stand in the file, reports every missing
// (warnings 10001-10003) or wrong (errors 10004-10006) sum and writes the
// verification document (.wer.rtf, through a temporary file). The document
// is put in place only for a file read to its clean end; after a faulty line,
// a faulty file end, a failure or a stop an older one stays as it was. Made
// as bzRun<bzDocVerifProcess>.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Export.h"
#include "processing/bzDocCounters.h"
#include "processing/bzProcessThread.h"
#include "processing/bzSumCRC.h"
#include "processing/bzSumWalk.h"
#include "syntax/Sxline.h"
#include "syntax/Sxlineblock.h"

namespace swde {

class OLVCORE_API bzDocVerifProcess : public bzProcessThread {
 public:
  bzDocVerifProcess(RunKey key, bzFileList* fileList, bzReport* report, bzSettings* settings,
                    bzProcessState* state);
  ~bzDocVerifProcess() override;

  AnsiString getTitle() const override;
  // Input i got its document (after the run).
  bool documentWritten(unsigned i) const;

  // A finding of the line in hand, counted.
  void addToReport(int code, ReportMsgType type, const AnsiString& text);
  using bzProcessThread::addToReport;

 protected:
  int process() override;
  void processFile();

 private:
  // Feeds the sum line's label (its first field) and separator to sum; the
  // stored sum, or false when the line (fields of them, text as read)
  // carries none. A line that does not read exactly as the authorization
  // writes it stores a sum that no computed one matches.
  bool calcCRCLine(std::string_view label, std::uint32_t fields, std::string_view text,
                   bzSumCRC& sum, std::uint32_t& stored);
  // One line that the pool did not sum (the header, an end line): counted,
  // fed to the sums that cover it, and a sum line it carries checked.
  void verifyLine(int code, std::string_view text, std::string_view label, std::uint32_t fields);
  // The lines of a block up to lines, all of them without a finding.
  void verifyBlock(const sxLineBlock& block, std::size_t lines);
  // Writes the document; false when the report failed, no document then.
  bool createDocument();
  bool refuseTarget(unsigned i);

  // The line in hand, for its findings: number and position, -1 for none.
  std::int64_t lineNo_ = -1;
  std::int64_t position_ = -1;
  bzDocCounters counters_;
  bzSumWalk sums_;
  std::vector<std::uint8_t> written_;
};

}  // namespace swde
