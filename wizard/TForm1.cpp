/*
 * Main window of the command-file wizard. It holds a read-only field with the shown file name, a
 * two-column list (an icon, then the text) of the editor's command rows, and buttons that add,
 * modify, delete, open, save and finish. The window is itself the editor's Prompts, so the
 * editor's questions, messages, file dialogs and pages come back through ask, tell, saveFileName,
 * openFileName and showPage. Each button handler calls the editor and then redraw, which rebuilds
 * the list from the editor's list; selecting one row selects the whole block of rows its command
 * spans.
 */
#include "wizard/TForm1.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/help/HelpSystem.h"
#include "wizard/wizPage.h"
#include "wizard/wizPrompts.h"
#include "wizard/wizTexts.h"

namespace swde {

using wiz::fromCp;
using wiz::nameBytes;
using wiz::nameText;
using wiz::T;

namespace {

// Width of column 0, the icon column. It is fixed, and fitTextColumn subtracts it from the
// viewport width.
constexpr int kImageColumnWidth = 25;

QPushButton* makeButton(QWidget* parent, const char* name, const char* text) {
  // autoDefault is off, so Enter pressed in the window does not click one of these buttons.
  auto* button = new QPushButton(T(text), parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// editor_ gets this window as its Prompts, so the editor's calls land in the members below.
// runPage_ runs each page through its exec.
TForm1::TForm1(wizPrompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window),
      prompts_(prompts),
      editor_(static_cast<wizEditor::Prompts&>(*this)),
      runPage_([](wizPage& page) { page.exec(); }),
      picture_(wizPicture::load(QStringLiteral("TForm1.jpg"))) {
  setObjectName(QStringLiteral("TForm1"));
  setWindowTitle(T("Kreator pliku poleceń"));
  HelpSystem::setContext(this, kHelpContext);

  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("fileName"));
  name_->setReadOnly(true);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("commands"));
  list_->setColumnCount(2);
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setIconSize(QSize(16, 16));
  list_->header()->setStretchLastSection(false);
  list_->header()->setMinimumSectionSize(16);
  list_->header()->setSectionResizeMode(0, QHeaderView::Fixed);
  list_->header()->resizeSection(0, kImageColumnWidth);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Every selection change goes to selectBlock, which widens it to the block of the chosen
  // command.
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &TForm1::selectBlock);
  // The filter watches the viewport, not the list, because the viewport width is what
  // fitTextColumn fills.
  list_->viewport()->installEventFilter(this);

  auto* add = makeButton(this, "btnAdd", "Dod&aj");
  modify_ = makeButton(this, "btnModify", "&Modyfikuj");
  delete_ = makeButton(this, "btnDelete", "&Usuń");
  auto* open = makeButton(this, "btnOpen", "&Otwórz");
  save_ = makeButton(this, "btnSave", "Za&pisz");
  auto* finish = makeButton(this, "btnClose", "&Zakończ");
  connect(add, &QPushButton::clicked, this, &TForm1::addCommand);
  connect(modify_, &QPushButton::clicked, this, &TForm1::modifyCommand);
  connect(delete_, &QPushButton::clicked, this, &TForm1::deleteCommand);
  connect(open, &QPushButton::clicked, this, &TForm1::openList);
  connect(save_, &QPushButton::clicked, this, &TForm1::saveList);
  connect(finish, &QPushButton::clicked, this, &QWidget::close);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {add, modify_, delete_}) buttons->addWidget(b);
  buttons->addStretch(1);
  for (QPushButton* b : {open, save_, finish}) buttons->addWidget(b);

  auto* middle = new QVBoxLayout;
  middle->addWidget(name_);
  middle->addWidget(list_, 1);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(picture_.makeLabel(this), 0, Qt::AlignTop);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
  resize(760, 440);

  // The list is filled from the editor's list right away. A missing help system is only reported,
  // and the window still opens.
  redraw();
  if (!HelpSystem::instance().available())
    prompts_.tell(this, windowTitle(), HelpSystem::instance().missingMessage(),
                  wizPrompts::Icon::Information);
}

TForm1::~TForm1() = default;

// Each row of a command stores that command's index under kCommandRole in column 0. Any selected
// row of a block therefore gives the same index. Returns nullopt with nothing selected.
std::optional<std::size_t> TForm1::selectedCommand() const {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(selected.first()->data(0, kCommandRole).toULongLong());
}

// The window is hidden while run shows its pages. It is shown, raised and activated again
// afterwards, whatever run returns.
bool TForm1::runHidden(const std::function<bool()>& run) {
  hide();
  const bool done = run();
  show();
  raise();
  activateWindow();
  return done;
}

void TForm1::addCommand() {
  runHidden([this] { return editor_.add(); });
  redraw();
}

void TForm1::modifyCommand() {
  const std::optional<std::size_t> command = selectedCommand();
  if (!command) return;
  // The index is taken before the window hides and is used again below.
  runHidden([this, command] { return editor_.modify(*command); });
  // Passing the edited command's index makes redraw select its block again in the rebuilt list.
  redraw(command);
}

void TForm1::deleteCommand() {
  const std::optional<std::size_t> command = selectedCommand();
  if (!command) return;
  // redraw() gets no index here, so nothing is selected after a removal.
  editor_.remove(*command);
  redraw();
}

