#include "gui/editor_help_key.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "gui/help.h"
#include "gui/structure_editor/atom_dialog.h"
#include "gui/structure_editor/crystal_library_dlg.h"
#include "gui/structure_editor/structure_dialog.h"

namespace velarix::ui {

const char* CEditorHelpKey::PageOf(const QObject* window) {
    if (qobject_cast<const CCrystalLibraryDlg*>(window) != nullptr) return CRYSTAL_LIBRARY_HELP_PAGE;
    if (qobject_cast<const CStructureDlg*>(window) != nullptr || qobject_cast<const CAtomDlg*>(window) != nullptr)
        return STRUCTURE_FILES_HELP_PAGE;
    return nullptr;
}

bool CEditorHelpKey::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* window = widget != nullptr ? widget->window() : nullptr;
    const char* page = PageOf(window);
    if (page == nullptr) return false;
    OpenHelp(window, QString::fromLatin1(page));
    return true;
}

void InstallEditorHelpKey() {
    static CEditorHelpKey* filter = nullptr;
    if (filter != nullptr || qApp == nullptr) return;
    filter = new CEditorHelpKey(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace velarix::ui
