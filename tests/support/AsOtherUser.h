// Runs the current test again in a process of its own as a user who is not root, so that
// file permissions count (root reads and writes whatever it likes). The test splits itself:
//
//   if (!testsupport::InUnprivilegedRun()) {
//       ... prepare files, take write permission away ...
//       testsupport::RunAgainAsUnprivileged(dir.path());
//       return;
//   }
//   ... the checks, on testsupport::UnprivilegedFolder() ...
//
// Where the test already runs as an ordinary user the checks run in place.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>
#include <unistd.h>

#include "ThreadSanitizer.h"

namespace testsupport {

inline constexpr const char* kUnprivilegedFolder = "DOV_UNPRIVILEGED_FOLDER";

// Whether this process runs the checks: the child started below, or a test not run as root.
inline bool InUnprivilegedRun() { return qEnvironmentVariableIsSet(kUnprivilegedFolder) || ::geteuid() != 0; }

// The folder the parent prepared; empty where the test runs the checks in place.
inline QString UnprivilegedFolder() { return qEnvironmentVariable(kUnprivilegedFolder); }

struct TUnprivilegedRun {
    bool Skipped = false;
    int ExitCode = -1;
    std::string Output;
};

// Runs the current test as "nobody" on Folder, which is made reachable for that user (its
// parents get search permission). Skipped, with the reason, where no tool can switch users.
inline TUnprivilegedRun RunAsUnprivileged(const QString& Folder)
{
    TUnprivilegedRun r;
    if (kUnderThreadSanitizer) {
        r.Skipped = true;
        r.Output = kStartsAProcess;
        return r;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        r.Skipped = true;
        r.Output = "setpriv (util-linux) is not installed: the test cannot run as a user who is not root";
        return r;
    }
    for (QDir d(Folder); !d.isRoot(); d.cdUp()) {
        const QString p = d.absolutePath();
        QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::ExeOther | QFileDevice::ExeGroup);
    }
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kUnprivilegedFolder), Folder);
    env.insert(QStringLiteral("HOME"), Folder);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                          QStringLiteral("--"), QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                          QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(t->test_suite_name()), QString::fromUtf8(t->name())),
                          QStringLiteral("--gtest_brief=1")});
    if (!child.waitForFinished(300000)) child.kill();
    r.ExitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    r.Output = child.readAll().toStdString();
    if (r.ExitCode != 0 && r.Output.find("setpriv:") != std::string::npos) r.Skipped = true;   // no permission to switch users
    return r;
}

// Runs the current test again as "nobody" on Folder and expects it to pass there; the test is
// skipped, with the reason, where no tool can switch users.
inline void RunAgainAsUnprivileged(const QString& Folder)
{
    const TUnprivilegedRun r = RunAsUnprivileged(Folder);
    if (r.Skipped) GTEST_SKIP() << r.Output;
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_NE(r.Output.find("[  PASSED  ] 1 test"), std::string::npos) << r.Output;
}

// While alive, the folder takes no new file (it may still be read and its files written), as a
// shared program folder; its permissions come back after.
class TFolderTakingNoNewFile {
public:
    explicit TFolderTakingNoNewFile(const QString& Folder) : FFolder(Folder), FPermissions(QFile::permissions(Folder))
    {
        EXPECT_TRUE(QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    ~TFolderTakingNoNewFile() { QFile::setPermissions(FFolder, FPermissions); }
    TFolderTakingNoNewFile(const TFolderTakingNoNewFile&) = delete;
    TFolderTakingNoNewFile& operator=(const TFolderTakingNoNewFile&) = delete;

private:
    QString FFolder;
    QFileDevice::Permissions FPermissions;
};

}  // namespace testsupport