void TForm1::saveList() {
  editor_.save();
  redraw(selectedCommand());
}

void TForm1::openList() {
  // A newly opened list starts with no selection. When open returns false, the previous selection
  // is restored.
  if (editor_.open())
    redraw();
  else
    redraw(selectedCommand());
}

void TForm1::closeEvent(QCloseEvent* event) {
  // When the editor refuses to close, the close event is ignored and the list is redrawn with its
  // selection. Only an accepted close shuts all help windows.
  if (!editor_.close()) {
    event->ignore();
    redraw(selectedCommand());
    return;
  }
  HelpSystem::instance().closeAll();
  event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Any resize of the list's viewport refits the text column to the new width.
  if (event->type() == QEvent::Resize && watched == list_->viewport()) fitTextColumn();
  return QWidget::eventFilter(watched, event);
}

wizPageResult TForm1::showPage(int index, wizCommand& command) {
  // Pages are made by index for command. An index that create does not know gives a null page,
  // which is reported as Closed without anything being shown.
  const std::unique_ptr<wizPage> page = wizPage::create(index, command, prompts_, this);
  if (!page) return wizPageResult::Closed;
  runPage_(*page);
  return page->pageResult();
}

wizEditor::Answer TForm1::ask(const wizMessage& question, bool withCancel) {
  return prompts_.ask(this, fromCp(question.title), fromCp(question.text), withCancel);
}

void TForm1::tell(const wizMessage& message) {
  prompts_.show(this, message);
}

std::optional<AnsiString> TForm1::saveFileName() {
  // The editor asks before a file is replaced: the dialog does not.
  const QString path = prompts_.saveFile(
      this, T("Zapisz plik poleceń"), {T("Plik tekstowy (*.txt *.TXT)"), T("Wszystkie pliki (*)")},
      QStringLiteral("txt"), false);
  if (path.isEmpty()) return std::nullopt;
  // The chosen path is returned as file-name bytes, the form the editor works with.
  return nameBytes(path);
}

std::optional<AnsiString> TForm1::openFileName() {
  const QStringList paths =
      prompts_.openFiles(this, T("Otwórz plik poleceń"), {T("Wszystkie pliki (*)")}, false);
  if (paths.isEmpty()) return std::nullopt;
  return nameBytes(paths.first());
}

void TForm1::redraw(std::optional<std::size_t> command) {
  // selecting_ stays true while the list is cleared and refilled, so the selection signals this
  // emits return at once in selectBlock.
  selecting_ = true;
  list_->clear();
  rows_ = wizListRows::rows(editor_.list());
  QTreeWidgetItem* first = nullptr;
  for (const wizListRow& row : rows_) {
    auto* item = new QTreeWidgetItem(list_);
    item->setIcon(0, wizPicture::rowIcon(row.image));
    item->setText(1, row.isName ? nameText(row.text) : fromCp(row.text));
    item->setData(0, kCommandRole, static_cast<qulonglong>(row.command));
    // Only the first row of the wanted command becomes current.
    if (command && row.command == *command && !first) first = item;
  }
  selecting_ = false;
  // This runs after selecting_ is reset, so the selection signal reaches selectBlock, which
  // extends it to the whole block.
  if (first) list_->setCurrentItem(first);  // selects the block
  name_->setText(nameText(editor_.shownName()));
  fitTextColumn();
  updateButtons();
}

void TForm1::selectBlock() {
  // Calling setSelected on each block row emits itemSelectionChanged again; selecting_ makes those
  // nested calls return at once. For example, clicking any row of a block that wizListRows::block
  // gives as rows 2, 3 and 4 selects all three.
  if (selecting_) return;
  QTreeWidgetItem* current = list_->currentItem();
  selecting_ = true;
  // If there is no current row, or the current row was just deselected, every selection is
  // cleared, so no partial block stays selected.
  if (!current || !current->isSelected()) {
    list_->clearSelection();
  } else {
    const std::size_t row = static_cast<std::size_t>(list_->indexOfTopLevelItem(current));
    for (const std::size_t i : wizListRows::block(rows_, row))
      list_->topLevelItem(static_cast<int>(i))->setSelected(true);
  }
  selecting_ = false;
  updateButtons();
}

void TForm1::updateButtons() {
  const bool selected = selectedCommand().has_value();
  // Modify and delete need a selected command.
  modify_->setEnabled(selected);
  delete_->setEnabled(selected);
  // Only a list with commands is worth a file: an add abandoned on a fresh
  // window leaves an empty list behind.
  save_->setEnabled(editor_.hasList() && editor_.list().size() > 0);
}

// The text column gets at least the room left beside the icon column. With a viewport 500 wide and
// the 25-wide icon column, the room is 475. Text 300 wide is stretched to 475, while text 600 wide
// keeps 600 and the horizontal scroll bar appears.
void TForm1::fitTextColumn() {
  list_->resizeColumnToContents(1);
  const int wanted = list_->columnWidth(1);
  const int room = list_->viewport()->width() - list_->columnWidth(0);
  list_->header()->resizeSection(1, std::max(wanted, room));
}

}  // namespace swde
