#include "app/QtProgram.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QWidget>

namespace swde {

namespace {

// Watches the main window's close: the window's own handler runs first
// (from here, so that its verdict is known), and an accepted close ends the
// event loop.
class MainWindowEnd : public QObject {
 public:
  explicit MainWindowEnd(QWidget& window) : QObject(&window), window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_ || event->type() != QEvent::Close) return false;
    static_cast<QObject&>(window_).event(event);
    // exit, not quit: quit would close the other windows first, and close
    // events sent to the main window again would ask its questions twice.
    if (event->isAccepted()) QCoreApplication::exit(0);
    return true;
  }

 private:
  QWidget& window_;
};

}  // namespace

QTranslator* installPolishQtTexts(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

void endWithMainWindow(QWidget& mainWindow) {
  QGuiApplication::setQuitOnLastWindowClosed(false);
  mainWindow.installEventFilter(new MainWindowEnd(mainWindow));
}

void polishAnswers(QMessageBox& box) {
  const struct {
    QMessageBox::StandardButton button;
    const char* text;
  } answers[] = {
      {QMessageBox::Yes, "&Tak"}, {QMessageBox::No, "&Nie"}, {QMessageBox::Cancel, "Anuluj"}};
  for (const auto& a : answers)
    if (QAbstractButton* b = box.button(a.button)) b->setText(QString::fromUtf8(a.text));
}

}  // namespace swde
