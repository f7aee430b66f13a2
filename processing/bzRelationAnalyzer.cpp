/*
 * Loads the records of the input files into memory and then checks the references between them.
 * load walks a file's records; parseObject turns each object-start line and the lines up to its
 * end line into an smObject, which is checked against the metadata and reported, and an smRecord,
 * which is kept in per-type block lists. indexRecord files each record in two open-addressing hash
 * indexes: one by object identifier, with equal identifiers chained through nextSameObjectId, and
 * one by record identifier together with file index. After loading, analyzeRelations resolves
 * every relation of the accepted records through these indexes and counts links, and
 * analyzeCountRelations checks the component counts this leaves on the records. Pass errors are
 * counted per file and added to the shared state by publish.
 */
#include "processing/bzRelationAnalyzer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <new>

#include "platform/CodePage.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "processing/bzException.h"
#include "processing/bzLineFields.h"
#include "processing/bzSemanticProcess.h"
#include "syntax/Sxcodes.h"

namespace swde {

using plat::cp;

namespace {

// Hands the status of a reader call, with this unit's name and the source position, to
// checkReaderStatus.
#define RA_CHECK(call) checkReaderStatus((call), kUnit, __LINE__)

// Section code under which every load and pass finding of this analyzer is reported.
constexpr std::uint8_t kSectionSO = 49;

// Unit name passed to checkReaderStatus and to every bzLineFields, so that their failures name
// this analyzer.
constexpr const char* kUnit = "bzRelationAnalyzer";

// The passes look at the clock once per so many records.
constexpr std::uint64_t kClockEvery = 64;

// The six line codes that open an object; parseObject skips every line of a record until one of
// these.
bool isRecordStart(int code) {
  return code == lcRL || code == lcRM || code == lcRO || code == lcRP || code == lcRC ||
         code == lcRD;
}

// One of "00", "01", "10", "11".
bool isCurrentStatus(std::string_view s) {
  // "10" passes; "12", "1" and "101" do not.
  return s.size() == 2 && (s[0] == '0' || s[0] == '1') && (s[1] == '0' || s[1] == '1');
}

bool isTrimmedEmpty(std::string_view s) {
  return plat::TrimView(s).empty();
}

// Used where the object returns no attribute or relation; the exception leaves the loading at
// once.
[[noreturn]] void allocationFailed() {
  throw plat::Exception(cp("Błąd przydziału pamięci"));
}

}  // namespace

// progressAt_ starts at the current tick, so the first progress update comes only after a full
// interval.
bzRelationAnalyzer::bzRelationAnalyzer(bzSemanticProcess* process, unsigned interval)
    : factory_(std::make_unique<smObjectFactory>()),
      process_(process),
      interval_(interval),
      progressAt_(bzProcessThread::tickCount()) {}

// ---------------------------------------------------------------------------
// The identifier indexes

template <>
std::string_view bzRelationAnalyzer::RecordIndex<std::string_view>::keyOf(const smRecord& record) {
  // The key is a view into the record's own string, so a record must stay in place as long as it
  // is indexed.
  return record.objectId;
}

template <>
bzRelationAnalyzer::RecordKey bzRelationAnalyzer::RecordIndex<bzRelationAnalyzer::RecordKey>::keyOf(
    const smRecord& record) {
  // The file index is part of the key: the same record identifier in two files gives two keys, so
  // record identifiers need to be unique only within a file.
  return RecordKey(record.recordId, record.fileIndex);
}

template <>
std::size_t bzRelationAnalyzer::RecordIndex<std::string_view>::hash(const std::string_view& key) {
  return std::hash<std::string_view>()(key);
}

template <>
std::size_t bzRelationAnalyzer::RecordIndex<bzRelationAnalyzer::RecordKey>::hash(
    const RecordKey& key) {
  // For file index 0 the product is 0 and the key hashes as its string alone; other files flip
  // bits by their multiple of the constant.
  return std::hash<std::string_view>()(key.first) ^
         (static_cast<std::size_t>(key.second) * 0x9E3779B97F4A7C15ULL);
}

namespace {

// 2 << 20 is 2,097,152 bytes; a table of at least this size is aligned to it and offered huge
// pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// n empty slots; a large table asks for huge pages, as its slots are read at
// random.
template <class Slot>
Slot* newSlots(std::size_t n) {
  const std::size_t bytes = n * sizeof(Slot);
  // Below the threshold a plain malloc is enough; both kinds are released by Free through
  // std::free.
  void* memory = bytes >= kHugePage ? std::aligned_alloc(kHugePage, bytes) : std::malloc(bytes);
  // Thrown before add swaps tables, so a failed growth leaves the index with its old table and
  // entries.
  if (!memory) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only advice to the kernel; its result is not checked and the table works either way.
  if (bytes >= kHugePage) ::madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  Slot* slots = static_cast<Slot*>(memory);
  // Value construction leaves every slot with a null record, which find, place and prefetchRecord
  // take as empty.
  std::uninitialized_value_construct_n(slots, n);
  return slots;
}

}  // namespace

template <class Key>
void bzRelationAnalyzer::RecordIndex<Key>::Free::operator()(Slot* slots) const {
  // Frees the block only: slots hold a pointer and a hash, and their destructors are not run.
  std::free(slots);
}

template <class Key>
smRecord* bzRelationAnalyzer::RecordIndex<Key>::find(const Key& key) const {
  // An index that has never had an add has no table at all.
  if (!size_) return nullptr;
  const std::size_t h = hash(key);
  const std::size_t mask = size_ - 1;
  // Linear probing from the home slot; the mask wraps the walk, e.g. with 64 slots and h = 130 it
  // starts at 2, and after 63 comes 0. The table is never more than half full, so an empty slot
  // always ends the walk.
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.record) return nullptr;
    // The stored hash is compared first, so keys are compared only on a hash match; in the
    // object-id index the match is the head of the chain.
    if (slot.hash == h && keyOf(*slot.record) == key) return slot.record;
  }
}

