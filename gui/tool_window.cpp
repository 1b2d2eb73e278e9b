#include "gui/tool_window.h"

#include <algorithm>

#include <QDialog>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include "gui/help.h"
#include "gui/main_dlg.h"

namespace velarix::ui {
namespace {

constexpr int GAP = 8;  // px between the main window and a tool window
constexpr char PLACED_PROPERTY[] = "velarixPlacedBesideMain";

}  // namespace

QPoint PlaceBeside(const QRect& mainFrame, const QSize& frameSize, const QRect& screen) {
    const int width = frameSize.width(), height = frameSize.height();
    const int roomRight = screen.right() - mainFrame.right() - GAP;
    const int roomLeft = mainFrame.left() - screen.left() - GAP;
    int x = 0;
    if (width <= roomRight)
        x = mainFrame.right() + 1 + GAP;
    else if (width <= roomLeft)
        x = mainFrame.left() - GAP - width;
    else if (roomRight >= roomLeft)
        x = screen.right() + 1 - width;  // as far right as the screen allows
    else
        x = screen.left();
    x = std::max(screen.left(), std::min(x, screen.right() + 1 - width));
    const int y = std::max(screen.top(), std::min(mainFrame.top(), screen.bottom() + 1 - height));
    return {x, y};
}

QSize FittedWindowSize(const QSize& wanted, const QSize& minimum, const QRect& screen, const QSize& decoration) {
    return wanted.boundedTo(screen.size() - decoration).expandedTo(minimum);
}

QPushButton* AddHelp(QDialog& window, const char* page) {
    return AddHelp(window, [pageName = QString::fromLatin1(page)] { return pageName; });
}

QPushButton* AddHelp(QDialog& window, std::function<QString()> page) {
    auto* button = new QPushButton(QStringLiteral("&Help"), &window);
    button->setObjectName(QStringLiteral("helpButton"));
    button->setAutoDefault(false);
    const auto open = [&window, page = std::move(page)] { OpenHelp(&window, page()); };
    QObject::connect(button, &QPushButton::clicked, &window, open);
    // F1 alone, as in the main window; with Shift, Ctrl or Alt it is another key.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &window);
    f1->setContext(Qt::WindowShortcut);
    QObject::connect(f1, &QShortcut::activated, &window, open);
    return button;
}

QTimer* AddRecalculationTimer(QWidget& owner, CMainDlg& main, int delay, std::function<void()> recalculate) {
    auto* timer = new QTimer(&owner);
    timer->setSingleShot(true);
    timer->setInterval(delay);
    QObject::connect(timer, &QTimer::timeout, &owner, std::move(recalculate));
    QObject::connect(&main, &CMainDlg::InputsChanged, timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    return timer;
}

void ShowToolWindow(QDialog& window, QWidget& mainWindow) {
    if (!window.property(PLACED_PROPERTY).toBool()) {
        window.setProperty(PLACED_PROPERTY, true);
        // Before the window was ever shown its frame is unknown: the main window's frame tells
        // how much the window manager adds.
        const QSize decoration = mainWindow.frameGeometry().size() - mainWindow.geometry().size();
        const QScreen* screen = mainWindow.screen();
        const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
        window.resize(FittedWindowSize(window.size(), window.minimumSizeHint(), area, decoration));
        window.move(PlaceBeside(mainWindow.frameGeometry(), window.size() + decoration, area));
    }
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace velarix::ui
