// The merge of a descriptive and a geometric SWDE file into one. A run checks
// the output path, decides the kind of both inputs from their SO sections,
// then reads each input once: its SN, SP and ST sections into a metadata
// model of its own, and every SO record into a merge record whose text is
// parked in a spool file. Both inputs are read at the same time, input 1 on
// a thread of its own; what it gives is taken over after input 0, so the
// report and the numbering are those of reading one after the other. The
// pairing, the writing of the part result and the second pass are mergeFiles
// and updateRelationsIds; the second pass resolves the part result's records
// on every core from its bytes while the reader checks it, and walks it
// record by record only where that check or the bytes call for it.
//
// This class drives the run: the entry points, the readers and their walks,
// the threads, progress, stops and the report. The merge's rules stand in
// steps of their own, each with its tests: bzMergeReading (an input's
// objects from their lines), bzMergeMetadata (the metadata sections read
// and merged), mgPairing and mgRecordWriter (the pairs and the part
// result's records), mgObjectIndex and mgResolver (the second pass's
// lookups and relation lines).
//
// Every work file (the part result and both spools) is a temporary store in
// the output folder; each ending of a run removes them. So is the merged
// file until a clean second pass renames it onto the output: any other
// ending leaves an output that was there as it was. Made as
// bzRun<bzMergeProcess>.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "merge/Mgfile.h"
#include "merge/Mgindex.h"
#include "merge/Mgobject.h"
#include "merge/Mgobjectindex.h"
#include "merge/Mgpairing.h"
#include "merge/Mgrecord.h"
#include "merge/Mgresolver.h"
#include "metadata/Metadata.h"
#include "metadata/Recordtype.h"
#include "platform/Exception.h"
#include "platform/Export.h"
#include "platform/LargeMemory.h"
#include "processing/bzMergeMetadata.h"
#include "processing/bzMergeReading.h"
#include "processing/bzMergeRules.h"
#include "processing/bzProcessThread.h"

namespace swde {

class OLVCORE_API bzMergeProcess : public bzProcessThread {
 public:
  bzMergeProcess(RunKey key, bzFileList* fileList, bzReport* report, bzSettings* settings,
                 bzProcessState* state);
  ~bzMergeProcess() override;

  AnsiString getTitle() const override;

  // What the quick way made of an input's SO section (quickSectionSO).
  enum class Quick { done, declined, refused };
  // The run's work files, as they are made.
  enum class Store { partResult, spool, merged };

  // What the first pass made of both inputs, as the pairing takes it.
  struct FirstPass {
    const Metadata* models[2];
    const mgObjectList* objects[2];
    mgFile* spools[2];  // null for an input with no spool
  };
  // Where a caller (the merge's own tests) reaches into a run: to hold it
  // at a gate, make a store fail or a reader raise, see what each pass made,
  // or compare the quick ways with the record walks. Set before start();
  // empty hooks are not called. Those called on the reading threads say so.
  struct Hooks {
    // false: both passes read record by record, the reference the quick
    // ways are proven equal to.
    bool quickWays = true;
    // Each store as it is made, before its first write (any thread).
    std::function<void(Store, mgFile&)> storeMade;
    // Before each reader of the run is made (any thread); may raise.
    std::function<void()> readerMade;
    // Between the passes; false ends the run there as it stands (no
    // pairing, no merged file, no finding of its own); may raise.
    std::function<bool(const FirstPass&)> firstPassDone;
    // The part result complete, before the second pass; false skips that
    // pass (no merged file).
    std::function<bool(mgFile&)> partResultDone;
    // The quick way's verdict on input's SO section (any thread).
    std::function<void(int input, Quick)> quickSection;
    // Whether the second pass's quick way wrote the merged file.
    std::function<void(bool)> quickSecondPass;
  };
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // The merged file replaced the output: true only after its rename.
  bool resultWritten() const { return resultWritten_; }
  // The kind (bzMergeRules::Kind) the run found input i to be, as far as
  // it got.
  std::uint8_t inputKind(int i) const { return fileKind[i]; }

 private:
  // Empties the object lists and the lists borrowed from them; the models
  // and the stores stay.
  void clear() override;
  int process() override;

