/*
 * The program's main window. It creates every command as named QActions for the toolbar, menus,
 * buttons and popups, and shows five stacked panels chosen from a side bar. A UiCommandState
 * decides which commands are enabled: setUIState gives it a numbered state and facts about the
 * window, and bindCommands copies its flags onto the actions by name. A run starts in startAction
 * with a guiActions built from the settings panel and the file list. The 500 ms timer then polls a
 * ProgressPresenter into the statistics panel until finishAction takes the temporary report and
 * shows it. tempReport_ and reportSaved_ decide when that report is offered for saving or deleted,
 * and settings plus the saved list are read at construction and written on close.
 */
#include "app/TMainForm.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>

#include "app/TForm3.h"
#include "app/TModulesForm.h"
#include "app/UiPrompts.h"
#include "app/VersionText.h"
#include "app/WizardLauncher.h"
#include "app/help/HelpSystem.h"
#include "platform/CodePage.h"
#include "platform/FileReplace.h"
#include "platform/FileSystem.h"
#include "viewers/PageViewer.h"
#include "viewers/ReportPane.h"

namespace swde {

namespace {

// Wraps a UTF-8 literal into a QString; every caption and message literal in this file is written
// in UTF-8.
QString T(const char* utf8) {
  return QString::fromUtf8(utf8);
}
// Messages and names coming from the processing code are cp1250 bytes; they are decoded through
// UTF-16 before Qt shows them.
QString fromCp(const std::string& text) {
  return QString::fromStdU16String(plat::cp1250ToUtf16(text));
}
// Paths are kept as the file system's bytes and turned into a QString only for display or dialogs;
// this uses QFile's local file name decoding.
QString fromPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}
// The reverse of fromPath: a path typed or chosen in a dialog becomes the bytes the processing
// code and the POSIX calls receive.
std::string toPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Each list item keeps its file's raw path bytes as a QByteArray under this role in column 0; the
// shown name and tooltip are only decoded copies.
constexpr int kPathRole = Qt::UserRole;
// The help context of the buttons made for an action (a dynamic property).
constexpr const char* kHelpProperty = "olvHelpContext";
// The item's last result image: -1 for none (set by makeItem and resetStatistics), otherwise the
// value the presenter reported, 0 drawing the critical icon.
constexpr int kStateImageRole = Qt::UserRole + 1;

// File dialog filters in Qt's form, a caption followed by its patterns in parentheses; several are
// joined with ";;" where a dialog offers them.
const char* const kSwdeFilter = "Pliki SWDE (*.swd *.dat *.swde *.SWD *.DAT *.SWDE)";
const char* const kAllFilter = "Wszystkie pliki (*)";
// The report save types in dialog order; saveReportDialog maps the chosen index 0, 1, 2 to the
// kinds rpt, txt and cdt, so this order must match its two tables.
const char* const kRptType = "Plik raportu  (*.rpt)";
const char* const kTxtType = "Plik tekstowy (*.txt)";
const char* const kCdtType = "Comma delimited (*.cdt)";

// A monotonic millisecond clock for the presenter's elapsed and remaining times, so a change of
// the wall clock during a run does not distort them.
std::uint64_t steadyMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// path with ext (".txt") appended unless its name already ends so, in any
// case.
std::string withExtension(const std::string& path, const char* ext) {
  // The test runs on the decoded name so it ignores case, while the original bytes are returned or
  // extended: "rep.TXT" with ".txt" stays as it is, "rep" becomes "rep.txt".
  const QString name = fromPath(path);
  if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) return path;
  return path + ext;
}

// Copies source onto target as every saved file is written (a new file beside
// target renamed over it; a link's file written, the link kept): a failure
// leaves target as it was. "" or the reason (cp1250).
std::string copyReplacing(const std::string& source, const std::string& target) {
  // err keeps the first failure, whether it came from opening the source, from a read or from the
  // commit; the reason text is produced from it only at the end.
  int err = 0;
  // A negative descriptor means the source could not be opened, and err has been set; target has
  // not been touched yet.
  const int in = plat::openRegularForReading(source, err);
  if (in < 0) return plat::fileWriteErrorReason(err);
  // All writes go through ReplacingFile; only its commit puts the new content in place of target.
  plat::ReplacingFile out(target, ".olvrpt");
  // The copy moves 64 KiB per read, using a buffer on the stack.
  char buf[1 << 16];
  // The loop ends on a write error recorded by out, at end of input (read returning 0), or on a
  // read error; EINTR is retried rather than treated as a failure.
  while (out.error() == 0) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    out.write(buf, static_cast<std::size_t>(n));
  }
  ::close(in);
  // Commit happens only when every read succeeded, so a failed read leaves target as it was.
  if (err == 0) err = out.commit();
  // An empty string means success; otherwise plat's reason for the first error, in cp1250 like the
  // other messages.
  return err == 0 ? std::string() : plat::fileWriteErrorReason(err);
}

}  // namespace

// Delegates with default Places, so the program folder and the file list store come from the
// defaults handled below.
TMainForm::TMainForm(UiPrompts& prompts, QWidget* parent) : TMainForm(prompts, Places{}, parent) {}

// The order of the steps matters: menus and the toolbar look up actions by name, so buildActions
// comes first. setUIState reads list_ and both panes, so the panels must exist before it.
// readSettings fills the settings check boxes and may load a saved list.
TMainForm::TMainForm(UiPrompts& prompts, Places places, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), places_(std::move(places)) {
  setObjectName(QStringLiteral("mainForm"));
  setWindowTitle(QStringLiteral("OLVEN"));
  HelpSystem::setContext(this, HelpSystem::kOverview);
  // The pages are looked for once here; a later request names them again.
  if (!HelpSystem::instance().available())
    prompts_.notice(QStringLiteral("OLVEN"), HelpSystem::instance().missingMessage());
  // The program folder is where launchWizard looks for its program. When none is given, the
  // executable's folder is used, or "." if that lookup throws.
  if (places_.programFolder.empty()) {
    try {
      places_.programFolder = plat::executableFolder();
    } catch (...) {
      places_.programFolder = std::string(1, '.');
    }
  }
  // The folder must end in '/' because launchWizard appends the program's name to it directly.
  if (places_.programFolder.back() != '/') places_.programFolder += '/';

  // Polled every half second; guiActions receives the timer through timerSwitch_, which is passed
  // to each one created in startAction.
  timer_.setInterval(500);
  timerSwitch_.timer = &timer_;
  connect(&timer_, &QTimer::timeout, this, &TMainForm::pollProgress);

  buildActions();
  buildMenus();
  buildToolBar();

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(4, 4, 4, 4);
  // visiblePanel and showPanel convert between a Panel and the stack index with a plain cast, so
  // the panels must be added in the order of Panel's values.
  panels_ = new QStackedWidget(central);
  panels_->addWidget(buildActionsPanel());
  panels_->addWidget(buildReportPanel());
  panels_->addWidget(buildSettingsPanel());
  panels_->addWidget(buildStatisticsPanel());
  panels_->addWidget(buildAboutPanel());
  // The side bar buttons are created without a parent; adding them to barLayout below puts them
  // inside the bar widget.
  buildSideBar();
  auto* bar = new QWidget(central);
  bar->setObjectName(QStringLiteral("sideBar"));
  HelpSystem::setContext(bar, kHelpSideBar);
  auto* barLayout = new QVBoxLayout(bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  for (QAbstractButton* b : sideBar_->buttons()) barLayout->addWidget(b);
  barLayout->addStretch(1);
  row->addWidget(bar);
  row->addWidget(panels_, 1);
  setCentralWidget(central);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("statusMessage"));
  statusBar()->addWidget(status_, 1);

  // The about panel in front, both preview panes hidden.
  showPanel(Panel::About);
  // Both panes start hidden; setUIState reports their visibility to cmd_, and showPane lays them
  // out when they first appear.
  filePane_->hide();
  errorPane_->hide();

  version_->setText(fromCp(versionText()));
  resize(900, 640);

  // State 0 is applied with the list still empty; readSettings may then apply 1 or 2 if it loads a
  // saved list.
  setUIState(0);
  readSettings();
}

// Stopping the timer first means pollProgress no longer fires while the run's objects are being
// released.
TMainForm::~TMainForm() {
  timer_.stop();
  // The process goes before the objects it points into (the controller
  // sees to that), and both before the viewers.
  actions_.reset();
}

// Every action is a child of the window and is later found by its object name through findChild,
// so names must be unique. An empty key sequence sets no shortcut.
QAction* TMainForm::makeAction(const char* name, const QString& text, const QKeySequence& keys) {
  auto* a = new QAction(text, this);
  a->setObjectName(QLatin1String(name));
  if (!keys.isEmpty()) a->setShortcut(keys);
  return a;
}

// Copies an action's help context, stored in the dynamic property, onto a widget made for that
// action. F1 over that button then opens the context; no property or a null widget changes
// nothing.
void TMainForm::takeHelpContext(QWidget* button, const QAction* action) {
  const QVariant context = action->property(kHelpProperty);
  if (button && context.isValid()) HelpSystem::setContext(button, context.toInt());
}

