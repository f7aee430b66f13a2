// What each window program of the suite does with its application object
// before its first window: the end of the program tied to its main window
// alone.
#pragma once

class QWidget;

namespace swde {

// The program ends when mainWindow closes (its close accepted by its own
// handler, questions and all) and at no other window's close: not when a
// help, document, dialog or page window closes while the main window is
// hidden or after it. Qt would otherwise end the program whenever the last
// visible top-level window closes.
void endWithMainWindow(QWidget& mainWindow);

}  // namespace swde