  // Writes the part result from both models and object lists (the objects'
  // text read back from the spools): the merged metadata sections, the SO
  // section and the file's end line. False when a step fails.
  bool mergeFiles();
  // The second pass: reads the part result back and writes the merged file
  // with the new relation targets into a temporary store in the output
  // folder, which replaces the output only after a clean pass. Any other
  // ending (a stop included) sets failed and leaves the output as it was.
  void updateRelationsIds();

  // Output folder (ending with "/", or empty for the current folder) and
  // merged file; false, with the reason written, when the name is empty,
  // names an input or names something other than a regular file.
  bool checkOutputPath();
  // Decides the kind of both inputs.
  bool checkFilesType();
  // The kind check of the open input.
  bool processCheckFileType();
  // The kind-deciding walk over the SO section.
  bool parseSectionSO(PlikSW* reader);
  bool parseRecordObject(RekordSW* record, bool& decided);

  // The first pass over the open input currentFile: openSpool, then
  // readSections.
  bool processFile();
  // Makes the spool of the open input; false, reported, when it cannot.
  bool openSpool();
  // The walk over the sections of the open input into its model, its object
  // list and its spool.
  bool readSections();
  bool parseSectionSN(PlikSW* reader);
  bool parseSectionSP(PlikSW* reader);
  bool parseSectionST(PlikSW* reader);
  // What fills the open input's model (bzMergeMetadata::Filler).
  bzMergeMetadata::Filler metadataFiller();
  // One line group of a TD record starting at line index, read into the
  // type; on return index is the last line taken.
  bool parseLineTP(RekordSW* record, std::uint32_t count, RecordType* type, std::uint32_t& index);
  bool parseLineWE(RekordSW* record, std::uint32_t count, RecordType* type, std::uint32_t& index);
  bool parseLineWR(RekordSW* record, std::uint32_t count, RecordType* type, std::uint32_t& index);
  // The object walk of the first pass.
  bool parseSectionSO(PlikSW* reader, mgFile* spool);
  // The SO section of an input read the quick way: its records cut at
  // record ends into chunks whose lines are cut, checked and made objects
  // on every core, taken over in order, while a reader of its own checks
  // the whole input in blocks. Taken only when that reader finds nothing,
  // the section is the input's last and every line is one the chunks can
  // read as the record walk would; declined otherwise, with nothing taken
  // (the reader's walk then reads the section from its start, where this
  // process's reader stands). refused: an object the numbering refuses
  // ends the pass, its error written.
  Quick quickSectionSO(mgFile* spool, std::int32_t section);
  // The quick way's steps: what it has taken over (and what to go back
  // to); the reader's check of the input at path in blocks (true when it
  // finds nothing); the chunks between starts made on every core and taken
  // over in order (false when one is declined, or after a stop or a
  // refusal); one chunk taken over, its records ending at byte end; and the
  // numbers the objects taken over get from the chunks before theirs.
  struct QuickTaking;
  bool blockCheckFindsNothing(const AnsiString& path, const std::atomic<bool>& giveUp) const;
  bool readQuickChunks(const AnsiString& path, std::int32_t section,
                       const std::vector<std::uint64_t>& starts, QuickTaking& taking,
                       mgFile* spool);
  void takeQuickChunk(bzMergeReading::Chunk& chunk, std::uint64_t end, QuickTaking& taking,
                      mgFile* spool);
  void numberQuickObjects(const QuickTaking& taking);
  // The records of bytes [from, to) of the input at path into chunk
  // (bzMergeReading::readChunk); false also when the bytes cannot be read.
  bool quickChunk(const AnsiString& path, std::uint64_t from, std::uint64_t to,
                  std::int32_t section, const bzMergeRules& verdicts, mgObjectBatch& made,
                  bzMergeReading::Chunk& chunk) const;
  // Reads one SO record; false ends the first pass as a failure.
  bool parseRecordObject(RekordSW* record, mgFile* spool);
  bool makeNewRecordIds(mgObject& object);