// Each command exists once per place: toolbar "tb", menu "mn", list popup "pop", report popup
// "rp", report menu "rm", side buttons "act". All copies are wired to the same slot, and
// bindCommands enables them by these names.
void TMainForm::buildActions() {
  QStyle* st = style();
  struct ActionDef {
    const char* tool;
    const char* menu;
    const char* toolText;
    const char* menuText;
    QKeySequence keys;
    Action action;
    QStyle::StandardPixmap icon;
    int help;
  };
  // The five processing commands: the toolbar copy carries the icon and help context, the menu
  // copy the shortcut, and both start the same Action.
  const ActionDef defs[] = {
      {"tbSyntax", "mnSyntax", "Syntaktyka", "&Syntaktyka", QKeySequence(Qt::CTRL | Qt::Key_X),
       Action::Syntax, QStyle::SP_FileDialogContentsView, kHelpSyntax},
      {"tbSemantic", "mnSemantic", "Semantyka", "Se&mantyka", QKeySequence(Qt::CTRL | Qt::Key_M),
       Action::Semantic, QStyle::SP_FileDialogDetailedView, kHelpSemantic},
      {"tbMerge", "mnMerge", "Scalaj", "S&calaj", QKeySequence(Qt::CTRL | Qt::Key_L), Action::Merge,
       QStyle::SP_ArrowRight, kHelpMerge},
      {"tbDocAuth", "mnDocAuth", "Autoryzuj", "A&utoryzuj", QKeySequence(Qt::CTRL | Qt::Key_T),
       Action::DocAuth, QStyle::SP_DialogApplyButton, kHelpDocAuth},
      {"tbDocVerif", "mnDocVerif", "Weryfikuj", "&Weryfikuj", QKeySequence(Qt::CTRL | Qt::Key_W),
       Action::DocVerif, QStyle::SP_DialogYesButton, kHelpDocVerif},
  };
  for (const ActionDef& d : defs) {
    QAction* tool = makeAction(d.tool, T(d.toolText));
    tool->setIcon(st->standardIcon(d.icon));
    tool->setProperty(kHelpProperty, d.help);
    QAction* menu = makeAction(d.menu, T(d.menuText), d.keys);
    // Captured by value, so each lambda keeps its own Action after the loop variable goes out of
    // scope.
    const Action action = d.action;
    connect(tool, &QAction::triggered, this, [this, action] { startAction(action); });
    connect(menu, &QAction::triggered, this, [this, action] { startAction(action); });
  }
  // Stop exists as a toolbar and a menu action only; both call stopAction, which does nothing when
  // no process is running.
  QAction* a = makeAction("tbStop", T("Przerwij działanie"));
  a->setIcon(st->standardIcon(QStyle::SP_BrowserStop));
  connect(a, &QAction::triggered, this, &TMainForm::stopAction);
  a = makeAction("mnStop", T("&Zatrzymaj"));
  connect(a, &QAction::triggered, this, &TMainForm::stopAction);

  // The side panel button ("actAddButton") gets the short caption; the menu and popup copies get
  // the longer one.
  for (const char* n : {"actAdd", "actAddButton", "popAdd"}) {
    a = makeAction(n, T(n == std::string("actAddButton") ? "&Dodaj" : "&Dodaj do listy"));
    connect(a, &QAction::triggered, this, &TMainForm::addFiles);
  }
  for (const char* n : {"actRemove", "actRemoveButton", "popRemove"}) {
    a = makeAction(n, T(n == std::string("actRemoveButton") ? "&Usuń" : "&Usuń z listy"));
    connect(a, &QAction::triggered, this, &TMainForm::removeFiles);
  }
  struct MoveDef {
    const char* name;
    const char* text;
    Move how;
  };
  // Up and Down exist both as side panel actions and popup items; Top and Bottom exist only in the
  // popup.
  const MoveDef moves[] = {{"actUp", "&Przesuń w górę", Move::Up},
                           {"actDown", "Przesuń w &dół", Move::Down},
                           {"popUp", "&Przesuń w górę", Move::Up},
                           {"popDown", "Przesuń w &dół", Move::Down},
                           {"popTop", "Przesuń na &początek", Move::Top},
                           {"popBottom", "Przesuń na &koniec", Move::Bottom}};
  // Each move captures its direction; all of them call moveSelected, which works on the whole
  // selection.
  for (const MoveDef& m : moves) {
    a = makeAction(m.name, T(m.text));
    const Move how = m.how;
    connect(a, &QAction::triggered, this, [this, how] { moveSelected(how); });
  }
  // Shortcuts and icons are added afterwards, only to the "act" copies found by name, so the popup
  // copies stay plain.
  findChild<QAction*>(QStringLiteral("actUp"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  findChild<QAction*>(QStringLiteral("actDown"))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  findChild<QAction*>(QStringLiteral("actUp"))->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
  findChild<QAction*>(QStringLiteral("actDown"))->setIcon(st->standardIcon(QStyle::SP_ArrowDown));

  // The toolbar copy is "Podgląd" without a mnemonic; the menu and popup copies carry one.
  for (const char* n : {"tbPreview", "mnPreview", "popPreview"}) {
    a = makeAction(n, T(n == std::string("tbPreview") ? "Podgląd" : "P&odgląd"));
    connect(a, &QAction::triggered, this, &TMainForm::previewFile);
  }
  findChild<QAction*>(QStringLiteral("tbPreview"))
      ->setIcon(st->standardIcon(QStyle::SP_FileDialogInfoView));

  a = makeAction("tbOpenReport", T("Otwórz raport"));
  a->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
  connect(a, &QAction::triggered, this, &TMainForm::openReportDialog);
  // Only the menu copy carries Ctrl+R; the report popup's copy has an empty key sequence and so no
  // shortcut.
  for (const char* n : {"mnOpenReport", "rpOpen"}) {
    a = makeAction(
        n, T("Otwórz &raport"),
        n == std::string("mnOpenReport") ? QKeySequence(Qt::CTRL | Qt::Key_R) : QKeySequence());
    connect(a, &QAction::triggered, this, &TMainForm::openReportDialog);
  }
  // false offers all three save types (rpt, txt, cdt); only "Save as" passes true and offers two.
  auto saveAll = [this] { saveReportDialog(false); };
  a = makeAction("tbSaveReport", T("Zapisz raport"));
  a->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
  // The help context is set only on the toolbar copy; buildToolBar hands it to the toolbar's
  // button.
  a->setProperty(kHelpProperty, kHelpReportFiles);
  connect(a, &QAction::triggered, this, saveAll);
  for (const char* n : {"mnSaveReport", "rpSave"}) {
    a = makeAction(n, T("Zapisz rapor&t"));
    connect(a, &QAction::triggered, this, saveAll);
  }
  a = makeAction("rmSave", T("&Zapisz raport"));
  connect(a, &QAction::triggered, this, saveAll);
  a = makeAction("rmSaveAs", T("Z&apisz jako..."));
  connect(a, &QAction::triggered, this, [this] { saveReportDialog(true); });

  a = makeAction("tbPrint", T("Drukuj raport"));
  a->setIcon(st->standardIcon(QStyle::SP_FileIcon));
  connect(a, &QAction::triggered, this, &TMainForm::printReport);
  for (const char* n : {"mnPrint", "rmPrint"}) {
    a = makeAction(n, T("&Drukuj raport"));
    connect(a, &QAction::triggered, this, &TMainForm::printReport);
  }
  a = makeAction("tbGoto", T("Przejdź do linii błędu"));
  a->setIcon(st->standardIcon(QStyle::SP_ArrowForward));
  connect(a, &QAction::triggered, this, &TMainForm::goToErrorLine);
  for (const char* n : {"mnGoto", "rpGoto"}) {
    a = makeAction(n, T("Przejdź do linii &błędu"));
    connect(a, &QAction::triggered, this, &TMainForm::goToErrorLine);
  }
  // Ctrl+C goes through copySelection and follows the viewer that was entered last. The report
  // menu and popup copies always copy from the report pane.
  a = makeAction("actCopy", T("&Kopiuj"), QKeySequence(Qt::CTRL | Qt::Key_C));
  connect(a, &QAction::triggered, this, &TMainForm::copySelection);
  a = makeAction("rmCopy", T("&Kopiuj"));
  connect(a, &QAction::triggered, this, [this] { report_->copyToClipboard(); });
  a = makeAction("rpCopy", T("&Kopiuj"));
  connect(a, &QAction::triggered, this, [this] { report_->copyToClipboard(); });
  for (const char* n : {"actSelectAll", "popSelectAll"}) {
    a = makeAction(n,
                   T(n == std::string("actSelectAll") ? "Zaznacz &wszystko" : "Zaznacz wszystkie"));
    connect(a, &QAction::triggered, this, [this] { list_->selectAll(); });
  }
  // The action is checkable, so triggered passes the new checked state to togglePreviewWindow.
  a = makeAction("actPreviewWindow", T("&Okno podglądu"));
  a->setCheckable(true);
  connect(a, &QAction::triggered, this, &TMainForm::togglePreviewWindow);

  a = makeAction("actWizard", T("Utwórz plik wsadowy"));
  a->setIcon(st->standardIcon(QStyle::SP_FileDialogNewFolder));
  a->setProperty(kHelpProperty, kHelpCommandFiles);
  connect(a, &QAction::triggered, this, &TMainForm::launchWizard);
  a = makeAction("actSettings", T("Us&tawienia"));
  connect(a, &QAction::triggered, this, [this] { showPanel(Panel::Settings); });
  a = makeAction("actAbout", T("O programie..."));
  // About shows its panel and applies state 7, as the side bar does for panels other than Actions.
  connect(a, &QAction::triggered, this, [this] {
    showPanel(Panel::About);
    setUIState(7);
  });
  a = makeAction("actQuit", T("&Zamknij program"));
  connect(a, &QAction::triggered, this, &QWidget::close);
  // The menu and toolbar copies differ only in the filter caption the dialog shows, chosen by the
  // flag.
  a = makeAction("actOpenAuthDoc", T("&Otwórz dokument autoryzacji"),
                 QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(a, &QAction::triggered, this, [this] { openDocumentDialog(false); });
  a = makeAction("tbOpenAuthDoc", T("Otwórz dokument autoryzacji"));
  a->setIcon(st->standardIcon(QStyle::SP_DirOpenIcon));
  connect(a, &QAction::triggered, this, [this] { openDocumentDialog(true); });
  a = makeAction("actModules", T("Moduły..."));
  connect(a, &QAction::triggered, this, &TMainForm::openModules);
  // F1 itself is the help's key filter's: it opens the focused widget's
  // context, so the menu item only names the key.
  struct HelpDef {
    const char* name;
    const char* text;
    int context;
  };
  // Each help item opens a fixed context: the overview from the menu and toolbar, and the report
  // or action context from the popups.
  const HelpDef helps[] = {{"actHelp", "Pomo&c    F1", HelpSystem::kOverview},
                           {"tbHelp", "Pomoc", HelpSystem::kOverview},
                           {"rpHelp", "Pomo&c", kHelpReport},
                           {"popHelp", "Pomo&c", kHelpActions}};
  for (const HelpDef& h : helps) {
    a = makeAction(h.name, T(h.text));
    const int context = h.context;
    connect(a, &QAction::triggered, this, [this, context] { showHelp(context); });
  }
  findChild<QAction*>(QStringLiteral("tbHelp"))
      ->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));
}

// act finds an action by name, and a nullptr in a list becomes a separator, so each menu is
// written as one list of names.
void TMainForm::buildMenus() {
  auto act = [this](const char* name) { return findChild<QAction*>(QLatin1String(name)); };
  auto add = [&](QMenu* m, std::initializer_list<const char*> names) {
    for (const char* n : names) {
      if (n == nullptr)
        m->addSeparator();
      else
        m->addAction(act(n));
    }
  };
  add(menuBar()->addMenu(T("&Plik")), {"actAdd", "actRemove", nullptr, "mnOpenReport",
                                       "mnSaveReport", "mnPrint", nullptr, "actQuit"});
  add(menuBar()->addMenu(T("&Edycja")), {"actCopy", "actSelectAll", nullptr, "actUp", "actDown",
                                         nullptr, "mnPreview", "actPreviewWindow"});
  add(menuBar()->addMenu(T("&Akcje")),
      {"mnSyntax", "mnSemantic", "mnMerge", "mnDocAuth", "mnDocVerif", nullptr, "mnStop", nullptr,
       "mnGoto", "actWizard"});
  add(menuBar()->addMenu(T("&Raport")), {"rmSave", "rmSaveAs", "rmPrint", "rmCopy"});
  add(menuBar()->addMenu(T("&Narzędzia")), {"actSettings", "actModules", "actOpenAuthDoc"});
  add(menuBar()->addMenu(T("Pomo&c")), {"actHelp", "actAbout"});

  // The two popups are opened by the custom context menu handlers of the list and the report pane.
  listMenu_ = new QMenu(this);
  add(listMenu_, {"popAdd", "popRemove", nullptr, "popUp", "popDown", "popTop", "popBottom",
                  nullptr, "popPreview", "popSelectAll", nullptr, "popHelp"});
  reportMenu_ = new QMenu(this);
  add(reportMenu_, {"rpCopy", "rpSave", "rpOpen", "rpGoto", nullptr, "rpHelp"});
  HelpSystem::setContext(menuBar(), kHelpMenus);
}

// An empty name stands for a separator. Each tool's tooltip is its text without mnemonic
// ampersands, and its help context is copied onto the button the toolbar made.
void TMainForm::buildToolBar() {
  QToolBar* bar = addToolBar(T("Narzędzia"));
  bar->setObjectName(QStringLiteral("toolBar"));
  HelpSystem::setContext(bar, kHelpToolBar);
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const char* n : {"tbPreview", "", "tbSyntax", "tbSemantic", "tbMerge", "tbDocAuth",
                        "tbDocVerif", "tbStop", "", "tbOpenAuthDoc", "tbOpenReport", "tbSaveReport",
                        "tbPrint", "tbGoto", "", "actWizard", "tbHelp"}) {
    if (*n == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* a = findChild<QAction*>(QLatin1String(n));
    // text() returns a copy, so removing '&' changes only the tooltip and not the action's
    // caption.
    a->setToolTip(a->text().remove(QLatin1Char('&')));
    bar->addAction(a);
    takeHelpContext(bar->widgetForAction(a), a);
  }
}

// A vertical splitter holds the file list with its buttons above and the file preview pane below,
// with equal stretch.
QWidget* TMainForm::buildActionsPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("panelActions"));
  HelpSystem::setContext(panel, kHelpActions);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(Qt::Vertical, panel);

  auto* top = new QWidget(split);
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(0, 0, 0, 0);
  list_ = new QTreeWidget(top);
  list_->setObjectName(QStringLiteral("fileList"));
  // Column 0 shows the state icon and also carries the path and state-image roles; columns 1 to 3
  // hold the name, size and time.
  list_->setHeaderLabels({T("Stan"), T("Nazwa pliku"), T("Rozmiar"), T("Ostatnia zmiana")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Every column fits its contents except the name, which takes the remaining width.
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  // The filter watches focus on the list, so the select-all and preview commands follow it (see
  // eventFilter).
  list_->installEventFilter(this);
  connect(list_, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { listMenu_->popup(list_->viewport()->mapToGlobal(at)); });
  // A double click previews only while a preview command is enabled, so it follows the same rule
  // as the buttons and menu items.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (cmd_.previewCommands || cmd_.previewButton) previewFile();
  });
  topRow->addWidget(list_, 1);

  auto* buttons = new QVBoxLayout;
  // With setDefaultAction the tool button follows its action's text, icon and enabled state, so
  // bindCommands also governs the side buttons.
  auto button = [&](const char* action) {
    auto* b = new QToolButton(top);
    b->setDefaultAction(findChild<QAction*>(QLatin1String(action)));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    takeHelpContext(b, b->defaultAction());
    buttons->addWidget(b);
  };
  for (const char* n : {"actAddButton", "actRemoveButton", "actUp", "actDown"}) button(n);
  buttons->addSpacing(12);
  for (const char* n : {"tbSyntax", "tbSemantic", "tbMerge", "tbDocAuth", "tbDocVerif", "tbStop"})
    button(n);
  buttons->addStretch(1);
  topRow->addLayout(buttons);

  filePane_ = new QWidget(split);
  filePane_->setObjectName(QStringLiteral("filePreviewPane"));
  auto* paneLayout = new QVBoxLayout(filePane_);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  fileLabel_ = new QLabel(T("Plik:"), filePane_);
  filePreview_ = new olv::PageViewer(filePane_);
  filePreview_->setObjectName(QStringLiteral("filePreview"));
  // focusedViewer_ records the viewer entered last: 0 the list, 1 this preview, 2 the report, 3
  // the error viewer. copySelection acts on it.
  connect(filePreview_, &olv::PageViewer::entered, this, [this] { focusedViewer_ = 1; });
  // Told after the viewer's step has ended (a box waits for its answer).
  connect(
      filePreview_, &olv::PageViewer::readFailed, this,
      [this] { prompts_.error(T("Nie udalo się odczytac z pliku")); }, Qt::QueuedConnection);
  paneLayout->addWidget(fileLabel_);
  paneLayout->addWidget(filePreview_, 1);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  layout->addWidget(split);
  return panel;
}

