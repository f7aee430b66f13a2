// The main window in process: start-up and closing with the registry and the
// saved list, the UI states, each action on the samples to its loaded
// report, the jump from a finding to its data line, a stop, the report
// saves, the merge's checks and the wizard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <filesystem>
#include <stdexcept>

#include "PdfSupport.h"
#include "ScreenshotSupport.h"
#include "WindowSupport.h"
#include "app/OlvenApplication.h"
#include "app/QtProgram.h"
#include "app/guiFileListStore.h"
#include "app/guiSettings.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "processing/bzProcessThread.h"
#include "processing/bzReport.h"
#include "support/BrokenReads.h"
#include "support/Gate.h"
#include "viewers/PageViewer.h"
#include "viewers/ReportPane.h"

namespace {

namespace fs = std::filesystem;
using swde::TMainForm;
using Action = TMainForm::Action;
using Panel = TMainForm::Panel;
using windowtest::q;
using windowtest::WindowTest;

// Tests of the main window, run in process through the WindowTest fixture: make builds a window,
// start and finish drive one action to its end, and the prompts record collects every warning,
// error, question and notice the window raises while its queues (saves, opens, answers, printTo)
// answer the dialogs in the order they come. The helpers find actions and labels by object name,
// so a renamed object fails here first. JumpTest builds its own data file and report. HeldProcess
// and FailingProcess take the worker's place through setStarter, so a run can be held at a gate or
// made to throw. The last group checks the application's own handling of exceptions in event
// handlers and the Polish texts of Qt's dialogs.
QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

bool enabled(TMainForm& w, const char* action) {
  // EXPECT_NE records a missing action as a failure but lets the test go on, and a missing action
  // counts as disabled, so one wrong name gives readable failures instead of a crash.
  QAction* a = w.findChild<QAction*>(QLatin1String(action));
  EXPECT_NE(a, nullptr) << action;
  return a && a->isEnabled();
}

QString statusText(TMainForm& w) {
  // The window must have a QLabel named statusMessage, because the result of findChild is used
  // without a check.
  return w.findChild<QLabel*>(QStringLiteral("statusMessage"))->text();
}

// Selects the first report line on the page that points into a data file;
// its row, or -1.
int selectFinding(TMainForm& w, std::string& file, std::int64_t& line, std::int64_t& pos) {
  // getFilePos answers for the current row, so moving the current index is what changes its
  // result; only the rows of the page the model holds are tried.
  QAbstractItemModel* model = w.reportPane()->view()->model();
  for (int r = 0; r < model->rowCount(); ++r) {
    w.reportPane()->view()->setCurrentIndex(model->index(r, 0));
    // A negative position means the row points into no data file; file and line are written
    // through the references for the caller.
    pos = w.reportPane()->getFilePos(file, &line);
    if (pos >= 0) return r;
  }
  // Callers check the row with ASSERT_GE, so a page without a finding stops the test at once.
  return -1;
}

// ---------------------------------------------------------------------------
// Start-up, states, closing

TEST_F(WindowTest, FirstStartHasTheDefaultsAndWaitsForTheActionsPanel) {
  TMainForm& w = make();
  // With nothing saved a first start shows the About panel, and the inputs below hold their
  // defaults.
  EXPECT_EQ(w.visiblePanel(), Panel::About);
  const swde::ActionInputs in = w.inputs();
  EXPECT_TRUE(in.exclComments);
  EXPECT_TRUE(in.exclWhiteChars);
  EXPECT_TRUE(in.saveDataDefault);
  EXPECT_TRUE(in.reportCondensed);
  // The same default of 100 is what remains when the registry cannot be read.
  EXPECT_EQ(in.maxErrors, 100);
  EXPECT_TRUE(in.outputFolder.empty());
  EXPECT_TRUE(in.reportFolder.empty());
  EXPECT_TRUE(in.files.empty());
  EXPECT_TRUE(
      w.findChild<QLabel*>(QStringLiteral("versionLabel"))->text().startsWith(U("Wersja ")));
  // While the About panel is in front, list commands such as actAdd stay off; opening a report and
  // the authorisation document are on from the start.
  EXPECT_FALSE(enabled(w, "actAdd"));
  EXPECT_TRUE(enabled(w, "tbOpenReport"));
  EXPECT_TRUE(enabled(w, "actOpenAuthDoc"));
  EXPECT_TRUE(prompts.errors.empty());

  // Only a click on the Actions panel moves the window into its action state.
  w.sideBarClicked(Panel::Actions);
  EXPECT_TRUE(enabled(w, "actAdd"));
  EXPECT_TRUE(enabled(w, "mnSyntax"));
  // The menu entry is on, but the tool bar button needs at least one file in the list.
  EXPECT_FALSE(enabled(w, "tbSyntax")) << "no files yet";
}

TEST_F(WindowTest, SavedListDropsVanishedFilesAndEnablesTheMergeOnActions) {
  const std::string a = copyOf("scalanie_opis.swd");
  const std::string b = copyOf("scalanie_geometria.swd");
  const std::string gone = copyOf("przyklad.swd");
  // The saved list names three files and one of them is deleted before the window starts, so
  // loading must drop it.
  ASSERT_TRUE(swde::guiFileListStore(listPath()).save({a, gone, b}));
  fs::remove(gone);

  TMainForm& w = make();
  // Two items remain, a before b, in the order they were saved.
  ASSERT_EQ(w.fileList()->topLevelItemCount(), 2);
  EXPECT_EQ(w.fileList()->topLevelItem(0)->text(1), U("scalanie_opis.swd"));
  // Column 1 holds the file name and column 2 the size in bytes as decimal text.
  EXPECT_EQ(w.fileList()->topLevelItem(1)->text(2), QString::number(fs::file_size(b)));
  // The about panel is in front: state 0 holds until "Akcje".
  EXPECT_FALSE(enabled(w, "tbMerge"));
  EXPECT_FALSE(enabled(w, "actAdd"));
  w.sideBarClicked(Panel::Actions);
  EXPECT_TRUE(enabled(w, "tbMerge"));
  EXPECT_TRUE(enabled(w, "tbSyntax"));
  EXPECT_TRUE(enabled(w, "actRemove"));

  // Removing files: one left (no merge button), then none (state 5).
  w.fileList()->topLevelItem(0)->setSelected(true);
  w.removeFiles();
  EXPECT_FALSE(enabled(w, "tbMerge"));
  EXPECT_TRUE(enabled(w, "tbSyntax"));
  // Selecting every item and removing empties the list, which turns off both the actions on files
  // and removal itself.
  w.fileList()->selectAll();
  w.removeFiles();
  EXPECT_EQ(w.fileList()->topLevelItemCount(), 0);
  EXPECT_FALSE(enabled(w, "tbSyntax"));
  EXPECT_FALSE(enabled(w, "actRemove"));
}

TEST_F(WindowTest, ClosingWritesTheSettingsAndTheListOnlyWhenAsked) {
  // The same steps run once with the list saved and once without.
  const struct { bool saveList; } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    // Without the list file the false case can prove the window wrote none.
    fs::remove(listPath());
    TMainForm& w = make();
    w.sideBarClicked(Panel::Actions);
    w.addPaths({q(sample("przyklad.swd")), q(sample("bledy.swd"))});
    w.findChild<QCheckBox*>(QStringLiteral("exclComments"))->setChecked(false);
    w.findChild<QCheckBox*>(QStringLiteral("saveFileList"))->setChecked(c.saveList);
    w.findChild<QSpinBox*>(QStringLiteral("maxErrors"))->setValue(250);
    // The two trailing spaces are trimmed and a slash appended before the folder is written:
    // "…/raporty  " becomes "…/raporty/".
    w.findChild<QLineEdit*>(QStringLiteral("reportFolder"))->setText(q(dir / "raporty  "));
    // close returns true because nothing is unsaved, so no question is asked.
    EXPECT_TRUE(w.close());
    // Destroying the window first means the fresh guiSettings below reads what the close wrote.
    form.reset();

    swde::guiSettings s;
    // An empty result from read is what this test takes as success.
    EXPECT_EQ(s.read(), "");
    EXPECT_FALSE(s.exclComments);
    EXPECT_EQ(s.saveFileList, c.saveList);
    EXPECT_EQ(s.maxErrors, 250);
    EXPECT_EQ(s.reportDir, dir / "raporty/") << "normalised before it is written";
    if (c.saveList) {
      EXPECT_EQ(swde::guiFileListStore(listPath()).load(),
                (std::vector<std::string>{sample("przyklad.swd"), sample("bledy.swd")}));
      // And a new window shows them again.
      TMainForm& again = make();
      EXPECT_EQ(again.fileList()->topLevelItemCount(), 2);
      form.reset();
    } else {
      EXPECT_FALSE(fs::exists(listPath()));
    }
  }
}