  // The merged SN, SP and ST sections of the part result (bzMergeMetadata)
  // written to it.
  bool mergeMetadata();
  // Pairs the objects of both inputs and writes the SO section of the part
  // result; true also after a stop.
  bool mergeObjects();
  // The walks of mergeObjects: both lists paired and their records written
  // from the spools (bytes: their views), up to a stop.
  void pairAndWrite(const mgRecordWriter& writer, bool oneThread,
                    const std::string_view (&bytes)[2]);
  // The records of a list's steps written, chunk by chunk on every core, in
  // order into the part result, while its findings are gathered beside;
  // those reported after. lastProgress: when the progress record was last
  // brought up to date. False after a stop.
  bool writeList(const mgObjectList& list, const mgPairing::Steps& steps,
                 const mgRecordWriter& writer, bool oneThread, std::uint64_t& lastProgress);
  // The writing alone, its records counted as they reach the part result.
  bool writeSteps(const mgObjectList& list, const mgPairing::Steps& steps,
                  const mgRecordWriter& writer, bool oneThread, std::uint64_t& lastProgress);
  // The findings of a list's walk reported, its objects set aside taken.
  void takeOverFindings(const mgPairing::Found& found);
  // The progress record brought up to date with the objects written.
  void objectsProgress();
  // The objects of the special geometric types, written after the others:
  // with the relation to their precinct where one is found.
  void addSpecialGeoObject(const mgRecordWriter& writer);

  // One entry per SO record of the part result, in file order: what the
  // second pass walks.
  plat::LargeVector<mgWrittenRecord> writtenRecords;

  // Steps of the second pass. The part result is read by a reader of its
  // own (currentFile 2); its findings go to the objects its lines came from.
  bool openFilePartResult();
  bool processFilePartResult();
  bool parseNonObjectSectionPR(PlikSW* reader, std::int32_t section);
  bool parseObjectSectionPR(PlikSW* reader);
  // One SO record of the part result with the runs that wrote it.
  bool parseRecordObjectPR(RekordSW* record, const mgWrittenRecord& written);
  // A relation line of source (null: a line the merge added), whose targets
  // are looked up in input, resolved (resolver_) into the merged file.
  void parseRelationLinePR(const sxLine& line, std::int32_t lineCode, const mgObject* source,
                           int input);
  void parseTopologicalRelatLinePR(const sxLine& line, const mgObject* source, int input);

  // The second pass over the part result's bytes, as the merge wrote them:
  // the SO records resolved in chunks on every core, the merged file
  // written from them in order, while the reader checks the part result in
  // blocks of lines. Kept (the warnings then given, in order, and the fresh
  // record identifiers numbered in order) only when the part result is the
  // text the merge wrote and the reader finds nothing in it; otherwise
  // (false) the merged store goes and nothing was reported, and the pass
  // reads the part result record by record. False after a stop too.
  bool writeMergedDirectly(const AnsiString& target);
  // The steps of that way: the SO records cut into chunks of records (false
  // when the records written do not add up to their bytes), chunk k
  // resolved (on any core; false when the walk must read it), chunk k
  // written in order with its fresh record identifiers numbered, and at
  // last the warnings of every chunk in order.
  struct DirectPass;
  bool cutDirectChunks(DirectPass& pass) const;
  bool resolveDirectChunk(DirectPass& pass, std::size_t k) const;
  void writeDirectChunk(DirectPass& pass, std::size_t k);
  void reportDirectWarnings(const DirectPass& pass);
  // The reader's block check of the part result open in reader (no finding,
  // read to its end); false as soon as abandon is set or the run is stopped.
  bool partResultChecked(PlikSW& reader, const std::atomic<bool>& abandon);
  // That check made while the pairing writes the part result, the reader
  // following the file as it grows: started once the metadata sections are
  // written; writeMergedDirectly takes its verdict.
  class PartResultCheck;
  std::unique_ptr<PartResultCheck> partResultCheck_;
  void startPartResultCheck();
  struct PassSink;
  // Where the SO records of the part result lie, and its size, as the merge
  // wrote it; directReady_ once the whole part result is written.
  std::uint64_t recordsFrom_ = 0, recordsTo_ = 0, partResultSize_ = 0;
  bool directReady_ = false;
  bool partResultBlockRead_ = false;  // the reader read the part result in blocks
  // Builds the second pass's indexes of input's sorted list.
  void indexObjects(int input);
  // Builds the indexes of input's list on a thread of their own while the
  // run goes on, after sorting the list there when sort is set (else the
  // caller has sorted it). The fields they read are not changed after the
  // first pass.
  void prepareInBackground(int input, bool sort);
  // Waits for the work prepareInBackground started on input; raises what it
  // raised. Nothing when none was started.
  void awaitPrepared(int input);
  // Waits for the sort of input's list that prepareInBackground started,
  // its indexes left to come; raises what the sort raised.
  void awaitSorted(int input);
  // Waits for every such work without raising.
  void joinPrepared() noexcept;
  // Notes the objects of input's list in the order they were made (the
  // list's order before its sort), for the teardown.
  void noteMadeOrder(int input);
  // The record walk's look-ahead over the part result's SO records.
  class RecordsAhead;
  // The targets of a record's relation lines (from the runs that wrote it,
  // each looked up in its source's input), noted kAheadRecords records ahead
  // of its turn: the first stage of mgResolver's look-ahead.
  void collectTargets(RekordSW* record, const mgWrittenRecord& written,
                      mgResolver::Targets& targets) const;