// The labels are filled by pollProgress and cleared by resetStatistics; each one is selectable so
// values can be copied.
QWidget* TMainForm::buildStatisticsPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("panelStatistics"));
  HelpSystem::setContext(panel, kHelpStatistics);
  auto* layout = new QVBoxLayout(panel);
  auto* form = new QFormLayout;
  auto label = [&](const char* caption, const char* name) {
    auto* l = new QLabel(panel);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(T(caption), l);
    return l;
  };
  statFile_ = label("Plik:", "statFile");
  statFormat_ = label("Format:", "statFormat");
  statState_ = label("Stan procesu:", "statState");
  statRecords_ = label("Przetworzonych rekordów:", "statRecords");
  statWarnings_ = label("Ostrzeżeń:", "statWarnings");
  statErrors_ = label("Błędów:", "statErrors");
  statElapsed_ = label("Upłynęło: ", "statElapsed");
  statRemaining_ = label("Do zakończenia etapu:", "statRemaining");
  statReportFile_ = label("Raport:", "statReportFile");
  layout->addLayout(form);
  // The bar in a place of its own, a line's height away from the labels and
  // showing its percentage: right under "Raport:" and empty before its
  // first update it read as that label's value.
  progress_ = new QProgressBar(panel);
  progress_->setObjectName(QStringLiteral("progress"));
  // The range is per mille, matching the presenter's progressPerMille; 500 shows as half full.
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->setTextVisible(true);
  // Spacing of one text line's height above and below the bar.
  const int gap = panel->fontMetrics().height();
  layout->addSpacing(gap);
  layout->addWidget(progress_);
  layout->addSpacing(gap);

  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(T("Bieżący podgląd linii raportu:"), panel), 1);
  previewOff_ = new QCheckBox(T("Wyłącz podgląd"), panel);
  previewOff_->setObjectName(QStringLiteral("previewOff"));
  head->addWidget(previewOff_);
  layout->addLayout(head);
  livePreview_ = new QPlainTextEdit(panel);
  livePreview_->setObjectName(QStringLiteral("livePreview"));
  livePreview_->setReadOnly(true);
  livePreview_->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(livePreview_, 1);
  return panel;
}

