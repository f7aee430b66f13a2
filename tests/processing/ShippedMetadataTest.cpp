// The reference metadata that ships beside the program is the G5 object
// catalogue as the SP and ST sections of SWDE files from two producing
// programs declare it. The catalogue is written out below on its own; the
// shipped file must hold exactly that, and a file written to the
// catalogue's conventions must pass the semantic check against it without
// a finding.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "metadata/Metadata.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "processing/bzMdAnalyzer.h"
#include "processing/bzSemanticProcess.h"
#include "support/ReportLine.h"
#include "support/RunObjects.h"
#include "support/TempFile.h"

using namespace swde;
using plat::cp;

namespace {

// ---------------------------------------------------------------------------
// The catalogue (UTF-8 here; the model holds cp1250)

// The SP attribute types of both producers, by their type.
struct SpRow {
  const char* type;
  const char* codes;
};

// A record type of both producers with its base type, and the attributes
// and relations that every file defining it lists. An attribute: "*"
// multiple (TPW), "!" level 1 (the identifier the merge pairs the type by),
// else level 3. A relation, at level 3: "*" multiple (WW), "E:" an element
// relation (WE, multiple as a WE line without WP), ">T" its one target type.
struct TypeRow {
  const char* name;
  const char* base;
  const char* attributes;
  const char* relations;
};

const SpRow kSpAttributes[] = {
    {"DH", "G5DTU G5DTW"},
    {"DN", "G5DTA G5DTD G5DTP G5DTZ G5DWR G5DWW G5DUP G5DZZ"},
    {"FL", "G5LKP G5LKN G5PEU G5PEW G5PPP"},
    {"NO",
     "G5BPPOP G5IPGO G5IPDZ G5ROP G5TYPO G5ZRDOP G5OBP G5RBM G5BPP G5DZP G5FUZ G5GSP "
     "G5KDK G5LIZ G5LPP G5PLC G5PRZ G5PSL G5RBB G5RPP G5RWD G5RWDZ G5RWŁ G5RWZ G5RZG "
     "G5SCN G5STB G5STI G5TAR G5TJR G5TLOK G5TPZ G5WRT G5ZRD"},
    {"UL", "G5UD"},
    {"ZN",
     "G5IPOP G5IPZN G5DIM G5DOS G5GMN G5IDB G5IDD G5IDJ G5IDK G5IDL G5IDM G5IDR G5IDT "
     "G5IJR G5IPZ G5KOD G5KRJ G5LPIS G5LPRG G5NPRG G5MIM G5MSC G5NAZ G5NIP G5NOS G5NRA "
     "G5NRG G5NRL G5NRO G5NRP G5NRR G5NSK G5NZR G5NZW G5OBL G5OIM G5OZK G5OZR G5OFU "
     "G5OZU G5PCZ G5PIM G5PWJ G5RGN G5RZN G5WJD G5NPE G5NRZ G5NSR G5OPD G5OPR G5STZ "
     "G5SYG G5ULC"},
};
const char* const kSpRelations =
    "G5RMĄŻ G5ROBJ G5RADR G5RBUD G5RDOK G5RDZE G5REPZ G5RJDR G5RJEW G5RJRO G5RJRW G5RKRG "
    "G5ROBR G5RPOD G5RPRZ G5RPWD G5RPWŁ G5RSKD G5RSZD G5RWŁD G5RWŁS G5RWPZ G5RŻONA";
const TypeRow kTypes[] = {
    {"G5JEW", "RO", "G5IDJ! G5PEW G5NAZ G5DTW G5DTU", "G5RKRG*"},
    {"G5OBR", "RO", "G5NRO! G5PEW G5NAZ G5DTW G5DTU", "G5RKRG* G5RJEW"},
    {"G5RST", "RO", "G5IDR! G5DTW G5DTU", "G5RKRG*"},
    {"G5OSF", "RD", "G5STI G5PLC G5PSL G5NIP G5NZW G5PIM G5DIM G5OIM G5MIM G5OBL G5DOS G5DTW G5DTU",
     "G5RADR"},
    {"G5MLZ", "RD", "G5DTW G5DTU", "G5RŻONA G5RMĄŻ"},
    {"G5INS", "RD", "G5STI G5NPE G5NSK G5RGN G5NIP G5NZR G5NRR G5NSR G5DTW G5DTU", "G5RADR"},
    {"G5OSZ", "RD", "G5STI G5NPE G5NSK G5RGN G5NIP G5DTW G5DTU", "G5RSKD* G5RSZD* G5RADR"},
    {"G5JDR", "RC", "G5TJR G5IJR G5RWŁ G5RGN G5LPIS G5GSP G5DTW G5DTU",
     "E:G5RWŁS* E:G5RWŁD* G5ROBR"},
    {"G5UDZ", "RD", "G5UD G5DTW G5DTU", "G5RPOD G5RWŁS"},
    {"G5UDW", "RD", "G5RWD G5UD G5DWW G5DTW G5DTU", "G5RPOD G5RWŁD"},
    {"G5JRZ", "RD", "G5PRZ G5UD G5DTW G5DTU", "G5RDOK* G5RJRW G5RJRO"},
    {"G5DZE", "RO", "G5IDD! G5IDR G5NOS G5WRT G5DWR G5PEW G5DZP G5RZN G5DWW G5DTW G5DTU",
     "G5RADR* G5RPWŁ* G5RPWD* G5RKRG* G5RJDR"},
    {"G5KLU", "RD", "G5OFU G5OZU G5OZK G5PEW G5DTW G5DTU", "G5RDZE"},
    {"G5BUD", "RO",
     "G5IDB! G5FUZ G5WRT G5DWR G5RBB G5PEW G5LKP G5LKN G5PEU G5RZN G5SCN G5DTW G5DTU",
     "G5RADR* G5RPWŁ* G5RPWD* G5RKRG* G5RDOK* G5RJDR G5RDZE*"},
    {"G5LKL", "RD", "G5IDL G5TLOK G5PEW G5PPP G5LIZ G5LPP G5RPP* G5WRT G5DWR G5DTW G5DTU",
     "G5RJDR G5RADR G5RPWŁ* G5RDOK* G5RBUD"},
    {"G5UZG", "RO", "G5IDT! G5OFU G5PEW G5DTW G5DTU", "G5RKRG* G5ROBR>G5OBR"},
    {"G5KKL", "RO", "G5IDK! G5OZU G5OZK G5PEW G5DTW G5DTU", "G5RKRG* G5ROBR>G5OBR"},
    {"G5ADR", "RD",
     "G5TAR G5NAZ G5KRJ G5WJD G5PWJ G5GMN G5ULC G5NRA G5NRL G5MSC G5KOD G5PCZ G5DTW G5DTU", ""},
    {"G5PZG", "RP", "G5NRP G5OZR G5STB G5ZRD G5BPP G5RZG G5NPRG G5LPRG G5DTW G5DTU", "G5RKRG*"},
    {"G5ZMN", "RD", "G5NRZ G5STZ G5TPZ G5RWZ G5DTA G5DZZ G5DTZ G5NAZ G5DTW G5DTU",
     "G5RDOK* G5ROBJ* G5RPOD*"},
    {"G5DOK", "RD", "G5IDM G5KDK G5DTD G5DTP G5NSR G5SYG G5OPD G5DTW G5DTU", "G5RDOK*"},
    {"G5GRN", "RL", "G5NRG G5OZR G5RZG G5LPRG G5DTW G5DTU", "G5RKRG*"},
    {"G5DZW", "RC", "G5IPZ G5RGN G5LPIS G5GSP G5RWDZ G5OPR G5DUP G5DTW G5DTU",
     "G5RDOK* E:G5RWPZ* E:G5RPRZ*"},
    {"G5UDD", "RD", "G5UD G5DTW G5DTU", "G5RPOD G5RWPZ"},
    {"G5PDZ", "RD", "G5UD G5DTW G5DTU", "G5RPRZ G5REPZ*"},
    {"G5O_JEW", "RD", "G5IDJ! G5PEW G5NAZ G5DTW G5DTU", "G5RKRG*"},
    {"G5O_OBR", "RD", "G5NRO! G5PEW G5NAZ G5DTW G5DTU", "G5RKRG* G5RJEW"},
    {"G5O_DZE", "RD", "G5IDD! G5IDR G5NOS G5WRT G5DWR G5PEW G5DZP G5RZN G5DWW G5DTW G5DTU",
     "G5RADR* G5RPWŁ* G5RPWD* G5RKRG* G5RJDR"},
    {"G5O_BUD", "RD",
     "G5IDB! G5FUZ G5WRT G5DWR G5RBB G5PEW G5LKP G5LKN G5PEU G5RZN G5SCN G5DTW G5DTU",
     "G5RADR* G5RPWŁ* G5RPWD* G5RKRG* G5RDOK* G5RJDR G5RDZE*"},
    {"G5G_JEW", "RO", "G5IDJ! G5NAZ G5DTW G5DTU", ""},
    {"G5G_OBR", "RO", "G5NRO! G5NAZ G5DTW G5DTU", ""},
    {"G5G_RST", "RO", "G5IDR! G5DTW G5DTU", ""},
    {"G5G_DZE", "RO", "G5IDD! G5DTW G5DTU", ""},
    {"G5G_KKL", "RO", "G5IDK! G5OZU G5OZK G5PEW G5DTW G5DTU", ""},
    {"G5G_BUD", "RO", "G5IDB! G5FUZ G5DTW G5DTU", ""},
    {"G5G_UZG", "RO", "G5IDT! G5OFU G5PEW G5DTW G5DTU", ""},
    {"G5GRP_DZE", "RP", "G5IDD G5DTW G5DTU", ""},
    {"G5PZN", "RP", "G5IPZN G5TYPO G5NAZ G5DTW G5DTU", "G5RKRG*"},
    {"G5POP", "RP", "G5IPOP G5ROP G5OZR G5ZRDOP G5BPPOP G5DTW G5DTU", "G5RKRG*"},
};

// The eight texts one producer declares with a field 3 of 255.
const char* const kLongTexts = "G5NPE G5NRZ G5NSR G5OPD G5OPR G5STZ G5SYG G5ULC";

std::vector<std::string> words(const char* list) {
  std::istringstream in(list);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A word of the table without its marks.
std::string codeOf(std::string word) {
  if (word.rfind("E:", 0) == 0) word.erase(0, 2);
  if (const std::size_t at = word.find('>'); at != std::string::npos) word.erase(at);
  while (!word.empty() && (word.back() == '*' || word.back() == '!')) word.pop_back();
  return word;
}

std::string joined(const std::set<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += " " + w;
  return out;
}

// A record type in the table's words, in byte order, cp1250:
// "<base> |<attributes> |<relations>".
std::string described(const TypeRow& row) {
  std::set<std::string> attributes, relations;
  for (const std::string& w : words(row.attributes)) attributes.insert(cp(w));
  for (const std::string& w : words(row.relations)) relations.insert(cp(w));
  return std::string(row.base) + " |" + joined(attributes) + " |" + joined(relations);
}

// The same of a loaded type; whatever the table cannot say (another level,
// a value list, a field name, a single element relation) shows too.
std::string described(RecordType* t) {
  auto level = [](int n) { return n == 3 ? std::string() : "@" + std::to_string(n); };
  std::set<std::string> attributes, relations;
  for (AttributeDef* a = t->getFirstAttr(); a; a = t->getNextAttr()) {
    std::string w = a->code + (a->multiple ? "*" : "") + (a->mandatoryLevel == 1 ? "!" : "");
    if (a->mandatoryLevel != 1) w += level(a->mandatoryLevel);
    if (a->key != a->code) w += "=" + a->key;
    if (a->getPossibleValuesCount() > 0)
      w += "(" + std::to_string(a->getPossibleValuesCount()) + " values)";
    attributes.insert(w);
  }
  for (ReferenceDef* r = t->getFirstReference(); r; r = t->getNextReference()) {
    std::string w = (r->element ? "E:" : "") + r->code + (r->multiple ? "*" : "");
    w += level(r->mandatoryLevel);
    if (r->key != r->code) w += "=" + r->key;
    for (const AnsiString& target : r->getRefTypeNames()) w += ">" + target;
    relations.insert(w);
  }
  return t->baseType + level(t->mandatoryLevel) + " |" + joined(attributes) + " |" +
         joined(relations);
}

// Every entry of expected in loaded with the same description, and nothing
// more, each difference named (texts in cp1250).
void expectSame(const std::map<std::string, std::string>& loaded,
                const std::map<std::string, std::string>& expected, const char* what) {
  for (const auto& [name, description] : expected) {
    const auto found = loaded.find(name);
    if (found == loaded.end())
      ADD_FAILURE() << what << " missing: " << plat::cp1250ToUtf8(name);
    else
      EXPECT_EQ(plat::cp1250ToUtf8(found->second), plat::cp1250ToUtf8(description))
          << what << " " << plat::cp1250ToUtf8(name);
  }
  for (const auto& [name, description] : loaded)
    if (!expected.count(name))
      ADD_FAILURE() << what << " not in the catalogue: " << plat::cp1250ToUtf8(name);
}

class Owner : public bzSemanticProcess {
 public:
  Owner(RunKey key, testsupport::RunObjects& r)
      : bzSemanticProcess(key, &r.files, &r.report, &r.settings, &r.state) {}
  AnsiString getTitle() const override { return "test"; }

 protected:
  int process() override { return 0; }
};

// ---------------------------------------------------------------------------
// A file written to the catalogue's conventions

// Where the objects' relations point. The reference names a target for
// G5ROBR only; any existing object serves the others, and these follow the
// codes' meaning.
const std::map<std::string, std::string> kTargets = {
    {"G5RADR", "G5ADR"}, {"G5RBUD", "G5BUD"}, {"G5RDOK", "G5DOK"},  {"G5RDZE", "G5DZE"},
    {"G5REPZ", "G5DZW"}, {"G5RJDR", "G5JDR"}, {"G5RJEW", "G5JEW"},  {"G5RJRO", "G5JRZ"},
    {"G5RJRW", "G5JRZ"}, {"G5RKRG", "G5PZG"}, {"G5RMĄŻ", "G5OSF"},  {"G5ROBJ", "G5DZE"},
    {"G5ROBR", "G5OBR"}, {"G5RPOD", "G5OSF"}, {"G5RPRZ", "G5DZW"},  {"G5RPWD", "G5JRZ"},
    {"G5RPWŁ", "G5JRZ"}, {"G5RSKD", "G5OSF"}, {"G5RSZD", "G5OSF"},  {"G5RWŁD", "G5JDR"},
    {"G5RWŁS", "G5JDR"}, {"G5RWPZ", "G5DZW"}, {"G5RŻONA", "G5OSF"},
};

// A value of each attribute type; G5KOD is a postal code.
const std::map<std::string, std::string> kValues = {
    {"DH", "2015.03.02-12:30:00"},
    {"DN", "2015.03.02"},
    {"FL", "12.5"},
    {"NO", "3"},
    {"UL", "1/2"},
    {"ZN", "Łąki"},
};

// In cp1250: SP declares every attribute type (the long texts with field 3
// 255) and relation type; ST defines every record type with all its
// attributes and relations; SO holds one object of each type with every
// attribute (G5DTW and G5DTU in the DH form "rrrr.mm.dd-gg:mm:ss"), a
// multiple one twice, and every relation but the element ones, which the
// components carry, pointing at an object of the file (a multiple one
// twice).
std::string catalogueFile() {
  std::map<std::string, std::string> typeOf;
  std::set<std::string> longTexts;
  for (const std::string& w : words(kLongTexts)) longTexts.insert(w);
  std::vector<std::string> l = {"SWDE.W.1.13.0;Katalog G5", "SP;"};
  for (const SpRow& row : kSpAttributes)
    for (const std::string& code : words(row.codes)) {
      typeOf[code] = row.type;
      const std::string size = longTexts.count(code)           ? "255"
                               : row.type == std::string("FL") ? "10,2"
                                                               : "";
      l.push_back("B," + code + "," + row.type + "," + size + ";");
    }
  for (const std::string& code : words(kSpRelations)) l.push_back("W," + code + ";");
  l.insert(l.end(), {"SX;", "ST;"});
  for (const TypeRow& t : kTypes) {
    l.push_back(std::string("TD,") + t.name + "," + t.base + ";");
    for (const std::string& w : words(t.attributes)) {
      l.push_back("TP," + codeOf(w) + ";");
      if (w.find('*') != std::string::npos) l.push_back("TPW;");
    }
    for (const std::string& w : words(t.relations)) {
      if (w.rfind("E:", 0) == 0) {
        l.push_back("WE," + codeOf(w) + ";");
        continue;
      }
      l.push_back("WR," + codeOf(w) + ";");
      if (w.find('*') != std::string::npos) l.push_back("WW;");
    }
    l.push_back("X;");
  }
  l.insert(l.end(), {"SX;", "SO;"});
  int record = 0;
  for (const TypeRow& t : kTypes) {
    const std::string name = t.name;
    l.push_back(std::string(t.base) + ",," + name + "," + name + "-1," + std::to_string(++record) +
                ",00;");
    const std::string base = t.base;
    if (base == "RP") l.push_back("P,G,5712345.12,6543210.34,;");
    if (base == "RO" || base == "RL") {
      // An area's ring or a line through points of the file.
      l.push_back("GL;");
      for (const char* point : {"G5PZG", "G5PZN", "G5POP"})
        l.push_back(std::string("P,P,") + point + "," + point + "-1;");
      if (base == "RO") l.insert(l.end(), {"P,P,G5PZG,G5PZG-1;", "PZ;"});
      l.push_back("GX;");
    }
    for (const std::string& w : words(t.attributes)) {
      const std::string code = codeOf(w);
      const std::string value = code == "G5KOD" ? "58-100" : kValues.at(typeOf.at(code));
      for (int n = w.find('*') != std::string::npos ? 2 : 1; n > 0; --n)
        l.push_back("D," + code + ",D," + value);
    }
    for (const std::string& w : words(t.relations)) {
      if (w.rfind("E:", 0) == 0) continue;
      const std::string code = codeOf(w);
      const std::string target = kTargets.at(code);
      for (int n = w.find('*') != std::string::npos ? 2 : 1; n > 0; --n)
        l.push_back("WG," + code + "," + target + "," + target + "-1;");
    }
    l.push_back("X;");
  }
  l.insert(l.end(), {"SX;", "SWDEX;"});
  std::string text;
  for (const std::string& line : l) text += line + "\r\n";
  return cp(text);
}

}  // namespace

// Every SP entry with its type, every record type with its base type, and
// each type's attributes and relations with their flags and levels, as the
// catalogue has them; the names with Polish letters load as cp1250.
TEST(ShippedMetadata, HoldsTheG5CatalogueOfBothProducers) {
  testsupport::CreatedRun r;
  Metadata model;
  bzRun<Owner> owner(r);
  bzMdAnalyzer loader(&owner, 700);
  loader.annexMetadata = &model;
  try {
    loader.loadFromFileXML();  // metadata_def.xml beside the test programs, as beside olven
  } catch (const plat::Exception& e) {
    FAIL() << plat::cp1250ToUtf8(e.Message());
  }

  EXPECT_EQ(bzMdAnalyzer::m_schemaDate, "2026.12.13");
  EXPECT_EQ(bzMdAnalyzer::m_schemaVersion, "2");
  EXPECT_EQ(bzMdAnalyzer::m_schemaProfile, cp("Katalog obiektów G5"));

  AttribsSection* sp = model.getAttribsSection();
  std::map<std::string, std::string> attributes, expectedAttributes;
  for (AttribType* a = sp->getFirstAttributeType(); a; a = sp->getNextAttributeType())
    attributes[a->name] = a->type;
  for (const SpRow& row : kSpAttributes)
    for (const std::string& code : words(row.codes)) expectedAttributes[cp(code)] = row.type;
  expectSame(attributes, expectedAttributes, "SP attribute");
  std::map<std::string, std::string> relations, expectedRelations;
  for (RelationType* t = sp->getFirstRelationType(); t; t = sp->getNextRelationType())
    relations[t->name] = "";
  for (const std::string& code : words(kSpRelations)) expectedRelations[cp(code)] = "";
  expectSame(relations, expectedRelations, "SP relation");
  // Ł, Ą and Ż as their cp1250 bytes.
  EXPECT_TRUE(sp->isAttributeTypePresent("G5RW\xA3"));
  EXPECT_TRUE(sp->isRelationTypePresent("G5RM\xA5\xAF"));
  EXPECT_TRUE(sp->isRelationTypePresent("G5R\xAFONA"));

  TypesSection* st = model.getTypesSection();
  std::map<std::string, std::string> types, expectedTypes;
  for (RecordType* t = st->getFirstType(); t; t = st->getNextType()) types[t->name] = described(t);
  for (const TypeRow& row : kTypes) expectedTypes[row.name] = described(row);
  expectSame(types, expectedTypes, "record type");
}

// The file in ISO-8859-2, the code page the syntax check takes names in
// (G5RMĄŻ); the check reads the names as cp1250.
TEST(ShippedMetadata, AFileOfTheCatalogueHasNoFinding) {
  bzSemanticProcess::setReferenceFile("");  // the shipped file, read afresh
  std::string content = catalogueFile();
  plat::convertPolishLetters(content, plat::kRowCp1250, plat::kRowIso88592);
  testsupport::TempFile file(content);
  testsupport::RunObjects r;
  r.files.addFile(plat::extractFileName(file.path()), file.path());
  ASSERT_TRUE(r.report.Create(&r.files));
  {
    bzRun<bzSemanticProcess> p(&r.files, &r.report, &r.settings, &r.state);
    p.start();
    p.waitFor();
    ASSERT_FALSE(p.failedCritically()) << plat::cp1250ToUtf8(p.criticalMessage());
  }
  // No finding, and the statistics of what was read: one object of each
  // type.
  int types = 0;
  for (const testsupport::ReportLine& l : testsupport::drain(r.report)) {
    if (l.fileIdx != -1) ADD_FAILURE() << l;
    if (l.text.rfind("Typ: ", 0) == 0 && l.text.ends_with(" - 1")) ++types;
  }
  EXPECT_EQ(types, 39);
  EXPECT_EQ(r.state.getTotalErrorsNum(), 0u);
  EXPECT_EQ(r.state.getTotalWarnsNum(), 0u);
}