TEST_F(WindowTest, AnEmptyListWarnsPerCommand) {
  const struct {
    Action action;
    const char* message;
  } cases[] = {
      {Action::Syntax, "Wybierz pliki do sprawdzenia syntaktyki"},
      {Action::Semantic, "Wybierz pliki do sprawdzenia semantyki"},
      {Action::DocAuth, "Wybierz pliki do przeprowadzenia autoryzacji"},
      {Action::DocVerif, "Wybierz pliki do przeprowadzenia weryfikacji"},
      {Action::Merge, "Do scalania niezbędne są dwa pliki!"},
  };
  TMainForm& w = make();
  for (const auto& c : cases) {
    // Warnings are cleared per case so each command is shown to raise exactly one.
    prompts.warnings.clear();
    w.startAction(c.action);
    ASSERT_EQ(prompts.warnings.size(), 1u);
    EXPECT_EQ(prompts.warnings[0], U(c.message));
    // With an empty list no controller is created, so no run begins.
    EXPECT_EQ(w.controller(), nullptr);
  }
}

// ---------------------------------------------------------------------------
// Actions to their reports

TEST_F(WindowTest, EachActionOnTheSamplesEndsWithItsReportLoaded) {
  const struct {
    Action action;
    std::vector<std::string> files;
    const char* started;
  } cases[] = {
      {Action::Syntax, {"przyklad.swd", "bledy.swd"}, "Uruchomiono proces analizy syntaktycznej"},
      {Action::Semantic, {"semantyka_bledy.swd"}, "Uruchomiono proces analizy semantycznej"},
      {Action::DocAuth, {"przyklad.swd"}, "Uruchomiono proces autoryzacji"},
      {Action::DocVerif, {"przyklad.swd"}, "Uruchomiono proces weryfikacji"},
      {Action::Merge,
       {"scalanie_opis.swd", "scalanie_geometria.swd"},
       "Uruchomiono proces scalania"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.started);
    // Each case starts without a saved list so files of an earlier case do not join this one.
    fs::remove(listPath());  // only this case's files
    TMainForm& w = make();
    std::vector<std::string> files;
    for (const auto& f : c.files) files.push_back(copyOf(f));
    const std::string merged = dir / "wynik";
    // Only the merge asks where to write its result; the queued answer uses filter index 0, and
    // the result appears with ".swde" appended.
    if (c.action == Action::Merge) prompts.saves.push_back({q(merged), 0});
    start(c.action, files);
    // When no run started, the first error the window raised explains why.
    ASSERT_NE(w.controller(), nullptr)
        << (prompts.errors.empty() ? "" : prompts.errors[0].toStdString());
    EXPECT_EQ(statusText(w), U(c.started));
    EXPECT_EQ(w.visiblePanel(), Panel::Statistics);
    // While the worker runs, the running flag and Stop are on and the actions are off.
    EXPECT_TRUE(w.commands().running);
    EXPECT_TRUE(enabled(w, "tbStop"));
    EXPECT_FALSE(enabled(w, "tbSyntax"));
    // finish waits for the run to end and for the window to load its report.
    finish();

    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors[0].toStdString();
    EXPECT_EQ(statusText(w), U("Zakończono przetwarzanie"));
    EXPECT_EQ(w.visiblePanel(), Panel::Report);
    ASSERT_FALSE(w.temporaryReport().empty());
    EXPECT_TRUE(fs::exists(w.temporaryReport()));
    // rfind with a start of 0 is a prefix test: the temporary report lies in tmp() and its name
    // begins with "TMP".
    EXPECT_EQ(w.temporaryReport().rfind(tmp() + "/TMP", 0), 0u) << w.temporaryReport();
    EXPECT_EQ(w.shownReport(), w.temporaryReport());
    EXPECT_GT(w.reportPane()->view()->model()->rowCount(), 0);
    EXPECT_FALSE(w.reportSaved());
    EXPECT_FALSE(w.commands().running);
    EXPECT_TRUE(enabled(w, "tbSaveReport"));
    EXPECT_TRUE(enabled(w, "tbOpenReport"));
    EXPECT_FALSE(enabled(w, "tbStop"));
    // Role UserRole + 1 holds each file's state image; -1 would mean the run set none.
    for (int i = 0; i < w.fileList()->topLevelItemCount(); ++i)
      EXPECT_NE(w.fileList()->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt(), -1)
          << "state image of file " << i;
    if (c.action == Action::Merge) {
      EXPECT_TRUE(fs::exists(merged + ".swde"));
    }
    // Closing declines the offer: the temporary report goes.
    const std::string temp = w.temporaryReport();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(prompts.questions.size(), 1u);
    EXPECT_FALSE(fs::exists(temp));
    // Questions are cleared so the next case counts its own single question.
    prompts.questions.clear();
    form.reset();
  }
}

