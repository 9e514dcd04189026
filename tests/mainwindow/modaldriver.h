#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <functional>

// Runs the handler once on the first modal dialog of type T that comes up,
// so a chain of dialogs opened inside one call can be answered in order.
template <typename T>
void whenModal(std::function<void(T *)> handler)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handler] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            if (!dialog->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            handler(dialog);
        }
    });
    poll->start(10);
}

// Accepts the dialog once it reports `path` as selected, trying every 10 ms
// (at most `tries` times, then accepting as it is).
inline void acceptWhenSelected(QFileDialog *dialog, const QString &path, int tries)
{
    const QStringList selected = dialog->selectedFiles();
    const bool ready = std::any_of(selected.cbegin(), selected.cend(), [&path](const QString &file) {
        return QFileInfo(file).absoluteFilePath() == path;
    });
    if (ready || tries <= 0) {
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted); // public through the base
        return;
    }
    dialog->selectFile(path);
    // A selection made while the dialog still moves to its starting folder
    // can be dropped again; the typed name stands on its own.
    if (tries % 50 == 0) {
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(path);
    }
    QTimer::singleShot(10, dialog, [dialog, path, tries] { acceptWhenSelected(dialog, path, tries - 1); });
}

// Answers the next file dialog with the path (empty: cancel).
inline void answerFileDialog(const QString &path)
{
    whenModal<QFileDialog>([path](QFileDialog *dialog) {
        if (path.isEmpty()) {
            static_cast<QDialog *>(dialog)->reject();
            return;
        }
        // A save dialog does not take a full path without a suffix as typed;
        // name the folder and the file apart there.
        const QFileInfo info(path);
        if (dialog->acceptMode() == QFileDialog::AcceptSave) {
            dialog->setDirectory(info.absolutePath());
            dialog->selectFile(info.fileName());
        } else {
            dialog->selectFile(path);
        }
        // Finished as accepted without the dialog's own checks: under load its
        // folder listing can lag, and its "file not found" box would then
        // wait for an answer nobody gives. The selection itself also waits for
        // that listing, so accept only once the dialog reports the file.
        acceptWhenSelected(dialog, info.absoluteFilePath(), 3000);
    });
}

// Presses the button of the next message box.
inline void answerMessageBox(QMessageBox::StandardButton button, QString *text = nullptr)
{
    whenModal<QMessageBox>([button, text](QMessageBox *box) {
        if (text)
            *text = box->text();
        if (QAbstractButton *b = box->button(button))
            b->click();
        else
            box->reject();
    });
}
