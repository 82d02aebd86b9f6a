/*
 * Builds the error box and acts on the button chosen. ShowErrorBox has PrepareErrorBox fill a box
 * and runs it modally; the returned "Abort" button is what the click is compared with, and any
 * other way out returns to the caller.
 */
#include "main/error_box.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace orvel {

QString ApplicationTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString ErrorBoxText(const std::string& message) {
    QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    // An empty message also gets its full stop, so the text then begins with a lone ".".
    if (!text.endsWith(QLatin1Char('.'))) {
        text += QLatin1Char('.');
    }
    text += QStringLiteral(
        "\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
        "Press Abort to kill the program.");
    return text;
}

QAbstractButton* PrepareErrorBox(QMessageBox& box, const std::string& message) {
    box.setWindowTitle(ApplicationTitle());
    box.setIcon(QMessageBox::Critical);
    // Failure messages can contain "<" or "&"; as plain text they are shown literally and not
    // taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(ErrorBoxText(message));
    QPushButton* ok = box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    QPushButton* abort = box.addButton(QStringLiteral("Abort"), QMessageBox::DestructiveRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);  // Escape and the close box both mean OK
    return abort;
}

void ShowErrorBox(const std::string& message, QWidget* parent) {
    QMessageBox box(parent);
    QAbstractButton* abort = PrepareErrorBox(box, message);
    box.exec();
    if (box.clickedButton() == abort) {
        // At once: no handler, destructor or event loop runs after this.
        std::_Exit(0);
    }
}

}  // namespace orvel
