#pragma once

#include <QList>

namespace vvs {

// One row of the phrase table: the same text in both interface languages.
// The pointers refer to storage that lives for the whole program.
struct Phrase
{
    const char *english;
    const char *japanese;
};

// Every phrase, in table order. Built once on first use; safe from any thread.
const QList<Phrase> &phraseTable();

} // namespace vvs
