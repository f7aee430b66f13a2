// Both ends of a file far larger than a page, in both viewers: Ctrl+End shows
// the last page at once, Ctrl+Home the first, and the scroll bar spans the
// whole file by byte until its lines are counted. In a data file nothing
// before the end is read on the way; a report is counted through to its end.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "WidgetSupport.h"
#include "support/Files.h"
#include "viewers/PageViewer.h"
#include "viewers/ReportPane.h"

using olv::PageViewer;
using olv::ReportPane;

namespace {

// 256 MiB of lines of 64 bytes: line i is "linia " and i in ten digits,
// padded with dots to 63 bytes, and its line feed. Line i starts at 64 * i.
constexpr std::int64_t kLineBytes = 64;
constexpr std::int64_t kBigLines = (std::int64_t{256} << 20) / kLineBytes;

std::string bigLine(std::int64_t i) {
  char head[32];
  std::snprintf(head, sizeof head, "linia %010lld", static_cast<long long>(i));
  std::string line(head);
  line.resize(kLineBytes - 1, '.');
  return line;
}

void writeBigFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::string chunk;
  chunk.reserve(1 << 20);
  for (std::int64_t i = 0; i < kBigLines; ++i) {
    chunk += bigLine(i);
    chunk += '\n';
    if (chunk.size() >= (1u << 20) || i + 1 == kBigLines) {
      ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), f), chunk.size());
      chunk.clear();
    }
  }
  ASSERT_EQ(std::fclose(f), 0);
}

// The file is made once for the whole program; each test reads it only.
class BigFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempFolder("olvbig");
    path_ = *dir_ / "duzy.swd";
    writeBigFile(path_);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static testsupport::TempFolder* dir_;
  static std::string path_;
};
testsupport::TempFolder* BigFile::dir_ = nullptr;
std::string BigFile::path_;

QString viewRow(const PageViewer& v, int r) {
  return v.view()->document()->findBlockByNumber(r).text();
}

// The rows of the viewer are the lines from first on, as many as a page.
void expectViewerFrom(const PageViewer& v, std::int64_t first) {
  const int rows = v.view()->document()->blockCount();
  EXPECT_EQ(rows, std::min<std::int64_t>(v.linesPerPage(), kBigLines - first));
  for (int r = 0; r < rows; ++r)
    EXPECT_EQ(viewRow(v, r), QString::fromStdString(bigLine(first + r))) << "row " << r;
}

