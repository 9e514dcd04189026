#pragma once

// A tiny tmpfs mounted for one test, to meet a full disk for real. Needs
// the right to mount (root, as in CI); tests skip when it is missing.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

class SmallFileSystem
{
public:
    explicit SmallFileSystem(qint64 bytes)
    {
        if (!m_folder.isValid())
            return;
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"),
                                              m_folder.path()});
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit
                    && mount.exitCode() == 0;
    }

    ~SmallFileSystem()
    {
        if (!m_mounted)
            return;
        QProcess umount;
        umount.start(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder.path()});
        umount.waitForFinished(10000);
    }

    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString filePath(const QString &name) const { return QDir(m_folder.path()).filePath(name); }

    qint64 freeBytes() const { return QStorageInfo(m_folder.path()).bytesAvailable(); }

    // Fills the file system with a ballast file until `left` bytes are free.
    bool leaveFree(qint64 left) const
    {
        QFile ballast(filePath(QStringLiteral("ballast")));
        if (!ballast.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray block(1024, 'x');
        while (freeBytes() > left) {
            const qint64 chunk = std::min<qint64>(block.size(), freeBytes() - left);
            if (ballast.write(block.constData(), chunk) != chunk || !ballast.flush())
                return false;
        }
        return true;
    }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};