// The report pane sits above the pane that shows the data file at an error's position, split 3:2.
QWidget* TMainForm::buildReportPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("panelReport"));
  HelpSystem::setContext(panel, kHelpReport);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  reportLabel_ = new QLabel(panel);
  reportLabel_->setObjectName(QStringLiteral("reportFileLabel"));
  layout->addWidget(reportLabel_);
  auto* split = new QSplitter(Qt::Vertical, panel);
  report_ = new olv::ReportPane(split);
  report_->setObjectName(QStringLiteral("reportPane"));
  report_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(report_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { reportMenu_->popup(report_->mapToGlobal(at)); });
  // Both the pane and its inner view can ask for the popup, and each maps the point from its own
  // coordinates (the view from its viewport).
  report_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(report_->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    reportMenu_->popup(report_->view()->viewport()->mapToGlobal(at));
  });
  // Enter in the report does what a double click does: it opens the data file at the chosen
  // entry's error.
  connect(report_, &olv::ReportPane::keyPress, this, [this](QChar key) {
    if (key == QLatin1Char('\r')) goToErrorLine();
  });
  connect(report_, &olv::ReportPane::doubleClicked, this, &TMainForm::goToErrorLine);
  connect(report_, &olv::ReportPane::entered, this, [this] { focusedViewer_ = 2; });
  connect(report_, &olv::ReportPane::printFailed, this,
          [this](const QString& message) { prompts_.error(message); });

  errorPane_ = new QWidget(split);
  errorPane_->setObjectName(QStringLiteral("errorPreviewPane"));
  auto* paneLayout = new QVBoxLayout(errorPane_);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  dataLabel_ = new QLabel(T("Plik danych: "), errorPane_);
  dataLabel_->setObjectName(QStringLiteral("dataFileLabel"));
  errorViewer_ = new olv::PageViewer(errorPane_);
  errorViewer_->setObjectName(QStringLiteral("errorViewer"));
  connect(errorViewer_, &olv::PageViewer::entered, this, [this] { focusedViewer_ = 3; });
  paneLayout->addWidget(dataLabel_);
  paneLayout->addWidget(errorViewer_, 1);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  layout->addWidget(split, 1);
  return panel;
}

// The widgets built here are filled by readSettings and read by writeSettings and inputs(); they
// hold no other copy.
QWidget* TMainForm::buildSettingsPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("panelSettings"));
  HelpSystem::setContext(panel, kHelpSettings);
  auto* layout = new QVBoxLayout(panel);
  auto check = [&](QWidget* parent, const char* caption, const char* name) {
    auto* c = new QCheckBox(T(caption), parent);
    c->setObjectName(QLatin1String(name));
    return c;
  };
  // A folder edit with a browse button. The folder dialog starts at the edit's text, and a
  // cancelled dialog (empty answer) leaves the edit unchanged.
  auto folderRow = [&](QWidget* parent, QLineEdit*& edit, const char* name) {
    auto* row = new QHBoxLayout;
    edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    auto* browse = new QPushButton(T("..."), parent);
    browse->setFixedWidth(32);
    // edit is a reference to the member pointer; the lambda captures the pointer's value, not the
    // reference.
    QLineEdit* target = edit;
    connect(browse, &QPushButton::clicked, this, [this, target] {
      const QString chosen = prompts_.folder(T("Wybierz folder"), target->text());
      if (!chosen.isEmpty()) target->setText(chosen);
    });
    row->addWidget(edit, 1);
    row->addWidget(browse);
    return row;
  };

  auto* analysis = new QGroupBox(T("Analiza"), panel);
  auto* a = new QVBoxLayout(analysis);
  exclComments_ = check(analysis, "Pomiń komentarze", "exclComments");
  exclWhite_ = check(analysis, "Pomiń znaki nieznaczące", "exclWhiteChars");
  condensed_ = check(analysis, "Raport skondensowany", "reportCondensed");
  a->addWidget(exclComments_);
  a->addWidget(exclWhite_);
  a->addWidget(condensed_);
  auto* limitRow = new QHBoxLayout;
  limitRow->addWidget(new QLabel(T("Limit liczby błędów: "), analysis));
  maxErrors_ = new QSpinBox(analysis);
  maxErrors_->setObjectName(QStringLiteral("maxErrors"));
  // Zero is the lowest value offered, and guiSettings::kMaxErrorsLimit the highest.
  maxErrors_->setRange(0, guiSettings::kMaxErrorsLimit);
  limitRow->addWidget(maxErrors_);
  limitRow->addStretch(1);
  a->addLayout(limitRow);
  layout->addWidget(analysis);

  auto* outputs = new QGroupBox(T("Foldery wyjściowe"), panel);
  auto* o = new QVBoxLayout(outputs);
  saveDataDefault_ = check(outputs, "Zapisuj pliki danych w katalogu domyślnym", "saveDataDefault");
  o->addWidget(saveDataDefault_);
  o->addLayout(folderRow(outputs, dataFolder_, "dataFolder"));
  layout->addWidget(outputs);

  auto* reports = new QGroupBox(T("Domyślny folder raportów"), panel);
  reports->setObjectName(QStringLiteral("reportFiles"));
  HelpSystem::setContext(reports, kHelpReportFiles);
  auto* r = new QVBoxLayout(reports);
  r->addLayout(folderRow(reports, reportFolder_, "reportFolder"));
  saveReports_ = check(reports, "Zawsze zapisuj raporty", "saveReports");
  saveReportsDefault_ =
      check(reports, "Zapisuj raporty w katalogu domyślnym", "saveReportsDefault");
  r->addWidget(saveReports_);
  r->addWidget(saveReportsDefault_);
  layout->addWidget(reports);

  saveFileList_ = check(panel, "Zapisz listę plików przy wyjściu z programu", "saveFileList");
  layout->addWidget(saveFileList_);
  layout->addStretch(1);
  return panel;
}

// A static panel; only version_ is filled, once, in the constructor.
QWidget* TMainForm::buildAboutPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("panelAbout"));
  HelpSystem::setContext(panel, kHelpAbout);
  auto* layout = new QVBoxLayout(panel);
  layout->addStretch(1);
  auto* title = new QLabel(QStringLiteral("OLVEN"), panel);
  QFont f = title->font();
  // The title is 2.5 times the default font size, in bold.
  f.setPointSizeF(f.pointSizeF() * 2.5);
  f.setBold(true);
  title->setFont(f);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  auto* text = new QLabel(T("Kontrola plików wymiany danych ewidencyjnych (SWDE):\n"
                            "analiza syntaktyczna i semantyczna, scalanie,\n"
                            "autoryzacja i weryfikacja."),
                          panel);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  version_ = new QLabel(panel);
  version_->setObjectName(QStringLiteral("versionLabel"));
  version_->setAlignment(Qt::AlignCenter);
  layout->addWidget(version_);
  layout->addStretch(2);
  return panel;
}

