#include "app/text/phrasetable.h"

namespace vvs {

const QList<Phrase> &phraseTable()
{
    static const QList<Phrase> table;
    return table;
}

} // namespace vvs
