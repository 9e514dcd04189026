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

// Where a file dialog opens. A file dialog given a missing or empty start
// folder opens in the program's working folder; these answer the user's
// videos folder instead, or the home folder when that is missing too.
// `folder` is kept when it exists.
QString dialogStartFolder(const QString &folder);
// `path` names a file to propose: kept when its folder exists; otherwise (a
// bare name included) the same name in the folder above, or that folder
// alone for an empty path.
QString dialogStartFile(const QString &path);

} // namespace vvs