// An exclusive group, so only one button is checked. Each button's id and object name carry its
// Panel value, and showPanel finds the button by that id.
void TMainForm::buildSideBar() {
  sideBar_ = new QButtonGroup(this);
  sideBar_->setExclusive(true);
  struct Button {
    const char* text;
    Panel panel;
    QStyle::StandardPixmap icon;
  };
  const Button buttons[] = {
      {"Akcje", Panel::Actions, QStyle::SP_DirIcon},
      {"Statystyki", Panel::Statistics, QStyle::SP_FileDialogDetailedView},
      {"Raport", Panel::Report, QStyle::SP_FileDialogContentsView},
      {"Ustawienia", Panel::Settings, QStyle::SP_FileDialogListView},
      {"O programie...", Panel::About, QStyle::SP_MessageBoxInformation},
  };
  for (const Button& b : buttons) {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("side") + QString::number(static_cast<int>(b.panel)));
    button->setText(T(b.text));
    button->setIcon(style()->standardIcon(b.icon));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setMinimumWidth(96);
    sideBar_->addButton(button, static_cast<int>(b.panel));
  }
  // The id is cast back to Panel, so the ids must be the Panel values given to addButton.
  connect(sideBar_, &QButtonGroup::idClicked, this,
          [this](int id) { sideBarClicked(static_cast<Panel>(id)); });
}

// ---------------------------------------------------------------------------
// Panels and states

TMainForm::Panel TMainForm::visiblePanel() const {
  // The stack index is the Panel value, because the panels were added in that order.
  return static_cast<Panel>(panels_->currentIndex());
}

// The matching side bar button is also checked, so bar and stack agree when a panel is changed
// from code; an id with no button leaves the bar as it is.
void TMainForm::showPanel(Panel panel) {
  panels_->setCurrentIndex(static_cast<int>(panel));
  if (QAbstractButton* b = sideBar_->button(static_cast<int>(panel))) b->setChecked(true);
}

// Actions applies state 8. Statistics or Report clicked while already shown keep their commands;
// any other click applies 7. For example, Report clicked from Settings applies 7, but clicked
// again while shown applies nothing.
void TMainForm::sideBarClicked(Panel panel) {
  const bool wasVisible = visiblePanel() == panel;
  showPanel(panel);
  if (panel == Panel::Actions) {
    setUIState(8);
  } else if (!(wasVisible && (panel == Panel::Statistics || panel == Panel::Report))) {
    setUIState(7);
  }
}

// cmd_.apply turns the state number and these facts into command flags, and bindCommands copies
// them onto the actions. Numbers used here: 0 start, 1 files listed (not two), 2 exactly two, 3
// run started, 4 report loaded, 5 list empty, 6 run ended, 7 and 8 from the side bar.
void TMainForm::setUIState(int state) {
  UiCommandState::Context c;
  c.visiblePanel = visiblePanel();
  c.filePreviewVisible = !filePane_->isHidden();
  c.errorPreviewVisible = !errorPane_->isHidden();
  c.listCount = list_->topLevelItemCount();
  cmd_.apply(state, c);
  bindCommands();
}

// Every cmd_ flag is written to all copies of its command; a name with no action is skipped by the
// null test.
void TMainForm::bindCommands() {
  auto on = [this](std::initializer_list<const char*> names, bool enabled) {
    for (const char* n : names)
      if (QAction* a = findChild<QAction*>(QLatin1String(n))) a->setEnabled(enabled);
  };
  on({"tbSyntax", "tbSemantic", "tbDocAuth", "tbDocVerif"}, cmd_.actionButtons);
  on({"tbMerge"}, cmd_.mergeButton);
  on({"mnSyntax", "mnSemantic", "mnMerge", "mnDocAuth", "mnDocVerif"}, cmd_.actionMenu);
  on({"tbStop", "mnStop"}, cmd_.stop);
  on({"actAdd", "actAddButton"}, cmd_.addFiles);
  on({"actRemove", "actRemoveButton"}, cmd_.removeFiles);
  on({"actUp", "actDown"}, cmd_.moveButtons);
  on({"popAdd", "popRemove", "popUp", "popDown", "popSelectAll"}, cmd_.listPopup);
  on({"popTop", "popBottom"}, cmd_.movePopupEnds);
  on({"tbPreview"}, cmd_.previewButton);
  on({"mnPreview", "popPreview"}, cmd_.previewCommands);
  on({"tbSaveReport", "tbPrint", "tbGoto", "mnSaveReport", "mnPrint", "mnGoto", "rmSave",
      "rmSaveAs", "rmPrint"},
     cmd_.reportCommands);
  on({"tbOpenReport", "mnOpenReport"}, cmd_.openReport);
  on({"actOpenAuthDoc", "tbOpenAuthDoc"}, cmd_.openAuthDocument);
  on({"rpCopy", "rpSave", "rpOpen", "rpGoto"}, cmd_.reportPopup);
  on({"actCopy", "rmCopy"}, cmd_.copy);
  on({"actSelectAll"}, cmd_.selectAll);
  // actPreviewWindow is always created in buildActions, and its checked state follows cmd_ as well
  // as its enabled state.
  QAction* preview = findChild<QAction*>(QStringLiteral("actPreviewWindow"));
  preview->setEnabled(cmd_.previewWindow);
  preview->setChecked(cmd_.previewWindowChecked);
}

// Only focus events on the list are looked at. The base filter's result is returned, so the list
// still receives all its events.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    // Entering the list offers selecting all and, with files, the preview;
    // leaving it takes both back.
    const bool in = event->type() == QEvent::FocusIn;
    cmd_.selectAll = in;
    // Preview is offered only when focus enters a list that holds files. Leaving the list takes
    // the preview back, even if a file is still shown.
    cmd_.previewCommands = in && list_->topLevelItemCount() > 0;
    if (in) focusedViewer_ = 0;
    bindCommands();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::setStatus(const QString& text) {
  status_->setText(text);
}

// Critical failures reach here through a queued call from the worker's notifier. On a quiet close
// they go to standard error instead of a box.
void TMainForm::showCritical(const QString& text) {
  if (quietClose_)
    showError(text);
  else
    prompts_.notice(T("Krytyczny błąd wykonywania programu"), text);
}

// A UI error message from any step goes through here, so showError decides between a box and
// standard error.
void TMainForm::showError(const QString& text) {
  // A close on a stop signal asks nothing and waits for nobody: its
  // messages go to standard error.
  if (quietClose_)
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  else
    prompts_.error(text);
}