template <class Key>
void bzRelationAnalyzer::RecordIndex<Key>::prefetch(const Key& key) const {
  // Touches only the home slot, ahead of the lookup that will probe from it.
  if (size_) __builtin_prefetch(&slots_[hash(key) & (size_ - 1)]);
}

template <class Key>
void bzRelationAnalyzer::RecordIndex<Key>::prefetchRecord(const Key& key) const {
  if (!size_) return;
  const std::size_t h = hash(key);
  const std::size_t mask = size_ - 1;
  // Stops at the first slot whose stored hash matches without comparing keys; a collision only
  // prefetches the wrong record.
  for (std::size_t i = h & mask; slots_[i].record; i = (i + 1) & mask) {
    if (slots_[i].hash != h) continue;
    const char* record = reinterpret_cast<const char*>(slots_[i].record);
    // A record of, say, 200 bytes is fetched at offsets 0, 64, 128 and 192.
    for (std::size_t line = 0; line < sizeof(smRecord); line += 64)
      __builtin_prefetch(record + line);
    return;
  }
}

// Needs a free slot, which add's growth guarantees, and makes no duplicate check; callers look the
// key up first.
template <class Key>
void bzRelationAnalyzer::RecordIndex<Key>::place(smRecord* record, std::size_t hash) {
  const std::size_t mask = size_ - 1;
  std::size_t i = hash & mask;
  while (slots_[i].record) i = (i + 1) & mask;
  slots_[i] = Slot{record, hash};
}

template <class Key>
void bzRelationAnalyzer::RecordIndex<Key>::add(smRecord* record) {
  // Grows once the table would be more than half full: the first add makes 64 slots, and with 64
  // slots the 33rd entry (33 * 2 > 64) doubles it to 128.
  if ((used_ + 1) * 2 > size_) {
    const std::size_t oldSize = size_;
    // The new table is made before the old one is given up, so a failed allocation changes
    // nothing.
    std::unique_ptr<Slot[], Free> old(newSlots<Slot>(size_ ? size_ * 2 : 64));
    old.swap(slots_);
    size_ = size_ ? size_ * 2 : 64;
    // Entries are placed again by their stored hashes, without reading the records' keys.
    for (std::size_t i = 0; i < oldSize; ++i)
      if (old[i].record) place(old[i].record, old[i].hash);
  }
  place(record, hash(keyOf(*record)));
  ++used_;
}

template <class Key>
void bzRelationAnalyzer::RecordIndex<Key>::clear() {
  // Drops the table only; the records it pointed to are untouched.
  slots_.reset();
  size_ = used_ = 0;
}

