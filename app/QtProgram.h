// What each window program of the suite (olven, olvenWizzard, olvenSetup)
// does with its application object before its first window: Qt's own texts
// (file and print dialogs, standard buttons) in Polish, and the end of the
// program tied to its main window alone.
#pragma once

class QCoreApplication;
class QMessageBox;
class QTranslator;
class QWidget;

namespace swde {

// Installs Qt's Polish translation (qtbase_pl.qm from Qt's translations
// folder) on app, which owns it. Null, with Qt's English kept, when the
// file is missing or unreadable.
QTranslator* installPolishQtTexts(QCoreApplication& app);

// The program ends when mainWindow closes (its close accepted by its own
// handler, questions and all) and at no other window's close: not when a
// help, document, dialog or page window closes while the main window is
// hidden or after it. Qt would otherwise end the program whenever the last
// visible top-level window closes.
void endWithMainWindow(QWidget& mainWindow);

// The question's Yes, No and Cancel buttons (those it has) read "&Tak",
// "&Nie" and "Anuluj", whether Qt's translation is there or not.
void polishAnswers(QMessageBox& box);

}  // namespace swde