TEST_F(WindowTest, EnterOnAFindingShowsItsDataLineHighlighted) {
  TMainForm& w = make();
  // The window is shown so the key press below reaches a visible view.
  w.show();
  const std::string faulty = copyOf("bledy.swd");
  start(Action::Syntax, {faulty});
  finish();
  std::string file;
  std::int64_t line = -1, pos = -1;
  ASSERT_GE(selectFinding(w, file, line, pos), 0);
  EXPECT_EQ(file, faulty);
  // Focus on the report view makes Return go to its key handling.
  w.reportPane()->view()->setFocus();
  QTest::keyClick(w.reportPane()->view(), Qt::Key_Return);

  QWidget* pane = w.findChild<QWidget*>(QStringLiteral("errorPreviewPane"));
  EXPECT_FALSE(pane->isHidden());
  EXPECT_EQ(w.errorViewer()->fileName(), faulty);
  EXPECT_EQ(w.errorViewer()->firstShown(), line - 1);
  const QString selected = w.errorViewer()->view()->textCursor().selectedText();
  EXPECT_FALSE(selected.isEmpty());
  // The selection is exactly the first shown line, which is the highlight of the finding.
  EXPECT_EQ(selected, w.errorViewer()->view()->document()->firstBlock().text());
  EXPECT_TRUE(w.commands().previewWindowChecked);
  EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("dataFileLabel"))->text(),
            U("Plik danych: ") + q(faulty));
}

// A data file of many lines and a saved report with a finding on each of
// them, opened in the window through "Otwórz raport".
class JumpTest : public WindowTest {
 protected:
  void SetUp() override {
    data = dir / "dane.swd";
    std::string bytes;
    for (int i = 0; i < kLines; ++i) {
      offsets.push_back(static_cast<std::int64_t>(bytes.size()));
      bytes += "linia danych " + std::to_string(i) + "\n";
    }
    testsupport::writeFile(data, bytes);
    report = dir / "raport.rpt";
    swde::bzFileList files;
    files.addFile("dane.swd", data);
    swde::bzReport r(false);
    ASSERT_TRUE(r.Create(&files));
    // Finding i carries i + 1 and the offset of data line i, the position getFilePos returns for
    // it.
    for (int i = 0; i < kLines; ++i)
      r.AddLine(i + 1, 0, static_cast<int>(offsets[static_cast<std::size_t>(i)]),
                "znalezisko " + std::to_string(i));
    plat::AnsiString error;
    ASSERT_TRUE(r.SaveToFile(report, &error)) << error;
  }

  // The report opened afresh: the data viewer closed, the page from line 0.
  TMainForm& open() {
    // The window is made only once; later calls reopen the same report in it.
    if (!form) make();
    // The queued path answers the open dialog that the action's trigger shows.
    prompts.opens.push_back({q(report)});
    form->findChild<QAction*>(QStringLiteral("tbOpenReport"))->trigger();
    // Posted events are delivered so loading and layout are done before the caller looks.
    QCoreApplication::sendPostedEvents();
    return *form;
  }
  // Enter on row r of the report's page.
  void jumpFrom(int row) {
    olv::ReportPane* pane = form->reportPane();
    // Focus first, then the current row, so Return acts on that row.
    pane->view()->setFocus();
    pane->view()->setCurrentIndex(pane->view()->model()->index(row, 0));
    QTest::keyClick(pane->view(), Qt::Key_Return);
    // The viewer's opening and the shorter report page both come as posted work, which must be
    // done before checks.
    QCoreApplication::sendPostedEvents();
  }
  QString currentRowText() const {
    return form->reportPane()->view()->currentIndex().data().toString();
  }

  // 400 lines fill several report pages and leave lines below any finding for the viewer to show.
  static constexpr int kLines = 400;
  std::string data;
  std::string report;
  std::vector<std::int64_t> offsets;
};

TEST_F(JumpTest, TheFindingStaysInSightWhenTheDataViewerOpensBelow) {
  const struct {
    const char* where;
    int fromBottom;  // rows above the page's last one
  } cases[] = {{"the last row", 0}, {"the row below the middle", -1}, {"the first row", -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    TMainForm& w = open();
    olv::ReportPane* pane = w.reportPane();
    // Each case reopens the report, so the data viewer starts closed.
    ASSERT_TRUE(w.findChild<QWidget*>(QStringLiteral("errorPreviewPane"))->isHidden());
    const int lpp = static_cast<int>(pane->linesPerPage());
    // More than six rows keep the three chosen rows apart on the page.
    ASSERT_GT(lpp, 6);
    // The rows tried are the last, the one just below the middle and the first: with 20 rows per
    // page they are 19, 11 and 0.
    const int row = c.fromBottom == 0 ? lpp - 1 : c.fromBottom == -1 ? lpp / 2 + 1 : 0;
    // The finding's number is its row on the page plus the first line shown.
    const int line = static_cast<int>(pane->firstShown()) + row;
    jumpFrom(row);

    ASSERT_FALSE(w.findChild<QWidget*>(QStringLiteral("errorPreviewPane"))->isHidden());
    // The viewer takes room below the report, so the report's page must have fewer rows than
    // before.
    ASSERT_LT(pane->linesPerPage(), lpp) << "the report's page is not shorter";
    // The finding is on the page, still the current and selected row.
    const int now = pane->view()->currentIndex().row();
    ASSERT_GE(now, 0);
    EXPECT_LT(now, pane->linesPerPage());
    // The page may scroll, so the current row can change while the finding it shows must not.
    EXPECT_EQ(pane->firstShown() + now, line);
    EXPECT_EQ(currentRowText(), QStringLiteral("znalezisko %1").arg(line));
    EXPECT_TRUE(pane->view()->selectionModel()->isRowSelected(now, QModelIndex()));
    // The current row's rectangle ends inside the viewport, so it is visible and not cut off
    // below.
    EXPECT_TRUE(pane->view()->visualRect(pane->view()->currentIndex()).bottom() <=
                pane->view()->viewport()->height());
    std::string file;
    std::int64_t at = -1;
    // The position is the data line's byte offset written in SetUp, and the viewer starts at that
    // same line.
    EXPECT_EQ(pane->getFilePos(file, &at), offsets[static_cast<std::size_t>(line)]);
    EXPECT_EQ(w.errorViewer()->firstShown(), line);
    // One screenshot is enough, taken for the last-row case.
    if (c.fromBottom == 0) windowtest::saveScreenshot(w, "jump_finding_in_sight.png");
  }
}

TEST_F(JumpTest, TheDataLineKeepsItsHighlightWhenTheWindowIsResized) {
  TMainForm& w = open();
  jumpFrom(3);
  // The finding is the fourth row of the page shown after the jump.
  const std::int64_t line = w.reportPane()->firstShown() + 3;
  olv::PageViewer* viewer = w.errorViewer();
  ASSERT_EQ(viewer->firstShown(), line);
  const QString shown = QStringLiteral("linia danych %1").arg(line);
  ASSERT_EQ(viewer->view()->textCursor().selectedText(), shown);
  // Each size differs from the one before, so every step changes the viewer's height.
  const QSize sizes[] = {{1300, 900}, {900, 560}, {1000, 700}};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    const int before = viewer->view()->viewport()->height();
    w.resize(size);
    QCoreApplication::sendPostedEvents();
    // An unchanged height would prove nothing about the highlight, so it stops the test.
    ASSERT_NE(viewer->view()->viewport()->height(), before) << "the viewer was not resized";
    EXPECT_EQ(viewer->firstShown(), line);
    EXPECT_EQ(viewer->view()->textCursor().selectedText(), shown);
  }
  windowtest::saveScreenshot(w, "data_line_highlight_after_resize.png");
}