smRecord& bzRelationAnalyzer::RecordList::add(const AnsiString& typeName) {
  // Records live in fixed blocks that never move, so the pointers held by the indexes and by the
  // chains stay valid as the list grows; record i is at blocks_[i / kBlock][i % kBlock].
  if (size_ % kBlock == 0) blocks_.push_back(std::make_unique<smRecord[]>(kBlock));
  smRecord& record = blocks_.back()[size_++ % kBlock];
  record.typeName = typeName;
  return record;
}

template <class Visit>
bool bzRelationAnalyzer::RecordList::forEach(Visit& visit) {
  for (std::size_t i = 0; i < size_; ++i)
    if (!visit(blocks_[i / kBlock][i % kBlock])) return false;
  return true;
}

bzRelationAnalyzer::~bzRelationAnalyzer() {
  // The indexes point into the records.
  byObjectId_.clear();
  byRecordId_.clear();
  records_.clear();
}

std::uint32_t bzRelationAnalyzer::passErrors(int i) const {
  // 0 for a negative index and for any file past the last one that had a pass error, since
  // passErrors_ grows only as errors come.
  if (i < 0 || static_cast<std::size_t>(i) >= passErrors_.size()) return 0;
  return passErrors_[static_cast<std::size_t>(i)];
}

// ---------------------------------------------------------------------------
// Loading

void bzRelationAnalyzer::progress() {
  const std::uint64_t now = bzProcessThread::tickCount();
  // With an interval of 700 and a last update at 1000, a tick of 1700 gives no update and 1701
  // gives one.
  if (now - progressAt_ > interval_) {
    progressAt_ = now;
    process_->updateState();
  }
}

bool bzRelationAnalyzer::load(PlikSW* file) {
  progressAt_ = bzProcessThread::tickCount();
  plat::ComPtr<RekordSW> record;
  RA_CHECK(file->dajKolejnyRekord(record.out()));
  // A stop ends the loop without an error; the result then depends only on the file's own pending
  // error.
  while (record && !process_->isTerminated()) {
    ++process_->recordsCount;
    // Each record is counted before its checks, so recordsCount includes the record that ended the
    // file.
    if (process_->checkError(record.get())) return false;
    if (!parseObject(record.get())) return false;
    // A faulty line that the object's reading passed over (a comment, a
    // line of a record that makes no object).
    if (process_->checkLines(record.get())) return false;
    progress();
    RA_CHECK(file->dajKolejnyRekord(record.out()));
  }
  progress();
  // The file's own error after its last record; true when none was written.
  return !process_->checkError(file);
}

bool bzRelationAnalyzer::parseObject(RekordSW* record) {
  // Nothing is read from a null record or after a stop, and the load goes on.
  if (!record || process_->isTerminated()) return true;
  std::uint32_t count = 0;
  RA_CHECK(record->dajIloscLinii(&count));
  std::int32_t previous = 0;
  RA_CHECK(record->pomijajKomentarze(1, &previous));

  // Past the record's last line the reader refuses the index.
  auto lineAt = [&](unsigned index) {
    plat::ComPtr<LiniaSW> line;
    RA_CHECK(record->dajLinie(index, line.out()));
    // A call that succeeds but gives no line is passed to the status check as a pointer failure.
    if (!line) RA_CHECK(plat::E_POINTER);
    return line;
  };

  for (unsigned i = 0; i < count; ++i) {
    plat::ComPtr<LiniaSW> line = lineAt(i);
    if (process_->checkError(line.get())) return false;
    if (!isRecordStart(bzLineFields(line.get(), kUnit).code())) continue;

    std::unique_ptr<smObject> object;
    smRecord* entry = parseRecordLine(line.get(), &object);
    // Too few fields or a type the factory does not make leaves the rest of the record unread; the
    // load still goes on with the next record.
    if (!entry || !object) return true;
    // The component counters are made before the lines are read, since resolve counts into them
    // later.
    createWERelationCounters(entry);
    // The file's own type definition, used by the attribute and relation lines to turn codes into
    // keys; null without file metadata or for a type it does not know.
    fileType_ = fileMetadata ? fileMetadata->getTypesSection()->getType(object->typeName) : nullptr;
    // Bounded only by the end line; afterwards i stands on the end line, and the outer loop's
    // increment moves past it.
    for (++i;; ++i) {
      line = lineAt(i);
      if (process_->checkError(line.get())) return false;
      const int code = bzLineFields(line.get(), kUnit).code();
      if (code == lcX || code == lcXC) break;
      if (code == lcD)
        parseAttributeLine(line.get(), object.get());
      else if (code == lcWG || code == lcWL)
        parseRelationLine(line.get(), object.get(), entry, code);
      else if (code == lcP)
        parseTopologicalRelatLine(line.get(), entry);
    }
    entry->shrinkRelations();
    // A record that fails the metadata check stays indexed as a target, but the passes skip its
    // own relations and counts.
    if (!object->checkMain(annexMetadata, fileMetadata)) entry->accepted = false;
    // The object's findings are written and counted before it is freed.
    fillReportByObjectErrors(object.get());
    object.reset();
    // Cleared so that a later object does not use the previous object's type definition.
    fileType_ = nullptr;
    // The caller looks at the time after the record's last object.
    if (i + 1 < count) progress();
  }
  return true;
}

