#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

// Runs the handler on the modal dialog once it is up (for dialogs that are
// built and run inside one call).
inline void whenDialogShows(std::function<void(QDialog *)> handler)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handler] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            handler(dialog);
        }
    });
    poll->start(10);
}
