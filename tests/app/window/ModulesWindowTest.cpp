// The module list: version texts from file names, the walk of the loaded
// modules, the window opened from the main window and its saved text.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "ScreenshotSupport.h"
#include "WindowSupport.h"
#include "app/ModuleList.h"
#include "app/TModulesForm.h"

namespace {

namespace fs = std::filesystem;
using swde::ModuleInfo;
using swde::TModulesForm;
using testsupport::readFile;
using testsupport::writeFile;
using windowtest::q;
using windowtest::WindowTest;

// Turns a UTF-8 literal into a QString, so the Polish window texts with diacritics compare equal
// to what the form sets.
QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

TEST(ModuleVersions, ComeFromTheProjectOrTheFileName) {
  const struct {
    const char* text;
    const char* padded;
  } padding[] = {{"0.1", "0.1.0.0"},
                 {"6", "6.0.0.0"},
                 {"1.2.3.4.5", "1.2.3.4"},
                 {"2.36", "2.36.0.0"},
                 {"3.1-beta", "3.1.0.0"},
                 {"1..2", "1.0.0.0"},
                 {"x1", ""},
                 {"", ""}};
  // Each row's input is streamed after a failure, so the report names the case that broke.
  for (const auto& c : padding) EXPECT_EQ(swde::paddedVersion(c.text), c.padded) << c.text;

  const struct {
    const char* name;
    const char* version;
  } names[] = {{"libQt6Widgets.so.6.4.2", "6.4.2.0"},
               {"libstdc++.so.6.0.30", "6.0.30.0"},
               {"libc.so.6", "6.0.0.0"},
               {"libolvcore.so", ""},
               {"ld-linux-x86-64.so.2", "2.0.0.0"},
               {"libfoo.so.", ""}};
  for (const auto& c : names) EXPECT_EQ(swde::sharedObjectVersion(c.name), c.version) << c.name;

  const struct {
    const char* name;
    bool own;
  } owners[] = {{"olven", true},
                {"olvenWizzard", true},
                {"olvenSetup", true},
                {"libolvcore.so", true},
                {"libolvenlibProxy.so", true},
                {"libReportPane.so", true},
                {"libPageView.so.1", true},
                {"libolvcore.sox", false},
                {"libQt6Widgets.so.6", false},
                {"olven2", false},
                {"libsolv.so.1", false}};
  // Own modules are matched exactly, not by substring: "olven2" and "libolvcore.sox" are refused,
  // and so is "libsolv.so.1" although "olv" occurs inside it.
  for (const auto& c : owners) EXPECT_EQ(swde::isOwnModule(c.name), c.own) << c.name;
}

// Returns the first entry whose name starts with prefix (rfind at position 0 tests only the
// start), or null. The pointer points into list and is valid only while list lives unchanged.
const ModuleInfo* findModule(const std::vector<ModuleInfo>& list, const std::string& prefix) {
  for (const ModuleInfo& m : list)
    if (m.name.rfind(prefix, 0) == 0) return &m;
  return nullptr;
}

TEST(LoadedModules, NameTheProgramAndItsLibrariesWithVersionAndSize) {
  const std::vector<ModuleInfo> list = swde::loadedModules("0.1");
  ASSERT_FALSE(list.empty());

  // The program first, as its resolved path.
  const std::string self = fs::canonical("/proc/self/exe").string();
  EXPECT_EQ(list[0].path, self);
  EXPECT_EQ(list[0].name, fs::path(self).filename().string());
  EXPECT_EQ(list[0].version, "0.1.0.0");
  // The size is the byte size of the file on disk, not of its mapping in memory.
  EXPECT_EQ(list[0].size, fs::file_size(self));

  const ModuleInfo* core = findModule(list, "libolvcore.so");
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->version, "0.1.0.0");
  EXPECT_EQ(core->size, fs::file_size(core->path));

  const ModuleInfo* widgets = findModule(list, "libQt6Widgets.so");
  ASSERT_NE(widgets, nullptr);
  // qVersion gives three parts, for example "6.4.2", and ".0" makes the four-part form that
  // sharedObjectVersion derives from "libQt6Widgets.so.6.4.2".
  const std::string qtVersion = std::string(qVersion()) + ".0";
  EXPECT_EQ(widgets->version, qtVersion) << widgets->path;
  EXPECT_GT(widgets->size, 0u);

  // Each entry must be an absolute path to an existing file. No vdso entry may appear, since it
  // has no file, and each name must be the file name of its path.
  for (const ModuleInfo& m : list) {
    SCOPED_TRACE(m.path);
    EXPECT_EQ(m.path.front(), '/');
    EXPECT_TRUE(fs::exists(m.path));
    EXPECT_EQ(m.name.find("vdso"), std::string::npos);
    EXPECT_EQ(m.name, fs::path(m.path).filename().string());
  }
}

// Takes the fixture's main-window factory, its recorded prompts and its temporary folder, all used
// below.
class ModulesWindowTest : public WindowTest {};