// A pane already shown is left alone, so repeated calls do not force extra layout passes.
void TMainForm::showPane(QWidget* pane) {
  if (!pane->isHidden()) return;
  pane->show();
  // The layouts' requests are posted; they are carried out here so that the
  // pane has its size before a file is opened in it.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// ---------------------------------------------------------------------------
// Settings and the saved list

void TMainForm::readSettings() {
  // The widgets are set from settings_ even when reading failed; the failure's message comes
  // after, from whatever values settings_ then holds.
  const AnsiString failure = settings_.read();
  exclComments_->setChecked(settings_.exclComments);
  exclWhite_->setChecked(settings_.exclWhiteChars);
  saveFileList_->setChecked(settings_.saveFileList);
  condensed_->setChecked(settings_.reportCondensed);
  reportFolder_->setText(fromPath(settings_.reportDir));
  saveReports_->setChecked(settings_.saveReports);
  saveReportsDefault_->setChecked(settings_.saveReportsDefault);
  saveDataDefault_->setChecked(settings_.saveDataDefault);
  maxErrors_->setValue(settings_.maxErrors);
  dataFolder_->setText(fromPath(settings_.outputDir));
  if (!failure.empty()) prompts_.error(fromCp(failure));
  // The saved file list is loaded only when its option is on; loadFileList also sets the state for
  // the loaded count.
  if (settings_.saveFileList) loadFileList();
}

// The widgets are copied back into settings_ before the write, so the file always holds what the
// panel shows. A write failure uses showError, because a quiet close must not open a box.
void TMainForm::writeSettings() {
  settings_.exclComments = exclComments_->isChecked();
  settings_.exclWhiteChars = exclWhite_->isChecked();
  settings_.saveFileList = saveFileList_->isChecked();
  settings_.reportDir = toPath(reportFolder_->text());
  settings_.saveReports = saveReports_->isChecked();
  settings_.saveReportsDefault = saveReportsDefault_->isChecked();
  settings_.saveDataDefault = saveDataDefault_->isChecked();
  settings_.reportCondensed = condensed_->isChecked();
  settings_.maxErrors = maxErrors_->value();
  settings_.outputDir = toPath(dataFolder_->text());
  const AnsiString failure = settings_.write();
  if (!failure.empty()) showError(fromCp(failure));
  if (settings_.saveFileList) saveFileList();
}

// Paths come back from the store as raw bytes and go into items unchanged. State 2 is applied for
// exactly two files (what a merge needs), 1 for any other non-zero count.
void TMainForm::loadFileList() {
  const guiFileListStore store(places_.fileList);
  for (const std::string& path : store.load())
    list_->addTopLevelItem(makeItem(QByteArray::fromStdString(path)));
  if (list_->topLevelItemCount() > 0) setUIState(list_->topLevelItemCount() == 2 ? 2 : 1);
}

// Each path is written from its item's raw bytes in list order, so loadFileList restores the same
// order.
void TMainForm::saveFileList() {
  std::vector<std::string> paths;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    paths.push_back(list_->topLevelItem(i)->data(0, kPathRole).toByteArray().toStdString());
  // A failed write keeps the old list; nothing else to do about it.
  (void)guiFileListStore(places_.fileList).save(paths);
}

// ---------------------------------------------------------------------------
// The file list

QTreeWidgetItem* TMainForm::makeItem(const QByteArray& path) const {
  // Name, size and time are read when the item is made and are not refreshed later. For a missing
  // file QFileInfo gives size 0 and an empty time.
  auto* item = new QTreeWidgetItem;
  const QString name = QFile::decodeName(path);
  const QFileInfo info(name);
  item->setText(1, info.fileName());
  item->setText(2, QString::number(info.size()));
  item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  item->setText(3, info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
  item->setToolTip(1, name);
  // The bytes, not the decoded name, are what inputs() and previewFile hand to the processing code
  // and the viewers.
  item->setData(0, kPathRole, path);
  item->setData(0, kStateImageRole, -1);
  return item;
}

// Refused while a run is in progress. The filter offers the two data file kinds and then all
// files.
void TMainForm::addFiles() {
  if (cmd_.running) return;
  const QString filter = T(kSwdeFilter) + QStringLiteral(";;") +
                         T("Pliki Swing (*.swg *.dat *.swing *.SWG *.DAT *.SWING)") +
                         QStringLiteral(";;") + T(kAllFilter);
  const QStringList chosen = prompts_.openFiles(T("Wybór plików"), QString(), filter, true);
  if (!chosen.isEmpty()) addPaths(chosen);
}

// The new files are inserted together before the first item of selectedItems(), or appended when
// nothing is selected. With A, B, C and only B selected, adding X and Y gives A, X, Y, B, C.
void TMainForm::addPaths(const QStringList& paths) {
  if (cmd_.running) return;
  QTreeWidgetItem* before = nullptr;
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (!selected.isEmpty()) before = selected.first();
  int at = before ? list_->indexOfTopLevelItem(before) : list_->topLevelItemCount();
  for (const QString& p : paths) list_->insertTopLevelItem(at++, makeItem(QFile::encodeName(p)));
  afterListChange();
}

// The state follows the count: 0 gives 5, 2 gives 2, and any other count gives 1.
void TMainForm::afterListChange() {
  const int n = list_->topLevelItemCount();
  setUIState(n == 0 ? 5 : n == 2 ? 2 : 1);
}

// Deleting an item removes it from the tree; with nothing selected the loop does nothing and only
// the state is refreshed.
void TMainForm::removeFiles() {
  if (cmd_.running) return;
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  for (QTreeWidgetItem* item : selected) delete item;
  afterListChange();
}

// The selected rows are taken out and put back as one block, so a scattered selection is gathered.
// With a to e and b, d selected, Down gives min(5 - 2, 1 + 1) = 2, so a, c, b, d, e; Up gives b,
// d, a, c, e.
void TMainForm::moveSelected(Move how) {
  if (cmd_.running) return;
  QList<int> rows;
  for (QTreeWidgetItem* item : list_->selectedItems()) rows << list_->indexOfTopLevelItem(item);
  if (rows.isEmpty()) return;
  std::sort(rows.begin(), rows.end());
  const int n = list_->topLevelItemCount();
  QList<QTreeWidgetItem*> taken;
  // Items taken from the bottom up keep the other rows' numbers.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    taken.prepend(list_->takeTopLevelItem(*it));
  int at = 0;
  switch (how) {
    case Move::Up:
      at = std::max(0, rows.first() - 1);
      break;
    case Move::Down:
      // n minus the block's size is the last place the block can start among the items that
      // remain, so Down never runs past the end.
      at = std::min(n - static_cast<int>(rows.size()), rows.first() + 1);
      break;
    case Move::Top:
      at = 0;
      break;
    case Move::Bottom:
      at = n - static_cast<int>(rows.size());
      break;
  }
  list_->insertTopLevelItems(at, taken);
  list_->clearSelection();
  for (QTreeWidgetItem* item : taken) item->setSelected(true);
  // The first moved item becomes current without touching the selection just restored.
  list_->setCurrentItem(taken.first(), 1, QItemSelectionModel::NoUpdate);
}

// The current item is used if it is selected; otherwise the first item of selectedItems(). With
// neither, nothing happens.
void TMainForm::previewFile() {
  QTreeWidgetItem* item = list_->currentItem();
  if (!item || !item->isSelected()) {
    const auto selected = list_->selectedItems();
    item = selected.isEmpty() ? nullptr : selected.first();
  }
  if (!item) return;
  const QByteArray path = item->data(0, kPathRole).toByteArray();
  showPane(filePane_);
  filePreview_->loadFile(path.toStdString());
  fileLabel_->setText(T("Plik: ") + QFile::decodeName(path));
  // The viewer tells whether it opened the file; a read failure that happens later is reported
  // through readFailed.
  if (!filePreview_->isOpen()) prompts_.error(T("Blad otwarcia pliku"));
  // The preview window check and copy are set only while the actions panel is shown, because the
  // toggle acts on the file pane only there.
  if (visiblePanel() == Panel::Actions) {
    cmd_.previewWindowChecked = true;
    cmd_.copy = true;
    bindCommands();
  }
}

// ---------------------------------------------------------------------------
// Actions

ActionInputs TMainForm::inputs() const {
  // Inputs are gathered fresh for each call. Each file is passed as its name and its full path,
  // both taken from the raw bytes.
  ActionInputs in;
  in.exclComments = exclComments_->isChecked();
  in.exclWhiteChars = exclWhite_->isChecked();
  in.saveDataDefault = saveDataDefault_->isChecked();
  in.reportCondensed = condensed_->isChecked();
  in.outputFolder = toPath(dataFolder_->text());
  in.reportFolder = toPath(reportFolder_->text());
  in.maxErrors = maxErrors_->value();
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QByteArray path = list_->topLevelItem(i)->data(0, kPathRole).toByteArray();
    in.files.push_back({plat::extractFileName(path.toStdString()), path.toStdString()});
  }
  return in;
}

// When starter_ is set it replaces the five guiActions starters. A value outside the switch
// returns false, which startAction treats as a refused start.
bool TMainForm::runStarter(Action action, ActionInputs& in) {
  if (starter_) return starter_(*actions_, in, action);
  switch (action) {
    case Action::Syntax:
      return actions_->startSyntax(in);
    case Action::Semantic:
      return actions_->startSemantic(in);
    case Action::Merge:
      return actions_->startMerge(in);
    case Action::DocAuth:
      return actions_->startDocAuth(in);
    case Action::DocVerif:
      return actions_->startDocVerif(in);
  }
  return false;
}

// A merge needs exactly two files; 0 or 1 gives the "two are needed" warning and 3 or more gives
// "only two". The other actions need at least one file.
void TMainForm::startAction(Action action) {
  // One action at a time: until the timer has finished the action (also
  // after a stop) a click does nothing.
  if (actions_) return;
  const int count = list_->topLevelItemCount();
  std::string resultPath;
  if (action == Action::Merge) {
    if (count != 2) {
      prompts_.warning(count < 3 ? T("Do scalania niezbędne są dwa pliki!")
                                 : T("Scalać można tylko dwa pliki!"));
      return;
    }
    // With the default data folder option on, the dialog starts in the current directory;
    // otherwise it starts in the data folder edit, or the current directory if the edit is empty.
    const QString folder =
        saveDataDefault_->isChecked() ? QDir::currentPath() : startFolder(true, dataFolder_);
    int type = 0;
    const QString chosen =
        prompts_.saveFile(T("Zapisz wynik scalania jako..."), folder,
                          T(kSwdeFilter) + QStringLiteral(";;") + T(kAllFilter), &type);
    if (chosen.isEmpty()) return;
    resultPath = toPath(chosen);
    // A name without a suffix gets ".swde" appended to its bytes, so "wynik" becomes "wynik.swde".
    if (QFileInfo(chosen).suffix().isEmpty()) resultPath += ".swde";
    // The result must not overwrite one of the files it is made of.
    const AnsiString conflict = guiActions::mergeOutputConflict(inputs(), resultPath);
    if (!conflict.empty()) {
      prompts_.error(fromCp(conflict));
      return;
    }
  } else if (count == 0) {
    const char* message = action == Action::Syntax     ? "Wybierz pliki do sprawdzenia syntaktyki"
                          : action == Action::Semantic ? "Wybierz pliki do sprawdzenia semantyki"
                          : action == Action::DocAuth
                              ? "Wybierz pliki do przeprowadzenia autoryzacji"
                              : "Wybierz pliki do przeprowadzenia weryfikacji";
    prompts_.warning(T(message));
    return;
  }

  // An unsaved previous report is offered for saving first. Anything still held afterwards is
  // deleted before the new run makes its own: a txt or cdt export, or a save that failed.
  if (!tempReport_.empty()) {
    offerReportSave();
    if (!tempReport_.empty()) dropTemporaryReport();
  }

  // actions_ being set is what marks a run in progress for startAction, stopAction, pollProgress
  // and closeEvent.
  actions_ = std::make_unique<guiActions>(&timerSwitch_);
  // A critical failure is told at once, from the worker, by a queued call:
  // this thread may be waiting in a stop at that moment.
  actions_->setCriticalNotifier([this](const AnsiString& text, const AnsiString&) {
    const QString message = fromCp(text);
    QMetaObject::invokeMethod(
        this, [this, message] { showCritical(message); }, Qt::QueuedConnection);
  });
  if (action == Action::Merge) actions_->setResultPath(resultPath);
  ActionInputs in = inputs();
  // in is passed by reference because the starters may change its folders; the two edits are
  // updated from it right after.
  const bool started = runStarter(action, in);
  // The starters normalise the folder edits.
  dataFolder_->setText(fromPath(in.outputFolder));
  reportFolder_->setText(fromPath(in.reportFolder));
  // The error text is read before actions_ is reset, because it lives in the guiActions object.
  if (!started) {
    const AnsiString message = actions_->errorMessage();
    timer_.stop();
    actions_.reset();
    prompts_.error(fromCp(message));
    return;
  }
  // The presenter times the run from the tick guiActions recorded at its start.
  presenter_.begin(actions_->startTick());

  const char* startMessage = action == Action::Syntax ? "Uruchomiono proces analizy syntaktycznej"
                             : action == Action::Semantic
                                 ? "Uruchomiono proces analizy semantycznej"
                             : action == Action::DocAuth  ? "Uruchomiono proces autoryzacji"
                             : action == Action::DocVerif ? "Uruchomiono proces weryfikacji"
                                                          : "Uruchomiono proces scalania";
  showPanel(Panel::Statistics);
  setStatus(T(startMessage));
  resetStatistics();
  setUIState(3);
}

// Nothing happens without a run and its process. actions_ is kept; the next poll sees the run
// finished and finishAction collects what it produced.
void TMainForm::stopAction() {
  if (!actions_ || !actions_->getProcess()) return;
  actions_->getProcess()->stop(3000);
  setStatus(T("Przerwano proces przetwarzania"));
  setUIState(6);
}

// Clears what the last run or report left: labels, progress, the live preview, both viewers, the
// shown report and the list icons. Elapsed shows "---" until the first poll.
void TMainForm::resetStatistics() {
  for (QLabel* l : {statFile_, statFormat_, statState_, statRecords_, statWarnings_, statErrors_,
                    statRemaining_, statReportFile_})
    l->clear();
  progress_->setValue(0);
  livePreview_->clear();
  presenter_.previewCleared();
  errorPane_->hide();
  cmd_.previewWindowChecked = false;
  bindCommands();
  report_->closeFile();
  errorViewer_->closeFile();
  shownReport_.clear();
  reportLabel_->clear();
  dataLabel_->setText(T("Plik danych: "));
  statElapsed_->setText(QStringLiteral("---"));
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    list_->topLevelItem(i)->setIcon(0, QIcon());
    list_->topLevelItem(i)->setData(0, kStateImageRole, -1);
  }
}