TEST_F(WindowTest, ThePrintedReportFillsThePageWithinItsMargins) {
  // Lines far wider than a page: each is printed in pieces as wide as fit.
  const std::string report = dir / "szeroki.rpt";
  swde::bzFileList files;
  files.addFile("dane.swd", dir / "dane.swd");
  swde::bzReport r(false);
  ASSERT_TRUE(r.Create(&files));
  // Forty lines, each its number and 300 copies of a letter running from A to Z and over again.
  for (int i = 0; i < 40; ++i)
    r.AddLine(-1, -1, -1,
              std::to_string(i) + " " + std::string(300, static_cast<char>('A' + i % 26)));
  plat::AnsiString error;
  ASSERT_TRUE(r.SaveToFile(report, &error)) << error;
  TMainForm& w = make();
  prompts.opens.push_back({q(report)});
  w.findChild<QAction*>(QStringLiteral("tbOpenReport"))->trigger();
  ASSERT_EQ(w.shownReport(), report);

  const std::string pdf = dir / "raport.pdf";
  // The print dialog's answer: the printout goes to this PDF file.
  prompts.printTo = q(pdf);
  w.findChild<QAction*>(QStringLiteral("tbPrint"))->trigger();
  ASSERT_EQ(prompts.prints, 1);
  const windowtest::PdfText text = windowtest::readPdfText(testsupport::readFile(pdf));
  // A page over 500 points wide: the widths of the usual paper sizes.
  ASSERT_GT(text.pageWidth, 500);
  ASSERT_FALSE(text.items.empty()) << "no text in the printout";
  // left starts at the page's right edge and right at 0, so any text item moves both.
  double left = text.pageWidth;
  double right = 0;
  int widest = 0;
  for (const auto& item : text.items) {
    left = std::min(left, item.x0);
    right = std::max(right, item.x1);
    widest = std::max(widest, item.glyphs);
  }
  // Margins of a fraction of an inch (72 points) on both sides, the text
  // between them: a 12-point fixed-pitch letter is about 7 points wide.
  EXPECT_LT(left, 36) << "left margin";
  EXPECT_GT(left, 0);
  // The right margin is under three quarters of an inch, the left under half an inch.
  EXPECT_GT(right, text.pageWidth - 54) << "right margin";
  EXPECT_LT(right, text.pageWidth);
  // A 595-point page gives (595 - 72) / 7.5 = 69.7, so the widest printed piece must have more
  // than 69 letters.
  EXPECT_GT(widest, static_cast<int>((text.pageWidth - 72) / 7.5)) << "letters on a line";
}

// A process that writes lines, then waits at a gate.
class HeldProcess : public swde::bzProcessThread {
 public:
  // The run key and the run's file list, report, settings and state go to the base unchanged; only
  // the gate and line count are kept here.
  HeldProcess(RunKey key, swde::bzFileList* f, swde::bzReport* r, swde::bzSettings* s,
              swde::bzProcessState* st, testsupport::Gate& gate, int lines)
      : bzProcessThread(key, f, r, s, st), gate_(gate), lines_(lines) {}
  swde::AnsiString getTitle() const override { return "held"; }

 protected:
  // Every line is added before the gate, so once the test sees the gate reached the whole backlog
  // is in the report.
  int process() override {
    for (int i = 0; i < lines_; ++i) addToReport("linia " + std::to_string(i));
    gate_.pass();
    return 0;
  }

 private:
  // A reference: the Gate must live until the process ends, so each test declares it before
  // starting the run.
  testsupport::Gate& gate_;
  int lines_;
};

class FailingProcess : public swde::bzProcessThread {
 public:
  FailingProcess(RunKey key, swde::bzFileList* f, swde::bzReport* r, swde::bzSettings* s,
                 swde::bzProcessState* st)
      : bzProcessThread(key, f, r, s, st) {}
  swde::AnsiString getTitle() const override { return "failing"; }

 protected:
  // The exception's text is what the window must show as a notice.
  int process() override { throw std::runtime_error("dysk pelny"); }
};

TEST_F(WindowTest, ACriticalFailureIsToldOnceAsSoonAsTheWorkerMeetsIt) {
  TMainForm& w = make();
  // The starter replaces how an action begins: it still goes through guiActions::start, but the
  // factory builds the failing process.
  w.setStarter([&](swde::guiActions& a, swde::ActionInputs& in, Action) {
    return a.start(in, [&](swde::bzFileList* f, swde::bzReport* r, swde::bzSettings* s,
                           swde::bzProcessState* st) {
      return std::make_unique<swde::bzRun<FailingProcess>>(f, r, s, st);
    });
  });
  start(Action::Syntax, {copyOf("przyklad.swd")});
  // With the timer stopped only the worker's posted call can tell the window about the failure.
  w.progressTimer().stop();
  // Waiting for the worker to end makes sure the call has been posted.
  w.controller()->getProcess()->waitFor();
  // Before the timer has seen the end: the posted call alone shows it.
  QCoreApplication::sendPostedEvents(&w);
  EXPECT_EQ(prompts.notices, std::vector<QString>{U("dysk pelny")});
  finish();
  // The end seen by finish afterwards must not tell the same failure again.
  EXPECT_EQ(prompts.notices, std::vector<QString>{U("dysk pelny")});
}

