// Another program that holds a catalog's write lock: a process of its own (this test program
// started again) that opens the catalog file with SQLite, begins an immediate transaction,
// says so and holds it until it is told to let go. The started copy does that before main
// runs, so it starts no X server and runs no test.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace testsupport {

inline constexpr const char* kHoldCatalogVariable = "DOVRELIN_TEST_HOLD_CATALOG";
inline constexpr const char* kHoldSecondsVariable = "DOVRELIN_TEST_HOLD_SECONDS";

// The started copy: "locked" once the lock is held (or "failed ..."); a line on its input,
// its end or the time it was given lets go, and "released" follows.
inline bool HoldCatalogIfAsked()
{
    const char* file = std::getenv(kHoldCatalogVariable);
    if (!file || !*file)
        return false;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 30000);
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        std::printf("failed %d\n", rc);
        std::fflush(stdout);
        std::_Exit(1);
    }
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    // a line on the input, its end, or the time asked for (two minutes unless said)
    const char* seconds = std::getenv(kHoldSecondsVariable);
    pollfd in{STDIN_FILENO, POLLIN, 0};
    ::poll(&in, 1, (seconds && *seconds ? std::atoi(seconds) : 120) * 1000);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::fputs("released\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

inline const bool kHoldingCatalog = HoldCatalogIfAsked();

class TCatalogLockHolder {
public:
    ~TCatalogLockHolder() { Release(); }

    // Starts the holder on the catalog file for at most Seconds; true once it holds the lock.
    bool Hold(const QString& CatalogFile, int Seconds = 120)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHoldCatalogVariable), CatalogFile);
        env.insert(QString::fromLatin1(kHoldSecondsVariable), QString::number(Seconds));
        FProcess.setProcessEnvironment(env);
        FProcess.setProgram(QStringLiteral("/proc/self/exe"));
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
        FProcess.start();
        if (!FProcess.waitForStarted(10000))
            return false;
        return ReadUntil("locked");
    }
    // Lets go of the lock and waits for the holder to end; true when it did.
    bool Release()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return true;
        FProcess.write("release\n");
        FProcess.closeWriteChannel();
        const bool released = ReadUntil("released");
        if (!FProcess.waitForFinished(10000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
        return released;
    }
    QByteArray Output() const { return FOutput; }

private:
    QProcess FProcess;
    QByteArray FOutput;

    bool ReadUntil(const QByteArray& Line)
    {
        QElapsedTimer clock;
        clock.start();
        while (!FOutput.contains(Line + '\n') && clock.elapsed() < 60000) {
            if (FProcess.state() == QProcess::NotRunning) {
                FOutput += FProcess.readAllStandardOutput();
                break;
            }
            FProcess.waitForReadyRead(50);
            FOutput += FProcess.readAllStandardOutput();
        }
        return FOutput.contains(Line + '\n');
    }
};

}  // namespace testsupport
