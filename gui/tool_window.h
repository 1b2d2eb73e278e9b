#pragma once
// What the tool windows (Form Factor, Rocking Curve, Loop) share beside their plot panel:
// they open beside the main window, which they are watched with, keep their place and inputs
// when closed and opened again in a run, and open their own help page on F1 and "&Help".

#include <functional>

#include <QRect>
#include <QSize>
#include <QString>

class QDialog;
class QPushButton;
class QTimer;
class QWidget;

namespace velarix::ui {

class CMainDlg;

// Where a window of frameSize goes beside mainFrame on a screen's available area: to the
// right of the main window where it fits, else to its left, else on the side with more room,
// overlapping the main window as little as the screen allows; its top level with the main
// window's top and moved up as far as needed to stay on the screen. Returns the top left
// corner of the frame.
QPoint PlaceBeside(const QRect& mainFrame, const QSize& frameSize, const QRect& screen);

// The size a window that would like wanted (and needs minimum) opens at on a screen's available
// area, its frame adding decoration: never larger than the area allows.
QSize FittedWindowSize(const QSize& wanted, const QSize& minimum, const QRect& screen, const QSize& decoration);

// F1 in the window and the returned "&Help" button (to be placed by the window) open its page.
QPushButton* AddHelp(QDialog& window, const char* page);
// The same for a window whose page depends on what it shows; page() names it at each press.
QPushButton* AddHelp(QDialog& window, std::function<QString()> page);

// The timer of an input that recalculates: single-shot, running recalculate delay ms after its
// last start(), so that typing "12" recalculates once and not for "1" too. Every change of the
// main window's inputs starts it as well (queued: the main window's boxes have converted into
// each other first).
QTimer* AddRecalculationTimer(QWidget& owner, CMainDlg& main, int delay, std::function<void()> recalculate);

// Shows the window and brings it to the front: the first time beside the main window and no
// larger than the screen's available area, later where the user left it.
void ShowToolWindow(QDialog& window, QWidget& mainWindow);

}  // namespace velarix::ui