smRecord* bzRelationAnalyzer::parseRecordLine(LiniaSW* line, std::unique_ptr<smObject>* object) {
  object->reset();
  std::int32_t previous = 0;
  RA_CHECK(line->pomijajZnakiNieznaczace(1, &previous));
  const bzLineFields fields(line, kUnit);
  // Fields used: 0 the label, 2 the type name, 3 the object identifier, 4 the record identifier, 5
  // the status.
  if (fields.count() < 3) return nullptr;
  // The identifiers are looked up once the record is made.
  byObjectId_.prefetch(fields.view(3));
  byRecordId_.prefetch(RecordKey(fields.view(4), process_->currentFile));
  // Field 1 is not used.
  const AnsiString label(plat::TrimView(fields.view(0)));
  // The record is stored before the factory runs, so it stays in the lists, unindexed, when no
  // object is made.
  smRecord* record = addRecord(fields.name(2));
  if (!record) return nullptr;
  record->fileIndex = process_->currentFile;
  record->label = label;
  *object = factory_->createObject(record->typeName);
  if (!*object) return nullptr;
  smObject& o = **object;
  o.setExistMetadata(fileMetadataPresent);
  o.baseType = label;
  record->objectId = fields[3];
  record->recordId = fields[4];
  record->status = fields[5];
  o.objectId = record->objectId;
  o.recordId = record->recordId;
  o.status = record->status;
  record->line = o.line = fields.number();
  record->position = o.position = fields.position();
  // Indexed last, as both index keys are views of the identifiers just set.
  indexRecord(record);
  return record;
}

void bzRelationAnalyzer::indexRecord(smRecord* record) {
  // A blank object identifier is reported and kept out of the object index; the record can still
  // enter the record-id index.
  if (isTrimmedEmpty(record->objectId)) {
    raiseLoadError(seNoObjectId, *record, record->typeName, record->typeName);
  } else {
    // A new current version clashes with every current version of the same
    // identifier and type, wherever it stands among the equal identifiers.
    const bool current = isCurrentStatus(record->status);
    bool twice = false;
    smRecord* last = nullptr;
    // Walks the whole chain, both to find a clash and to reach its end. E.g. with "A" of type T
    // and status "10" held, a new "A" T "11" clashes and is left out of the chain, while "A" T
    // "12" is appended.
    for (smRecord* r = byObjectId_.find(record->objectId); r; r = r->nextSameObjectId) {
      last = r;
      twice = twice || (current && r->typeName == record->typeName && isCurrentStatus(r->status));
    }
    if (twice)
      raiseLoadError(seCurrentVersionTwice, *record, record->typeName, record->typeName,
                     &record->objectId);
    else if (last)
      last->nextSameObjectId = record;
    else
      byObjectId_.add(record);
  }
  if (!isTrimmedEmpty(record->recordId)) {
    // A second use of a record identifier within one file is reported; the first record keeps the
    // key.
    if (byRecordId_.find(RecordKey(record->recordId, record->fileIndex)))
      raiseLoadError(seRecordIdTwice, *record, AnsiString(), record->recordId);
    else
      byRecordId_.add(record);
  }
}

