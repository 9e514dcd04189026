/*
 * Asks the installed translators under the context "vvs", falling back to the text itself.
 */
#include "app/text/translation.h"

#include <QCoreApplication>

namespace vvs {

QString tr(const char *text)
{
    return QCoreApplication::translate("vvs", text, nullptr, -1);
}

} // namespace vvs