TEST_F(WindowTest, DuringARunAndUntilItIsFinishedNothingElseStarts) {
  TMainForm& w = make();
  testsupport::Gate gate;
  int starts = 0;
  w.setStarter([&](swde::guiActions& a, swde::ActionInputs& in, Action) {
    ++starts;
    return a.start(in, [&](swde::bzFileList* f, swde::bzReport* r, swde::bzSettings* s,
                           swde::bzProcessState* st) {
      // 10,000 lines written before the gate make a backlog far larger than the preview keeps.
      return std::make_unique<swde::bzRun<HeldProcess>>(f, r, s, st, gate, 10000);
    });
  });
  start(Action::Syntax, {copyOf("przyklad.swd")});
  ASSERT_EQ(starts, 1);
  gate.waitReached();
  // With the timer stopped the test polls by hand, once, over the whole backlog.
  w.progressTimer().stop();

  // A backlog of 10,000 lines: only the ones that stay are appended.
  w.pollProgress();
  QPlainTextEdit* memo = w.livePreview();
  // The preview keeps a bounded tail of the backlog, with the newest line last.
  EXPECT_LE(memo->blockCount(), 201);
  EXPECT_EQ(memo->document()->lastBlock().text(), U("linia 9999"));

  // While it runs: no list editing, "Akcje" changes nothing.
  const swde::UiCommandState before = w.commands();
  w.sideBarClicked(Panel::Actions);
  EXPECT_EQ(w.commands(), before);
  // The list stays at its one file, so adding paths is refused during a run.
  w.addPaths({q(sample("bledy.swd"))});
  EXPECT_EQ(w.fileList()->topLevelItemCount(), 1);

  // The gate is opened first so the worker can finish after the stop.
  gate.open();
  w.stopAction();
  EXPECT_EQ(statusText(w), U("Przerwano proces przetwarzania"));
  EXPECT_FALSE(w.commands().running);
  // Between the stop and the finish an action click does nothing.
  swde::guiActions* controller = w.controller();
  w.startAction(Action::Syntax);
  EXPECT_EQ(w.controller(), controller);
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(prompts.questions.empty());

  // After a stop the run still leaves its report, which becomes the shown one.
  finish();
  EXPECT_FALSE(w.temporaryReport().empty());
  EXPECT_EQ(w.shownReport(), w.temporaryReport());
}

// ---------------------------------------------------------------------------
// Saving and opening reports

TEST_F(WindowTest, SavingTheReport) {
  TMainForm& w = make();
  start(Action::Syntax, {copyOf("bledy.swd")});
  finish();
  const std::string temp = w.temporaryReport();
  ASSERT_FALSE(temp.empty());

  // A text export whose folder does not exist: a message, the flag clear.
  EXPECT_FALSE(w.saveReportAs(dir / "brak/raport.txt", "txt"));
  EXPECT_EQ(prompts.errors.size(), 1u);
  EXPECT_FALSE(w.reportSaved());
  // A report copy that cannot be written: the temporary report stays shown.
  EXPECT_FALSE(w.saveReportAs(dir / "brak/raport.rpt", "rpt"));
  EXPECT_EQ(prompts.errors.size(), 2u);
  EXPECT_EQ(w.temporaryReport(), temp);
  EXPECT_TRUE(fs::exists(temp));
  EXPECT_EQ(w.shownReport(), temp);
  EXPECT_FALSE(w.reportSaved());

  // The dialog's text type appends ".txt"; the temporary report stays.
  prompts.saves.push_back({q(dir / "raport"), 1});
  EXPECT_EQ(w.saveReportDialog(false), TMainForm::SaveResult::Saved);
  EXPECT_TRUE(fs::exists(dir / "raport.txt"));
  EXPECT_TRUE(w.reportSaved());
  EXPECT_EQ(w.temporaryReport(), temp);
  // An extension in another case is not doubled.
  prompts.saves.push_back({q(dir / "RAPORT.CDT"), 2});
  EXPECT_EQ(w.saveReportDialog(false), TMainForm::SaveResult::Saved);
  EXPECT_TRUE(fs::exists(dir / "RAPORT.CDT"));
  EXPECT_FALSE(fs::exists(dir / "RAPORT.CDT.cdt"));

  // As a report: copied, shown from there, no temporary report left.
  const std::string rpt = dir / "raport.rpt";
  // Filter index 0 saves as a report: the temporary file is deleted and the copy becomes the shown
  // report.
  prompts.saves.push_back({q(dir / "raport"), 0});
  EXPECT_EQ(w.saveReportDialog(false), TMainForm::SaveResult::Saved);
  EXPECT_TRUE(fs::exists(rpt));
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(w.temporaryReport().empty());
  EXPECT_EQ(w.shownReport(), rpt);
  // Kept to show that saving onto itself leaves the bytes alone.
  const std::string bytes = testsupport::readFile(rpt);

  // Onto itself: shown again, the file as it was.
  EXPECT_TRUE(w.saveReportAs(rpt, "rpt"));
  EXPECT_EQ(testsupport::readFile(rpt), bytes);
  EXPECT_EQ(w.shownReport(), rpt);
  EXPECT_GT(w.reportPane()->view()->model()->rowCount(), 0);
  EXPECT_EQ(prompts.errors.size(), 2u);

  // A report named like a text export, exported onto itself: refused with
  // the save's failure, the report kept and still shown.
  const std::string named = dir / "raport2.txt";
  // A report may carry a ".txt" name; exporting it onto itself as text or CDT would overwrite what
  // is being read.
  EXPECT_TRUE(w.saveReportAs(named, "rpt"));
  for (const char* kind : {"txt", "cdt"}) {
    EXPECT_FALSE(w.saveReportAs(named, kind)) << kind;
    EXPECT_EQ(testsupport::readFile(named), bytes) << kind;
    EXPECT_EQ(prompts.errors.back(), U("Nie można zapisać raportu w pliku ") + q(named)) << kind;
  }
  // Four errors: the two failed saves above and the two refusals here.
  EXPECT_EQ(prompts.errors.size(), 4u);
  EXPECT_EQ(w.shownReport(), named);
  // Saving back to the first report adds no error.
  EXPECT_TRUE(w.saveReportAs(rpt, "rpt"));
  EXPECT_EQ(prompts.errors.size(), 4u);

  // Opened again later: no offer, saved.
  w.findChild<QAction*>(QStringLiteral("tbOpenReport"))->setEnabled(true);
  prompts.opens.push_back({q(rpt)});
  w.openReportDialog();
  EXPECT_EQ(w.shownReport(), rpt);
  EXPECT_TRUE(w.reportSaved());
  EXPECT_TRUE(prompts.questions.empty());
  // The shown report is saved, so closing asks nothing and deletes nothing.
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(prompts.questions.empty());
  EXPECT_TRUE(fs::exists(rpt));
}