const AnsiString& bzRelationAnalyzer::intern(const AnsiString& typeName) {
  // One stored copy per type name; records_ is keyed by a view of that copy, so it has to stay
  // where it is.
  return *typeNames_.insert(typeName).first;
}

smRecord* bzRelationAnalyzer::addRecord(const AnsiString& typeName) {
  const AnsiString& name = intern(typeName);
  smRecord& record = records_[std::string_view(name)].add(name);
  // Total over every type, used as the maximum of each pass's progress.
  ++recordCount_;
  return &record;
}

void bzRelationAnalyzer::createWERelationCounters(smRecord* record) {
  if (!annexMetadata) return;
  RecordType* type = annexMetadata->getTypesSection()->getType(record->typeName);
  if (!type || !type->isComplex()) return;
  // One counter per element reference of a complex type; resolve raises it for each relation that
  // reaches this record with that code, and analyzeCountRelations checks the result.
  for (ReferenceDef* r = type->getFirstReference(); r; r = type->getNextReference())
    if (r->element) record->addElemRelation(r->code);
}

void bzRelationAnalyzer::parseAttributeLine(LiniaSW* line, smObject* object) {
  const bzLineFields fields(line, kUnit);
  const AnsiString code = fields.name(1);
  const AnsiString value = fields[3];
  const std::string_view trimmed = plat::TrimView(value);
  // A value that is blank or only ";" is stored but not counted.
  if (!trimmed.empty() && trimmed != ";")
    process_->addElemToCounter(bzProcessThread::ckAttributes, code);
  const AttributeDef* def = fileType_ ? fileType_->getAttributeByCode(code) : nullptr;
  // The key comes from the file's type definition when it has one, else the code itself.
  smAttribute* attribute = object->addAttribute(code, def ? def->key : code, value);
  if (!attribute) allocationFailed();
  attribute->line = fields.number();
  attribute->position = fields.position();
}

void bzRelationAnalyzer::parseRelationLine(LiniaSW* line, smObject* object, smRecord* record,
                                           int lineCode) {
  const bzLineFields fields(line, kUnit);
  const AnsiString code = fields.name(1);
  // Without a relation on the record, the line is skipped entirely, and the object gets none
  // either.
  smRelation* kept = record->addRelation(code);
  if (!kept) return;
  const ReferenceDef* def = fileType_ ? fileType_->getReferenceByCode(code) : nullptr;
  const AnsiString& name = def ? def->key : code;
  smRelation* own = object->addRelation(code, name);
  if (!own) allocationFailed();
  // Two copies are filled: kept on the record for the passes, own on the object for its metadata
  // check. WG targets by type (field 2) and object identifier (field 3), the other kind by record
  // identifier (field 2).
  if (lineCode == lcWG) {
    kept->byObjectId = own->byObjectId = true;
    kept->targetType = fields.name(2);
    own->targetType = kept->targetType;
    kept->targetId = fields[3];
    own->targetId = kept->targetId;
  } else {
    kept->byObjectId = own->byObjectId = false;
    kept->name = name;
    kept->targetId = fields[2];
    own->targetId = kept->targetId;
  }
  kept->line = own->line = fields.number();
  kept->position = own->position = fields.position();
}

void bzRelationAnalyzer::parseTopologicalRelatLine(LiniaSW* line, smRecord* record) {
  const bzLineFields fields(line, kUnit);
  const std::string_view kind = plat::TrimView(fields.view(1));
  const bool byObjectId = kind == "P";
  // Kind "P" targets by object identifier, "K" by record identifier; any other kind is ignored.
  if (!byObjectId && kind != "K") return;
  // Topological relations carry an empty code, so they count under no relation counter.
  smRelation* relation = record->addRelation(AnsiString());
  relation->topological = true;
  relation->byObjectId = byObjectId;
  if (byObjectId) {
    relation->targetType = fields.name(2);
    relation->targetId = fields[3];
  } else {
    relation->targetId = fields[2];
  }
  relation->line = fields.number();
  relation->position = fields.position();
}

