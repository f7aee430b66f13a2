// The document window opened from the main window: one window per opening,
// its caption, the save of the file's own bytes, printing, copying the
// selection, an unreadable file, and a real authorization document.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <cmath>
#include <filesystem>
#include <vector>

#include "PdfSupport.h"
#include "ScreenshotSupport.h"
#include "WindowSupport.h"
#include "app/TForm3.h"

namespace {

namespace fs = std::filesystem;
using swde::TForm3;
using swde::TMainForm;
using testsupport::readFile;
using testsupport::writeFile;
using windowtest::q;
using windowtest::WindowTest;

// Turns a UTF-8 literal into a QString, so expected captions and messages with Polish letters
// compare as characters rather than bytes.
QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// A small document as a word processor saves it: tables skipped, a
// cp1250 letter as \'hh, another as \u.
const char kRtf[] =
    "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
    "{\\colortbl;\\red0\\green0\\blue0;}\r\n"
    "\\pard\\qc\\b Dokument autoryzacji\\b0\\par\r\n"
    "\\pard Plik: przyk\\'b3ad.swd\\par\r\n"
    "Rozmiar: 1234 \\u261?\\par}\r\n";

class DocumentWindowTest : public WindowTest {
 protected:
  // Writes kRtf under the test's folder, replacing any earlier file of that name, and returns its
  // path.
  std::string rtf(const std::string& name = "dok.rtf") const {
    const std::string path = dir / name;
    writeFile(path, kRtf);
    return path;
  }
  // Only direct children are counted: the document windows parented to the main form.
  QList<TForm3*> documents() const {
    return form->findChildren<TForm3*>(QString(), Qt::FindDirectChildrenOnly);
  }
  // The authorization document a finished run wrote in the test's folder;
  // empty when there is none.
  std::string writtenDocument() const {
    // Searches the whole folder tree. If several files match, the last one the iteration yields is
    // kept, and that order is unspecified.
    std::string document;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.path().string().ends_with(".aut.rtf")) document = e.path().string();
    return document;
  }
};

TEST_F(DocumentWindowTest, EachOpeningMakesItsOwnWindowClosedWithTheMainWindow) {
  TMainForm& w = make();
  const std::string path = rtf();
  // Two queued answers serve the menu action and the tool button. The third dialog finds none left
  // and counts as cancelled.
  prompts.opens.push_back({q(path)});
  prompts.opens.push_back({q(path)});
  w.findChild<QAction*>(QStringLiteral("actOpenAuthDoc"))->trigger();
  w.findChild<QAction*>(QStringLiteral("tbOpenAuthDoc"))->trigger();
  // A cancelled dialog opens nothing.
  w.openDocumentDialog(false);

  // Every dialog, cancelled or not, records its title and filter, three in all.
  ASSERT_EQ(prompts.openTitles.size(), 3u);
  EXPECT_EQ(prompts.openTitles[0], U("Wybierz plik"));
  EXPECT_EQ(prompts.openFilters[0], U("Pliki dokumentu autoryzacji (*.rtf *.RTF)"));
  EXPECT_EQ(prompts.openFilters[1], U("Pliki autoryzacji (*.rtf *.RTF)"));
  EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("actOpenAuthDoc"))->shortcut(),
            QKeySequence(Qt::CTRL | Qt::Key_O));

  const QList<TForm3*> docs = documents();
  ASSERT_EQ(docs.size(), 2);
  EXPECT_NE(docs[0], docs[1]);
  for (TForm3* d : docs) {
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isWindow());
    // The caption is a fixed prefix, three spaces, then the full path.
    EXPECT_EQ(d->windowTitle(), QStringLiteral("OLVEN   ") + q(path));
    const QString text = d->editor()->toPlainText();
    EXPECT_TRUE(text.contains(U("Plik: przykład.swd"))) << text.toStdString();
    EXPECT_TRUE(text.contains(U("Rozmiar: 1234 ą"))) << text.toStdString();
    EXPECT_TRUE(d->editor()->isReadOnly());
    EXPECT_EQ(d->editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(d->editor()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  }
  EXPECT_TRUE(prompts.errors.empty());

  w.close();
  for (TForm3* d : docs) EXPECT_FALSE(d->isVisible());
}

