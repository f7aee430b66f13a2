/*
 * Builds the installer's shared window: a picture at the left and, beside it, a column of texts
 * above a row of buttons. Subclasses fill the column and the row through the protected add calls,
 * in the order the items should appear. Both the pictures and the icon come from the compiled
 * resource, so every static getter first makes sure that resource is registered.
 */
#include "setup/TfrmPictureForm.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The resource is compiled into the static library: its registration is
// pulled in by name, once, before the first picture is asked for.
static void initSetupPictures() {
  // A function-local static is initialised once, even when several threads arrive together, so the
  // resource is registered on the first call only. Q_INIT_RESOURCE must not be used inside a
  // namespace, which is why this helper sits outside swde.
  static const bool done = [] {
    Q_INIT_RESOURCE(pictures);
    return true;
  }();
  (void)done;
}

namespace swde {

const char* const TfrmPictureForm::kPicturePath = ":/setup/setup.jpg";
const char* const TfrmPictureForm::kUninstallPicturePath = ":/setup/uninstall.jpg";
const char* const TfrmPictureForm::kIconPath = ":/setup/olven.png";

QPixmap TfrmPictureForm::picture(Picture which) {
  initSetupPictures();
  return QPixmap(
      QString::fromLatin1(which == Picture::Uninstall ? kUninstallPicturePath : kPicturePath));
}

QIcon TfrmPictureForm::programIcon() {
  initSetupPictures();
  return QIcon(QString::fromLatin1(kIconPath));
}

// The window title is the caption as given, and the icon is always the program's.
TfrmPictureForm::TfrmPictureForm(const QString& caption, QWidget* parent, Picture which)
    : QDialog(parent) {
  setWindowTitle(caption);
  setWindowIcon(programIcon());

  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("picture"));
  picture_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  const QPixmap pixmap = picture(which);
  if (!pixmap.isNull()) picture_->setPixmap(pixmap);
  // A hidden label takes no room in the layout, so a missing picture leaves the column alone at
  // the left.
  picture_->setVisible(!pixmap.isNull());

  texts_ = new QVBoxLayout;
  texts_->setSpacing(6);
  buttons_ = new QHBoxLayout;
  buttons_->addStretch(1);

  // Order in the column: texts, a stretch that takes the spare height, a 12-pixel gap, then the
  // buttons, so the buttons stay at the bottom.
  column_ = new QVBoxLayout;
  column_->addLayout(texts_);
  column_->addStretch(1);
  column_->addSpacing(12);
  column_->addLayout(buttons_);

  auto* top = new QHBoxLayout(this);
  top->setContentsMargins(12, 12, 12, 12);
  top->setSpacing(16);
  top->addWidget(picture_, 0, Qt::AlignTop);
  top->addLayout(column_, 1);
  // A fixed window, as large as its content asks.
  top->setSizeConstraint(QLayout::SetFixedSize);
}

QLabel* TfrmPictureForm::addHeading(const QString& text) {
  auto* label = new QLabel(text, this);
  QFont font = label->font();
  font.setBold(true);
  // The heading is bold and twice the label's default point size.
  font.setPointSizeF(font.pointSizeF() * 2);
  label->setFont(font);
  texts_->addWidget(label);
  return label;
}

QLabel* TfrmPictureForm::addText(const QString& text) {
  auto* label = new QLabel(text, this);
  label->setWordWrap(true);
  // Wide enough that the longest line breaks in few places.
  label->setMinimumWidth(300);
  texts_->addWidget(label);
  return label;
}

void TfrmPictureForm::addGap() {
  texts_->addSpacing(12);
}

void TfrmPictureForm::centerTexts() {
  // A second stretch above the texts, with the same factor as the one below them, splits the spare
  // height evenly, so the texts sit in the middle.
  column_->insertStretch(0, 1);
}

QPushButton* TfrmPictureForm::addButton(const QString& text, bool accepts) {
  auto* button = new QPushButton(text, this);
  buttons_->addWidget(button);
  // Each button closes the window, so exec() returns Accepted or Rejected according to accepts.
  connect(button, &QPushButton::clicked, this, accepts ? &QDialog::accept : &QDialog::reject);
  return button;
}

}  // namespace swde
