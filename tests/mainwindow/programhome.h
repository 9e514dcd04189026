#pragma once

// A private home for one run of the real program: its settings, data and
// cache, and the environment that points it there.

#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace vvs::testing {

class ProgramHome
{
public:
    ProgramHome()
    {
        for (const char *sub : {"home", "config", "data", "cache"})
            QDir(m_root.path()).mkpath(QString::fromLatin1(sub));
    }

    QString path(const QString &name) const { return m_root.filePath(name); }

    // The settings file the program reads and writes under this home.
    QString settingsFile() const { return path(QStringLiteral("config/DizuVadad/DizuVadad Studio.conf")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        for (const QString &name : {QStringLiteral("VVS_SCREENSHOT"), QStringLiteral("VVS_SCREENSHOT_SIZE"),
                                    QStringLiteral("VVS_SCREENSHOT_ACTION"), QStringLiteral("VVS_SCREENSHOT_DELAY_MS")})
            env.remove(name);
        return env;
    }

private:
    QTemporaryDir m_root;
};

} // namespace vvs::testing