void bzRelationAnalyzer::fillReportByObjectErrors(smObject* object) {
  for (smError* e = object->getFirstError(); e; e = object->getNextError()) {
    // The error kind maps onto the report's message type by value.
    process_->addToReport(e->code, static_cast<bzProcessThread::ReportMsgType>(e->kind),
                          process_->currentFile, e->section, static_cast<std::int64_t>(e->line),
                          static_cast<std::int64_t>(e->position), e->message, e->objectName);
    // Errors and warnings are counted for the current file and in total; other kinds are written
    // but not counted.
    if (e->kind == smError::kError) {
      ++process_->current.errors;
      ++process_->totalErrors;
    } else if (e->kind == smError::kWarning) {
      ++process_->current.warnings;
      ++process_->totalWarns;
    }
  }
}

void bzRelationAnalyzer::raiseLoadError(smErrorCode code, const smRecord& record,
                                        const AnsiString& key, const AnsiString& arg1,
                                        const AnsiString* arg2) {
  static const AnsiString kNone;
  const TVarRec args[] = {TVarRec(arg1), TVarRec(arg2 ? *arg2 : kNone)};
  // The last argument is 1 when arg2 is given, else 0.
  const smError finding(code, args, arg2 ? 1 : 0);
  process_->addToReport(code, bzProcessThread::rmError, record.fileIndex, kSectionSO,
                        static_cast<std::int64_t>(record.line),
                        static_cast<std::int64_t>(record.position), finding.message, key);
  ++process_->current.errors;
  ++process_->totalErrors;
}

// ---------------------------------------------------------------------------
// The passes

bool bzRelationAnalyzer::isValidObjectVersion(std::string_view status) {
  // A status that is not two characters passes; "10" and "11" pass, "12" does not.
  return status.size() != 2 || status[1] == '0' || status[1] == '1';
}

smRecord* bzRelationAnalyzer::getRecord(bool byObjectId, const AnsiString& id,
                                        const AnsiString& typeName, bool* found,
                                        int fileIndex) const {
  if (byObjectId) {
    // found turns true at the first record of the type even if its version fails, and the first
    // valid version is returned; the caller has to set found to false beforehand.
    for (smRecord* r = byObjectId_.find(id); r; r = r->nextSameObjectId) {
      if (r->typeName != typeName) continue;
      *found = true;
      if (isValidObjectVersion(r->status)) return r;
    }
    return nullptr;
  }
  // A record-identifier target is looked up only within the relation's own file.
  smRecord* record = byRecordId_.find(RecordKey(id, fileIndex));
  if (record) *found = true;
  return record;
}

template <class Visit>
void bzRelationAnalyzer::forEachRecord(Visit visit) {
  auto each = [&](smRecord& record) {
    // A stop ends the walk over every type, and the rest of the records go unvisited.
    if (process_->isTerminated()) return false;
    visit(&record);
    return true;
  };
  for (auto& [name, records] : records_)
    if (!records.forEach(each)) return;
}

void bzRelationAnalyzer::startPass(const char* message) {
  process_->setMessage(cp(message));
  if (process_->state) {
    process_->state->setProcessPosition(0);
    // Position 0 of recordCount_, and recordsCount starts again, so each pass shows its own
    // progress.
    process_->state->setProcessMaxValue(recordCount_);
  }
  process_->recordsCount = 0;
}

void bzRelationAnalyzer::publish(std::uint64_t position) {
  bzProcessState* state = process_->state;
  if (!state) return;
  state->setTotalErrorsNum(process_->totalErrors);
  state->setProcessPosition(position);
  state->setRecordsNumber(process_->recordsCount);
  // Only what has grown since the last publish is added to a file's count, so the loading errors
  // already in the state stay. E.g. 5 in the state, passErrors_ 3 and published_ 0 give 8; a later
  // passErrors_ of 4 adds 1.
  published_.resize(passErrors_.size(), 0);
  for (std::size_t i = 0; i < passErrors_.size(); ++i) {
    if (passErrors_[i] == published_[i]) continue;
    bzProcessState::FileInfo info = state->getFileInfo(static_cast<int>(i));
    info.errors += passErrors_[i] - published_[i];
    state->setFileInfo(info, static_cast<int>(i));
    published_[i] = passErrors_[i];
  }
}

