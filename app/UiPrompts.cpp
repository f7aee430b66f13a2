/*
 * Shows the program's message boxes, file and folder dialogs and print dialog, each parented to
 * parent_. warning, error and ask block until they are closed and use the kTitle caption. notice
 * shows a non-modal box with the caller's caption and returns at once. The file dialogs return an
 * empty result when the user cancels.
 */
#include "app/UiPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "app/QtProgram.h"

namespace swde {

namespace {
const QString kTitle = QStringLiteral("OLVEN");
}

void QtUiPrompts::warning(const QString& text) {
  QMessageBox::warning(parent_, kTitle, text, QMessageBox::Ok);
}

void QtUiPrompts::error(const QString& text) {
  QMessageBox::critical(parent_, kTitle, text, QMessageBox::Ok);
}

void QtUiPrompts::notice(const QString& caption, const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent_);
  // Qt deletes the box once it is closed, so the object created with new above is released without
  // an owner.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

bool QtUiPrompts::ask(const QString& text) {
  QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Yes | QMessageBox::No, parent_);
  polishAnswers(box);
  // No is the default button, so pressing Enter declines.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QStringList QtUiPrompts::openFiles(const QString& title, const QString& folder,
                                   const QString& filter, bool multiple) {
  if (multiple) return QFileDialog::getOpenFileNames(parent_, title, folder, filter);
  const QString one = QFileDialog::getOpenFileName(parent_, title, folder, filter);
  // A cancelled single-file dialog returns an empty list, the same as a cancelled multi-file one.
  return one.isEmpty() ? QStringList() : QStringList{one};
}

QString QtUiPrompts::saveFile(const QString& title, const QString& folder, const QString& filter,
                              int* selected, const QString& defaultSuffix) {
  QFileDialog dialog(parent_, title, folder, filter);
  if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt separates name filters with ";;". For example, "A (*.a);;B (*.b)" with *selected equal to 1
  // preselects B. An index out of range preselects nothing.
  const QStringList types = filter.split(QStringLiteral(";;"));
  if (selected && *selected >= 0 && *selected < types.size())
    dialog.selectNameFilter(types[*selected]);
  // On cancel, *selected keeps its value. After an accept, it holds the chosen filter's index, or
  // -1 if the chosen filter is not in the list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  if (selected) *selected = static_cast<int>(types.indexOf(dialog.selectedNameFilter()));
  return dialog.selectedFiles().first();
}

QString QtUiPrompts::folder(const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent_, title, start);
}

bool QtUiPrompts::print(QPrinter& printer) {
  QPrintDialog dialog(&printer, parent_);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace swde
