// The main window's help: the message at start-up when the pages are
// missing, the help commands and F1 opening the context of the focused
// part, and the help closed with the window. The pages are the test's own.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "WindowSupport.h"
#include "app/TForm3.h"
#include "app/help/HelpSystem.h"
#include "app/help/HelpWindow.h"
#include "viewers/ReportPane.h"

namespace {

namespace fs = std::filesystem;
using swde::HelpSystem;
using swde::TMainForm;
using Panel = TMainForm::Panel;
using testsupport::writeFile;
using windowtest::q;
using windowtest::WindowTest;

// The contexts that get a page of their own. Each appears in the map file the fixture writes.
const int kContexts[] = {1006, 1007, 1008, 1010, 1012, 1013, 1014, 1015, 1016,
                         1018, 1019, 1022, 1026, 1027, 1028, 1029, 1048};

// Help pages of the test's own: a page per context, named by its number.
class HelpWiringTest : public WindowTest {
 protected:
  // The help system is one instance shared by every test, so its folder is saved here and restored
  // on teardown. The map konteksty.txt holds one "number page" line per context, for example "1010
  // p1010.html".
  HelpWiringTest() : savedFolder_(HelpSystem::instance().folder()) {
    fs::create_directories(pages());
    std::string map;
    writeFile(pages() + "/index.html", "<html><body><h1>Spis</h1></body></html>");
    for (int c : kContexts) {
      const std::string page = "p" + std::to_string(c) + ".html";
      writeFile(pages() + "/" + page,
                "<html><body><h1>" + std::to_string(c) + "</h1></body></html>");
      map += std::to_string(c) + " " + page + "\n";
    }
    writeFile(pages() + "/konteksty.txt", map);
    HelpSystem::instance().setFolder(q(pages()));
  }
  // The main window is destroyed before the help windows are closed and the shared folder
  // restored, so the next test starts with the help as it was.
  ~HelpWiringTest() override {
    form.reset();
    HelpSystem::instance().closeAll();
    HelpSystem::instance().setFolder(savedFolder_);
  }
  std::string pages() const { return dir / "pomoc"; }

  // The page the help window shows: "index.html" or "p<context>.html".
  static QString shownPage() {
    swde::HelpWindow* window = HelpSystem::instance().window();
    // An empty name means no help window is shown, as after a failed request.
    if (!window || !window->isVisible()) return QString();
    return window->currentUrl().fileName();
  }
  static QString page(int context) { return QStringLiteral("p%1.html").arg(context); }

 private:
  QString savedFolder_;
};

TEST_F(HelpWiringTest, MissingPagesAreNamedAtStartUpAndAtARequest) {
  {
    // With the pages present, start-up raises no notice.
    make();
    EXPECT_TRUE(prompts.notices.empty()) << "the pages are there";
    form.reset();
  }
  // The shared folder is pointed at a missing one before make(), so start-up looks for index.html
  // there.
  HelpSystem::instance().setFolder(q(dir / "nothing"));
  TMainForm& w = make();
  const QString message = QStringLiteral("Nie znaleziono pliku pomocy:\n") + q(dir / "nothing") +
                          QStringLiteral("/index.html");
  // At start-up the missing page is only a notice. The help command later reports the same text as
  // an error and opens no window.
  ASSERT_EQ(prompts.notices.size(), 1u);
  EXPECT_EQ(prompts.notices[0], message);
  EXPECT_TRUE(prompts.errors.empty());

  w.findChild<QAction*>(QStringLiteral("actHelp"))->trigger();
  ASSERT_EQ(prompts.errors.size(), 1u);
  EXPECT_EQ(prompts.errors[0], message);
  EXPECT_EQ(HelpSystem::instance().window(), nullptr);
}

TEST_F(HelpWiringTest, CommandsAreOnAtStartUpAndOpenTheirContexts) {
  TMainForm& w = make();
  for (const char* name : {"actOpenAuthDoc", "tbOpenAuthDoc", "actModules", "actHelp", "tbHelp"}) {
    QAction* a = w.findChild<QAction*>(QLatin1String(name));
    ASSERT_NE(a, nullptr) << name;
    EXPECT_TRUE(a->isEnabled()) << name;
  }
  // F1 is part of the caption text, after four spaces.
  EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("actHelp"))->text(),
            QStringLiteral("Pomo&c    F1"));

  // The menu and tool-bar help open the index; the report pane's and the pop-up's help open their
  // own contexts.
  const struct {
    const char* action;
    QString page;
  } cases[] = {
      {"actHelp", QStringLiteral("index.html")},
      {"tbHelp", QStringLiteral("index.html")},
      {"rpHelp", page(1014)},
      {"popHelp", page(1010)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    w.findChild<QAction*>(QLatin1String(c.action))->trigger();
    EXPECT_EQ(shownPage(), c.page);
  }
  EXPECT_TRUE(prompts.errors.empty());

  // The document window's own help.
  swde::TForm3* doc = w.openDocument(q(dir / "none.rtf"));
  doc->findChild<QAction*>(QStringLiteral("tbHelp"))->trigger();
  EXPECT_EQ(shownPage(), page(1012));

  // Closing the main window closes the help.
  w.close();
  // Closing the main window destroys the help window, not just hides it.
  EXPECT_EQ(HelpSystem::instance().window(), nullptr);
}

