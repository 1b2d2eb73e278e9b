#pragma once
// "About Velarix": the program's name and version, where its physics comes from, its files.

#include <QDialog>

class QPushButton;

namespace velarix::ui {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QPushButton* OkButton() const { return ok_; }

private:
    QPushButton* ok_;
};

// Runs the About box modally (through RunDialog, so tests can serve it); its result is of
// no interest.
void ShowAbout(QWidget* parent);

}  // namespace velarix::ui
