/*
 * Tests the reader class PlikSW through both of its walks over a file: the structural one, where
 * ustawNaKolejnaSekcje moves to a section and dajKolejnyRekord hands out its records until
 * S_FALSE, and the linear one, where dajLinie hands out single lines until a null line. The tests
 * check the line and record accessors, the trimming and comment switches, and error reporting,
 * both through dajOpisBledu and through the thread's error information. They also cover open
 * failures and the static conversion and CRC services. The walks share one reader state: after a
 * linear read the structural calls fail until resetuj.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CodePage.h"
#include "platform/ComPtr.h"
#include "reader/PlikSW.h"
#include "support/TempFile.h"

using namespace swde;
using plat::HRESULT;

namespace {

using plat::ComPtr;

// Converts a returned BSTR to cp1250 text and frees it, so each check on a returned string leaks
// nothing; the BSTR must not be used after this call.
std::string take(plat::BSTR b) {
  std::string s = plat::cp1250FromBstr(b);
  plat::SysFreeString(b);
  return s;
}

// Twenty-six CR LF lines: the header, sections SP, ST and SO each closed by SX, then SWDEX. It has
// comment lines C both between records and inside the TD record, an empty line inside the RO
// record, and blanks around the B and D fields. The tests index this text: lines[i] is file line i
// + 1.
const std::string kFile =
    "SWDE.W.1.13.0;plik do testu\r\n"
    "SP;\r\n"
    "B,G5IDD,ZN, 1 ;\r\n"
    "C;komentarz w sekcji\r\n"
    "W,G5DZE;\r\n"
    "SX;\r\n"
    "ST;\r\n"
    "TD,G5DZE,RO;\r\n"
    "C;komentarz w rekordzie\r\n"
    "TP,G5IDD;\r\n"
    "X;\r\n"
    "SX;\r\n"
    "SO;\r\n"
    "RO,G5DZE,,1,,;\r\n"
    "GL;\r\n"
    "P,P,G5PKT,2;\r\n"
    "\r\n"
    "PZ;\r\n"
    "GX;\r\n"
    "D,G5IDD,D,  146501_1.0001.12 ;\r\n"
    "X;\r\n"
    "RP,G5PKT,,2,,;\r\n"
    "P,G,5712345.12,6543210.34,;\r\n"
    "X;\r\n"
    "SX;\r\n"
    "SWDEX;\r\n";

// Each test gets a fresh reader; file_ keeps the temporary file alive for as long as the fixture,
// so the opened file outlives every read in the test.
class Reader : public ::testing::Test {
 protected:
  // A failing ASSERT here returns from this helper only, so the calling test goes on after a
  // failed open.
  void open(const std::string& content, HRESULT expected = plat::S_OK) {
    file_ = std::make_unique<testsupport::TempFile>(content);
    ASSERT_EQ(reader_->otworz(file_->path(), 0), expected);
  }

  // Collects the record types of the current section. Every call must end with S_FALSE and a null
  // record; any other failing result is reported and also ends the loop.
  std::vector<int> recordTypesOfSection() {
    std::vector<int> types;
    for (;;) {
      ComPtr<RekordSW> rec;
      const HRESULT hr = reader_->dajKolejnyRekord(&rec);
      if (hr != plat::S_OK) {
        EXPECT_EQ(hr, plat::S_FALSE);
        EXPECT_FALSE(rec);
        break;
      }
      types.push_back(rec->recordType());
    }
    return types;
  }

  std::unique_ptr<testsupport::TempFile> file_;
  ComPtr<PlikSW> reader_{new PlikSW()};
};

// The header "SWDE.W.1.13.0" gives file type lcSWDE and version 1.13.
TEST_F(Reader, StructuralWalkOfEverySection) {
  open(kFile);
  std::int32_t type = 0;
  ASSERT_EQ(reader_->dajTypPliku(&type), plat::S_OK);
  EXPECT_EQ(type, lcSWDE);
  double version = 0;
  ASSERT_EQ(reader_->dajWersjePliku(&version), plat::S_OK);
  EXPECT_DOUBLE_EQ(version, 1.13);

  // Right after opening no section is in hand.
  RekordSW* none = reinterpret_cast<RekordSW*>(1);
  // none starts as a non-null sentinel, so the check below shows the call writes null on S_FALSE.
  EXPECT_EQ(reader_->dajKolejnyRekord(&none), plat::S_FALSE);
  EXPECT_EQ(none, nullptr);

  struct Section {
    std::int32_t code;
    std::vector<int> records;
  };
  // The C line between B and W is no record, so SP yields only B and W; ST yields TD, whose
  // comment line stays inside it.
  const Section expected[] = {
      {scSP, {lcB, lcW}},
      {scST, {lcTD}},
      {scSO, {lcRO, lcRP}},
  };
  for (const Section& s : expected) {
    std::int32_t code = 0;
    ASSERT_EQ(reader_->ustawNaKolejnaSekcje(&code), plat::S_OK);
    EXPECT_EQ(code, s.code);
    std::int32_t current = 0;
    reader_->dajTypSekcji(&current);
    EXPECT_EQ(current, s.code);
    EXPECT_EQ(recordTypesOfSection(), s.records) << s.code;
  }
  // code starts at -1 to show that the end of the sections writes 0. A second call after the end
  // still gives S_FALSE.
  std::int32_t code = -1;
  EXPECT_EQ(reader_->ustawNaKolejnaSekcje(&code), plat::S_FALSE);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(reader_->ustawNaKolejnaSekcje(&code), plat::S_FALSE);
  // The end-of-file checks found nothing.
  std::uint32_t kod, linia;
  plat::BSTR opis;
  EXPECT_EQ(reader_->dajOpisBledu(&kod, &linia, &opis), plat::S_FALSE);
}

// Skipping comment lines is on by default: the TD record counts 3 lines, and 4 once
// pomijajKomentarze(0) switches it off and reports the old setting 1.
TEST_F(Reader, RecordLinesWithAndWithoutComments) {
  open(kFile);
  std::int32_t code;
  reader_->ustawNaKolejnaSekcje(&code);  // SP
  reader_->ustawNaKolejnaSekcje(&code);  // ST: the SP records are read past
  ASSERT_EQ(code, scST);
  ComPtr<RekordSW> rec;
  ASSERT_EQ(reader_->dajKolejnyRekord(&rec), plat::S_OK);
  EXPECT_TRUE(rec->complete());
  std::uint32_t n = 0;
  rec->dajIloscLinii(&n);
  EXPECT_EQ(n, 3u);  // TD, TP, X: the comment line is skipped
  std::int32_t previous = -1;
  EXPECT_EQ(rec->pomijajKomentarze(0, &previous), plat::S_OK);
  EXPECT_EQ(previous, 1);
  rec->dajIloscLinii(&n);
  EXPECT_EQ(n, 4u);
  std::vector<int> codes;
  for (std::uint32_t i = 0; i < n; ++i) {
    ComPtr<LiniaSW> line;
    ASSERT_EQ(rec->dajLinie(i, &line), plat::S_OK);
    std::int32_t t;
    line->dajTypLinii(&t);
    codes.push_back(t);
  }
  EXPECT_EQ(codes, (std::vector<int>{lcTD, lcC, lcTP, lcX}));
  // An index equal to the line count is out of range; the sentinel shows that the out pointer is
  // cleared even on E_INVALIDARG.
  LiniaSW* past = reinterpret_cast<LiniaSW*>(1);
  EXPECT_EQ(rec->dajLinie(n, &past), plat::E_INVALIDARG);
  EXPECT_EQ(past, nullptr);
  EXPECT_EQ(rec->dajLinie(0, nullptr), plat::E_POINTER);
  // Switching skipping back on with a null pointer for the old setting is allowed; index 1 is then
  // TP again instead of the comment.
  rec->pomijajKomentarze(1, nullptr);
  ComPtr<LiniaSW> second;
  ASSERT_EQ(rec->dajLinie(1, &second), plat::S_OK);
  std::int32_t t;
  second->dajTypLinii(&t);
  EXPECT_EQ(t, lcTP);
  std::uint32_t pos = 0;
  // A record's position is the byte offset of its first line in the file.
  rec->dajPozycjeWPliku(&pos);
  EXPECT_EQ(pos, kFile.find("TD,"));
}

// The empty line inside RO counts as a skippable line, like a comment: 7 lines with skipping, 8
// without.
TEST_F(Reader, EmptyLinesInsideARecordAreSkippedWithComments) {
  open(kFile);
  std::int32_t code;
  // Three section moves reach SO, the third section.
  for (int i = 0; i < 3; ++i) reader_->ustawNaKolejnaSekcje(&code);
  ASSERT_EQ(code, scSO);
  ComPtr<RekordSW> ro;
  ASSERT_EQ(reader_->dajKolejnyRekord(&ro), plat::S_OK);
  std::uint32_t n;
  ro->dajIloscLinii(&n);
  EXPECT_EQ(n, 7u);  // RO GL P PZ GX D X
  ro->pomijajKomentarze(0, nullptr);
  ro->dajIloscLinii(&n);
  EXPECT_EQ(n, 8u);
}

// Every line is read linearly, without the structural walk, so each can be taken by its index.
TEST_F(Reader, LineFieldsWithAndWithoutTrimming) {
  open(kFile);
  std::vector<ComPtr<LiniaSW>> lines;
  for (;;) {
    ComPtr<LiniaSW> l;
    ASSERT_EQ(reader_->dajLinie(&l), plat::S_OK);
    if (!l) break;
    lines.push_back(std::move(l));
  }
  ASSERT_EQ(lines.size(), 27u);  // 26 lines and the empty one after the last line feed
  LiniaSW& d = *lines[19];
  std::int32_t t;
  d.dajTypLinii(&t);
  ASSERT_EQ(t, lcD);
  std::uint32_t count = 0;
  EXPECT_EQ(d.dajIloscPol(&count), plat::S_OK);
  EXPECT_EQ(count, 4u);
  plat::Variant v;
  plat::BSTR text = nullptr;
  // The free text of a D line holds the rest of the line, its ';' included.
  ASSERT_EQ(d.dajPole(3, v.raw(), &text), plat::S_OK);
  EXPECT_EQ(take(text), "146501_1.0001.12 ;");
  EXPECT_EQ(v.vt(), plat::VT_BSTR);
  // Blanks around a field are cut while insignificant characters are skipped.
  LiniaSW& b = *lines[2];
  // With skipping on, field 3 of the B line " 1 " comes back as "1".
  ASSERT_EQ(b.dajPole(3, v.raw(), &text), plat::S_OK);
  EXPECT_EQ(take(text), "1");
  std::int32_t previous = 0;
  // Switching off gives the untrimmed text, while the variant still holds the number 1 as VT_UI4.
  b.pomijajZnakiNieznaczace(0, &previous);
  EXPECT_EQ(previous, 1);
  ASSERT_EQ(b.dajPole(3, v.raw(), &text), plat::S_OK);
  EXPECT_EQ(take(text), " 1 ");
  EXPECT_EQ(v.vt(), plat::VT_UI4);
  EXPECT_EQ(v.raw()->ulVal, 1u);
  ASSERT_EQ(d.dajPole(0, v.raw(), &text), plat::S_OK);
  EXPECT_EQ(take(text), "D");
  // Index 4 equals the field count of the D line, so it is out of range; a null variant or a null
  // text pointer gives E_POINTER.
  EXPECT_EQ(d.dajPole(4, v.raw(), &text), plat::E_INVALIDARG);
  EXPECT_EQ(d.dajPole(0, nullptr, &text), plat::E_POINTER);
  EXPECT_EQ(d.dajPole(0, v.raw(), nullptr), plat::E_POINTER);

  // Typed values: the RO identifier is a string, the P coordinates doubles.
  LiniaSW& p = *lines[22];
  ASSERT_EQ(p.dajPole(2, v.raw(), &text), plat::S_OK);
  EXPECT_EQ(v.vt(), plat::VT_R8);
  EXPECT_DOUBLE_EQ(v.raw()->dblVal, 5712345.12);
  EXPECT_EQ(take(text), "5712345.12");
  ASSERT_EQ(p.dajPole(4, v.raw(), &text), plat::S_OK);
  EXPECT_EQ(v.vt(), plat::VT_EMPTY);
  EXPECT_EQ(text, nullptr);  // an empty field gives no text

  // Comment, separator, representation, number, position.
  LiniaSW& header = *lines[0];
  plat::BSTR comment = nullptr;
  ASSERT_EQ(header.dajKomentarz(&comment), plat::S_OK);
  EXPECT_EQ(take(comment), "plik do testu");
  std::int32_t sep = 0;
  header.jestSeparatorLinii(&sep);
  EXPECT_EQ(sep, 1);
  plat::BSTR repr = nullptr;
  header.dajReprezentacje(&repr);
  EXPECT_EQ(take(repr), "SWDE.W.1.13.0;plik do testu");
  std::uint32_t number = 0, position = 0;
  lines[13]->dajNumerLinii(&number);
  lines[13]->dajPozycjeWPliku(&position);
  EXPECT_EQ(number, 14u);
  EXPECT_EQ(position, kFile.find("RO,"));
  bool ok = false;
  lines[13]->jestPoprawnaSyntaktycznie(&ok);
  EXPECT_TRUE(ok);
  lines[13]->jestPoprawnaWKontekscie(&ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(lines[13]->jestPoprawnaSyntaktycznie(nullptr), plat::E_POINTER);
}

TEST_F(Reader, LinesWithErrorsHideTheirFields) {
  open("SWDE.W.1.13.0;\nSO;\nQQ,1;komentarz\nRO,G5DZE,,1;\nSX;\nSWDEX;\n");
  std::vector<ComPtr<LiniaSW>> lines;
  for (ComPtr<LiniaSW> l; reader_->dajLinie(&l) == plat::S_OK && l;) lines.push_back(std::move(l));
  ASSERT_GE(lines.size(), 4u);
  for (int i : {2, 3}) {
    LiniaSW& bad = *lines[i];
    std::uint32_t count = 7;
    EXPECT_EQ(bad.dajIloscPol(&count), plat::S_FALSE);
    EXPECT_EQ(count, 0u);
    plat::Variant v;
    plat::BSTR text = nullptr;
    EXPECT_EQ(bad.dajPole(0, v.raw(), &text), plat::S_FALSE);
    EXPECT_EQ(bad.dajKomentarz(&text), plat::S_FALSE);
    std::int32_t sep;
    EXPECT_EQ(bad.jestSeparatorLinii(&sep), plat::S_FALSE);
  }
  std::uint32_t kod = 0, linia = 0;
  plat::BSTR opis = nullptr;
  // The error carries the code, the 1-based line number and a cp1250 description.
  ASSERT_EQ(lines[2]->dajOpisBledu(&kod, &linia, &opis), plat::S_OK);
  EXPECT_EQ(kod, 121u);
  EXPECT_EQ(linia, 3u);
  EXPECT_EQ(take(opis), "Nierozpoznany typ linii : QQ");
  ASSERT_EQ(lines[3]->dajOpisBledu(&kod, &linia, &opis), plat::S_OK);
  EXPECT_EQ(kod, 122u);
  plat::SysFreeString(opis);
  // A clean line has no error: S_FALSE with a null text. A null code pointer gives E_POINTER.
  EXPECT_EQ(lines[1]->dajOpisBledu(&kod, &linia, &opis), plat::S_FALSE);
  EXPECT_EQ(opis, nullptr);
  EXPECT_EQ(lines[1]->dajOpisBledu(nullptr, &linia, &opis), plat::E_POINTER);
  std::int32_t t;
  lines[2]->dajTypLinii(&t);
  // An unrecognised line has type 0.
  EXPECT_EQ(t, 0);
}

TEST_F(Reader, RecordsCutShort) {
  // The second RO breaks the first record; an unknown line inside a record
  // stays in it; a stray record line outside records is read past.
  open(
      "SWDE.W.1.13.0;\nSO;\n"
      "RD,G5KLU,,1,,;\nD,G5OFU,D,R;\n"
      "RD,G5KLU,,2,,;\nQQ,x;\nD,G5OFU,D,R;\nX;\n"
      "D,G5OFU,D,R;\n"
      "RD,G5KLU,,3,,;\nX;\nSX;\nSWDEX;\n");
  std::int32_t code;
  ASSERT_EQ(reader_->ustawNaKolejnaSekcje(&code), plat::S_OK);
  struct Expect {
    std::uint32_t lines;
    bool complete;
  };
  // The first RD is cut by the second after 2 lines and is incomplete. The second holds RD, QQ, D
  // and X, so 4 lines, complete. The stray D is read past. The third has RD and X.
  const Expect expected[] = {{2, false}, {4, true}, {2, true}};
  for (const Expect& e : expected) {
    ComPtr<RekordSW> rec;
    ASSERT_EQ(reader_->dajKolejnyRekord(&rec), plat::S_OK);
    std::uint32_t n;
    rec->dajIloscLinii(&n);
    EXPECT_EQ(n, e.lines);
    EXPECT_EQ(rec->complete(), e.complete);
  }
  ComPtr<RekordSW> r;
  // After the last record the section ends, and SX followed by SWDEX leaves no further section.
  EXPECT_EQ(reader_->dajKolejnyRekord(&r), plat::S_FALSE);
  EXPECT_EQ(reader_->ustawNaKolejnaSekcje(&code), plat::S_FALSE);
}

TEST_F(Reader, RecordCutByTheEndOfTheFile) {
  // The file ends inside the RD record, with no X, SX or SWDEX.
  open("SWDE.W.1.13.0;\nSO;\nRD,G5KLU,,1,,;\nD,G5OFU,D,R;\n");
  std::int32_t code;
  ASSERT_EQ(reader_->ustawNaKolejnaSekcje(&code), plat::S_OK);
  ComPtr<RekordSW> rec;
  ASSERT_EQ(reader_->dajKolejnyRekord(&rec), plat::S_OK);
  EXPECT_FALSE(rec->complete());
  EXPECT_TRUE(rec->errorSeen());  // the end-of-file check found the open record
  std::uint32_t n;
  rec->dajIloscLinii(&n);
  EXPECT_EQ(n, 2u);
  // The end-of-file error travels on the empty last line, which the record
  // holds among its free lines.
  rec->pomijajKomentarze(0, nullptr);
  rec->dajIloscLinii(&n);
  ASSERT_EQ(n, 3u);
  ComPtr<LiniaSW> last;
  ASSERT_EQ(rec->dajLinie(2, &last), plat::S_OK);
  std::uint32_t kod, linia;
  plat::BSTR opis = nullptr;
  ASSERT_EQ(last->dajOpisBledu(&kod, &linia, &opis), plat::S_OK);
  // Code 210 is the error carried by that empty last line.
  EXPECT_EQ(kod, 210u);
  plat::SysFreeString(opis);
}

// Sections with no records yield S_FALSE on the first record request, and the walk then moves on
// to the next section.
TEST_F(Reader, SectionWithoutRecords) {
  open("SWDE.W.1.13.0;\nSP;\nSX;\nSO;\nSX;\nSWDEX;\n");
  std::int32_t code;
  ASSERT_EQ(reader_->ustawNaKolejnaSekcje(&code), plat::S_OK);
  EXPECT_EQ(recordTypesOfSection(), std::vector<int>{});
  ASSERT_EQ(reader_->ustawNaKolejnaSekcje(&code), plat::S_OK);
  EXPECT_EQ(code, scSO);
  EXPECT_EQ(recordTypesOfSection(), std::vector<int>{});
}

// Once a line has been read linearly, both structural calls fail with E_FAIL and set error
// information with a description, the IPlikSW interface id and the source name.
TEST_F(Reader, LinearModeRefusesTheStructuralWalkUntilReset) {
  open(kFile);
  ComPtr<LiniaSW> header;
  ASSERT_EQ(reader_->dajLinie(&header), plat::S_OK);
  std::int32_t t;
  header->dajTypLinii(&t);
  EXPECT_EQ(t, lcSWDE);  // the header comes first
  // Error information is cleared first, so GetErrorInfo sees only what the next call sets.
  plat::ClearErrorInfo();
  std::int32_t code;
  EXPECT_EQ(reader_->ustawNaKolejnaSekcje(&code), plat::E_FAIL);
  plat::ErrorInfo info;
  ASSERT_TRUE(plat::GetErrorInfo(info));
  EXPECT_EQ(info.description,
            plat::cp("Wywołanie niewłaściwej metody dostępu do danych w sposób strukturalny. "
                     "Aktywny jest tryb odczytu liniowego z pliku."));
  EXPECT_EQ(info.iid, IID_IPlikSW);
  EXPECT_EQ(info.source, "OLVENLIB.PlikSW");
  ComPtr<RekordSW> r;
  EXPECT_EQ(reader_->dajKolejnyRekord(&r), plat::E_FAIL);

  // After resetuj the structural walk works again and starts at SP.
  ASSERT_EQ(reader_->resetuj(), plat::S_OK);
  ASSERT_EQ(reader_->ustawNaKolejnaSekcje(&code), plat::S_OK);
  EXPECT_EQ(code, scSP);
  // Mixing back: lines after the structural walk continue where it stopped.
  ComPtr<LiniaSW> next;
  ASSERT_EQ(reader_->dajLinie(&next), plat::S_OK);
  next->dajTypLinii(&t);
  EXPECT_EQ(t, lcB);
}

// The record is released before resetuj. After the reset the header is the first line again, and
// the position is past its bytes.
TEST_F(Reader, ResetGivesTheStateOfOpen) {
  open(kFile);
  std::int32_t code;
  reader_->ustawNaKolejnaSekcje(&code);
  ComPtr<RekordSW> r;
  reader_->dajKolejnyRekord(&r);
  r.reset();
  ASSERT_EQ(reader_->resetuj(), plat::S_OK);
  std::uint64_t pos = 1;
  // The header was read again, and it is the first line handed out.
  ComPtr<LiniaSW> header;
  ASSERT_EQ(reader_->dajLinie(&header), plat::S_OK);
  std::int32_t t;
  header->dajTypLinii(&t);
  EXPECT_EQ(t, lcSWDE);
  reader_->dajPozycjeWPliku(&pos);
  EXPECT_GT(pos, 0u);
}

// The header "SWDF" is not recognised: open gives S_FALSE with error 104, and the reader stays
// closed, so dajLinie fails with "Plik nie jest otwarty".
TEST_F(Reader, OpenFailures) {
  // An unrecognised header: S_FALSE, closed, the error readable.
  open("SWDF.W.1.13.0;\n", plat::S_FALSE);
  std::uint32_t kod = 0, linia = 0;
  plat::BSTR opis = nullptr;
  ASSERT_EQ(reader_->dajOpisBledu(&kod, &linia, &opis), plat::S_OK);
  EXPECT_EQ(kod, 104u);
  EXPECT_EQ(take(opis), "Nierozpoznany format pliku");
  ComPtr<LiniaSW> l;
  plat::ClearErrorInfo();
  EXPECT_EQ(reader_->dajLinie(&l), plat::E_FAIL);
  plat::ErrorInfo info;
  ASSERT_TRUE(plat::GetErrorInfo(info));
  EXPECT_EQ(info.description, "Plik nie jest otwarty");

  // A missing file: a failing result naming the file and the reason.
  ComPtr<PlikSW> other(new PlikSW());
  // The message for a missing file names the file and the reason.
  EXPECT_TRUE(plat::FAILED(other->otworz(std::string("/nonexistent/x.swd"), 0)));
  ASSERT_TRUE(plat::GetErrorInfo(info));
  EXPECT_EQ(info.description,
            plat::cp("Nie można otworzyć pliku: /nonexistent/x.swd (plik nie istnieje)"));

  // A name with a NUL inside is refused, not cut.
  ComPtr<PlikSW> nul(new PlikSW());
  // The explicit length 10 keeps the NUL inside the name; building from a pointer alone would end
  // the string at it.
  const std::u16string withNul(u"/tmp\0x.swd", 10);
  plat::BStr nulName(
      plat::SysAllocStringLen(withNul.data(), static_cast<std::uint32_t>(withNul.size())));
  EXPECT_EQ(nul->otworz(nulName.get(), 0), plat::E_INVALIDARG);
  ASSERT_TRUE(plat::GetErrorInfo(info));
  EXPECT_NE(info.description.find("niedozwolony znak"), std::string::npos);

  // Opening twice.
  testsupport::TempFile f(kFile);
  ComPtr<PlikSW> twice(new PlikSW());
  // A second open on an already open reader fails with E_FAIL.
  ASSERT_EQ(twice->otworz(f.path(), 1), plat::S_OK);
  EXPECT_EQ(twice->otworz(f.path(), 1), plat::E_FAIL);
  ASSERT_TRUE(plat::GetErrorInfo(info));
  EXPECT_EQ(info.description, plat::cp("Plik jest już otwarty"));
}

TEST_F(Reader, PathAsBstrIsUtf8) {
  const char* dir = std::getenv("TMPDIR");
  // The path holds non-ASCII UTF-8 bytes; the pid suffix keeps concurrent runs from sharing the
  // file.
  const std::string path = std::string(dir && *dir ? dir : "/tmp") +
                           "/olvtest_\xC5\x82\xC4\x85ka_" + std::to_string(::getpid()) +
                           ".swd";  // "łąka" in UTF-8
  FILE* w = std::fopen(path.c_str(), "wb");
  ASSERT_NE(w, nullptr);
  std::fputs(kFile.c_str(), w);
  std::fclose(w);
  // The path goes in as a UTF-16 BSTR, and the reader must find the UTF-8 named file from it.
  const std::u16string wide = plat::utf8ToUtf16(path);
  plat::BStr name(plat::SysAllocStringLen(wide.data(), static_cast<std::uint32_t>(wide.size())));
  EXPECT_EQ(reader_->otworz(name.get(), 0), plat::S_OK);
  std::remove(path.c_str());
}

// Error information is cp1250 text: a file name in the file system's UTF-8,
// given either way, is shown converted (a letter cp1250 lacks as '?'), also
// for a FIFO, which is refused at once.
TEST_F(Reader, OpenFailuresNameTheFileAsCp1250Text) {
  const char* dir = std::getenv("TMPDIR");
  const std::string folder = std::string(dir && *dir ? dir : "/tmp");
  // ж has no cp1250 form, so shown expects '?' in its place while ł and ą convert.
  const std::string base = "/olvtest_łąka_ж_" + std::to_string(::getpid());
  const std::string shown = folder + plat::cp("/olvtest_łąka_?_") + std::to_string(::getpid());
  const std::string fifo = folder + base + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {folder + base + ".swd",
       plat::cp("Nie można otworzyć pliku: ") + shown + plat::cp(".swd (plik nie istnieje)")},
      {fifo, plat::cp("Nie można otworzyć pliku: ") + shown +
                 plat::cp(".fifo (to nie jest zwykły plik)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each path is given both as a std::string and as a BSTR, and both must give the same
    // description.
    for (const bool wide : {false, true}) {
      ComPtr<PlikSW> r(new PlikSW());
      const std::u16string w = plat::utf8ToUtf16(c.path);
      plat::BStr name(plat::SysAllocStringLen(w.data(), static_cast<std::uint32_t>(w.size())));
      EXPECT_TRUE(plat::FAILED(wide ? r->otworz(name.get(), 0) : r->otworz(c.path, 0)));
      plat::ErrorInfo info;
      ASSERT_TRUE(plat::GetErrorInfo(info));
      EXPECT_EQ(info.description, c.expected);
    }
  }
  std::remove(fifo.c_str());
}

// Size comes in 32-bit and 64-bit forms. A null position pointer gives E_INVALIDARG, while a null
// size pointer gives E_POINTER, and a closed reader gives E_FAIL.
TEST_F(Reader, SizeAndPosition) {
  open(kFile);
  std::uint32_t size = 0;
  ASSERT_EQ(reader_->dajRozmiarPliku(&size), plat::S_OK);
  EXPECT_EQ(size, kFile.size());
  std::uint64_t size64 = 0;
  reader_->dajRozmiarPliku(&size64);
  EXPECT_EQ(size64, kFile.size());
  EXPECT_EQ(reader_->dajPozycjeWPliku(static_cast<std::uint32_t*>(nullptr)), plat::E_INVALIDARG);
  EXPECT_EQ(reader_->dajRozmiarPliku(static_cast<std::uint32_t*>(nullptr)), plat::E_POINTER);
  ComPtr<PlikSW> closed(new PlikSW());
  EXPECT_EQ(closed->dajRozmiarPliku(&size), plat::E_FAIL);
  // 5000000000 is above 0xFFFFFFFF (4294967295), so saturate32 clamps it to 0xFFFFFFFF.
  EXPECT_EQ(saturate32(5000000000ULL), 0xFFFFFFFFu);
}

TEST(ReaderServices, ConversionsAndCrc) {
  const std::string win = plat::cp("Źródło Łąk");
  plat::BStr in(plat::bstrFromCp1250(win));
  plat::BSTR iso = nullptr;
  // Converting to ISO and back must give the original cp1250 text.
  ASSERT_EQ(PlikSW::konwertujWinISO(in.get(), &iso), plat::S_OK);
  plat::BSTR back = nullptr;
  ASSERT_EQ(PlikSW::konwertujISOWin(iso, &back), plat::S_OK);
  EXPECT_EQ(take(iso),
            "\xACr\xF3"
            "d\xB3o \xA3\xB1k");
  EXPECT_EQ(take(back), win);
  plat::BSTR out = reinterpret_cast<plat::BSTR>(1);
  // A null input converts to a null output with S_OK; only a null out pointer is refused.
  EXPECT_EQ(PlikSW::konwertujISOWin(nullptr, &out), plat::S_OK);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(PlikSW::konwertujISOWin(nullptr, nullptr), plat::E_POINTER);

  std::uint32_t sum = 0;
  plat::BStr digits(plat::bstrFromCp1250("123456789"));
  // policzCRC starts from the given value; the sum of "123456789" is checked against 0x340BC6D9.
  ASSERT_EQ(PlikSW::policzCRC(digits.get(), 0xFFFFFFFFu, &sum), plat::S_OK);
  EXPECT_EQ(sum, 0x340BC6D9u);
  plat::BStr b1(plat::bstrFromCp1250("\xB1"));
  PlikSW::policzCRC(b1.get(), 0xFFFFFFFFu, &sum);
  EXPECT_EQ(sum, 0x919B9368u);
  // Chained over two texts, as a client sums a file piece by piece.
  plat::BStr a(plat::bstrFromCp1250("1234")), c(plat::bstrFromCp1250("56789"));
  // Passing the first sum as the start of the second call continues the sum, so "1234" then
  // "56789" equals "123456789".
  PlikSW::policzCRC(a.get(), 0xFFFFFFFFu, &sum);
  PlikSW::policzCRC(c.get(), sum, &sum);
  EXPECT_EQ(sum, 0x340BC6D9u);
  // A null text leaves the start value unchanged.
  PlikSW::policzCRC(nullptr, 0x1234u, &sum);
  EXPECT_EQ(sum, 0x1234u);
  EXPECT_EQ(PlikSW::policzCRC(nullptr, 0, nullptr), plat::E_POINTER);
}

// obslugujeInterfejs gives S_OK for IPlikSW and S_FALSE for ILiniaSW. QueryInterface hands out
// IErrorSW but refuses ILiniaSW with E_NOINTERFACE and nulls the out pointer.
TEST(ReaderServices, ErrorSourceAndInterfaces) {
  ComPtr<PlikSW> f(new PlikSW());
  plat::BSTR src = nullptr;
  ASSERT_EQ(f->dajZrodlo(&src), plat::S_OK);
  EXPECT_EQ(take(src), "OLVENLIB.PlikSW");
  EXPECT_EQ(f->obslugujeInterfejs(IID_IPlikSW), plat::S_OK);
  EXPECT_EQ(f->obslugujeInterfejs(IID_ILiniaSW), plat::S_FALSE);
  ComPtr<IErrorSW> errors;
  ASSERT_EQ(f->QueryInterface(IID_IErrorSW, errors.outVoid()), plat::S_OK);
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(f->QueryInterface(IID_ILiniaSW, &p), plat::E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
}

}  // namespace

namespace {

TEST(ReaderEndOfFile, StructuralWalkLeavesTheEndOfFileErrorPending) {
  // The same file is tried with and without a final line feed. It ends right after a complete
  // record, lacking SX and SWDEX.
  for (const char* content :
       {"SWDE.W.1.13.0;\nSO;\nRD,G5KLU,,1,,;\nX;\n", "SWDE.W.1.13.0;\nSO;\nRD,G5KLU,,1,,;\nX;"}) {
    testsupport::TempFile f(content);
    ComPtr<PlikSW> reader(new PlikSW());
    ASSERT_EQ(reader->otworz(f.path(), 0), plat::S_OK);
    std::int32_t code;
    ASSERT_EQ(reader->ustawNaKolejnaSekcje(&code), plat::S_OK);
    ComPtr<RekordSW> r;
    ASSERT_EQ(reader->dajKolejnyRekord(&r), plat::S_OK);
    EXPECT_EQ(reader->dajKolejnyRekord(&r), plat::S_FALSE);  // the first one released
    EXPECT_FALSE(r);
    EXPECT_EQ(reader->ustawNaKolejnaSekcje(&code), plat::S_FALSE);
    std::uint32_t kod = 0, linia = 0;
    plat::BSTR opis = nullptr;
    // After the structural walk ends, code 211 is left pending on the reader.
    ASSERT_EQ(reader->dajOpisBledu(&kod, &linia, &opis), plat::S_OK) << content;
    EXPECT_EQ(kod, 211u);
    plat::SysFreeString(opis);
  }
}

// The linear walk hands code 211 out on exactly one line, and the reader then has no error
// pending.
TEST(ReaderEndOfFile, LinearWalkHandsTheErrorOutOnTheLastLineOnce) {
  for (const char* content : {"SWDE.W.1.13.0;\nSO;\n", "SWDE.W.1.13.0;\nSO;"}) {
    testsupport::TempFile f(content);
    ComPtr<PlikSW> reader(new PlikSW());
    ASSERT_EQ(reader->otworz(f.path(), 0), plat::S_OK);
    std::vector<std::uint32_t> codes;
    for (;;) {
      ComPtr<LiniaSW> line;
      ASSERT_EQ(reader->dajLinie(&line), plat::S_OK);
      if (!line) break;
      bool syntax = false, context = false;
      line->jestPoprawnaSyntaktycznie(&syntax);
      line->jestPoprawnaWKontekscie(&context);
      std::uint32_t kod, linia;
      plat::BSTR opis = nullptr;
      if (line->dajOpisBledu(&kod, &linia, &opis) == plat::S_OK) {
        codes.push_back(kod);
        EXPECT_FALSE(syntax && context);  // a line with an error never passes both checks
      }
      plat::SysFreeString(opis);
    }
    EXPECT_EQ(codes, std::vector<std::uint32_t>{211}) << content;
    std::uint32_t kod, linia;
    plat::BSTR opis = nullptr;
    EXPECT_EQ(reader->dajOpisBledu(&kod, &linia, &opis), plat::S_FALSE) << content;
  }
}

// A walk by section and record reads past what no record holds; the first
// faulty line so read stays the file's error, at its own place, whatever
// the walk reads after it (the end-of-file checks included).
TEST(ReaderReadPast, TheFirstFaultReadPastIsTheFilesError) {
  struct Case {
    const char* what;
    const char* content;
    std::uint32_t code, line;
  };
  const Case cases[] = {
      {"a record line outside any record",
       "SWDE.W.1.13.0;\nSO;\nRD,G5KLU,,1,,;\nX;\nD,G5OFU,D,R;\nRD,G5KLU,,2,,;\nX;\nSX;\nSWDEX;\n",
       209, 5},
      {"an unknown line at a section's start",
       "SWDE.W.1.13.0;\nXN;\nNS,DN,2024-01-15;\nSX;\nSO;\nRD,G5KLU,,1,,;\nX;\nSX;\nSWDEX;\n", 121,
       2},
      {"a section start out of order", "SWDE.W.1.13.0;\nSO;\nSX;\nSP;\nSX;\nSWDEX;\n", 209, 4},
      {"a line after the file's end line",
       "SWDE.W.1.13.0;\nSO;\nRD,G5KLU,,1,,;\nX;\nSX;\nSWDEX;\nQQ;\n", 121, 7},
      {"two faults: the first one stays",
       "SWDE.W.1.13.0;\nSO;\nQQ;\nRD,G5KLU,,1,,;\nX;\nQQ;\nSX;\nSWDEX;\n", 121, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFile f(c.content);
    ComPtr<PlikSW> reader(new PlikSW());
    ASSERT_EQ(reader->otworz(f.path(), 0), plat::S_OK);
    std::int32_t section = 0;
    // Every section and record is walked and dropped, so only what the reader read past decides
    // the file's error.
    while (reader->ustawNaKolejnaSekcje(&section) == plat::S_OK) {
      ComPtr<RekordSW> r;
      while (reader->dajKolejnyRekord(&r) == plat::S_OK) {
      }
    }
    std::uint32_t kod = 0, linia = 0;
    plat::BSTR opis = nullptr;
    ASSERT_EQ(reader->dajOpisBledu(&kod, &linia, &opis), plat::S_OK);
    plat::SysFreeString(opis);
    EXPECT_EQ(kod, c.code);
    EXPECT_EQ(linia, c.line);
    std::uint8_t where = 0;
    // skippedError gives the faulty line itself, whose line number must match the reported one.
    const LineInfo* skipped = reader->skippedError(&where);
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->line->lineNumber, c.line);
  }
}

}  // namespace
