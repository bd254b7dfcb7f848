// A catalog as a copy made while a program had it open leaves it: its WAL journal ("-wal")
// beside it, holding a change not yet written into the catalog, and no journal index ("-shm").
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testsupport {

inline void LeaveJournalWithoutIndex(const QString& File)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(File).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE copied_later (x int)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    const QString kept = File + QStringLiteral(".journal");
    QFile::remove(kept);
    ASSERT_TRUE(QFile::copy(File + QStringLiteral("-wal"), kept));
    sqlite3_close(db);   // writes the journal into the catalog and removes both
    ASSERT_TRUE(QFile::rename(kept, File + QStringLiteral("-wal")));
    ASSERT_FALSE(QFileInfo::exists(File + QStringLiteral("-shm")));
}

}  // namespace testsupport
