#pragma once
// F1 in the structure editor's dialogs (the editor, the atom dialog and the Library chooser),
// which live in a library below the help command: an application-wide filter opens their help
// page, as F1 does in the main window and the tool windows. F1 with Shift, Ctrl or Alt opens
// nothing.

#include <QObject>

namespace velarix::ui {

class CEditorHelpKey : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The help page of the editor's dialog window, or nullptr for any other window.
    static const char* PageOf(const QObject* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one filter for the application (again: nothing more).
void InstallEditorHelpKey();

}  // namespace velarix::ui