// With no run in progress the timer stops itself, so a stray tick does no work.
void TMainForm::pollProgress() {
  if (!actions_) {
    timer_.stop();
    return;
  }
  // The presenter decides what changed since the last tick; optional fields are applied only when
  // present, so labels keep their values between updates.
  ProgressPresenter::View v = presenter_.tick(*actions_, steadyMs(), previewOff_->isChecked());
  if (v.clearPreview) livePreview_->clear();
  if (!v.previewLines.empty()) {
    QString text;
    for (std::size_t i = 0; i < v.previewLines.size(); ++i) {
      if (i > 0) text += QLatin1Char('\n');
      text += fromCp(v.previewLines[i]);
    }
    livePreview_->appendPlainText(text);
  }
  // Per mille, which matches the bar's range of 0 to 1000.
  progress_->setValue(static_cast<int>(v.progressPerMille));
  if (v.elapsed) statElapsed_->setText(fromCp(*v.elapsed));
  if (v.remaining) statRemaining_->setText(fromCp(*v.remaining));
  if (v.labelsChanged) {
    statFile_->setText(fromCp(v.fileName));
    statFormat_->setText(fromCp(v.format));
    statState_->setText(fromCp(v.stateMessage));
    statRecords_->setText(QString::number(v.records));
  }
  if (v.warnings) statWarnings_->setText(QString::number(*v.warnings));
  if (v.errors) statErrors_->setText(QString::number(*v.errors));
  for (const auto& [index, image] : v.stateImages) {
    // The list may have changed since the action started.
    if (index < 0 || index >= list_->topLevelItemCount()) continue;
    QTreeWidgetItem* item = list_->topLevelItem(index);
    // Image 0 draws the critical icon and any other value the apply icon; the raw value is also
    // stored under kStateImageRole.
    item->setIcon(0, style()->standardIcon(image == 0 ? QStyle::SP_MessageBoxCritical
                                                      : QStyle::SP_DialogApplyButton));
    item->setData(0, kStateImageRole, image);
  }
  // finishAction runs from inside this tick, after the view has been applied.
  if (v.finished) finishAction();
}

// The order matters: stop polling, wait for the worker thread, release the process, and only then
// ask for the report. The error text is read only when no report came back, and before actions_ is
// reset.
void TMainForm::finishAction() {
  timer_.stop();
  if (bzProcessThread* process = actions_->getProcess()) {
    process->waitFor();
  }
  actions_->deleteProcess();
  tempReport_ = actions_->saveReport();
  const AnsiString failure = tempReport_.empty() ? actions_->errorMessage() : AnsiString();
  // A fresh report starts unsaved, so leaving or a new run will offer to save it.
  reportSaved_ = false;
  statReportFile_->setText(fromPath(tempReport_));
  statRemaining_->setText(QStringLiteral("---"));
  // actions_ is reset before any message box or report load, so a new run can start and no poll
  // reaches released objects.
  actions_.reset();
  if (!failure.empty()) showError(fromCp(failure));
  if (!tempReport_.empty()) loadReport(tempReport_);
  setStatus(T("Zakończono przetwarzanie"));
  setUIState(6);
  progress_->setValue(0);
}

// ---------------------------------------------------------------------------
// Reports

bool TMainForm::loadReport(const std::string& path) {
  // The report panel is shown first, even when loading fails. On failure the report commands are
  // switched off directly; on success state 4 is applied.
  showPanel(Panel::Report);
  if (report_->loadRepFile(path) != 0) {
    shownReport_.clear();
    reportLabel_->clear();
    showError(T("Błąd otwarcia pliku raportu: ") + fromPath(path));
    cmd_.reportCommands = false;
    bindCommands();
    return false;
  }
  shownReport_ = path;
  reportLabel_->setText(fromPath(path));
  report_->update();
  setUIState(4);
  return true;
}

// If the pane shows this file it is closed before the file is deleted, and the shown report and
// its label are forgotten with it.
void TMainForm::dropTemporaryReport() {
  if (tempReport_.empty()) return;
  if (shownReport_ == tempReport_) {
    report_->closeFile();
    shownReport_.clear();
    reportLabel_->clear();
  }
  ::unlink(tempReport_.c_str());
  tempReport_.clear();
}

// rpt copies the shown report's file to path; txt and cdt are written by the pane from the loaded
// report. On success reportSaved_ is set.
bool TMainForm::saveReportAs(const std::string& path, const char* kind) {
  const std::string k = kind;
  if (k == "rpt") {
    if (shownReport_.empty()) return false;
    const std::string source = shownReport_;
    // Saving onto the very file shown skips the copy; the file is only shown again.
    if (!plat::sameFile(source, path)) {
      // The pane lets go of the shown file before the copy, since the copy may replace that same
      // file.
      report_->closeFile();
      const std::string reason = copyReplacing(source, path);
      if (!reason.empty()) {
        // The shown report stays, and so does the temporary one.
        report_->loadRepFile(source);
        prompts_.error(T("Nie można zapisać raportu w pliku ") + fromPath(path) +
                       QStringLiteral(" (") + fromCp(reason) + QStringLiteral(")"));
        return false;
      }
      // The temporary file's content now lives at path, so the temporary file is deleted. For
      // example, a temporary report saved as a.rpt leaves only a.rpt, which is then shown.
      if (!tempReport_.empty() && source == tempReport_) {
        ::unlink(tempReport_.c_str());
        tempReport_.clear();
      }
    }
    // Saved onto the file it shows: only shown again.
    reportSaved_ = true;
    const bool loaded = loadReport(path);
    // When the temporary file itself was chosen as the target, it becomes the saved report and is
    // no longer held as temporary, so it is not deleted later.
    if (!tempReport_.empty() && plat::sameFile(tempReport_, path)) tempReport_.clear();
    return loaded;
  }
  // Any kind other than "txt" is written comma-delimited; saveReportDialog passes only rpt, txt or
  // cdt.
  const int r = k == "txt" ? report_->saveAsTextFile(path) : report_->saveAsCommaDelimited(path);
  if (r != 0) {
    prompts_.error(T("Nie można zapisać raportu w pliku ") + fromPath(path));
    return false;
  }
  reportSaved_ = true;
  return true;
}