TEST_F(ModulesWindowTest, OpensFromTheMainWindowAndListsEveryModule) {
  swde::TMainForm& w = make();
  QAction* open = w.findChild<QAction*>(QStringLiteral("actModules"));
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->isEnabled());
  // Triggering the action must create exactly one modules form, as a direct child of the main
  // window, and show it.
  open->trigger();
  const QList<TModulesForm*> forms =
      w.findChildren<TModulesForm*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(forms.size(), 1);
  TModulesForm* m = forms[0];
  EXPECT_TRUE(m->isVisible());
  EXPECT_EQ(m->windowTitle(), U("OLVEN - lista używanych modułów"));
  QTreeWidget* list = m->list();
  EXPECT_EQ(list->objectName(), QStringLiteral("lista"));
  ASSERT_EQ(list->columnCount(), 4);
  const QStringList heads = {U("Moduł"), U("Wersja"), U("Rozmiar"), U("Ścieżka")};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->headerItem()->text(i), heads[i]);
  // One top-level row for each module the form holds, in the same order.
  ASSERT_EQ(static_cast<std::size_t>(list->topLevelItemCount()), m->modules().size());
  const ModuleInfo& first = m->modules().front();
  QTreeWidgetItem* item = list->topLevelItem(0);
  EXPECT_EQ(item->text(0), q(first.name));
  EXPECT_EQ(item->text(1), QStringLiteral("0.1.0.0"));
  EXPECT_EQ(item->text(2), QString::number(first.size));
  EXPECT_EQ(item->text(3), q(first.path));

  // The close button must hide the form; this test checks only that it is no longer visible.
  m->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
  EXPECT_FALSE(m->isVisible());
}

// Four TAB-separated fields and CR LF per line, no header.
void expectListText(const std::string& bytes, const std::vector<ModuleInfo>& modules) {
  // line counts the lines parsed so far; at is the byte offset where the next line starts.
  std::size_t line = 0, at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    // A last line without CR LF fails here. ASSERT returns only from this helper, so the calling
    // test goes on.
    ASSERT_NE(end, std::string::npos) << "line " << line << " not ended by CR LF";
    const std::string text = bytes.substr(at, end - at);
    // Rules out a bare LF inside a line, which would also split the record.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Fails before indexing when the text has more lines than there are modules.
    ASSERT_LT(line, modules.size());
    const ModuleInfo& m = modules[line];
    EXPECT_EQ(text, m.name + "\t" + m.version + "\t" + std::to_string(m.size) + "\t" + m.path);
    // Exactly three tabs: a tab inside a name or path would add a field.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 3);
    // Skips the two bytes of CR LF.
    at = end + 2;
    ++line;
  }
  // Empty text gives zero lines, which matches an empty module list.
  EXPECT_EQ(line, modules.size());
}

TEST_F(ModulesWindowTest, SavesTheListAsTabSeparatedLines) {
  // A form built from prompts alone lists the loaded modules; its list is copied as the first
  // case.
  TModulesForm real(prompts);
  const struct {
    const char* name;
    std::vector<ModuleInfo> modules;
  } cases[] = {
      {"the loaded modules", real.modules()},
      {"an empty version", {{"a.so", "", 0, "/x/a.so"}, {"b", "1.2.3.4", 77, "/y/b"}}},
      {"an empty list", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "moduly.txt";
    // The older text is longer than any list written here, so a save that overwrote in place
    // without truncating would leave a tail and fail the comparison.
    writeFile(path, "an older, longer list that must go entirely");
    TModulesForm form(prompts, c.modules);
    // Chosen without an extension: ".txt" added.
    prompts.saves.push_back({q(dir / "moduly"), 0});
    // The queued answer is taken by the save prompt this click opens.
    form.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    EXPECT_TRUE(prompts.errors.empty());
    const std::string bytes = readFile(path);
    expectListText(bytes, c.modules);
    // An empty list must give an empty file, not a lone CR LF.
    if (c.modules.empty()) {
      EXPECT_TRUE(bytes.empty());
    }
  }
  // back() reads the last case's prompt; every case uses the same form texts.
  EXPECT_EQ(prompts.saveTitles.back(), U("Zapisz listę modułów jako..."));
  EXPECT_EQ(prompts.saveFilters.back(), U("Pliki tekstowe (*.txt);;Wszystkie pliki (*)"));
  EXPECT_EQ(prompts.saveSuffixes.back(), QStringLiteral("txt"));
  EXPECT_EQ(dir.entries(), 2u) << "a temporary file left behind";  // tmp/ and the list
}

// saveTo is called directly, so no save prompt is queued for this test.
TEST_F(ModulesWindowTest, AWriteFailureShowsTheMessage) {
  TModulesForm form(prompts, {{"a.so", "1.0.0.0", 5, "/x/a.so"}});
  fs::create_directories(dir / "folder");
  writeFile(dir / "old.txt", "old");
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"a missing folder", dir / "none/list.txt"},
      {"a folder in the way", dir / "folder"},
      {"a file where a folder should be", dir / "old.txt/list.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompts.errors.clear();
    // Each path fails for a different reason: a missing parent, a folder as the target, or a
    // regular file used as a folder. Each must return false and add exactly one message.
    EXPECT_FALSE(form.saveTo(q(c.path)));
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors[0], U("Wystąpił błąd zapisu listy modułów"));
  }
  // A failed save leaves the existing file as it was and creates no missing folder.
  EXPECT_EQ(readFile(dir / "old.txt"), "old");
  EXPECT_FALSE(fs::exists(dir / "none"));
}

