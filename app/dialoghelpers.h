#pragma once

#include <QString>

class QAbstractButton;
class QDialog;
class QWidget;

namespace vvs {

// A dialog that deletes itself when it closes: read its controls in its own
// handlers (accepted, finished), never after exec() has returned.
QDialog *makeDialog(QWidget *parent, const QString &title, int minimumWidth);

// Gives a dialog's main button the style sheet's primary look.
void markPrimary(QAbstractButton *button);

} // namespace vvs
