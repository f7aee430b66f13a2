// The question and end windows: their captions, texts and buttons, which
// button closes them as accepted, and the picture and icon they show; the
// hidden start form and the work it starts from the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <functional>
#include <memory>

#include "SetupWindowSupport.h"
#include "setup/TfrmEnd.h"
#include "setup/TfrmEndDeinst.h"
#include "setup/TfrmFirstQuestion.h"
#include "setup/TfrmMain.h"
#include "setup/TfrmPictureForm.h"
#include "setup/TfrmUninstallQuestion.h"

namespace {

using setupwintest::buttonOf;
using setupwintest::buttonsOf;
using setupwintest::click;
using setupwintest::labelsOf;
using setupwintest::u;
using swde::TfrmPictureForm;

// One window under test: make builds a fresh one each time it is called, texts and buttons are
// listed in the order the window's helpers return them, and accepting and byEnter name buttons by
// their shown text, mnemonic ampersand included.
struct FormCase {
  const char* name;
  std::function<std::unique_ptr<TfrmPictureForm>()> make;
  const char* caption;
  std::vector<const char*> texts;
  std::vector<const char*> buttons;
  const char* accepting;  // the button closing it as accepted; the others reject
  const char* byEnter;    // the default button
};

// Built once, on the first call, and shared by both tests below; the strings are UTF-8 and go
// through u() before any comparison with the window's texts.
const std::vector<FormCase>& formCases() {
  static const std::vector<FormCase> cases = {
      {"first question",
       [] { return std::make_unique<swde::TfrmFirstQuestion>(); },
       "OLVEN Program instalacyjny",
       {"OLVEN", "Przed instalacją zamknij uruchomione programy OLVEN. Czy kontynuować?"},
       {"&Tak", "&Nie"},
       "&Tak",
       "&Tak"},
      {"uninstall question",
       [] { return std::make_unique<swde::TfrmUninstallQuestion>(); },
       "OLVEN Usuwanie oprogramowania",
       {"Zostanie usunięte", "następujące oprogramowanie:", "OLVEN", "Czy chcesz kontynuować?"},
       {"&Tak", "&Nie"},
       "&Tak",
       // A stray Enter removes nothing.
       "&Nie"},
      {"install end",
       [] { return std::make_unique<swde::TfrmEnd>(); },
       "OLVEN Program instalacyjny",
       {"Instalacja przebiegła pomyślnie"},
       {"&Wyjdź"},
       "&Wyjdź",
       "&Wyjdź"},
      {"uninstall end",
       [] { return std::make_unique<swde::TfrmEndDeinst>(); },
       "OLVEN Usuwanie oprogramowania",
       {"Program OLVEN został usunięty."},
       {"&Wyjdź"},
       "&Wyjdź",
       "&Wyjdź"},
  };
  return cases;
}

TEST(SetupForms, CaptionsTextsAndTheButtonThatAccepts) {
  for (const FormCase& c : formCases()) {
    SCOPED_TRACE(c.name);
    QStringList texts, buttons;
    for (const char* t : c.texts) texts << u(t);
    for (const char* b : c.buttons) buttons << u(b);
    // Every button once, on a fresh window each time.
    for (const QString& pressed : buttons) {
      SCOPED_TRACE(pressed.toStdString());
      // A fresh window for every press, since the click closes it and fixes its result.
      const std::unique_ptr<TfrmPictureForm> form = c.make();
      EXPECT_EQ(form->windowTitle(), u(c.caption));
      EXPECT_EQ(labelsOf(*form), texts);
      EXPECT_EQ(buttonsOf(*form), buttons);
      // Only byEnter's button may be the default: for the uninstall question "&Tak" must not be,
      // and "&Nie" must be.
      for (const QString& b : buttons)
        EXPECT_EQ(buttonOf(*form, b)->isDefault(), b == u(c.byEnter)) << b.toStdString();
      // A QDialog starts with result 0, which equals Rejected, so a button that did nothing would
      // pass as rejecting; -1 makes the result below come from the click alone.
      form->setResult(-1);
      click(buttonOf(*form, pressed));
      EXPECT_FALSE(form->isVisible()) << "the button closes the window";
      EXPECT_EQ(form->result(), pressed == u(c.accepting) ? QDialog::Accepted : QDialog::Rejected);
    }
  }
}

TEST(SetupForms, EveryFormShowsItsPictureAndTheIcon) {
  // The install's windows show the install picture, the uninstall's the
  // uninstall picture: two different drawings.
  QImage pictures[2];
  // pictures is indexed by the bool uninstall: 0 holds the install picture, 1 the uninstall
  // picture, and the loop over the forms picks by the same index.
  for (const TfrmPictureForm::Picture which :
       {TfrmPictureForm::Picture::Install, TfrmPictureForm::Picture::Uninstall}) {
    const bool uninstall = which == TfrmPictureForm::Picture::Uninstall;
    QImageReader reader(QString::fromLatin1(uninstall ? TfrmPictureForm::kUninstallPicturePath
                                                      : TfrmPictureForm::kPicturePath));
    // format() reads the file's header, so this checks the content is JPEG whatever its name says.
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    QImage& image = pictures[uninstall];
    image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_GT(image.width(), 32);
    EXPECT_GT(image.height(), 32);
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_FALSE(QImage(QString::fromLatin1(TfrmPictureForm::kIconPath)).isNull());

  for (const FormCase& c : formCases()) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<TfrmPictureForm> form = c.make();
    form->show();
    const QPixmap shown = form->pictureLabel()->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(form->pictureLabel()->isVisible());
    // The picture a form must show follows from its caption: "OLVEN Usuwanie oprogramowania" gives
    // true and so pictures[1].
    const bool uninstall = QString::fromUtf8(c.caption).contains(u("Usuwanie"));
    const QImage& expected = pictures[uninstall];
    // The shown pixmap's image may have another pixel format than the decoded JPEG; it is
    // converted so that both images are compared in the same format.
    EXPECT_EQ(shown.toImage().convertToFormat(expected.format()), expected)
        << (uninstall ? "the uninstall picture" : "the install picture");
    EXPECT_FALSE(form->windowIcon().isNull());
    // The picture fits beside the texts: nothing of the window is cut.
    EXPECT_GE(form->height(), shown.height());
  }
}

TEST(SetupForms, TheStartFormStaysHiddenAndRunsTheWorkOnceFromTheEventLoop) {
  swde::TfrmMain form;
  EXPECT_EQ(labelsOf(form), (QStringList{u("Instalator oprogramowania"), u("OLVEN")}));
  EXPECT_FALSE(form.isVisible());

  QSignalSpy done(&form, &swde::TfrmMain::workDone);
  int runs = 0;
  // The work runs once from the event loop, and start hands its returned 2 on as the status and as
  // the workDone argument.
  form.start([&runs] {
    ++runs;
    // A dialog's loop inside the work must not start it again.
    QCoreApplication::processEvents();
    return 2;
  });
  // start only schedules the work: nothing has run until the loop turns.
  EXPECT_EQ(runs, 0) << "the work waits for the event loop";
  EXPECT_FALSE(form.done());
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // Exactly one run, although the work itself turned the loop again inside its own call.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(form.done());
  EXPECT_EQ(form.status(), 2);
  ASSERT_EQ(done.count(), 1);
  // done.front() holds the arguments of the first emission, and its first argument is the work's
  // returned status.
  EXPECT_EQ(done.front().front().toInt(), 2);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