  // A plain store, shown to hooks_.storeMade.
  std::unique_ptr<mgFile> createStore(Store kind);
  // A reader from the process that runs this one's second input, if any.
  plat::ComPtr<PlikSW> createFileInterface() override;

  // Releases the reader, closes the run's file count and currentFile.
  void closeFilePartResult();
  // Releases every store (a temporary store removes its file) and the reader.
  void releaseWorkFiles() noexcept;

  std::unique_ptr<Metadata> fileMetadata[2];
  mgObjectList fileObjects[2];
  std::vector<mgObject*> specialGeoObjects;
  std::vector<mgObject*> mergedPrecincts;
  std::unique_ptr<mgFile> spoolFiles[2];
  std::unique_ptr<mgFile> partResultFile;
  std::unique_ptr<mgFile> mergedFile;
  // The relations written for the object in hand by the record walk.
  mgResolver::TargetSet writtenTargets;
  // The new record identifier that the first pass would give next. Each
  // unresolved relation of the second pass raises it by one first and takes
  // the raised value, so that this value itself is never written.
  std::uint64_t nextRecordId = 0;
  AnsiString partResultPath;
  AnsiString outputFolder;  // "" or ending with "/"
  AnsiString mergedPath;
  std::uint8_t fileKind[2] = {0, 0};
  std::uint8_t currentKind = 0;
  bool failed = false;
  bzMergeRules rules{true, true};

  // The first pass over input 1 on a process and a thread of its own, while
  // this one reads input 0: its own reader, spool, buffers, model and object
  // list, its report lines held back, its objects numbered from 1.
  struct SecondInput;
  // Opens input 1 with its spool here (readers and stores are made in the
  // same order as when the inputs are read one after the other) and starts
  // its walk on a thread of its own.
  void startSecondInput();
  // Waits for the pass started by startSecondInput and takes it over as if
  // this process had read input 1 itself: its report lines, counts, reader,
  // model, object list (renumbered after input 0's) and spool. False when
  // the run ends there (the input failed).
  bool takeSecondInput();
  // Stops the pass started by startSecondInput, waits for it and drops
  // what it read. Nothing when none runs.
  void dropSecondInput() noexcept;
  std::unique_ptr<SecondInput> second_;
  Hooks hooks_;
  // The process whose second input this one reads; null for a run itself.
  bzMergeProcess* owner_ = nullptr;

