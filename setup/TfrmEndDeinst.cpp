/*
 * Closing window of the uninstall: the uninstall picture, one centred text, and an exit button
 * that is the default.
 */
#include "setup/TfrmEndDeinst.h"

#include <QPushButton>

namespace swde {

TfrmEndDeinst::TfrmEndDeinst(QWidget* parent)
    : TfrmPictureForm(QStringLiteral("OLVEN Usuwanie oprogramowania"), parent, Picture::Uninstall) {
  addText(QStringLiteral("Program OLVEN został usunięty."));
  centerTexts();
  exit_ = addButton(QStringLiteral("&Wyjdź"), true);
  exit_->setDefault(true);
}

}  // namespace swde