TEST_F(HelpWiringTest, F1OpensTheContextOfTheFocusedPart) {
  std::vector<QString> failures;
  // Installed on the application before the window exists. Any failure it reports is collected,
  // and the list must stay empty.
  HelpSystem::instance().installF1(*qApp, [&](const QString& m) { failures.push_back(m); });
  TMainForm& w = make();
  // Activation lets the key clicks reach the focused widgets.
  w.activateWindow();

  auto child = [&w](const char* name) { return w.findChild<QWidget*>(QLatin1String(name)); };
  // The button of an action on the actions panel, and on the tool bar.
  auto panelButton = [&w](const char* action) -> QWidget* {
    for (QToolButton* b :
         w.findChild<QWidget*>(QStringLiteral("panelActions"))->findChildren<QToolButton*>())
      if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String(action)) return b;
    return nullptr;
  };
  auto toolButton = [&w](const char* action) {
    return w.findChild<QToolBar*>(QStringLiteral("toolBar"))
        ->widgetForAction(w.findChild<QAction*>(QLatin1String(action)));
  };
  const struct {
    const char* name;
    Panel panel;
    std::function<QWidget*()> widget;
    QString page;
  } cases[] = {
      {"the file list", Panel::Actions, [&] { return child("fileList"); }, page(1010)},
      {"the live preview", Panel::Statistics, [&] { return child("livePreview"); }, page(1013)},
      {"the report", Panel::Report, [&]() -> QWidget* { return w.reportPane()->view(); },
       page(1014)},
      {"the error limit", Panel::Settings, [&] { return child("maxErrors"); }, page(1015)},
      {"the syntax button", Panel::Actions, [&] { return panelButton("tbSyntax"); }, page(1018)},
      {"the semantics button", Panel::Actions, [&] { return panelButton("tbSemantic"); },
       page(1019)},
      {"the merge button", Panel::Actions, [&] { return panelButton("tbMerge"); }, page(1022)},
      {"the authorization button", Panel::Actions, [&] { return panelButton("tbDocAuth"); },
       page(1026)},
      {"the verification button", Panel::Actions, [&] { return panelButton("tbDocVerif"); },
       page(1027)},
      {"the syntax tool button", Panel::About, [&] { return toolButton("tbSyntax"); }, page(1018)},
      {"the verification tool button", Panel::About, [&] { return toolButton("tbDocVerif"); },
       page(1027)},
      {"the report save tool button", Panel::About, [&] { return toolButton("tbSaveReport"); },
       page(1028)},
      {"the report folder", Panel::Settings, [&] { return child("reportFolder"); }, page(1028)},
      {"the wizard tool button", Panel::About, [&] { return toolButton("actWizard"); }, page(1029)},
      {"a side-bar button", Panel::About, [&] { return child("side0"); }, page(1008)},
      {"the tool bar", Panel::About, [&] { return child("toolBar"); }, page(1007)},
      {"the window itself", Panel::About, [&] { return static_cast<QWidget*>(&w); },
       QStringLiteral("index.html")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Closing the help before each case makes shownPage reflect only this key press.
    HelpSystem::instance().closeAll();
    // The panel is shown first so that its widget can take the focus.
    w.showPanel(c.panel);
    QWidget* target = c.widget();
    ASSERT_NE(target, nullptr);
    // A strong focus policy lets each target hold the focus when F1 arrives.
    target->setFocusPolicy(Qt::StrongFocus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_F1);
    // The window itself has no context of its own, and F1 there opens the index.
    EXPECT_EQ(shownPage(), c.page);
  }
  EXPECT_TRUE(failures.empty());
  EXPECT_TRUE(prompts.errors.empty());
}

}  // namespace
