/*
 * Answers the modal dialogs opened during a blocking call, so that a test can run through them
 * unattended. A 5 ms timer looks at the active modal widget and hands each new one to the next
 * handler in the list, noting its window title. The static methods build such handlers; the object
 * must exist before the call that opens the first dialog.
 */
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

// Answers the modal dialogs that come up during a call, in order, each by its
// handler; records the window title of each one it answered.
class ModalScript : public QObject
{
public:
    using Handler = std::function<void(QWidget *)>;

    explicit ModalScript(QList<Handler> handlers) : m_handlers(std::move(handlers))
    {
        connect(&m_poll, &QTimer::timeout, this, &ModalScript::poll);
        m_poll.start(5);
    }

    static Handler text(const QString &value)
    {
        return [value](QWidget *modal) {
            auto *dialog = qobject_cast<QInputDialog *>(modal);
            // A dialog of another type is rejected, so the call under test goes on instead of
            // waiting for an answer.
            if (!dialog)
                return qobject_cast<QDialog *>(modal)->reject();
            dialog->setTextValue(value);
            dialog->accept();
        };
    }
    static Handler number(double value)
    {
        return [value](QWidget *modal) {
            auto *dialog = qobject_cast<QInputDialog *>(modal);
            if (!dialog)
                return qobject_cast<QDialog *>(modal)->reject();
            dialog->setDoubleValue(value);
            dialog->accept();
        };
    }
    static Handler button(QMessageBox::StandardButton which)
    {
        return [which](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                box->button(which)->click();
            else
                qobject_cast<QDialog *>(modal)->reject();
        };
    }
    static Handler cancel()
    {
        return [](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); };
    }
    static Handler run(std::function<void(QWidget *)> f) { return f; }

    QStringList titles;
    QList<QWidget *> seen;
    bool allAnswered() const { return m_handlers.isEmpty(); }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || m_handlers.isEmpty())
            return;
        // Noted before the handler runs, because a handler that opens another dialog lets the
        // timer call this method again, and one dialog must not use up two handlers in a row.
        m_last = modal;
        titles << modal->windowTitle();
        m_handlers.takeFirst()(modal);
    }

    QTimer m_poll;
    QList<Handler> m_handlers;
    QPointer<QWidget> m_last;
};