TEST_F(BigFile, DataViewerReachesBothEndsAndTheMiddleByByteReadingNothingBefore) {
  PageViewer viewer;
  viewer.resize(700, 400);
  viewer.show();
  viewer.loadFile(path_);
  const std::int64_t lpp = viewer.linesPerPage();
  ASSERT_GT(lpp, 5);
  QScrollBar* bar = viewer.scrollBar();
  // The bar spans the whole file by byte from the start.
  EXPECT_EQ(bar->maximum(), kBigLines * kLineBytes - 1);
  EXPECT_EQ(bar->value(), 0);
  const std::int64_t lastPage = kBigLines - lpp;
  const std::int64_t middle = kBigLines / 2;

  const struct {
    const char* way;
    std::function<void()> go;
    std::int64_t top;  // the line the page shows first
    int bar;           // the bar afterwards
  } cases[] = {
      {"Ctrl+End in the view",
       [&] { QTest::keyClick(viewer.view(), Qt::Key_End, Qt::ControlModifier); }, lastPage,
       static_cast<int>(lastPage * kLineBytes)},
      {"Ctrl+Home in the view",
       [&] { QTest::keyClick(viewer.view(), Qt::Key_Home, Qt::ControlModifier); }, 0, 0},
      {"the thumb released at the bar's middle",
       [&] {
         bar->setSliderDown(true);
         bar->setSliderPosition(static_cast<int>(middle * kLineBytes + 17));
         bar->setSliderDown(false);
       },
       middle, static_cast<int>(middle * kLineBytes)},
      {"Ctrl+End on the bar", [&] { QTest::keyClick(bar, Qt::Key_End, Qt::ControlModifier); },
       lastPage, static_cast<int>(lastPage * kLineBytes)},
      {"Ctrl+Home on the bar", [&] { QTest::keyClick(bar, Qt::Key_Home, Qt::ControlModifier); }, 0,
       0},
      {"the thumb released at the bar's end",
       [&] {
         bar->setSliderDown(true);
         bar->setSliderPosition(bar->maximum());
         bar->setSliderDown(false);
       },
       lastPage, static_cast<int>(lastPage * kLineBytes)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    const std::uint64_t before = viewer.linesRead();
    c.go();
    EXPECT_EQ(viewer.firstShown(), c.top);
    expectViewerFrom(viewer, c.top);
    EXPECT_EQ(bar->value(), c.bar);
    EXPECT_EQ(bar->maximum(), kBigLines * kLineBytes - 1);
    // A few windows of lines, not the millions before.
    EXPECT_LT(viewer.linesRead() - before, 1000u);
  }

  // From the last page: paging up reads backwards, down stops at the end.
  viewer.MoveToEnd();
  const std::uint64_t before = viewer.linesRead();
  EXPECT_EQ(viewer.MovePgDown(), 0);
  EXPECT_EQ(viewer.MoveDown(1), 0);
  EXPECT_EQ(viewer.MovePgUp(), lpp);
  expectViewerFrom(viewer, lastPage - lpp);
  EXPECT_EQ(viewer.MoveDown(3), 3);
  expectViewerFrom(viewer, lastPage - lpp + 3);
  EXPECT_LT(viewer.linesRead() - before, 1000u);
  widgettest::saveScreenshot(viewer, "page_viewer_end_of_a_big_file.png");
}

TEST_F(BigFile, ReportPaneShowsBothEndsOfABigTextFile) {
  ReportPane pane;
  pane.resize(700, 400);
  pane.show();
  pane.loadTxtFile(path_);
  const std::int64_t lpp = pane.linesPerPage();
  ASSERT_GT(lpp, 5);
  EXPECT_EQ(pane.scrollBar()->maximum(), kBigLines * kLineBytes - 1);
  const std::uint64_t before = pane.linesRead();
  QTest::keyClick(pane.view(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(pane.firstShown(), kBigLines - lpp);
  const QAbstractItemModel* model = pane.view()->model();
  EXPECT_EQ(model->index(static_cast<int>(lpp - 1), 0).data().toString(),
            QString::fromStdString(bigLine(kBigLines - 1)));
  EXPECT_LT(pane.linesRead() - before, 1000u);
  QTest::keyClick(pane.view(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(pane.firstShown(), 0);
  EXPECT_EQ(model->index(0, 0).data().toString(), QString::fromStdString(bigLine(0)));
}

// A report of 320,000 findings and its summary line at the end.
TEST(BigReport, CtrlEndShowsTheSummaryAndTheBarThenSpansTheFindings) {
  testsupport::TempFolder dir("olvbigrep");
  const std::string data = dir / "dane.swd";
  testsupport::writeFile(data, "x\n");
  constexpr int kFindings = 320000;
  std::vector<widgettest::Record> records;
  records.reserve(kFindings + 2);
  records.push_back({-1, -1, -1, "RAPORT"});
  for (int i = 0; i < kFindings; ++i)
    records.push_back({i + 1, 0, 2 * i, "znalezisko " + std::to_string(i)});
  records.push_back({-1, -1, -1, "Razem: 320000"});
  const std::string report = dir / "raport.rpt";
  widgettest::writeReport(report, {data}, records);

  ReportPane pane;
  pane.resize(700, 400);
  pane.show();
  ASSERT_EQ(pane.loadRepFile(report), 0);
  const std::int64_t lpp = pane.linesPerPage();
  QScrollBar* bar = pane.scrollBar();
  const int bytesMaximum = bar->maximum();
  EXPECT_GT(bytesMaximum, kFindings * 16) << "the bar spans the report's bytes";
  const QAbstractItemModel* model = pane.view()->model();
  const std::int64_t total = kFindings + 2;

  const struct {
    const char* way;
    std::function<void()> go;
    std::int64_t top;
  } cases[] = {
      {"Ctrl+End", [&] { QTest::keyClick(pane.view(), Qt::Key_End, Qt::ControlModifier); },
       total - lpp},
      {"Ctrl+Home", [&] { QTest::keyClick(pane.view(), Qt::Key_Home, Qt::ControlModifier); }, 0},
      {"Ctrl+End on the bar", [&] { QTest::keyClick(bar, Qt::Key_End, Qt::ControlModifier); },
       total - lpp},
      {"Ctrl+Home on the bar", [&] { QTest::keyClick(bar, Qt::Key_Home, Qt::ControlModifier); }, 0},
      {"the thumb released at the bar's end",
       [&] {
         bar->setSliderDown(true);
         bar->setSliderPosition(bar->maximum());
         bar->setSliderDown(false);
       },
       total - lpp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    c.go();
    EXPECT_EQ(pane.firstShown(), c.top);
    EXPECT_EQ(model->index(0, 0).data().toString(),
              QString::fromStdString(records[static_cast<std::size_t>(c.top)].text));
    // Counted to its end: the bar now stands for the report's lines.
    EXPECT_EQ(bar->maximum(), total - 1);
    EXPECT_EQ(bar->value(), c.top);
  }
  EXPECT_EQ(model->index(static_cast<int>(lpp - 1), 0).data().toString(),
            QStringLiteral("Razem: 320000"));
  widgettest::saveScreenshot(pane, "report_pane_end_of_a_big_report.png");
}

}  // namespace
