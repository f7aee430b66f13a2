/*
 * Loads a reference ("wzorcowe") metadata definition from an XML file and checks the metadata
 * sections of an SWDE data file against it. The XML half reads the file's bytes, parses them, and
 * fills a fresh Metadata from the expected element tree; only a load that completes replaces
 * annexMetadata, and any failure comes out as a plat::Exception with a read-error prefix. The file
 * half walks the records of the attribute section (SP: B and W lines) and the types section (ST:
 * TD lines and the declaration lines after them) through the reader. It builds fileMetadata from
 * them and compares each entry with annexMetadata, handing every finding to raise, which reports
 * it on the owner and counts it. The ST checks look up attributes and relations in the file's own
 * SP, so those are found only when the SP section was read first.
 */
#include "processing/bzMdAnalyzer.h"

#include <memory>
#include <new>
#include <utility>

#include "platform/CodePage.h"
#include "platform/Com.h"
#include "platform/Exception.h"
#include "platform/FileStream.h"
#include "platform/FileSystem.h"
#include "processing/bzException.h"
#include "processing/bzLineFields.h"
#include "processing/bzSemanticProcess.h"
#include "syntax/Sxcodes.h"

namespace swde {

using plat::cp;
using plat::XmlElement;

// Static, so every analyzer shares them; parseXMLMainTag assigns all three only after all three
// were read, so a failed read keeps the values of before.
AnsiString bzMdAnalyzer::m_schemaDate;
AnsiString bzMdAnalyzer::m_schemaVersion;
AnsiString bzMdAnalyzer::m_schemaProfile;

namespace {

// An element's name for a message; a character without a cp1250 byte shows
// as "?" there.
AnsiString shown(const std::u16string& name) {
  return plat::utf16ToCp1250(name);
}

// " (element <E>, wiersz <n>)" of an element, for the messages.
AnsiString where(const XmlElement& e) {
  return " (element " + shown(e.name()) + ", wiersz " + plat::IntToStr(e.line()) + ")";
}

[[noreturn]] void formatError() {
  throw plat::Exception(cp("Niepoprawny format pliku z metadanymi \"wzorcowymi\""));
}

// Raised only when the attribute section's first child is not the attribute list; every other
// mismatch of structure raises formatError.
[[noreturn]] void swdeFormatError() {
  throw plat::Exception(cp("Niepoprawny format pliku SWDE z metadanymi \"wzorcowymi\""));
}

// The text is the quoted name followed by the element's place from where().
[[noreturn]] void repeatedName(const AnsiString& name, const XmlElement& e) {
  throw plat::Exception(cp("Powtórzona nazwa \"") + name + "\"" + where(e));
}

// The value of attribute a of e ("" when absent) in cp1250; a character
// that cp1250 lacks fails the load.
AnsiString text(const XmlElement& e, const std::u16string& a) {
  AnsiString out;
  // A conversion that fails is reported with the element, the attribute and the element's line, so
  // the faulty value can be found in the XML.
  if (!plat::tryUtf16ToCp1250(e.attribute(a), out))
    throw plat::Exception(cp("Znak spoza strony kodowej 1250 (element ") + shown(e.name()) +
                          ", atrybut " + shown(a) + ", wiersz " + plat::IntToStr(e.line()) + ")");
  return out;
}

// The mandatory level of e: a decimal number, blanks around allowed.
int mandatoryLevel(const XmlElement& e, const smXMLDef& def) {
  const AnsiString level = text(e, def.attrMandatoryLevel);
  try {
    // The rethrow keeps the EConvertError type and appends the element's place to its message.
    return plat::StrToInt(level);
  } catch (const plat::EConvertError& x) {
    throw plat::EConvertError(x.Message() + where(e));
  }
}

// Exactly "true"; anything else, the empty text included, is false.
bool isTrue(const XmlElement& e, const std::u16string& a) {
  // The comparison is on the raw UTF-16 value, so "True" or " true" count as false.
  return e.attribute(a) == u"true";
}

// The bytes of the file at path, at most kMaxDefinitionSize of them.
std::string readWhole(const std::string& path) {
  plat::InputFile file(path);
  // The cap is checked against the size at open; the buffer is sized then, so a file that grows
  // afterwards is still read only up to that size.
  if (file.size() > bzMdAnalyzer::kMaxDefinitionSize)
    throw plat::EFileError(cp("Plik jest za duży (ponad 64 MiB): ") + plat::fileNameToCp1250(path));
  std::string bytes(static_cast<std::size_t>(file.size()), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t n = file.read(bytes.data() + done, bytes.size() - done);
    if (n == 0) break;  // the file shrank since it was opened
    done += n;
  }
  // When the file shrank, the buffer is cut to the bytes actually read.
  bytes.resize(done);
  return bytes;
}

// Reader calls of the file half: a failing one raises bzCOMException.
#define MD_CHECK(call) checkReaderStatus((call), kUnit, __LINE__)

// The unit name passed to MD_CHECK and to bzLineFields; the macro expands only where it is used,
// after this definition.
constexpr const char* kUnit = "bzMdAnalyzer";

// raise picks kSectionSP for finding codes below 3000 and kSectionST for the rest.
constexpr std::uint8_t kSectionSP = 50;
constexpr std::uint8_t kSectionST = 51;

// The exception in flight as the load reports it.
[[noreturn]] void rethrowAsReadError() {
  // Must be called inside a catch handler: the bare throw rethrows the exception in flight. Every
  // branch throws a plain plat::Exception, so derived types such as EConvertError are not kept
  // past this point. Anything that is neither a plat::Exception nor bad_alloc loses its text and
  // gets no prefix.
  const AnsiString prefix = cp("Błąd odczytu metadanych \"wzorcowych\": ");
  try {
    throw;
  } catch (const plat::Exception& e) {
    throw plat::Exception(prefix + e.Message());
  } catch (const std::bad_alloc&) {
    throw plat::Exception(prefix + cp("Brak pamięci"));
  } catch (...) {
    throw plat::Exception(cp("Nieznany błąd"));
  }
}

}  // namespace

bzMdAnalyzer::bzMdAnalyzer(bzSemanticProcess* owner, unsigned interval)
    : owner(owner), interval(interval) {}

bzMdAnalyzer::~bzMdAnalyzer() = default;

void bzMdAnalyzer::loadFromFileXML() {
  std::string path;
  try {
    path = plat::executableFolder();
    // A folder without a trailing "/" gets one before the file name is added.
    if (path.back() != '/') path += '/';
    path += "metadata_def.xml";
  } catch (...) {
    rethrowAsReadError();
  }
  // Called outside the try: this overload wraps its own failures already, and wrapping them again
  // would double the prefix.
  loadFromFileXML(path);
}

void bzMdAnalyzer::loadFromFileXML(const std::string& path) {
  try {
    std::unique_ptr<plat::XmlDocument> doc;
    {
      // bytes is released at the end of this block, before the definition is walked.
      const std::string bytes = readWhole(path);
      doc = std::make_unique<plat::XmlDocument>(bytes);
    }
    // The definition goes into a fresh Metadata and is swapped in only after readDefinition
    // returns without a throw, so a failed load leaves annexMetadata as it was. Without an
    // annexMetadata the loaded definition is discarded, and the call only checks the file.
    Metadata loaded;
    readDefinition(*doc, loaded);
    if (annexMetadata) annexMetadata->swap(loaded);
  } catch (...) {
    rethrowAsReadError();
  }
}

void bzMdAnalyzer::readDefinition(const plat::XmlDocument& doc, Metadata& model) {
  const XmlElement root = doc.root();
  // Runs first, so the schema lines reach the report even when the structure fails below.
  parseXMLMainTag(root);

  // The expected tree: root, then the attribute section, whose first child is the attribute list
  // and whose next child is the relation list (its name is not checked), then the types section as
  // the attribute section's next sibling, holding only object elements.
  const XmlElement attribs = root.firstChild();
  if (!attribs || attribs.name() != xmlDef.tagAttribsSect) formatError();
  const XmlElement attributes = attribs.firstChild();
  if (!attributes || attributes.name() != xmlDef.tagAttributes) swdeFormatError();
  parseAttributesXML_SP(attributes, model.getAttribsSection());
  const XmlElement relations = attributes.nextSibling();
  if (!relations) formatError();
  parseRelationsXML_SP(relations, model.getAttribsSection());

  const XmlElement types = attribs.nextSibling();
  if (!types || types.name() != xmlDef.tagTypesSect) formatError();
  for (XmlElement o = types.firstChild(); o; o = o.nextSibling()) {
    if (o.name() != xmlDef.tagObject) formatError();
    const AnsiString name = text(o, xmlDef.attrName);
    RecordType* type =
        model.getTypesSection()->addType(name, text(o, xmlDef.attrBaseType), AnsiString());
    // addType gives null for a name already present, and the load stops there.
    if (!type) repeatedName(name, o);
    type->mandatoryLevel = mandatoryLevel(o, xmlDef);
    // The attribute list, then the relation list; a list that has no
    // entries may be left out, the attribute list with the relations.
    const XmlElement first = o.firstChild();
    if (!first) formatError();
    const std::u16string firstName = first.name();
    if (firstName == xmlDef.tagAttributes) {
      parseAttributesXML_ST(first, type);
      parseRelationsXML_ST(first.nextSibling(), type);
    } else if (firstName == xmlDef.tagRelations) {
      parseRelationsXML_ST(first, type);
    } else {
      // A first child of any other name is passed over unread, and the one after it is taken as
      // the relation list.
      parseRelationsXML_ST(first.nextSibling(), type);
    }
  }
}

void bzMdAnalyzer::parseXMLMainTag(XmlElement root) {
  // Without a root nothing is read, and the schema lines show the values of before.
  if (root) {
    try {
      AnsiString date = text(root, xmlDef.attrSchemaDate);
      AnsiString version = text(root, xmlDef.attrSchemaVersion);
      AnsiString profile = text(root, xmlDef.attrSchemaProfile);
      m_schemaDate = std::move(date);
      m_schemaVersion = std::move(version);
      m_schemaProfile = std::move(profile);
    } catch (const plat::Exception&) {
      // A root value that cp1250 cannot hold fails the load like any other
      // value; the schema lines, with the values of before, still show.
      saveSchemaInfo();
      throw;
    }
  }
  saveSchemaInfo();
}

void bzMdAnalyzer::saveSchemaInfo() {
  // Without an owner nothing is reported; the static values are still set by the caller.
  if (!owner) return;
  owner->addToReport("Data utworzenia schematu: " + m_schemaDate);
  owner->addToReport("Wersja utworzenia schematu: " + m_schemaVersion);
  owner->addToReport("Profil schematu: " + m_schemaProfile);
  owner->addToReport(AnsiString());
}

void bzMdAnalyzer::parseAttributesXML_SP(XmlElement list, AttribsSection* sp) {
  for (XmlElement a = list.firstChild(); a; a = a.nextSibling()) {
    const AnsiString name = text(a, xmlDef.attrName);
    AttribType* type = sp->addAttribute(name);
    // addAttribute gives null for a repeated name, which ends the load.
    if (!type) repeatedName(name, a);
    type->type = text(a, xmlDef.attrType);
  }
}

void bzMdAnalyzer::parseRelationsXML_SP(XmlElement list, AttribsSection* sp) {
  for (XmlElement r = list.firstChild(); r; r = r.nextSibling()) {
    const AnsiString name = text(r, xmlDef.attrName);
    if (!sp->addRelation(name)) repeatedName(name, r);
  }
}

void bzMdAnalyzer::parseAttributesXML_ST(XmlElement list, RecordType* type) {
  for (XmlElement a = list.firstChild(); a; a = a.nextSibling()) {
    const AnsiString code = text(a, xmlDef.attrName);
    const AnsiString field = text(a, xmlDef.attrFieldName);
    AttributeDef* def = type->addAttribute(code, field);
    // A duplicate is named by its field name when it has one, otherwise by its code.
    if (!def) repeatedName(field.empty() ? code : field, a);
    def->mandatoryLevel = mandatoryLevel(a, xmlDef);
    def->multiple = isTrue(a, xmlDef.attrMultiple);
    for (XmlElement v = a.firstChild(); v; v = v.nextSibling())
      def->AddValue(text(v, xmlDef.attrValueStr), text(v, xmlDef.attrValueInt));
  }
}

void bzMdAnalyzer::parseRelationsXML_ST(XmlElement list, RecordType* type) {
  for (XmlElement r = list.firstChild(); r; r = r.nextSibling()) {
    const AnsiString code = text(r, xmlDef.attrName);
    const AnsiString field = text(r, xmlDef.attrFieldName);
    ReferenceDef* def = type->addReference(code, field);
    if (!def) repeatedName(field.empty() ? code : field, r);
    def->mandatoryLevel = mandatoryLevel(r, xmlDef);
    def->multiple = isTrue(r, xmlDef.attrMultiple);
    def->element = isTrue(r, xmlDef.attrElement);
    for (XmlElement d = r.firstChild(); d; d = d.nextSibling())
      def->addRefTypeName(text(d, xmlDef.attrName));
  }
}

// ---------------------------------------------------------------------------
// The file half

bool bzMdAnalyzer::loadFromFileSWDE_SP(PlikSW* file) {
  return loadSection(file, false);
}

bool bzMdAnalyzer::loadFromFileSWDE_ST(PlikSW* file) {
  return loadSection(file, true);
}

bool bzMdAnalyzer::loadSection(PlikSW* file, bool typesSection) {
  std::uint64_t t = bzProcessThread::tickCount();
  plat::ComPtr<RekordSW> record;
  // The first record is fetched before the loop so that its first line can mark the section's
  // start.
  MD_CHECK(file->dajKolejnyRekord(record.out()));
  // Where the section starts: the place of the findings about types the
  // section lacks (an empty section has none, 0 and 0).
  std::uint64_t firstLine = 0, firstPosition = 0;
  if (record) {
    std::uint32_t count = 0;
    MD_CHECK(record->dajIloscLinii(&count));
    if (count > 0) {
      plat::ComPtr<LiniaSW> first;
      MD_CHECK(record->dajLinie(0, first.out()));
      if (first) {
        // The number and position of the section's first line are where findings about types
        // missing from the whole section are placed.
        firstLine = bzLineFields(first.get(), kUnit).number();
        firstPosition = bzLineFields(first.get(), kUnit).position();
      }
    }
  }
  // A stop ends the walk between records; the record in hand is finished first.
  while (record && !owner->isTerminated()) {
    if (typesSection) {
      std::int32_t previous = 0;
      // Called with 1 on each record of the types section only; the previous setting it hands back
      // is not used.
      MD_CHECK(record->pomijajKomentarze(1, &previous));
    }
    // A faulty record, a faulty line inside it, or a line the reading passed over ends the section
    // with false, so nothing after it is checked.
    if (owner->checkError(record.get())) return false;
    if (!(typesSection ? parseType(record.get()) : parseAttribSection(record.get()))) return false;
    // A faulty line the section's reading passed over (a comment, a line
    // of a type defined twice).
    if (owner->checkLines(record.get())) return false;
    const std::uint64_t now = bzProcessThread::tickCount();
    // The owner's state is refreshed at most once per interval ticks, counted from the previous
    // refresh.
    if (now - t > interval) {
      t = now;
      owner->updateState();
    }
    MD_CHECK(file->dajKolejnyRekord(record.out()));
  }
  // Missing types are checked only for a types section that was not stopped, since a stopped walk
  // has not seen every definition.
  if (typesSection && !owner->isTerminated())
    checkForManadatoryRecordTypeDef(static_cast<unsigned>(firstLine),
                                    static_cast<unsigned long>(firstPosition));
  if (bzProcessThread::tickCount() - t > interval) owner->updateState();
  // After a clean walk the file's own error state still decides the result.
  return !owner->checkError(file);
}

plat::ComPtr<LiniaSW> bzMdAnalyzer::lineAt(RekordSW* record, unsigned index) {
  plat::ComPtr<LiniaSW> line;
  MD_CHECK(record->dajLinie(index, line.out()));
  // A missing line is turned into an E_POINTER failure, so MD_CHECK throws instead of a null line
  // being read.
  if (!line) MD_CHECK(plat::E_POINTER);
  std::int32_t previous = 0;
  // Called with 1 on every line this fetches; the previous setting is discarded.
  MD_CHECK(line->pomijajZnakiNieznaczace(1, &previous));
  return line;
}

plat::ComPtr<LiniaSW> bzMdAnalyzer::followUp(RekordSW* record, unsigned* index, int follow,
                                             bool* faulty) {
  // Looks one line past *index; an index past the record's last line goes to the reader as it is.
  plat::ComPtr<LiniaSW> line = lineAt(record, *index + 1);
  if (owner->checkError(line.get())) {
    *faulty = true;
    return {};
  }
  // A line of another code is left for the caller: *index stays put and the result is empty. For
  // example, TP at 4 with TPW at 5 moves *index to 5, and followUpName then looks at 6 for TPN.
  if (bzLineFields(line.get(), kUnit).code() != follow) return {};
  ++*index;
  return line;
}

bool bzMdAnalyzer::parseAttribSection(RekordSW* record) {
  std::uint32_t count = 0;
  MD_CHECK(record->dajIloscLinii(&count));
  for (unsigned i = 0; i < count; ++i) {
    plat::ComPtr<LiniaSW> line = lineAt(record, i);
    if (owner->checkError(line.get())) return false;
    const int code = bzLineFields(line.get(), kUnit).code();
    // Only B and W lines count here; every other code in the record is passed over.
    if (code == lcB)
      parse_B_Line(line.get());
    else if (code == lcW)
      parse_W_Line(line.get());
  }
  return true;
}

bool bzMdAnalyzer::parseType(RekordSW* record) {
  std::uint32_t count = 0;
  MD_CHECK(record->dajIloscLinii(&count));
  for (unsigned i = 0; i < count; ++i) {
    plat::ComPtr<LiniaSW> line = lineAt(record, i);
    if (owner->checkError(line.get())) return false;
    const bzLineFields td(line.get(), kUnit);
    // Lines before a TD and between definitions are skipped; one record can hold several TD
    // definitions.
    if (td.code() != lcTD) continue;
    const std::uint64_t tdLine = td.number();
    const std::uint64_t tdPosition = td.position();
    RecordType* type = parse_TD_Line(line.get());
    if (!type) return true;  // defined before: the rest of the record is passed over
    // The definition's lines up to its end line; a record without one makes
    // the reader refuse the index.
    for (++i;; ++i) {
      line = lineAt(record, i);
      if (owner->checkError(line.get())) return false;
      const int code = bzLineFields(line.get(), kUnit).code();
      // X or XC ends the definition; the outer loop then goes on from the line after it.
      if (code == lcX || code == lcXC) break;
      if (code == lcTP) {
        // Each declaration handler may move i past the follow-up lines it consumed, so those lines
        // are not read again as declarations.
        if (!parseAttributeFieldDecl(line.get(), record, type, &i)) return false;
      } else if (code == lcWE) {
        if (!parseElementDecl(line.get(), record, type, &i)) return false;
      } else if (code == lcWR) {
        if (!parseRelationFieldDecl(line.get(), record, type, &i)) return false;
      }
    }
    // The definition is compared with the reference at the TD line's place, after all its
    // declarations are in.
    checkMandatoryAttribAndRelat(static_cast<unsigned>(tdLine),
                                 static_cast<unsigned long>(tdPosition), type);
  }
  return true;
}

void bzMdAnalyzer::parse_B_Line(LiniaSW* line) {
  const bzLineFields fields(line, kUnit);
  const std::uint64_t lineNo = fields.number(), position = fields.position();
  const AnsiString name = fields.name(1);
  AttribType* entry = fileMetadata->getAttribsSection()->addAttribute(name);
  if (!entry) {
    raise(seAttribDeclaredBefore, false, lineNo, position, AnsiString(), name);
    return;
  }
  // Fields 2 to 4 are kept as given; only the type (field 2) is compared with the reference.
  entry->type = fields[2];
  entry->field3 = fields[3];
  entry->field4 = fields[4];
  const int found = existAttrInOriginalSP(name, entry->type);
  // existAttrInOriginalSP gives 0 for a match, 1 for a different type (error) and 2 for a name the
  // reference lacks (warning).
  if (found == 1)
    raise(seAttribTypeMismatch, true, lineNo, position, AnsiString(), name);
  else if (found == 2)
    raise(seAttribNotInAnnex, false, lineNo, position, AnsiString(), name);
}

void bzMdAnalyzer::parse_W_Line(LiniaSW* line) {
  const bzLineFields fields(line, kUnit);
  const std::uint64_t lineNo = fields.number(), position = fields.position();
  const AnsiString name = fields.name(1);
  if (!fileMetadata->getAttribsSection()->addRelation(name))
    raise(seRelationDeclaredBefore, false, lineNo, position, AnsiString(), name);
  else if (existRelatInOriginalSP(name) == 2)
    raise(seRelationNotInAnnex, false, lineNo, position, AnsiString(), name);
}

RecordType* bzMdAnalyzer::parse_TD_Line(LiniaSW* line) {
  const bzLineFields fields(line, kUnit);
  const std::uint64_t lineNo = fields.number(), position = fields.position();
  const AnsiString name = fields.name(1);
  const AnsiString base = fields[2];
  // A name already defined in the file gives null; parseType then passes over the rest of that
  // record.
  RecordType* type = fileMetadata->getTypesSection()->addType(name, base, AnsiString());
  if (!type) {
    raise(seTypeDefinedTwice, false, lineNo, position, name, name);
    return nullptr;
  }
  if (existRecordTypeInOriginalST(name) == 2) {
    raise(seTypeNotInAnnex, false, lineNo, position, name, name);
  } else if (!annexMetadata->getTypesSection()->getType(name)->baseType.empty() &&
             isCorrectRecordBaseTypeInOrigST(name, base)) {
    // A reference type without a base type accepts any.
    raise(seTypeBaseMismatch, true, lineNo, position, name, name);
  }
  return type;
}

bool bzMdAnalyzer::parseAttributeFieldDecl(LiniaSW* line, RekordSW* record, RecordType* type,
                                           unsigned* index) {
  const bzLineFields fields(line, kUnit);
  const std::uint64_t lineNo = fields.number(), position = fields.position();
  const AnsiString code = fields.name(1);
  bool faulty = false;
  // A following TPW line makes the attribute multiple; a following TPN line gives its field name,
  // otherwise the name stays empty.
  const bool multiple = static_cast<bool>(followUp(record, index, lcTPW, &faulty));
  if (faulty) return false;
  const AnsiString fieldName = followUpName(record, index, lcTPN, &faulty);
  if (faulty) return false;

  // A code defined before, or a field name taken, adds nothing.
  AttributeDef* def =
      type->getAttributeByCode(code) ? nullptr : type->addAttribute(code, fieldName);
  if (def)
    def->multiple = multiple;
  else
    raise(seTypeAttribTwice, true, lineNo, position, type->name, code, &type->name);
  // An attribute the file's SP did not declare is an error even when the type accepts it.
  if (isAttributeDeclaredInFileSP(code) == 2)
    raise(seAttribNotInSP, true, lineNo, position, AnsiString(), code);
  // isAdditionalAttribInOrigSP is false only when the reference has the type and that type lacks
  // the code, so a type the reference does not know raises no warning here.
  if (!isAdditionalAttribInOrigSP(type->name, code))
    raise(seTypeExtraAttrib, false, lineNo, position, type->name, code, &type->name);
  return true;
}

bool bzMdAnalyzer::parseElementDecl(LiniaSW* line, RekordSW* record, RecordType* type,
                                    unsigned* index) {
  const AnsiString code = bzLineFields(line, kUnit).name(1);
  bool faulty = false;
  // A following WP line marks the element as single; without it the element is multiple. Elements
  // have no field name.
  const bool single = static_cast<bool>(followUp(record, index, lcWP, &faulty));
  if (faulty) return false;
  ReferenceDef* def =
      type->getReferenceByCode(code) ? nullptr : type->addReference(code, AnsiString());
  if (def) {
    def->element = true;
    def->multiple = !single;
  }
  relationFindings(line, type, code, def);
  return true;
}

bool bzMdAnalyzer::parseRelationFieldDecl(LiniaSW* line, RekordSW* record, RecordType* type,
                                          unsigned* index) {
  const AnsiString code = bzLineFields(line, kUnit).name(1);
  bool faulty = false;
  // A following WW line makes the relation multiple; a WN line after it gives the field name.
  const bool multiple = static_cast<bool>(followUp(record, index, lcWW, &faulty));
  if (faulty) return false;
  const AnsiString fieldName = followUpName(record, index, lcWN, &faulty);
  if (faulty) return false;
  ReferenceDef* def =
      type->getReferenceByCode(code) ? nullptr : type->addReference(code, fieldName);
  if (def) def->multiple = multiple;
  relationFindings(line, type, code, def);
  return true;
}

void bzMdAnalyzer::relationFindings(LiniaSW* line, RecordType* type, const AnsiString& code,
                                    ReferenceDef* def) {
  const bzLineFields fields(line, kUnit);
  const std::uint64_t lineNo = fields.number(), position = fields.position();
  // A relation that was not added (repeated code or taken field name) is reported as given twice.
  if (!def) raise(seTypeRelationTwice, true, lineNo, position, type->name, code, &type->name);
  if (isRelationDeclaredInFileSP(code) == 2)
    raise(seRelationNotInSP, true, lineNo, position, AnsiString(), code);
  if (!isAdditionalRelatInOrigSP(type->name, code))
    raise(seTypeExtraRelation, false, lineNo, position, type->name, code, &type->name);
  // Multiplicity is compared only for a relation that was added.
  if (def)
    checkRelationMultiple(type->name, def, static_cast<unsigned>(lineNo),
                          static_cast<unsigned long>(position));
}

AnsiString bzMdAnalyzer::followUpName(RekordSW* record, unsigned* index, int follow, bool* faulty) {
  const plat::ComPtr<LiniaSW> line = followUp(record, index, follow, faulty);
  // Empty when the follow-up line is missing or is faulty; the caller tells the two apart by
  // *faulty.
  return line ? bzLineFields(line.get(), kUnit).name(1) : AnsiString();
}

int bzMdAnalyzer::existAttrInOriginalSP(const AnsiString& name, const AnsiString& type) const {
  const AttribType* entry = annexMetadata->getAttribsSection()->getAttribute(name);
  if (!entry) return 2;
  return entry->type == type ? 0 : 1;
}

int bzMdAnalyzer::existRelatInOriginalSP(const AnsiString& name) const {
  return annexMetadata->getAttribsSection()->isRelationTypePresent(name) ? 0 : 2;
}

int bzMdAnalyzer::existRecordTypeInOriginalST(const AnsiString& name) const {
  return annexMetadata->getTypesSection()->isTypePresent(name) ? 0 : 2;
}

bool bzMdAnalyzer::isCorrectRecordBaseTypeInOrigST(const AnsiString& name,
                                                   const AnsiString& base) const {
  // True when the bases differ, despite the name.
  return annexMetadata->getTypesSection()->getType(name)->baseType != base;
}

int bzMdAnalyzer::isAttributeDeclaredInFileSP(const AnsiString& name) const {
  return fileMetadata->getAttribsSection()->isAttributeTypePresent(name) ? 0 : 2;
}

int bzMdAnalyzer::isRelationDeclaredInFileSP(const AnsiString& name) const {
  return fileMetadata->getAttribsSection()->isRelationTypePresent(name) ? 0 : 2;
}

bool bzMdAnalyzer::isAdditionalAttribInOrigSP(const AnsiString& typeName,
                                              const AnsiString& code) const {
  // Both checks look at the reference's type of that name; with no such type every code passes.
  const RecordType* type = annexMetadata->getTypesSection()->getType(typeName);
  return !type || type->getAttributeByCode(code);
}

bool bzMdAnalyzer::isAdditionalRelatInOrigSP(const AnsiString& typeName,
                                             const AnsiString& code) const {
  const RecordType* type = annexMetadata->getTypesSection()->getType(typeName);
  return !type || type->getReferenceByCode(code);
}

void bzMdAnalyzer::checkMandatoryAttribAndRelat(unsigned lineNo, unsigned long position,
                                                RecordType* type) {
  RecordType* reference = annexMetadata->getTypesSection()->getType(type->name);
  if (!reference) return;
  // Every attribute and relation of the reference type that the file's type lacks is an error,
  // whatever its mandatory level. The walk uses the reference type's own cursor.
  for (AttributeDef* a = reference->getFirstAttr(); a; a = reference->getNextAttr())
    if (!type->getAttributeByCode(a->code))
      raise(seTypeLacksAttrib, true, lineNo, position, type->name, a->key, &type->name);
  for (ReferenceDef* r = reference->getFirstReference(); r; r = reference->getNextReference())
    if (!type->getReferenceByCode(r->code))
      raise(seTypeLacksRelation, true, lineNo, position, type->name, r->key, &type->name);
}

void bzMdAnalyzer::checkForManadatoryRecordTypeDef(unsigned lineNo, unsigned long position) {
  TypesSection* reference = annexMetadata->getTypesSection();
  const TypesSection* file = fileMetadata->getTypesSection();
  for (RecordType* t = reference->getFirstType(); t; t = reference->getNextType()) {
    // Level 3 or more, and types the file defines, are skipped; level 1 gives an error, level 2 a
    // warning, and level 0 or below reports nothing but still refreshes the state.
    if (t->mandatoryLevel >= 3 || file->isTypePresent(t->name)) continue;
    if (t->mandatoryLevel == 1)
      raise(seNoTypeDefInST, true, lineNo, position, t->name, t->name);
    else if (t->mandatoryLevel == 2)
      raise(seNoTypeDefInST, false, lineNo, position, t->name, t->name);
    owner->updateState();
  }
}

void bzMdAnalyzer::checkRelationMultiple(AnsiString& typeName, ReferenceDef* fileReference,
                                         unsigned lineNo, unsigned long position) {
  const RecordType* type = annexMetadata->getTypesSection()->getType(typeName);
  if (!type) return;
  const ReferenceDef* reference = type->getReferenceByCode(fileReference->code);
  if (!reference) return;
  // Only a relation that is multiple in the file but single in the reference is reported; the
  // reverse passes.
  if (fileReference->multiple && !reference->multiple)
    raise(seTypeRelationMultiplicity, true, lineNo, position, typeName, fileReference->key,
          &typeName);
}

void bzMdAnalyzer::raise(smErrorCode code, bool error, std::uint64_t lineNo, std::uint64_t position,
                         const AnsiString& key, const AnsiString& arg1, const AnsiString* arg2) {
  // Both arguments are held by the caller while the message is made.
  static const AnsiString kNone;
  const AnsiString& second = arg2 ? *arg2 : kNone;
  const TVarRec args[] = {TVarRec(arg1), TVarRec(second)};
  // The count passed is 1 when a second argument is given and 0 otherwise.
  const smError finding(code, args, arg2 ? 1 : 0);
  const std::uint8_t section = code < 3000 ? kSectionSP : kSectionST;
  owner->addToReport(code, error ? bzProcessThread::rmError : bzProcessThread::rmWarning,
                     owner->currentFile, section, static_cast<std::int64_t>(lineNo),
                     static_cast<std::int64_t>(position), finding.message, key);
  // Each finding also adds one to the owner's per-file and total counts of its kind.
  if (error) {
    ++owner->current.errors;
    ++owner->totalErrors;
  } else {
    ++owner->current.warnings;
    ++owner->totalWarns;
  }
}

}  // namespace swde
