#include "app/dialoghelpers.h"

#include <QAbstractButton>
#include <QDialog>
#include <QStyle>

namespace vvs {

QDialog *makeDialog(QWidget *parent, const QString &title, int minimumWidth)
{
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(minimumWidth);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

void markPrimary(QAbstractButton *button)
{
    if (!button)
        return;
    button->setProperty("primary", true);
    // A dynamic property only reaches the style sheet after a re-polish.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

} // namespace vvs
