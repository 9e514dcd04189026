#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property every input must keep. A broken one aborts, which libFuzzer
// reports like a crash and saves the input for replay.
#define FUZZ_REQUIRE(condition)                                                                  \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

// The input written to a file for readers that take a path: one file per
// process (forked runs included), named with the given suffix.
inline QString fuzzInputFile(const std::uint8_t *data, std::size_t size, const QString &suffix)
{
    const QString path =
        QDir::temp().filePath(QStringLiteral("vvs-fuzz-%1").arg(QCoreApplication::applicationPid()) + suffix);
    QFile file(path);
    FUZZ_REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_REQUIRE(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    return path;
}