// The edit's trimmed text is used when asked for and not blank; otherwise the current directory.
QString TMainForm::startFolder(bool useEdit, const QLineEdit* edit) const {
  if (useEdit && !edit->text().trimmed().isEmpty()) return edit->text().trimmed();
  return QDir::currentPath();
}

// twoTypes offers only rpt and txt. An index outside the offered types falls back to 0 (rpt), so
// index 2 with twoTypes saves rpt.
TMainForm::SaveResult TMainForm::saveReportDialog(bool twoTypes) {
  QString filter = T(kRptType) + QStringLiteral(";;") + T(kTxtType);
  if (!twoTypes) filter += QStringLiteral(";;") + T(kCdtType);
  int type = 0;
  const QString chosen = prompts_.saveFile(
      T("Zapisz raport jako..."), startFolder(saveReportsDefault_->isChecked(), reportFolder_),
      filter, &type);
  if (chosen.isEmpty()) return SaveResult::Cancelled;
  static const char* const kinds[] = {"rpt", "txt", "cdt"};
  static const char* const exts[] = {".rpt", ".txt", ".cdt"};
  if (type < 0 || type > (twoTypes ? 1 : 2)) type = 0;
  // The extension is added unless the chosen name already ends in it, ignoring case.
  const std::string path = withExtension(toPath(chosen), exts[type]);
  return saveReportAs(path, kinds[type]) ? SaveResult::Saved : SaveResult::Failed;
}

// Asks only when a temporary report exists and is unsaved. Yes followed by a save or a failed save
// returns; a No or a cancelled dialog deletes the report.
void TMainForm::offerReportSave() {
  if (reportSaved_ || tempReport_.empty()) return;
  if (prompts_.ask(T("Raport nie został zapisany. Kontynuowanie spowoduje jego utratę!! "
                     "Czy chcesz zapisać?"))) {
    const SaveResult r = saveReportDialog(false);
    // A save that failed keeps the report: it is not lost for the user's
    // answer.
    if (r != SaveResult::Cancelled) return;
  }
  dropTemporaryReport();
}

// The previous run's temporary report is offered for saving before the view is cleared and the
// chosen report loaded. A report opened from disk counts as saved.
void TMainForm::openReportDialog() {
  const QStringList chosen = prompts_.openFiles(
      T("Otwórz raport"), startFolder(saveReportsDefault_->isChecked(), reportFolder_),
      T("Pliki raportów (*.rpt *.RPT)"), false);
  if (chosen.isEmpty()) return;
  if (!tempReport_.empty()) offerReportSave();
  livePreview_->clear();
  presenter_.previewCleared();
  errorPane_->hide();
  report_->closeFile();
  errorViewer_->closeFile();
  reportLabel_->clear();
  dataLabel_->setText(T("Plik danych: "));
  if (loadReport(toPath(chosen.first()))) {
    reportSaved_ = true;
    setUIState(4);
  }
}

// getFilePos gives the data file of the report entry, with a position and a line number. Nothing
// happens without a file, or when neither is usable.
void TMainForm::goToErrorLine() {
  std::string file;
  std::int64_t line = -1;
  const std::int64_t pos = report_->getFilePos(file, &line);
  if (file.empty() || (pos < 0 && line <= 0)) return;
  // The pane first, laid out now: the viewer makes its page at its shown
  // size.
  showPane(errorPane_);
  if (pos >= 0) {
    errorViewer_->loadFile(file);
    errorViewer_->selectPos(static_cast<std::uint64_t>(pos), line - 1);
  } else if (line > 0) {
    // Past what a position can say: the line number alone.
    errorViewer_->loadFile(file);
    errorViewer_->select(line - 1);
  }
  dataLabel_->setText(T("Plik danych: ") + fromPath(file));
  cmd_.previewWindowChecked = true;
  bindCommands();
}

// Nothing is printed when no report is shown; the print dialog's cancel also prints nothing.
void TMainForm::printReport() {
  if (shownReport_.empty()) return;
  // The report's printout is laid out in the printer's own dots (its
  // margins are 200 of them), not in the screen's pixels.
  QPrinter printer(QPrinter::HighResolution);
  if (prompts_.print(printer)) report_->PrintRep(printer);
}

// Copies from the viewer entered last and only if it holds a file; 0, the list, copies nothing.
void TMainForm::copySelection() {
  switch (focusedViewer_) {
    case 2:
      if (!shownReport_.empty()) report_->copyToClipboard();
      break;
    case 3:
      if (errorViewer_->isOpen()) errorViewer_->copyToClipboard();
      break;
    case 1:
      if (filePreview_->isOpen()) filePreview_->copyToClipboard();
      break;
    default:
      break;
  }
}

// On the report panel the toggle shows or hides the error pane; on every other panel, the file
// pane. Copy follows the pane's visibility.
void TMainForm::togglePreviewWindow(bool on) {
  QWidget* pane = visiblePanel() == Panel::Report ? errorPane_ : filePane_;
  pane->setVisible(on);
  cmd_.previewWindowChecked = on;
  cmd_.copy = on;
  bindCommands();
}

// ---------------------------------------------------------------------------
// Documents, modules and help

void TMainForm::openDocumentDialog(bool fromToolButton) {
  // Only the first chosen file is opened; a cancelled dialog opens nothing.
  const QStringList chosen =
      prompts_.openFiles(T("Wybierz plik"), QString(),
                         T(fromToolButton ? "Pliki autoryzacji (*.rtf *.RTF)"
                                          : "Pliki dokumentu autoryzacji (*.rtf *.RTF)"),
                         false);
  if (!chosen.isEmpty()) openDocument(chosen.first());
}

// The window is a child of the main window, which is why closeEvent finds and closes it; it is
// returned to the caller.
TForm3* TMainForm::openDocument(const QString& path) {
  // Each opening its own window; a file that cannot be read leaves it open
  // and empty under its message.
  auto* doc = new TForm3(prompts_, this);
  doc->loadFile(path);
  doc->show();
  return doc;
}

// Like the document windows, a child that closeEvent closes along with the main window.
TModulesForm* TMainForm::openModules() {
  auto* modules = new TModulesForm(prompts_, this);
  modules->show();
  return modules;
}

// A message appears only when showing fails and gives a reason; a failure without one stays
// silent.
void TMainForm::showHelp(int context) {
  QString message;
  if (!HelpSystem::instance().showContext(context, &message) && !message.isEmpty())
    prompts_.error(message);
}

// programFolder always ends in '/', so the program's name is appended directly; a non-zero code is
// shown as its failure message.
void TMainForm::launchWizard() {
  const int err = WizardLauncher::launch(places_.programFolder + WizardLauncher::kProgram);
  if (err != 0) prompts_.error(fromCp(WizardLauncher::failureMessage(err)));
}

// ---------------------------------------------------------------------------
// Closing

void TMainForm::closeWithoutQuestions() {
  // quietClose_ makes closeEvent ask nothing and sends messages to standard error; it stays set.
  quietClose_ = true;
  close();
}

// With a run in progress and no quiet close, the user is asked first, and a No leaves the window
// open. The process is then given stop(3000), as stopAction does.
void TMainForm::closeEvent(QCloseEvent* event) {
  if (actions_) {
    if (!quietClose_ && actions_->isRunning() && !prompts_.ask(T("Czy zamknąć aplikację ?"))) {
      event->ignore();
      return;
    }
    if (bzProcessThread* process = actions_->getProcess()) process->stop(3000);
    // A quiet close collects the stopped run through finishAction, so its report stays as a
    // temporary file; otherwise the run is dropped with the timer stopped.
    if (quietClose_) {
      // What the stopped run found is kept as a temporary report.
      finishAction();
    } else {
      timer_.stop();
      actions_.reset();
    }
  }
  // On a quiet close an unsaved report is kept and its path written to standard error. Otherwise
  // it is offered for saving and whatever is still held is deleted.
  if (!tempReport_.empty()) {
    if (quietClose_ && !reportSaved_) {
      std::fprintf(stderr, "%s%s\n", T("Raport nie został zapisany: ").toLocal8Bit().constData(),
                   tempReport_.c_str());
    } else {
      offerReportSave();
      // Exported as text only, or declined: the temporary file goes.
      dropTemporaryReport();
    }
  }
  // The report file is closed before settings are written; writeSettings also saves the file list
  // when that option is on.
  report_->closeFile();
  writeSettings();
  // The document and module windows and the help go with the window.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (qobject_cast<TForm3*>(w) || qobject_cast<TModulesForm*>(w)) w->close();
  // The help windows are closed before the close is accepted.
  HelpSystem::instance().closeAll();
  event->accept();
}

}  // namespace swde
