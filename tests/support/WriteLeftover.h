// A temporary file of a write of Target beside it (a hidden name made of the target's and 13
// base-36 digits), planted as a killed write leaves it, or held as a write still under way
// holds it: locked.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {

class TWriteLeftover {
public:
    TWriteLeftover(const QString& Target, const char* Digits, bool Held)
        : FPath(QFileInfo(Target).dir().filePath(u'.' + QFileInfo(Target).fileName() + u'.' + QLatin1String(Digits)))
    {
        QFile f(FPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("cut sho");
        f.close();
        if (Held) {
            FHandle = ::open(QFile::encodeName(FPath).constData(), O_RDWR | O_CLOEXEC);
            EXPECT_EQ(::flock(FHandle, LOCK_EX | LOCK_NB), 0);
        }
    }
    ~TWriteLeftover()
    {
        if (FHandle >= 0)
            ::close(FHandle);
        QFile::remove(FPath);
    }
    TWriteLeftover(const TWriteLeftover&) = delete;
    TWriteLeftover& operator=(const TWriteLeftover&) = delete;

    bool Exists() const { return QFileInfo::exists(FPath); }

private:
    QString FPath;
    int FHandle = -1;
};

}  // namespace testsupport
