#include "gui/qt_support/message_box.h"

#include <utility>

#include "base/windows1252.h"

namespace velarix::ui {
namespace {

MessageHook& Hook() {
    static MessageHook hook;
    return hook;
}

QMessageBox::Icon IconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Stop: return QMessageBox::Critical;
        case MessageIcon::Question: return QMessageBox::Question;
        case MessageIcon::Warning: break;
    }
    return QMessageBox::Warning;
}

QMessageBox::StandardButton Show(QWidget* parent, const Message& message, QMessageBox::StandardButtons buttons) {
    if (Hook()) return Hook()(message);
    QMessageBox box(IconOf(message.Icon), QString::fromStdString(message.Caption),
                    QString::fromStdString(message.Text), buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void MessageBoxReporter::Report(const Message& message) { ShowMessage(parent_, message); }

void ShowMessage(QWidget* parent, const Message& message) { Show(parent, message, QMessageBox::Ok); }

bool AskYesNo(QWidget* parent, const std::string& text) {
    const Message question{text, MessageIcon::Question, std::string(PROGRAM_NAME)};
    return Show(parent, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

QString FromFileText(const std::string& windows1252) {
    return QString::fromStdString(Windows1252ToUtf8(windows1252));
}

std::string ToFileText(const QString& text) { return Utf8ToWindows1252(text.toStdString()); }

}  // namespace velarix::ui