  // Reads one object with the reader its type takes.
  bool readObject(RekordSW* record, mgFile* spool, bzMergeRules::Reader reader);
  // What the reading of the open input's objects takes from it and the
  // settings.
  bzMergeReading::Input readingInput() const;
  // The record walk's, made at its first object of an input.
  std::unique_ptr<bzMergeReading> reading_;
  // Line index of record, checked; null (with the error written) when the
  // reader reports it.
  plat::ComPtr<LiniaSW> takeLine(RekordSW* record, std::uint32_t index, bool& reported);
  // Releases the records left in the section in hand unread, each checked
  // first when check is set; false at the first faulty one (reported).
  bool skipRecords(PlikSW* reader, bool check);
  // Brings the progress record up to date when updateInterval has passed
  // (the clock read at every kTicksPerClockRead-th call).
  void tick(std::uint64_t& last);
  static constexpr unsigned kTicksPerClockRead = 16;
  unsigned ticks_ = 0;
  // The end of a walk over the file in hand: after a stop or a failed walk
  // (status 2) the file counts as read to its end; true when the walk went
  // through.
  bool passEnded(bool ok);
  // Walks the records of the section in hand to its end (or a stop): the
  // error a record carries first, then body(record); false at the first
  // error or when body gives false.
  template <class Body>
  bool walkRecords(PlikSW* reader, Body body);
  // Moves the open file from section to section to its end (or a stop):
  // body(section code) at the start of each, which reads the section or
  // leaves it to be skipped; body gives false to end the walk. The records
  // skipped are checked when checkSkipped is set; false when one is faulty
  // (reported).
  template <class Body>
  bool eachSection(Body body, bool checkSkipped = true);
  // body(line) for each line of the record (up to a stop); false when a
  // line could not be taken (reported).
  template <class Body>
  bool eachLine(RekordSW* record, Body body);
  // "Wystąpił błąd programu ..." for an exception of a pass, counted.
  void reportProgramError(const plat::Exception& e);
  void reportMergeError(int code, int fileIdx);
  // A finding of the pairing on object o (a warning for 20005), counted in
  // the totals and in o's input.
  void reportObjectFinding(int code, const mgObject& o, std::string_view missing = {});
  // Hands the batch to the part result and its records to writtenRecords;
  // the batch is empty after.
  void saveBatch(mgRecordBatch& batch);

  // A reader's error on a part-result line, record or file, counted: a
  // finding of source's input at its header line, or a free line when no
  // object is known. True when one was written.
  template <class Reader>
  bool partResultError(Reader* object, const mgObject* source);
  // The same with the object found only when there is an error to report:
  // source() gives it.
  template <class Reader, class Source>
  bool partResultErrorOf(Reader* object, Source source);
  // The object whose header a written record carries: its descriptive part
  // when it has one, else the first object it was written from.
  static const mgObject* ownerOf(const mgWrittenRecord& written);
  // A finding on object o (at its header line), counted in its input.
  void reportSourceFinding(int code, ReportMsgType type, const mgObject& o, const AnsiString& text);
  // Warning 6023 (target) or 6030 (vertex) for a relation whose target is
  // missing.
  void reportMissingTarget(const mgObject& o, mgResolver::Missing kind, std::string_view relation);
  // "\r\n", the fields joined by ",", then ";" to the merged file.
  void writeLine(std::initializer_list<std::string_view> fields);
  // "Wewnętrzny błąd programu. " + text, counted.
  void reportInternalError(const AnsiString& text);

  // Second pass: the lookups in each input's list (empty outside the pass)
  // and the decisions made on them; the next entry of writtenRecords;
  // whether the result replaced the output.
  mgObjectIndex objectIndex_[2]{mgObjectIndex(fileObjects[0]), mgObjectIndex(fileObjects[1])};
  mgResolver resolver_{objectIndex_[0], objectIndex_[1]};
  // The sort and indexing of each input's list running on a thread of its
  // own; indexed_ tells whether the indexes stand.
  std::future<void> prepared_[2];
  std::future<void> sorted_[2];  // the sort's part of that work
  bool indexed_[2] = {false, false};
  // Per input, its objects in the order they were made, or empty; and where
  // each object of the sorted list stands in that order (or empty).
  plat::LargeTable<mgObject*> madeOrder_[2];
  plat::LargeTable<std::size_t> sortedFrom_[2];
  std::size_t nextWritten_ = 0;
  bool resultWritten_ = false;
  char number_[24] = {};  // text of a fresh record identifier
};

}  // namespace swde