TEST_F(DocumentWindowTest, SaveWritesTheFilesOwnBytes) {
  make();
  // Bytes the reader skips (an unknown destination) must survive a save.
  const std::string original = std::string(kRtf) + "{\\*\\unknown kept}";
  const std::string path = dir / "orig.rtf";
  writeFile(path, original);
  TForm3* doc = form->openDocument(q(path));
  ASSERT_EQ(doc->originalBytes(), original);

  fs::create_directories(dir / "saved");
  writeFile(dir / "saved/old.rtf", "old content");
  const struct {
    const char* name;
    std::string chosen;   // the dialog's answer
    std::string written;  // where the bytes go
  } cases[] = {
      {"a new file", dir / "saved/new.rtf", dir / "saved/new.rtf"},
      {"an existing file replaced", dir / "saved/old.rtf", dir / "saved/old.rtf"},
      {"a name without extension", dir / "saved/plain", dir / "saved/plain.rtf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case queues the dialog's answer before the tool button asks for it.
    prompts.saves.push_back({q(c.chosen), 0});
    doc->findChild<QAction*>(QStringLiteral("tbSave"))->trigger();
    // An existing file is overwritten, and a name without extension is written with ".rtf" added.
    EXPECT_EQ(readFile(c.written), original);
    EXPECT_TRUE(prompts.errors.empty());
  }
  EXPECT_EQ(prompts.saveTitles.back(), U("Zapisz jako..."));
  EXPECT_EQ(prompts.saveFilters.back(), U("Dokument autoryzacji (*.rtf)"));
  EXPECT_EQ(prompts.saveSuffixes.back(), QStringLiteral("rtf"));
  // No temporary file left beside the saved ones.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "saved")) ++files;
  // The three files are old.rtf, new.rtf and plain.rtf; any fourth entry would be a leftover
  // temporary file.
  EXPECT_EQ(files, 3u);

  // Onto itself: nothing written, nothing reported.
  const auto before = fs::last_write_time(path);
  // Saving onto the file the window came from still reports success.
  EXPECT_TRUE(doc->saveTo(q(path)));
  EXPECT_EQ(readFile(path), original);
  // An unchanged modification time shows the file was not rewritten.
  EXPECT_EQ(fs::last_write_time(path), before);

  // A folder that does not exist: the message, nothing created.
  EXPECT_FALSE(doc->saveTo(q(dir / "missing/x.rtf")));
  // The failure is reported exactly once, and the message names the target path.
  ASSERT_EQ(prompts.errors.size(), 1u);
  EXPECT_TRUE(prompts.errors[0].contains(q(dir / "missing/x.rtf")))
      << prompts.errors[0].toStdString();
}

TEST_F(DocumentWindowTest, PrintsToPdfOnlyWhenTheDialogIsAccepted) {
  make();
  TForm3* doc = form->openDocument(q(rtf()));
  const std::string pdf = dir / "dok.pdf";

  // No printTo answer is queued, so the print dialog is cancelled. prompts.prints counts the
  // dialogs shown.
  doc->print();  // the dialog cancelled
  EXPECT_EQ(prompts.prints, 1);
  EXPECT_FALSE(fs::exists(pdf));

  // Setting printTo accepts the next print dialog and sends its output to this PDF file.
  prompts.printTo = q(pdf);
  doc->findChild<QAction*>(QStringLiteral("pmPrint"))->trigger();
  EXPECT_EQ(prompts.prints, 2);
  const std::string bytes = readFile(pdf);
  ASSERT_FALSE(bytes.empty());
  // rfind at position 0 tests that the file begins with the PDF signature. The page entry shows at
  // least one page was written.
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  EXPECT_NE(bytes.find("/Type /Page\n"), std::string::npos);
}

TEST_F(DocumentWindowTest, CopyPutsTheSelectionOnTheClipboard) {
  make();
  TForm3* doc = form->openDocument(q(rtf()));
  QTextEdit* edit = doc->editor();
  const QString text = edit->toPlainText();
  // The word holds the letter kRtf writes as a hex escape. It is eight UTF-16 units long, so at +
  // 8 ends the selection right after it.
  const qsizetype at = text.indexOf(U("przykład"));
  ASSERT_GE(at, 0);

  const struct {
    const char* way;
    std::function<void()> copy;
  } ways[] = {
      {"Ctrl+C in the text", [&] { QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier); }},
      {"the tool button", [&] { doc->findChild<QAction*>(QStringLiteral("tbCopy"))->trigger(); }},
      {"the pop-up", [&] { doc->findChild<QAction*>(QStringLiteral("pmCopy"))->trigger(); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    QTextCursor c(edit->document());
    c.setPosition(static_cast<int>(at));
    c.setPosition(static_cast<int>(at + 8), QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    // Cleared before each way, so text left by the previous way cannot pass the check.
    QApplication::clipboard()->clear();
    w.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), U("przykład"));
  }
}

TEST_F(DocumentWindowTest, AnUnreadableFileLeavesTheWindowEmptyUnderItsMessage) {
  make();
  writeFile(dir / "plain.rtf", "not a document");
  const struct {
    const char* name;
    std::string path;
    const char* message;
  } cases[] = {
      {"missing", dir / "none.rtf", "Nie można otworzyć dokumentu: "},
      {"not RTF", dir / "plain.rtf", "Plik nie jest dokumentem RTF: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Errors are cleared so each case sees only its own message.
    prompts.errors.clear();
    TForm3* doc = form->openDocument(q(c.path));
    // Even an unreadable file leaves a visible window with the usual caption and no text.
    EXPECT_TRUE(doc->isVisible());
    EXPECT_EQ(doc->windowTitle(), QStringLiteral("OLVEN   ") + q(c.path));
    EXPECT_TRUE(doc->editor()->toPlainText().isEmpty());
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_TRUE(prompts.errors[0].startsWith(U(c.message) + q(c.path)))
        << prompts.errors[0].toStdString();
    // Nothing to save from it.
    EXPECT_FALSE(doc->saveTo(q(dir / "copy.rtf")));
    EXPECT_FALSE(fs::exists(dir / "copy.rtf"));
  }
}

// The x of the text behind the last tab of each line of a block that has
// one, in the editor's pixels from the text's left edge.
struct TabbedLine {
  QString text;
  qreal start = 0;  // where the line's text begins
  qreal value = 0;  // where the text behind its last tab begins
};

// For each block with a tab, start is the x of the first line's first cursor position, and value
// is the x just after the last tab. lineForTextPosition picks the wrapped line holding that
// position. Both are offset by the block's rectangle and its layout position, so all blocks share
// one origin.
std::vector<TabbedLine> tabbedLines(QTextEdit& edit) {
  std::vector<TabbedLine> out;
  QTextDocument* doc = edit.document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    const qsizetype tab = b.text().lastIndexOf(u'\t');
    if (tab < 0) continue;
    const QTextLayout* layout = b.layout();
    const QTextLine line = layout->lineForTextPosition(static_cast<int>(tab + 1));
    const qreal origin = doc->documentLayout()->blockBoundingRect(b).x() + layout->position().x();
    out.push_back({b.text(), origin + layout->lineAt(0).cursorToX(0),
                   origin + line.cursorToX(static_cast<int>(tab + 1))});
  }
  return out;
}

TEST_F(DocumentWindowTest, TheValuesOfADocumentStandInOneColumnOnScreenAndInPrint) {
  TMainForm& w = make();
  // A DocAuth run on a copy of the sample file writes the .aut.rtf document that writtenDocument
  // then finds.
  start(TMainForm::Action::DocAuth, {copyOf("przyklad.swd")});
  finish();
  const std::string document = writtenDocument();
  ASSERT_FALSE(document.empty()) << "no document written";
  prompts.opens.push_back({q(document)});
  w.openDocumentDialog(true);
  ASSERT_EQ(documents().size(), 1);
  TForm3* doc = documents()[0];
  doc->resize(760, 620);
  doc->show();

  // The templates' tab stop is 4500 twips (3.125 inches) from the left
  // margin; the section's lines are indented by 400 twips.
  const qreal dpi = doc->editor()->logicalDpiX();
  const std::vector<TabbedLine> lines = tabbedLines(*doc->editor());
  ASSERT_GE(lines.size(), 10u);
  // The first tabbed line's start serves as the left edge that columns and indents are measured
  // from.
  const qreal left = lines.front().start;
  int indented = 0;
  for (const TabbedLine& l : lines) {
    SCOPED_TRACE(l.text.toStdString());
    // A twip is 1/1440 inch. At 96 dpi the stop lies 4500 × 96 / 1440 = 300 pixels from that edge
    // and the 400-twip indent 26.7 pixels, each within one pixel.
    EXPECT_NEAR(l.value - left, 4500 * dpi / 1440, 1.0);
    if (l.text.startsWith(U("Liczba rekordów:"))) {
      EXPECT_NEAR(l.start - left, 400 * dpi / 1440, 1.0);
      ++indented;
    }
  }
  EXPECT_GT(indented, 0);
  windowtest::saveScreenshot(*doc, "document_window_columns.png");

  // Printed: the values' column stands as far from the text's left edge,
  // in points; every value begins there.
  const std::string pdf = dir / "dok.pdf";
  prompts.printTo = q(pdf);
  doc->print();
  const windowtest::PdfText printed = windowtest::readPdfText(readFile(pdf));
  ASSERT_FALSE(printed.items.empty());
  // Starting from the page width, the smallest x0 among the text items becomes the printed left
  // edge.
  double margin = printed.pageWidth;
  for (const auto& item : printed.items) margin = std::min(margin, item.x0);
  std::size_t inColumn = 0;
  for (const auto& item : printed.items)
    if (std::abs(item.x0 - margin - 4500.0 / 20) < 1.5) ++inColumn;
  std::size_t values = 0;
  for (const TabbedLine& l : lines)
    if (!l.text.mid(l.text.lastIndexOf(u'\t') + 1).trimmed().isEmpty()) ++values;
  // At least as many items as values must begin at the column; other items starting there are
  // allowed.
  EXPECT_GE(inColumn, values);
  EXPECT_GT(values, 10u);
}

TEST_F(DocumentWindowTest, ARealAuthorizationDocumentIsShown) {
  TMainForm& w = make();
  start(TMainForm::Action::DocAuth, {copyOf("przyklad.swd")});
  finish();
  // The message is built only when the assertion fails, that is, when errors holds at least one
  // entry.
  ASSERT_TRUE(prompts.errors.empty()) << prompts.errors[0].toStdString();
  const std::string document = writtenDocument();
  ASSERT_FALSE(document.empty()) << "no document written";

  prompts.opens.push_back({q(document)});
  w.openDocumentDialog(true);
  const QList<TForm3*> docs = documents();
  ASSERT_EQ(docs.size(), 1);
  TForm3* doc = docs[0];
  EXPECT_TRUE(prompts.errors.empty());
  const QString text = doc->editor()->toPlainText();
  // stem() twice strips ".rtf" and then ".aut", so "name.aut.rtf" gives "name", which the shown
  // text must contain.
  EXPECT_TRUE(text.contains(q(fs::path(document).stem().stem().string()))) << text.toStdString();
  // The window keeps exactly the bytes of the file on disk.
  EXPECT_EQ(doc->originalBytes(), readFile(document));

  doc->resize(760, 620);
  windowtest::saveScreenshot(*doc, "document_window.png");
}

}  // namespace