// Whichever type the report is saved as, a link to a regular file stays a
// link and its file takes the report.
TEST_F(WindowTest, SavingTheReportOntoALinkWritesThroughIt) {
  TMainForm& w = make();
  start(Action::Syntax, {copyOf("bledy.swd")});
  finish();
  for (const char* kind : {"txt", "cdt", "rpt"}) {
    SCOPED_TRACE(kind);
    const std::string real = dir / (std::string("real.") + kind);
    const std::string link = dir / (std::string("link.") + kind);
    testsupport::writeFile(real, "old");
    // A POSIX symbolic link to a regular file; the call returns 0 on success.
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    EXPECT_TRUE(w.saveReportAs(link, kind));
    // The link survives the save, so the save writes through it instead of replacing the path with
    // a new file.
    EXPECT_TRUE(fs::is_symlink(link));
    const std::string saved = testsupport::readFile(real);
    // The target now holds the report, not "old".
    EXPECT_NE(saved, "old");
    EXPECT_FALSE(saved.empty());
  }
  EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(WindowTest, ASecondActionOffersTheUnsavedReportOnce) {
  TMainForm& w = make();
  start(Action::Syntax, {copyOf("przyklad.swd")});
  finish();
  const std::string first = w.temporaryReport();
  w.sideBarClicked(Panel::Actions);
  // With a report unsaved, a new start asks first.
  w.startAction(Action::Syntax);  // answered No
  ASSERT_EQ(prompts.questions.size(), 1u);
  EXPECT_EQ(prompts.questions[0],
            U("Raport nie został zapisany. Kontynuowanie spowoduje jego utratę!! "
              "Czy chcesz zapisać?"));
  // Declining deletes the first temporary report before the second run starts.
  EXPECT_FALSE(fs::exists(first));
  // The second run leaves its own temporary report.
  finish();
  EXPECT_NE(w.temporaryReport(), "");
  EXPECT_TRUE(fs::exists(w.temporaryReport()));
}

TEST_F(WindowTest, AReportThatCannotBeOpenedTurnsTheReportCommandsOff) {
  TMainForm& w = make();
  const std::string bad = dir / "zly.rpt";
  // A text file that is not a report, so the open fails.
  testsupport::writeFile(bad, "to nie jest raport");
  prompts.opens.push_back({q(bad)});
  w.openReportDialog();
  ASSERT_EQ(prompts.errors.size(), 1u);
  EXPECT_EQ(prompts.errors[0], U("Błąd otwarcia pliku raportu: ") + q(bad));
  // After the failed open the report commands are off and Save cannot be used.
  EXPECT_FALSE(w.commands().reportCommands);
  EXPECT_FALSE(enabled(w, "tbSaveReport"));
}

// The file preview tells why it shows nothing, or nothing more: a file that
// cannot be opened, or a read that fails on the way through the file (the
// page would just end there). Each once.
TEST_F(WindowTest, TheFilePreviewTellsAFileItCannotOpenOrRead) {
  const struct {
    const char* what;
    // breakIt runs before the preview for the first case and after its first page for the second.
    std::function<void(const std::string& path)> breakIt;  // after the first page
    const char* message;
  } cases[] = {
      {"gone before the preview", [](const std::string& path) { fs::remove(path); },
       "Blad otwarcia pliku"},
      {"its reads failing midway", [](const std::string& path) { testsupport::breakReadsOf(path); },
       "Nie udalo się odczytac z pliku"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(listPath());
    prompts.errors.clear();
    TMainForm& w = make();
    const std::string path = dir / "duzy.swd";
    // The file is large enough that showing it needs more than one read.
    testsupport::writeFile(path, testsupport::fileFailingMidWay());  // more than one read
    w.sideBarClicked(Panel::Actions);
    w.addPaths({q(path)});
    w.fileList()->topLevelItem(0)->setSelected(true);
    // The case is chosen by the label's prefix, so the first label must keep starting with "gone".
    const bool failsOnOpen = std::string(c.what).find("gone") == 0;
    if (failsOnOpen) c.breakIt(path);
    // The preview opens the selected item.
    w.previewFile();
    if (!failsOnOpen) {
      ASSERT_TRUE(w.filePreview()->isOpen());
      // The reads are broken only after the first page has been read.
      c.breakIt(path);
      // Down the file to where it was never read: twice, and told once.
      w.filePreview()->showLines(7000);
      w.filePreview()->MovePgDown();
      EXPECT_LT(w.filePreview()->lastShown(), 7000);
    }
    // The errors arrive as posted events, so they are delivered before counting.
    QCoreApplication::sendPostedEvents();
    // Exactly one message, though the failing read was tried twice.
    EXPECT_EQ(prompts.errors, std::vector<QString>{U(c.message)});
    windowtest::saveScreenshot(
        w, failsOnOpen ? "window_preview_unopened.png" : "window_preview_read_failed.png");
    form.reset();
  }
}

// The progress bar is no field of the statistics: a line's height below the
// last label ("Raport:", empty until an action ends) and showing its
// percentage, also before its first update.
TEST_F(WindowTest, TheProgressBarStandsApartFromTheLabels) {
  TMainForm& w = make();
  w.sideBarClicked(Panel::Statistics);
  QWidget* panel = w.findChild<QWidget*>(QStringLiteral("panelStatistics"));
  ASSERT_NE(panel, nullptr);
  // Activating the layout sets the geometry without showing the panel.
  panel->layout()->activate();
  auto* bar = w.findChild<QProgressBar*>(QStringLiteral("progress"));
  ASSERT_NE(bar, nullptr);
  QLabel* caption = nullptr;
  // The caption is found by its text; with several matches the last wins.
  for (QLabel* l : panel->findChildren<QLabel*>())
    if (l->text() == U("Raport:")) caption = l;
  ASSERT_NE(caption, nullptr);
  windowtest::saveScreenshot(w, "window_statistics_idle.png");

  EXPECT_TRUE(bar->isTextVisible());
  // The bar shows "0%" before its first update.
  EXPECT_EQ(bar->text(), QStringLiteral("0%"));
  const int captionBottom = caption->mapTo(panel, QPoint(0, caption->height())).y();
  const int barTop = bar->mapTo(panel, QPoint(0, 0)).y();
  // The gap between the caption's bottom and the bar's top is at least one line of the caption's
  // font.
  EXPECT_GE(barTop - captionBottom, caption->fontMetrics().height());
  // As wide as the labels and their values together, from their left edge.
  EXPECT_EQ(bar->mapTo(panel, QPoint(0, 0)).x(), caption->mapTo(panel, QPoint(0, 0)).x());
}

// The "&Raport" menu offers the report's save, save-as, print and copy
// whenever the tool bar's (and "&Edycja"'s copy) are on, in every state.
TEST_F(WindowTest, TheReportMenuFollowsTheToolBar) {
  TMainForm& w = make();
  const struct {
    const char* menu;
    const char* twin;
  } pairs[] = {{"rmSave", "tbSaveReport"},
               {"rmSaveAs", "tbSaveReport"},
               {"rmPrint", "tbPrint"},
               {"rmCopy", "actCopy"}};
  // Each menu entry must match its tool bar twin and also the state expected at that moment.
  auto expectFollow = [&](const char* moment, bool expectedOn) {
    for (const auto& p : pairs) {
      EXPECT_EQ(enabled(w, p.menu), enabled(w, p.twin)) << moment << ": " << p.menu;
      EXPECT_EQ(enabled(w, p.menu), expectedOn) << moment << ": " << p.menu;
    }
  };
  expectFollow("start", false);
  start(Action::Syntax, {copyOf("bledy.swd")});
  expectFollow("running", false);
  finish();
  expectFollow("report loaded", true);
  // The menu is found by its title, popped up for a screenshot and hidden again.
  for (QAction* m : w.menuBar()->actions()) {
    if (m->text() != U("&Raport")) continue;
    m->menu()->popup(w.mapToGlobal(QPoint(0, 0)));
    windowtest::saveScreenshot(*m->menu(), "window_report_menu.png");
    m->menu()->hide();
  }
  // Going through Settings and back to Report leaves the report commands on.
  w.sideBarClicked(Panel::Settings);
  w.sideBarClicked(Panel::Report);
  EXPECT_TRUE(enabled(w, "rmSave"));
  EXPECT_EQ(enabled(w, "rmSave"), enabled(w, "tbSaveReport"));
  EXPECT_EQ(enabled(w, "rmCopy"), enabled(w, "actCopy"));
  // Emptying the list while a report is loaded; the entries must still follow their twins whatever
  // state that leaves.
  w.fileList()->selectAll();
  w.sideBarClicked(Panel::Actions);
  w.removeFiles();
  for (const auto& p : pairs)
    EXPECT_EQ(enabled(w, p.menu), enabled(w, p.twin)) << "list emptied: " << p.menu;
  prompts.answers.push_back(false);  // the temporary report is not kept
}

// ---------------------------------------------------------------------------
// Merge checks and the wizard

TEST_F(WindowTest, MergeNeedsTwoFilesAndAResultThatIsNoInput) {
  const std::string a = copyOf("scalanie_opis.swd");
  const std::string b = copyOf("scalanie_geometria.swd");
  const std::string c = copyOf("przyklad.swd");
  const struct {
    std::vector<std::string> files;
    std::string result;  // the save dialog's answer
    const char* warning;
    std::string error;
  } cases[] = {
      {{a}, "", "Do scalania niezbędne są dwa pliki!", ""},
      {{a, b, c}, "", "Scalać można tylko dwa pliki!", ""},
      {{a, b}, b, nullptr, "Plik wynikowy jest plikiem wejściowym: " + b},
  };
  for (const auto& cs : cases) {
    TMainForm& w = make();
    // The record is reset after make so only what this case does is counted.
    prompts = {};
    // Only the third case reaches the save dialog, answered with one of its own inputs.
    if (!cs.result.empty()) prompts.saves.push_back({q(cs.result), 0});
    start(Action::Merge, cs.files);
    EXPECT_EQ(w.controller(), nullptr);
    if (cs.warning) {
      ASSERT_EQ(prompts.warnings.size(), 1u);
      EXPECT_EQ(prompts.warnings[0], U(cs.warning));
      // The warnings come before the dialog for the result, which is never shown.
      EXPECT_TRUE(prompts.saveTitles.empty());
    } else {
      ASSERT_EQ(prompts.saveTitles.size(), 1u);
      // The dialog is shown once, then the answer is refused because it names an input.
      EXPECT_EQ(prompts.saveTitles[0], U("Zapisz wynik scalania jako..."));
      ASSERT_EQ(prompts.errors.size(), 1u);
      EXPECT_EQ(prompts.errors[0], QString::fromStdString(cs.error));
    }
    form.reset();
  }
  // b has the sample's size, so the refused merge never wrote over it.
  EXPECT_EQ(fs::file_size(b), fs::file_size(sample("scalanie_geometria.swd")));
}

TEST_F(WindowTest, TheWizardStartsOrItsFailureIsNamed) {
  const struct {
    const char* label;
    const char* content;  // nullptr: no file, or link
    const char* link;     // the wizard as a link to this program
    fs::perms perms;
    const char* message;  // nullptr: started
  } cases[] = {
      {"missing", nullptr, nullptr, fs::perms::none,
       "Nie udało się uruchomić kreatora!\n Błędna ścieżka lub nazwa pliku!"},
      {"no program", "nie program\n", nullptr, fs::perms::owner_all,
       "Nie udało się uruchomić kreatora!\n Błąd w pliku EXE!"},
      {"not executable", "#!/bin/sh\nexit 0\n", nullptr, fs::perms::owner_read,
       "Nie udało się uruchomić kreatora!\n Błąd nieznany"},
      // A program that reads nothing of the folder the test removes.
      {"a program", nullptr, "/bin/true", fs::perms::none, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string folder = dir / "wizard";
    // Each case starts in a new empty folder.
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (c.content) {
      testsupport::writeFile(folder + "/olvenWizzard", c.content);
      // Read-only for the owner means the file exists but cannot run.
      fs::permissions(folder + "/olvenWizzard", c.perms);
    }
    // The last case links the wizard to /bin/true, which starts and ends at once.
    if (c.link) fs::create_symlink(c.link, folder + "/olvenWizzard");
    prompts = {};
    // The window is made with this folder, trailing slash included, as the one in which it looks
    // for olvenWizzard.
    TMainForm& w = make(folder + "/");
    w.findChild<QAction*>(QStringLiteral("actWizard"))->trigger();
    if (c.message) {
      ASSERT_EQ(prompts.errors.size(), 1u);
      EXPECT_EQ(prompts.errors[0], U(c.message));
    } else {
      EXPECT_TRUE(prompts.errors.empty()) << prompts.errors[0].toStdString();
    }
    form.reset();
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Closing on a stop signal, an unreadable registry, exceptions in handlers

TEST_F(WindowTest, ClosingWithoutQuestionsKeepsTheUnsavedReport) {
  const struct {
    const char* label;
    bool running;  // still running when the close comes
  } cases[] = {{"after the run", false}, {"during the run", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    prompts = {};
    TMainForm& w = make();
    testsupport::Gate gate;
    // Three lines and a gate: a short run that can be held at its end.
    w.setStarter([&](swde::guiActions& a, swde::ActionInputs& in, Action) {
      return a.start(in, [&](swde::bzFileList* f, swde::bzReport* r, swde::bzSettings* s,
                             swde::bzProcessState* st) {
        return std::make_unique<swde::bzRun<HeldProcess>>(f, r, s, st, gate, 3);
      });
    });
    start(Action::Syntax, {copyOf("przyklad.swd")});
    gate.waitReached();
    // The timer is stopped so the window learns of the end only through finish or the close.
    w.progressTimer().stop();
    gate.open();
    // In the running case the close comes with no finish.
    if (!c.running) finish();
    w.closeWithoutQuestions();
    EXPECT_TRUE(w.isHidden());
    // closeWithoutQuestions hides the window and drops the controller in both cases, without a
    // single question.
    EXPECT_EQ(w.controller(), nullptr);
    EXPECT_TRUE(prompts.questions.empty());
    ASSERT_FALSE(w.temporaryReport().empty());
    EXPECT_TRUE(fs::exists(w.temporaryReport()));
    // "linia 2", the last of the three lines, is in the kept report even when the close comes
    // during the run.
    EXPECT_NE(testsupport::readFile(w.temporaryReport()).find("linia 2"), std::string::npos);
    // The file list is written as well.
    EXPECT_TRUE(fs::exists(listPath()));
    form.reset();
  }
}

TEST_F(WindowTest, AnUnreadableRegistryIsReportedOnceAndKeptAsItIs) {
  const std::string hive = registry.folder() + "/HKEY_LOCAL_MACHINE.reg";
  // The hive in the registry folder is replaced with text that is not a registry.
  testsupport::writeFile(hive, "to nie jest rejestr\n");
  TMainForm& w = make();
  // One error at start, and the inputs keep their defaults.
  EXPECT_EQ(prompts.errors.size(), 1u);
  EXPECT_EQ(w.inputs().maxErrors, 100);
  EXPECT_TRUE(w.inputs().exclComments);
  w.findChild<QSpinBox*>(QStringLiteral("maxErrors"))->setValue(7);
  // Closing with a changed value neither raises a second error nor writes over the hive.
  EXPECT_TRUE(w.close());
  EXPECT_EQ(prompts.errors.size(), 1u);
  EXPECT_EQ(testsupport::readFile(hive), "to nie jest rejestr\n");
}

// An object whose event handler throws what it is told.
class Thrower : public QObject {
 public:
  // kind chooses the throw: 0 the platform exception, 1 a standard one, any other value an int.
  int kind = 0;
  bool event(QEvent* e) override {
    // Only QEvent::User throws; every other event goes to QObject.
    if (e->type() != QEvent::User) return QObject::event(e);
    switch (kind) {
      case 0:
        throw plat::Exception(plat::cp("Błąd w obsłudze zdarzenia"));
      case 1:
        throw std::runtime_error("std failure");
      default:
        // An int is no exception class, so only the generic message can name it.
        throw 42;
    }
  }
};

// A display name set apart from the application's name is appended by Qt to
// every title the window manager shows ("OLVEN - Pomoc — OLVEN"): the
// program sets none, so the display name is only the name, whatever it is.
TEST(OlvenApplication, SetsNoDisplayNameForTheTitles) {
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("OLVEN"));
  // With no display name set, the display name follows the application name, here "probe".
  QCoreApplication::setApplicationName(QStringLiteral("probe"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
  // The name is restored so later tests see "OLVEN" again.
  QCoreApplication::setApplicationName(QStringLiteral("OLVEN"));
}

TEST(OlvenApplication, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
  // The running application is an OlvenApplication, so the cast reaches setReporter.
  auto* app = static_cast<swde::OlvenApplication*>(QCoreApplication::instance());
  std::vector<QString> shown;
  // Every message the application shows is collected here instead.
  app->setReporter([&](const QString& text) { shown.push_back(text); });
  const char* const expected[] = {"Błąd w obsłudze zdarzenia", "std failure",
                                  "Wystąpił nierozpoznany błąd!!!"};
  Thrower thrower;
  for (int kind = 0; kind < 3; ++kind) {
    thrower.kind = kind;
    QEvent event(QEvent::User);
    // The event counts as not handled, and the program goes on to the next one.
    EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
    // Each kind adds exactly one message, in the order expected lists them.
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kind + 1));
    EXPECT_EQ(shown.back(), QString::fromUtf8(expected[kind]));
  }
  // The reporter is cleared because the lambda refers to shown, which ends with this test.
  app->setReporter({});
}

// Qt's own texts in Polish, as the programs load them at their start: the
// buttons of a question (Polish also without the translation) and the labels
// and buttons of a file dialog.
TEST(PolishTexts, QuestionsAndFileDialogsSpeakPolish) {
  QTranslator* translator = swde::installPolishQtTexts(*QCoreApplication::instance());
  // A null result means qtbase_pl.qm was not found; the message names the folder that was
  // searched.
  ASSERT_NE(translator, nullptr)
      << "qtbase_pl.qm in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();

  swde::QtUiPrompts prompts;
  QStringList answers;
  // A zero-time single shot runs inside the modal loop of ask: it takes the open box, records its
  // buttons, saves a screenshot and answers No.
  QTimer::singleShot(0, [&answers] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons()) answers << b->text();
    windowtest::saveScreenshot(*box, "question.png");
    box->button(QMessageBox::No)->click();
  });
  // ask returns false when the answer is No.
  EXPECT_FALSE(prompts.ask(U("Czy zamknąć aplikację ?")));
  // Sorted so the order of the buttons does not matter.
  answers.sort();
  EXPECT_EQ(answers, (QStringList{U("&Nie"), U("&Tak")}));

  QFileDialog dialog(nullptr, U("Wybór plików"));
  // A dialog that is not native builds Qt widgets whose texts can be read.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  QStringList texts;
  for (QLabel* l : dialog.findChildren<QLabel*>())
    if (!l->text().isEmpty()) texts << l->text();
  // value(0) is the first button box found in the dialog.
  for (QAbstractButton* b : dialog.findChildren<QDialogButtonBox*>().value(0)->buttons())
    texts << b->text();
  texts.sort();
  dialog.resize(640, 420);
  dialog.show();
  windowtest::saveScreenshot(dialog, "file_dialog.png");
  EXPECT_EQ(texts, (QStringList{U("&Otwórz"), U("Anuluj"), U("Nazwa &pliku:"), U("Pliki rodzaju:"),
                                U("Szukaj w:")}));

  // The translator is removed and deleted here so later tests see Qt's texts without it.
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

}  // namespace