// A write that takes no byte and reports no error (a full device may say
// so) ends the save with a reason; it is not tried again for ever.
ssize_t writeNothingThenGiveUp(int, const void*, std::size_t) {
  // The counter persists across calls. With 999 zero returns before each -1, the expected EIO
  // reason shows that replaceFileWith stops at a zero-byte write instead of reaching the ENOSYS
  // failure.
  static int calls = 0;
  if (++calls % 1000 != 0) return 0;
  errno = ENOSYS;  // only reached by a writer that keeps trying
  return -1;
}

TEST_F(ModulesWindowTest, AWriteOfNothingEndsTheSaveWithAReason) {
  writeFile(dir / "list.txt", "old");
  const std::string reason =
      swde::replaceFileWith(dir / "list.txt", "new list", {&writeNothingThenGiveUp, nullptr});
  // A write that takes nothing is reported with the EIO reason text.
  EXPECT_EQ(reason, plat::fileWriteErrorReason(EIO));
  // The old content survives the failed replace.
  EXPECT_EQ(readFile(dir / "list.txt"), "old");
  EXPECT_EQ(dir.entries(), 2u) << "a temporary file left behind";  // tmp/ and the list
}

// What the user sees of the loaded modules: the four headings in order, a
// row per module from the top in the list's order, every text of the rows
// in view whole (no column cut), and the two buttons under the list at the
// right.
TEST_F(ModulesWindowTest, ShowsEveryModuleWholeWithItsButtons) {
  // The form is resized and shown, so the header and row geometry below are real layout results.
  TModulesForm form(prompts);
  form.resize(900, 460);
  form.show();
  windowtest::saveScreenshot(form, "modules_window.png");

  QTreeWidget* list = form.list();
  QHeaderView* header = list->header();
  const QStringList heads = {U("Moduł"), U("Wersja"), U("Rozmiar"), U("Ścieżka")};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(heads[c].toStdString());
    EXPECT_EQ(list->headerItem()->text(c), heads[c]);
    // A visual index equal to the logical one means no column was moved.
    EXPECT_EQ(header->visualIndex(c), c);
    EXPECT_FALSE(header->isSectionHidden(c));
    // Each section must be at least as wide as its heading text.
    EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(heads[c]));
  }
  // The last column's right edge must lie inside the viewport, so paths need no horizontal
  // scrolling.
  EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3), list->viewport()->width())
      << "the paths end inside the window";

  const std::vector<ModuleInfo>& modules = form.modules();
  ASSERT_GT(modules.size(), 5u);
  ASSERT_EQ(static_cast<std::size_t>(list->topLevelItemCount()), modules.size());
  int inView = 0;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(static_cast<int>(i));
    const QRect row = list->visualItemRect(item);
    // Only rows fully inside the viewport are checked; rows scrolled out of view are skipped.
    if (!list->viewport()->rect().contains(row)) continue;
    ++inView;
    SCOPED_TRACE(modules[i].path);
    const QString cells[] = {q(modules[i].name), q(modules[i].version),
                             QString::number(modules[i].size), q(modules[i].path)};
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(item->text(c), cells[c]);
      // The text width must fit its section; this ignores any cell padding.
      EXPECT_LE(list->fontMetrics().horizontalAdvance(cells[c]), header->sectionSize(c))
          << "cut: " << heads[c].toStdString();
    }
    // The size column must be right-aligned.
    EXPECT_EQ(item->textAlignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  }
  // From the top: the first module on the first row.
  EXPECT_EQ(list->visualItemRect(list->topLevelItem(0)).top(), 0);
  EXPECT_GE(inView, 10) << "rows a 460 pixel high window shows";

  auto* save = form.findChild<QPushButton*>(QStringLiteral("saveButton"));
  auto* close = form.findChild<QPushButton*>(QStringLiteral("closeButton"));
  ASSERT_TRUE(save && close);
  EXPECT_EQ(save->text(), U("Zapisz"));
  EXPECT_EQ(close->text(), U("Zamknij"));
  // The list's rectangle in form coordinates, so the button boxes can be compared with it.
  const QRect listBox(list->mapTo(&form, QPoint(0, 0)), list->size());
  for (QPushButton* b : {save, close}) {
    SCOPED_TRACE(b->text().toStdString());
    EXPECT_TRUE(b->isVisible());
    const QRect box(b->mapTo(&form, QPoint(0, 0)), b->size());
    EXPECT_TRUE(form.rect().contains(box));
    // Each button must sit at or below the list's bottom edge and start in the right half of the
    // form.
    EXPECT_GE(box.top(), listBox.bottom());
    EXPECT_GT(box.left(), form.width() / 2);
  }
  // Save must come before Close from left to right.
  EXPECT_LT(save->x(), close->x());
}

}  // namespace