void bzRelationAnalyzer::raisePassError(smErrorCode code, int fileIndex, const AnsiString& key,
                                        std::uint64_t lineNo, std::uint64_t position,
                                        const AnsiString& arg1, const AnsiString* arg2,
                                        const AnsiString* arg3) {
  static const AnsiString kNone;
  const TVarRec args[] = {TVarRec(arg1), TVarRec(arg2 ? *arg2 : kNone),
                          TVarRec(arg3 ? *arg3 : kNone)};
  // The last argument index: 2 with arg3, 1 with arg2 only, 0 with neither.
  const smError finding(code, args, arg3 ? 2 : arg2 ? 1 : 0);
  process_->addToReport(code, bzProcessThread::rmError, fileIndex, kSectionSO,
                        static_cast<std::int64_t>(lineNo), static_cast<std::int64_t>(position),
                        finding.message, key);
  // An error without a file is counted under file 0.
  const std::size_t file = fileIndex < 0 ? 0 : static_cast<std::size_t>(fileIndex);
  if (file >= passErrors_.size()) passErrors_.resize(file + 1, 0);
  ++passErrors_[file];
  ++process_->totalErrors;
}

void bzRelationAnalyzer::analyzeRelations() {
  startPass("Analiza spójności referencji - etap 1");
  std::uint64_t t = bzProcessThread::tickCount();
  std::uint64_t visited = 0;
  // The targets are looked up at random places of the indexes: a relation
  // waits in the window while its index slot and then its target are
  // fetched, and the relations are resolved in their order all the same.
  struct Pending {
    smRecord* record;
    smRelation* relation;
  };
  // A ring of 16: first is the oldest entry and waiting the number queued, so each relation is
  // resolved about 16 relations after it was queued.
  constexpr std::size_t kWindow = 16;
  Pending window[kWindow];
  std::size_t first = 0, waiting = 0;
  auto resolveFirst = [&] {
    const Pending p = window[first];
    first = (first + 1) % kWindow;
    --waiting;
    resolve(p.record, p.relation);
  };
  forEachRecord([&](smRecord* record) {
    ++visited;
    ++process_->recordsCount;
    if (!record->accepted) return;
    process_->addElemToCounter(bzProcessThread::ckObjectTypes, record->typeName);
    // A status with second character '2' also counts its type as archival.
    if (record->status.size() >= 2 && record->status[1] == '2')
      process_->addElemToCounter(bzProcessThread::ckArchivalTypes, record->typeName);
    // The clock is read only on every 64th record.
    if (visited % kClockEvery == 0) {
      const std::uint64_t now = bzProcessThread::tickCount();
      if (now - t > interval_) {
        t = now;
        publish(visited);
      }
    }
    for (smRelation* r = record->getFirstRelation(); r; r = record->getNextRelation()) {
      if (!r->topological) {
        process_->addElemToCounter(bzProcessThread::ckRelations, r->code);
        // Object-identifier relations are counted by their declared target type here; the other
        // kind is counted by the type found, in resolve.
        if (r->byObjectId) {
          counterKey_.assign(r->code).append("?").append(r->targetType);
          process_->addElemToCounter(bzProcessThread::ckRelationTargets, counterKey_);
        }
      }
      prefetchTarget(*record, *r, true);
      if (waiting >= kWindow / 2) {
        // The relation queued eight before the new one has had its slot fetched by now, so its
        // target record is fetched next.
        const Pending& half = window[(first + waiting - kWindow / 2) % kWindow];
        prefetchTarget(*half.record, *half.relation, false);
      }
      // A full ring resolves its oldest entry first, which frees the place the new entry takes.
      if (waiting == kWindow) resolveFirst();
      window[(first + waiting++) % kWindow] = Pending{record, r};
    }
  });
  while (waiting) resolveFirst();
  publish(visited);
}

void bzRelationAnalyzer::prefetchTarget(const smRecord& record, const smRelation& r,
                                        bool slot) const {
  if (r.byObjectId) {
    if (slot)
      byObjectId_.prefetch(r.targetId);
    else
      byObjectId_.prefetchRecord(r.targetId);
  } else {
    // Record-identifier keys carry the source record's file index, as in getRecord.
    const RecordKey key(r.targetId, record.fileIndex);
    if (slot)
      byRecordId_.prefetch(key);
    else
      byRecordId_.prefetchRecord(key);
  }
}

