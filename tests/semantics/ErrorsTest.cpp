#include <gtest/gtest.h>

#include <vector>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "semantics/Smerrors.h"
#include "syntax/Sxcodes.h"

using namespace swde;

namespace {

TEST(SemanticErrors, TableMessagesAreFormattedCp1250) {
  struct Case {
    int code;
    std::vector<TVarRec> args;
    const char* utf8;
  };
  const std::vector<Case> cases = {
      {2001, {TVarRec("G5IDD")}, "Atrybut G5IDD zadeklarowany wcześniej"},
      {2008, {}, "Brak sekcji deklaracji atrybutów i wiązań (SP)"},
      {3003,
       {TVarRec("G5IDD"), TVarRec("G5DZE")},
       "Brak wymaganego atrybutu G5IDD w definicji typu G5DZE - niezgodność z załącznikiem"},
      {3014, {}, "Brak sekcji definicji typów (ST)"},
      // the typo of the stored text stays
      {6002,
       {TVarRec("G5RPOD"), TVarRec("G5DZE")},
       "Relacja G5RPOD nie jest zdefinowana dla rekordu G5DZE"},
      // one placeholder, two arguments: the second is left out
      {6007,
       {TVarRec("G5DZE"), TVarRec("załączniku")},
       "Brak definicji rekordu G5DZE w sekcji metadanych"},
      {6020,
       {TVarRec("G5DTU"), TVarRec("G5DZE")},
       "Niepoprawny format daty i czasu atrybutu G5DTU w obiekcie G5DZE lub nieprawidłowy znak - "
       "spodziewana data i czas w formacie: rrrr.mm.dd-gg:mm:ss[.sssss]"},
      {6027,
       {TVarRec("G5KLU"), TVarRec("G5RKLU"), TVarRec("1+")},
       "Niepoprawna ilość obiektów składowych wskazujących na obiekt G5KLU, poprzez relację "
       "G5RKLU. Spodziewana krotność '1+'"},
      // the blank at the end stays
      {6030,
       {TVarRec("G5BUD")},
       "Obiekt wskazywany przez relację topologiczną z obiektu G5BUD nie istnieje "},
      {6034,
       {TVarRec("G5DZE"), TVarRec("PL.1")},
       "Wielokrotne wystąpienie aktualnej wersji obiektu G5DZE o identyfikatorze obiektu "
       "równym: PL.1"},
      {6036,
       {TVarRec("G5DZE")},
       "Obiekt G5DZE powinien posiadać wypełnione pole identyfikatora obiektu"},
      // a code without a text
      {6037, {TVarRec("x")}, "Brak opisu błędu!"},
      {2000, {}, "Brak opisu błędu!"},
  };
  for (const Case& c : cases) {
    smError e(static_cast<smErrorCode>(c.code), c.args.empty() ? nullptr : c.args.data(),
              static_cast<int>(c.args.size()) - 1);
    EXPECT_EQ(e.message, plat::cp(c.utf8)) << c.code;
    EXPECT_EQ(e.code, c.code);
  }
}

TEST(SemanticErrors, StoredTextsAreCp1250Bytes) {
  // In cp1250 "ś" is 0x9C, "ż" 0xBF, "ł" 0xB3 and "ę" 0xEA.
  EXPECT_EQ(smErrorText(2001), "Atrybut %s zadeklarowany wcze\x9Cniej");
  EXPECT_EQ(smErrorText(6005),
            "Data weryfikacji obiektu %s wcze\x9Cniejsza ni\xBF data jego utworzenia");
  EXPECT_EQ(smNoErrorDescription(),
            "Brak opisu b\xB3\xEA"
            "du!");
  // Without arguments the stored text stays as it is.
  smError bare(seImproperFraction);
  EXPECT_EQ(bare.message, smErrorText(6017));
  EXPECT_EQ(smError(static_cast<smErrorCode>(1)).message, smNoErrorDescription());

  // Every code of the three groups has a text, and only those.
  int count = 0;
  for (int c = 0; c < 7000; ++c)
    if (!smErrorText(c).empty()) ++count;
  EXPECT_EQ(count, 58);
  for (int c = 2001; c <= 2008; ++c) EXPECT_FALSE(smErrorText(c).empty()) << c;
  for (int c = 3001; c <= 3014; ++c) EXPECT_FALSE(smErrorText(c).empty()) << c;
  for (int c = 6001; c <= 6036; ++c) EXPECT_FALSE(smErrorText(c).empty()) << c;
}

TEST(SemanticErrors, FullFormCarriesPlaceAndObject) {
  const TVarRec args[] = {TVarRec("G5KOD"), TVarRec("G5ADR")};
  smError e(seBadCharInValue, smError::kSectionSO, smError::kWarning, 12, 5000000000ull, args, 1,
            "G5ADR");
  EXPECT_EQ(e.line, 12u);
  EXPECT_EQ(e.position, 5000000000ull);
  EXPECT_EQ(e.section, 49);
  EXPECT_EQ(e.kind, 1);
  EXPECT_EQ(e.code, 6033);
  EXPECT_EQ(e.objectName, "G5ADR");
  EXPECT_EQ(e.message, plat::cp("Nieprawidłowy znak w wartości atrybutu G5KOD w obiekcie G5ADR"));

  smError shortForm(seNoSectionST, nullptr, -1);
  EXPECT_EQ(shortForm.line, 0u);
  EXPECT_EQ(shortForm.position, 0u);
  EXPECT_EQ(shortForm.section, 0);
  EXPECT_EQ(shortForm.kind, 0);
  EXPECT_EQ(shortForm.objectName, "");
}

TEST(SemanticErrors, ArgumentsAreNeverReadAsFormat) {
  const TVarRec args[] = {TVarRec("%s%d%n"), TVarRec("T")};
  smError e(seMissingAttrib, args, 1);
  EXPECT_EQ(e.message, "Brak wymaganego atrybutu %s%d%n w rekordzie T");
  // Too few arguments is a fault of the caller, reported by the formatter.
  EXPECT_THROW(smError(seMissingAttrib, args, 0), plat::EFormatError);
}

// The forms with a text of their own: the text takes the place of the
// table's, under the same rule (formatted with arguments, as it stands
// without, "Brak opisu błędu!" when empty), and the section code is kept.
TEST(SemanticErrors, OwnTextFormsFollowTheTableRule) {
  struct Case {
    sxSectionCode section;
    int code;
    const char* format;  // UTF-8
    std::vector<TVarRec> args;
    const char* utf8;
  };
  const std::vector<Case> cases = {
      {scSP,
       2001,
       "Atrybut %s w sekcji %s",
       {TVarRec("G5IDD"), TVarRec("SP")},
       "Atrybut G5IDD w sekcji SP"},
      {scST,
       3013,
       "Rekord %s: %d definicje",
       {TVarRec("G5DZE"), TVarRec(2)},
       "Rekord G5DZE: 2 definicje"},
      // the code's table text plays no part
      {scSO, 6010, "Wiązanie %s", {TVarRec("G5RJDR")}, "Wiązanie G5RJDR"},
      // an argument is never read as a format
      {scSO, 6033, "Wartość '%s'", {TVarRec("%s%d")}, "Wartość '%s%d'"},
      // without arguments the text stays as it stands, placeholders and all
      {scSD, 6001, "100% pól %s", {}, "100% pól %s"},
      // an empty text has no message, with or without arguments
      {scSG, 6001, "", {}, "Brak opisu błędu!"},
      {scSN, 6001, "", {TVarRec("G5IDD")}, "Brak opisu błędu!"},
      {scNone, 2000, "", {}, "Brak opisu błędu!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const TVarRec* args = c.args.empty() ? nullptr : c.args.data();
    const int high = static_cast<int>(c.args.size()) - 1;
    const auto code = static_cast<smErrorCode>(c.code);

    smError shortForm(code, c.section, plat::cp(c.format), args, high);
    EXPECT_EQ(shortForm.message, plat::cp(c.utf8));
    EXPECT_EQ(shortForm.code, c.code);
    EXPECT_EQ(shortForm.section, static_cast<int>(c.section));
    EXPECT_EQ(shortForm.line, 0u);
    EXPECT_EQ(shortForm.position, 0u);
    EXPECT_EQ(shortForm.kind, 0);
    EXPECT_EQ(shortForm.objectName, "");

    smError full(code, c.section, smError::kWarning, 7, 5000000000ull, plat::cp(c.format), args,
                 high, "G5DZE");
    EXPECT_EQ(full.message, plat::cp(c.utf8));
    EXPECT_EQ(full.code, c.code);
    EXPECT_EQ(full.section, static_cast<int>(c.section));
    EXPECT_EQ(full.line, 7u);
    EXPECT_EQ(full.position, 5000000000ull);
    EXPECT_EQ(full.kind, 1);
    EXPECT_EQ(full.objectName, "G5DZE");
  }
  // Too few arguments is the caller's fault, reported by the formatter.
  const TVarRec one[] = {TVarRec("G5IDD")};
  EXPECT_THROW(smError(seMissingAttrib, scSO, "%s w %s", one, 0), plat::EFormatError);
  EXPECT_THROW(smError(seMissingAttrib, scSO, smError::kError, 1, 1, "%s w %s", one, 0),
               plat::EFormatError);
}

}  // namespace
