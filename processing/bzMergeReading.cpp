#include "processing/bzMergeReading.h"

#include <algorithm>

#include "platform/AnsiString.h"
#include "syntax/Sxline.h"
#include "syntax/Sxlineparser.h"
#include "syntax/Sxlinevalidator.h"

namespace swde {

namespace {

std::string_view rawField(const sxLine& line, std::size_t i) {
  const sxLineField* f = line.getField(i);
  return f ? std::string_view(f->text) : std::string_view();
}

// Identifiers (names of types, attributes, relations, keys) are always
// compared trimmed.
std::string_view name(const sxLine& line, std::size_t i) {
  return plat::TrimView(rawField(line, i));
}

// The line of bytes that starts at from (without its line feed) and where
// the next one starts.
std::string_view rawLineAt(std::string_view bytes, std::size_t from, std::size_t& next) {
  const std::size_t end = bytes.find('\n', from);
  next = end == std::string_view::npos ? bytes.size() : end + 1;
  return bytes.substr(from, (end == std::string_view::npos ? bytes.size() : end) - from);
}

}  // namespace

bzMergeReading::bzMergeReading(const bzMergeRules& rules, const Input& input)
    : rules_(rules), input_(input) {}

std::string_view bzMergeReading::field(const sxLine& line, std::size_t i) const {
  const std::string_view f = rawField(line, i);
  return input_.skipWhiteChars ? plat::TrimView(f) : f;
}

void bzMergeReading::fillObjectInfo(const sxLine& header, mgObject& object) const {
  std::string_view fields[6];
  const std::size_t n = std::min<std::size_t>(header.getFieldCount(), 6);
  for (std::size_t i = 0; i < n; ++i) fields[i] = field(header, i);
  bzMergeRules::setHeaderFields(object, fields, n);
  if (!input_.skipComments) object.comment = header.comment;
  object.lineNumber = header.lineNumber;
  object.filePosition = header.position;
  object.fileIndex = input_.index;
}

void bzMergeReading::start(mgObject& object, bzMergeRules::Reader reader) {
  o_ = &object;
  reader_ = reader;
  geometry_ = reader == bzMergeRules::Reader::geometry;
  inGeometry_ = keyFound_ = keySearch_ = false;
  for (AnsiString& t : parts_) t.clear();
}

bool bzMergeReading::line(const sxLine& l, bool header) {
  using R = bzMergeRules::Reader;
  const std::int32_t code = l.code;
  if (code == lcX || code == lcXC) return false;
  mgObject& object = *o_;
  if (header) {
    fillObjectInfo(l, object);
    keySearch_ = reader_ != R::another || bzMergeRules::anotherHasKey(object.objectType);
  } else if (geometry_) {
    switch (code) {
      case lcGL:
        inGeometry_ = true;
        break;
      case lcGX:
        add(l, 0);
        inGeometry_ = false;
        break;
      case lcD:
        bzMergeRules::offerKeyLine(object, keyFound_, l.getFieldCount(), rawField(l, 1),
                                   rawField(l, l.getFieldCount() - 1));
        add(l, 1);
        break;
      case lcWG:
      case lcWL:
        add(l, 2);
        break;
      default:
        break;
    }
    if (inGeometry_) add(l, 0);
  } else {
    if (code == lcD && keySearch_ && l.getFieldCount() > 0)
      bzMergeRules::offerKeyLine(object, keyFound_, l.getFieldCount(), rawField(l, 1),
                                 rawField(l, l.getFieldCount() - 1));
    add(l, 0);
  }
  return true;
}

void bzMergeReading::finish() {
  o_->part = geometry_ ? 0 : reader_ == bzMergeRules::Reader::description ? 1 : 2;
}

void bzMergeReading::add(const sxLine& line, int k) {
  const std::uint32_t n = line.getFieldCount();
  fields_.clear();
  for (std::uint32_t i = 0; i < n; ++i) fields_.push_back(field(line, i));
  rules_.appendLine(line.code, fields_.data(), fields_.size(), line.hasSemicolon != 0, line.comment,
                    parts_[k], o_->references[k]);
}

bool bzMergeReading::readChunk(std::string_view bytes, std::uint64_t from, std::int32_t section,
                               const bzMergeRules& verdicts, mgObjectBatch& made, Chunk& chunk) {
  // The objects' text is about as long as the chunk's.
  chunk.text.reserve(bytes.size());
  sxLineParser parser(input_.format);
  // The lines' fields view the chunk's bytes, which outlive them.
  parser.setKeepText(false);
  sxLineValidator validator;
  validator.format = input_.format;
  validator.section = static_cast<std::uint8_t>(section);
  const counted_ptr<sxLine> parsed = std::make_shared<sxLine>(lcNone, 0);
  bzMergeRules numbering = verdicts;  // its numbers are not kept
  std::unique_ptr<mgObject> object;   // the one whose record is read
  bool taking = false;                // its lines are still taken
  auto endObject = [&] {
    finish();
    object->textStart = chunk.text.size();
    for (int k = 0; k < parked(); ++k) {
      object->setTextLength(k, parts_[k].size());
      chunk.text += parts_[k];
    }
    if (chunk.refusedAt == SIZE_MAX) {
      bzMergeRules::Verdict v = numbering.makeNewRecordIds(*object, input_.kind);
      if (!v.kept()) {
        chunk.refusedAt = chunk.objects.size();
        chunk.refusal = std::move(v);
      }
    }
    chunk.objects.push_back(std::move(object));
  };
  auto startObject = [&](const sxLine& header) {
    object = made.make();
    const std::string_view type = header.getFieldCount() > 2 ? name(header, 2) : std::string_view();
    bzMergeRules::Reader reader = bzMergeRules::readerOf(type);
    const bool outside = reader == bzMergeRules::Reader::uncatalogued;
    if (outside) reader = bzMergeRules::Reader::another;
    chunk.uncatalogued.push_back(outside ? 1 : 0);
    start(*object, reader);
    line(header, true);
    taking = true;
  };
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t next = 0;
    const std::string_view raw = rawLineAt(bytes, at, next);
    counted_ptr<sxError> error;
    parsed->reset(lcNone, chunk.lines + 1);
    parser.parse(raw, *parsed, static_cast<std::uint8_t>(section), error);
    if (error) return false;
    parsed->position = from + at;
    // Of the field rules, only the joining of a line's free text into its
    // last field changes what the merge reads; the rules themselves are the
    // reader's check's, which keeps nothing of this unless it finds nothing.
    // The rarer lines that join on a condition go through the rules whole.
    switch (parsed->code) {
      case lcD:
      case lcES:
        parsed->mergeFields(3);
        break;
      case lcE:
      case lcNK:
      case lcNS:
      case lcNU:
        validator.validate(parsed, error);
        if (error) return false;
        break;
      default:
        break;
    }
    parsed->syntaxOk = 1;
    parsed->contextOk = 1;
    at = next;
    ++chunk.lines;
    const sxEventKind kind = eventKindOf(parsed->code).value_or(ekNone);
    if (!object) {
      switch (kind) {
        case ekRecordStart:
          startObject(*parsed);
          break;
        case ekOneLineRecord:
          startObject(*parsed);
          endObject();
          break;
        case ekFileEnd:
        case ekSectionStart:
        case ekSectionEnd:
          return false;  // the chunk was to hold records only
        default:
          break;  // a free line between records: no record's
      }
      continue;
    }
    if (!belongsToRecord(kind)) return false;
    // While comments are skipped, comment and empty lines are none of the
    // record's.
    const bool counts = !input_.skipComments || (parsed->code != lcC && parsed->code != lcEmpty);
    if (taking && counts && !line(*parsed, false)) taking = false;
    if (kind == ekRecordEnd) endObject();
  }
  return !object;
}

}  // namespace swde
