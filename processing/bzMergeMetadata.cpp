/*
 * Turns each input's metadata sections into a model and writes the merged SN, SP and ST sections
 * from the two models. The Filler takes one parsed line, or one group of a TD record, trims names
 * and adds them to the model. When skipWhiteChars is set it also trims values, and when
 * skipComments is set it drops comments. An add that returns null means the key is already
 * present, so that entry is skipped. The bzMergeMetadata section methods walk the first model's
 * entries and then those of the second model whose names the first lacks. text() joins the
 * sections in the order of the file.
 */
#include "processing/bzMergeMetadata.h"

#include "metadata/Attribssection.h"
#include "metadata/Attribtype.h"
#include "metadata/Attributedef.h"
#include "metadata/Contextrecord.h"
#include "metadata/Contextsection.h"
#include "metadata/Recordtype.h"
#include "metadata/Referencedef.h"
#include "metadata/Relationtype.h"
#include "metadata/Typessection.h"
#include "metadata/Usrcontextrecord.h"
#include "processing/bzMergeRules.h"
#include "syntax/Sxline.h"

namespace swde {

namespace {

const char* const kCrLf = "\r\n";

// body(entry) for every entry of a's list, then for each entry of b's whose
// name a lacks (aHas): where both inputs define a name, the first input's
// definition is the one written.
template <class Section, class Entry, class Has, class Body>
void eachOfBoth(Section* a, Section* b, Entry* (Section::*first)(), Entry* (Section::*next)(),
                Has aHas, Body body) {
  for (Entry* e = (a->*first)(); e; e = (a->*next)()) body(*e);
  // Each entry of b is checked against a only, so b's own entries are never compared with each
  // other here.
  for (Entry* e = (b->*first)(); e; e = (b->*next)())
    if (!aHas(e->name)) body(*e);
}

std::string_view rawField(const sxLine& line, std::size_t i) {
  const sxLineField* f = line.getField(i);
  // A field the line lacks reads as empty. A short line then gives an empty name or value instead
  // of failing.
  return f ? std::string_view(f->text) : std::string_view();
}

// Identifiers (names of types, attributes, relations, keys) are always
// compared trimmed.
std::string_view name(const sxLine& line, std::size_t i) {
  return plat::TrimView(rawField(line, i));
}

// One context line of the SN section.
template <class Record>
void appendContext(AnsiString& text, const char* code, const Record& r) {
  text += code;
  text += ',';
  text += r.firstValue;
  text += ',';
  text += r.lastValue;
  text += ';';
  text += r.comment;
  text += kCrLf;
}

// The line groups of one TD record that a definition gives.
void appendAttribute(AnsiString& text, const AttributeDef& a) {
  // The comment slots 0, 1 and 2 match the opening, flag and key lines of a Group. For example, a
  // multiple, keyed attribute writes TP, TPW and TPN lines in that order.
  text += "TP," + a.code + ";" + a.getComment(0) + kCrLf;
  if (a.multiple) text += "TPW;" + a.getComment(1) + kCrLf;
  if (a.hasKey) text += "TPN," + a.key + ";" + a.getComment(2) + kCrLf;
}

void appendReference(AnsiString& text, const ReferenceDef& r) {
  // For elements the flag is inverted. elementGroup stores multiple as !flagged, so a WP line read
  // in becomes multiple == false, and a WP line is written out again here.
  if (r.element) {
    text += "WE," + r.code + ";" + r.getComment(0) + kCrLf;
    if (!r.multiple) text += "WP;" + r.getComment(1) + kCrLf;
    return;
  }
  text += "WR," + r.code + ";" + r.getComment(0) + kCrLf;
  if (r.multiple) text += "WW;" + r.getComment(1) + kCrLf;
  if (r.hasKey) text += "WN," + r.key + ";" + r.getComment(2) + kCrLf;
}

// The groups of type t, then those of u (the other model's type of that
// name, or null) whose code t lacks: attributes, relations, elements.
void appendGroups(AnsiString& text, RecordType& t, RecordType* u) {
  for (AttributeDef* a = t.getFirstAttr(); a; a = t.getNextAttr()) appendAttribute(text, *a);
  if (u)
    for (AttributeDef* a = u->getFirstAttr(); a; a = u->getNextAttr())
      if (!t.getAttributeByCode(a->code)) appendAttribute(text, *a);
  // Attributes come first, then relations (element false), then elements. Each pass runs over t's
  // references and then u's, filtered by kind.
  for (const bool element : {false, true}) {
    for (ReferenceDef* r = t.getFirstReference(); r; r = t.getNextReference())
      if (r->element == element) appendReference(text, *r);
    if (u)
      for (ReferenceDef* r = u->getFirstReference(); r; r = u->getNextReference())
        if (r->element == element && !t.getReferenceByCode(r->code)) appendReference(text, *r);
  }
}

}  // namespace

std::string_view bzMergeMetadata::Filler::field(const sxLine& line, std::size_t i) const {
  const std::string_view f = rawField(line, i);
  return skipWhiteChars_ ? plat::TrimView(f) : f;
}

void bzMergeMetadata::Filler::contextLine(const sxLine& l) {
  // Lines with fewer than two fields are ignored, because the name and the value need fields 1 and
  // onward.
  if ((l.code != lcNS && l.code != lcNU) || l.getFieldCount() < 2) return;
  // The last field holds the value, the ";" and the comment.
  const std::string_view first = name(l, 1);
  // The last field holds the value and the free-text comment; splitFreeText separates them before
  // the value is optionally trimmed.
  const auto text = bzMergeRules::splitFreeText(rawField(l, l.getFieldCount() - 1));
  const std::string_view value = skipWhiteChars_ ? plat::TrimView(text.value) : text.value;
  // The key combines the name and the value. Two lines with the same pair map to one record, and
  // only the first one fills it.
  const AnsiString key = bzMergeRules::contextKey(first, value);
  auto fill = [&](auto* r) {
    if (!r) return;  // the first of equal keys stays
    r->firstValue = first;
    r->lastValue = value;
    if (!skipComments_) r->comment = text.comment;
  };
  ContextSection* contexts = model_.getContextSection();
  if (l.code == lcNS)
    fill(contexts->addRecord(key));
  else
    fill(contexts->addUsrRecord(key));
}

void bzMergeMetadata::Filler::attributeLine(const sxLine& l) {
  AttribsSection* attribs = model_.getAttribsSection();
  const std::uint32_t n = l.getFieldCount();
  // fieldCount keeps how many fields the B line had. attributes() later writes field4 only when
  // this count is exactly 5.
  if (l.code == lcB && n >= 2) {
    AttribType* a = attribs->addAttribute(AnsiString(name(l, 1)));
    if (!a) return;
    a->type = field(l, 2);
    a->fieldCount = static_cast<int>(n);
    if (n > 3) a->field3 = field(l, 3);
    if (n > 4) a->field4 = field(l, 4);
    if (!skipComments_) a->comment = l.comment;
  } else if (l.code == lcW && n >= 2) {
    // The relation name is renamed before it is added, so duplicates are detected by the renamed
    // name.
    RelationType* r = attribs->addRelation(bzMergeRules::relationRename(name(l, 1)));
    if (r && !skipComments_) r->comment = l.comment;
  }
}

RecordType* bzMergeMetadata::Filler::typeLine(const sxLine& line) {
  const std::string_view asRead = name(line, 1);
  // The type is keyed by its renamed name, and the name as read is passed along as well.
  RecordType* type = model_.getTypesSection()->addType(
      bzMergeRules::typeRename(asRead), AnsiString(name(line, 2)), AnsiString(asRead));
  if (type && !skipComments_) type->comment = line.comment;
  return type;
}

void bzMergeMetadata::Filler::attributeGroup(RecordType& type, const Group& g) {
  AttributeDef* a = type.addAttribute(g.code, g.key);
  if (!a) return;
  a->multiple = g.flagged;
  if (!skipComments_)
    for (const AnsiString& c : g.comments) a->addComment(c);
}

void bzMergeMetadata::Filler::elementGroup(RecordType& type, const Group& g) {
  ReferenceDef* r = type.addReference(bzMergeRules::relationRename(g.code), AnsiString());
  if (!r) return;
  r->multiple = !g.flagged;  // WP: a single component
  r->element = true;
  if (!skipComments_) {
    // Only two comments are added, because a WE group is read without a key line.
    r->addComment(g.comments[0]);
    r->addComment(g.comments[1]);
  }
}

void bzMergeMetadata::Filler::relationGroup(RecordType& type, const Group& g) {
  ReferenceDef* r = type.addReference(bzMergeRules::relationRename(g.code), g.key);
  if (!r) return;
  r->multiple = g.flagged;
  if (!skipComments_)
    for (const AnsiString& c : g.comments) r->addComment(c);
}

AnsiString bzMergeMetadata::contexts() {
  // The file's start line and the SN opening come before any NS line, so contexts() must be the
  // first text written.
  AnsiString text = "SWDE.w.2.00.(C) ZEDOR 2000;\r\nSN;\r\n";
  ContextSection* a = a_.getContextSection();
  ContextSection* b = b_.getContextSection();
  eachOfBoth(
      a, b, &ContextSection::getFirstContext, &ContextSection::getNextContext,
      [&](const AnsiString& name) { return a->getRecord(name) != nullptr; },
      [&](const ContextRecord& r) { appendContext(text, "NS", r); });
  return text;
}

AnsiString bzMergeMetadata::userContexts() {
  AnsiString text;
  ContextSection* a = a_.getContextSection();
  ContextSection* b = b_.getContextSection();
  eachOfBoth(
      a, b, &ContextSection::getFirstUsrContext, &ContextSection::getNextUsrContext,
      [&](const AnsiString& name) { return a->getUsrRecord(name) != nullptr; },
      [&](const UsrContextRecord& r) { appendContext(text, "NU", r); });
  // SX closes the SN section after the NU lines. userContexts() must therefore follow contexts()
  // directly.
  text += "SX;\r\n";
  return text;
}

AnsiString bzMergeMetadata::attributes() {
  AnsiString text = "SP;\r\n";
  AttribsSection* a = a_.getAttribsSection();
  AttribsSection* b = b_.getAttribsSection();
  auto attribute = [&](const AttribType& t) {
    text += "B," + t.name + "," + t.type + "," + t.field3;
    // An attribute read from a line of four fields or fewer writes no fifth field.
    if (t.fieldCount == 5) text += "," + t.field4;
    text += ";" + t.comment + kCrLf;
  };
  eachOfBoth(
      a, b, &AttribsSection::getFirstAttributeType, &AttribsSection::getNextAttributeType,
      [&](const AnsiString& name) { return a->isAttributeTypePresent(name); }, attribute);
  eachOfBoth(
      a, b, &AttribsSection::getFirstRelationType, &AttribsSection::getNextRelationType,
      [&](const AnsiString& name) { return a->isRelationTypePresent(name); },
      [&](const RelationType& r) { text += "W," + r.name + ";" + r.comment + kCrLf; });
  text += "SX;\r\n";
  return text;
}

AnsiString bzMergeMetadata::types() {
  AnsiString text = "ST;\r\n";
  TypesSection* a = a_.getTypesSection();
  TypesSection* b = b_.getTypesSection();
  for (RecordType* t = a->getFirstType(); t; t = a->getNextType()) {
    // A type whose parts are merged is a plain object in the merged file.
    const AnsiString& kind =
        bzMergeRules::isMergedTypeName(t->name) ? AnsiString("RO") : t->baseType;
    text += "TD," + t->name + "," + kind + ";" + t->comment + kCrLf;
    // The second model's type of the same name, if any, adds the groups whose codes t lacks.
    appendGroups(text, *t, b->getType(t->name));
    text += "X;\r\n";
  }
  for (RecordType* t = b->getFirstType(); t; t = b->getNextType()) {
    // Types present in both were written in the first loop together with b's extra groups. This
    // loop writes only the types that b alone has.
    if (a->isTypePresent(t->name)) continue;
    text += "TD," + t->name + "," + t->baseType + ";" + t->comment + kCrLf;
    appendGroups(text, *t, nullptr);
    text += "X;\r\n";
  }
  text += "SX;\r\n";
  return text;
}

AnsiString bzMergeMetadata::text() {
  // The four calls run left to right into one string, matching the section order mergeMetadata
  // writes one by one.
  return contexts() + userContexts() + attributes() + types();
}

}  // namespace swde