void bzRelationAnalyzer::resolve(smRecord* record, smRelation* r) {
  bool found = false;
  smRecord* target =
      getRecord(r->byObjectId, r->targetId, r->targetType, &found, record->fileIndex);
  if (!target) {
    // Nothing of the type or identifier means missing; found with only invalid versions means
    // outdated.
    if (!found) {
      if (r->topological)
        raisePassError(seTopoTargetMissing, record->fileIndex, record->typeName, r->line,
                       r->position, record->typeName);
      else
        raisePassError(seTargetMissing, record->fileIndex, record->typeName, r->line, r->position,
                       r->code, &record->typeName);
    } else {
      if (r->topological)
        raisePassError(seTopoTargetOutdated, record->fileIndex, record->typeName, r->line,
                       r->position, record->typeName);
      else
        raisePassError(seTargetOutdated, record->fileIndex, record->typeName, r->line, r->position,
                       r->code, &record->typeName);
    }
    return;
  }
  // Only relations by record identifier are checked against the annex's target types, since their
  // target type is known only now.
  if (!r->topological && !r->byObjectId) {
    checkCorrectWLRelationDest(record->typeName, r, target->typeName, record->fileIndex);
    counterKey_.assign(r->code).append("?").append(target->typeName);
    process_->addElemToCounter(bzProcessThread::ckRelationTargets, counterKey_);
  }
  // A topological target without label "RP" is reported but still linked and counted.
  if (r->topological && target->label != "RP")
    raisePassError(seTopoTargetNotPoint, record->fileIndex, record->typeName, r->line, r->position,
                   record->typeName);
  ++record->linkCount;
  ++target->linkCount;
  // The counter is on the target: it counts the relations reaching it with this code.
  if (smElemRelation* counter = target->getElemRelation(r->code)) ++counter->count;
}

void bzRelationAnalyzer::checkCorrectWLRelationDest(const AnsiString& typeName,
                                                    smRelation* relation,
                                                    const AnsiString& targetTypeName,
                                                    int fileIndex) {
  if (!annexMetadata) return;
  const RecordType* type = annexMetadata->getTypesSection()->getType(typeName);
  if (!type) return;
  const ReferenceDef* def = type->getReferenceByCode(relation->code);
  // A definition that lists no target type states nothing to compare with.
  if (!def || def->getRefTypeNames().empty() || def->isRefTypeNamePresent(targetTypeName)) return;
  raisePassError(seBadRelationTarget, fileIndex, typeName, relation->line, relation->position,
                 relation->code, &typeName);
}

void bzRelationAnalyzer::analyzeCountRelations() {
  startPass("Analiza spójności referencji - etap 2");
  std::uint64_t t = bzProcessThread::tickCount();
  std::uint64_t visited = 0;
  static const AnsiString kOne = "1", kOneOrMore = "1+";
  forEachRecord([&](smRecord* record) {
    ++visited;
    ++process_->recordsCount;
    // Records that no resolved relation links are not checked, and neither is anything without
    // annex metadata.
    if (!record->accepted || record->linkCount <= 0 || !annexMetadata) return;
    const RecordType* type = annexMetadata->getTypesSection()->getType(record->typeName);
    if (!type) return;
    smElemRelation* e = record->getFirstElemRelation();
    // A complex type with no component counters is reported once instead of per counter.
    if (!e && type->isComplex()) {
      raisePassError(seNoComponents, record->fileIndex, record->typeName, record->line,
                     record->position, record->typeName);
    } else {
      for (; e; e = record->getNextElemRelation()) {
        const ReferenceDef* def = type->getReferenceByCode(e->name);
        // Only element references with a mandatory level below 3 are checked.
        if (!def || !def->element || def->mandatoryLevel >= 3) continue;
        // A single component must count exactly 1 (e.g. 2 is reported with "1"); a multiple one
        // must count at least 1, else it is reported with "1+".
        if (!def->multiple && e->count != 1)
          raisePassError(seComponentCount, record->fileIndex, record->typeName, record->line,
                         record->position, record->typeName, &e->name, &kOne);
        else if (def->multiple && e->count == 0)
          raisePassError(seComponentCount, record->fileIndex, record->typeName, record->line,
                         record->position, record->typeName, &e->name, &kOneOrMore);
      }
    }
    if (visited % kClockEvery == 0) {
      const std::uint64_t now = bzProcessThread::tickCount();
      if (now - t > interval_) {
        t = now;
        publish(visited);
      }
    }
  });
  publish(visited);
}

}  // namespace swde
