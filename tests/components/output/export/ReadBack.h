// Reading written files back with readers that are not ours: Debian's xlrd for worksheets,
// Python's csv module for CSV. Both read the file exactly as it was written.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace readback {

using Cell = std::variant<std::monostate, double, QString>;

struct Sheet {
    unsigned Rows = 0;
    unsigned short Cols = 0;
    // The encoding the reader took from the file's code page record.
    QString Encoding;
    std::vector<std::vector<Cell>> Cells;
    const Cell& At(int r, int c) const { return Cells.at(size_t(r)).at(size_t(c)); }
};

// Debian's interpreter, which python3-xlrd installs into (another python3 may come first on
// the path).
inline QString XlrdPython() { return QStringLiteral("/usr/bin/python3"); }

inline bool HaveXlrd()
{
    static const bool have = [] {
        QProcess p;
        p.start(XlrdPython(), {QStringLiteral("-c"), QStringLiteral("import xlrd")});
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return have;
}

// Suites that read worksheets skip without the reader.
#define DOV_SKIP_WITHOUT_XLRD()                                                                  \
    do {                                                                                         \
        if (!readback::HaveXlrd())                                                               \
            GTEST_SKIP() << "python3-xlrd is not installed (scripts/setup installs it)";         \
    } while (0)

// The first worksheet of the file as xlrd reads it, with no encoding given: the file must name
// its own code page. A failure of the reader fails the test.
inline Sheet ReadWorksheetFile(const QString& path)
{
    Sheet sheet;
    QProcess p;
    p.start(XlrdPython(),
            {QStringLiteral("-c"),
             QStringLiteral("import json,sys,xlrd\n"
                            "book=xlrd.open_workbook(sys.argv[1],logfile=sys.stderr)\n"
                            "s=book.sheet_by_index(0)\n"
                            "def cell(c):\n"
                            "    if c.ctype==xlrd.XL_CELL_NUMBER: return c.value\n"
                            "    if c.ctype==xlrd.XL_CELL_TEXT: return [c.value]\n"
                            "    return None\n"
                            "json.dump({'encoding':book.encoding,'rows':s.nrows,'cols':s.ncols,\n"
                            "  'cells':[[cell(s.cell(r,c)) for c in range(s.ncols)] for r in range(s.nrows)]},\n"
                            "  sys.stdout)"),
             path});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << errors.toStdString();
    // Without a code page record xlrd guesses and says so.
    EXPECT_FALSE(errors.contains(QStringLiteral("CODEPAGE"))) << errors.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    sheet.Encoding = doc.value(QStringLiteral("encoding")).toString();
    sheet.Rows = unsigned(doc.value(QStringLiteral("rows")).toInt());
    sheet.Cols = (unsigned short)doc.value(QStringLiteral("cols")).toInt();
    for (const QJsonValue& r : doc.value(QStringLiteral("cells")).toArray()) {
        std::vector<Cell> row;
        for (const QJsonValue& c : r.toArray()) {
            if (c.isDouble())
                row.emplace_back(c.toDouble());
            else if (c.isArray())
                row.emplace_back(c.toArray().at(0).toString());
            else
                row.emplace_back(std::monostate());
        }
        sheet.Cells.push_back(std::move(row));
    }
    return sheet;
}

// The bytes put into a file as they are, then read as above.
inline Sheet ReadWorksheet(const QByteArray& bytes, const QString& tempPath)
{
    QFile f(tempPath);
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << tempPath.toStdString();
        return Sheet();
    }
    f.write(bytes);
    f.close();
    return ReadWorksheetFile(tempPath);
}

// The rows of a CSV file as Python's csv module reads them (";" separated, code page 1251).
inline std::vector<QStringList> ReadCsv(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv,sys,json\n"
                            "rows=list(csv.reader(open(sys.argv[1],encoding='cp1251',newline=''),delimiter=';'))\n"
                            "sys.stdout.write(json.dumps(rows))"),
             path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<QStringList> rows;
    const QJsonArray arr = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    for (const QJsonValue& r : arr) {
        QStringList row;
        for (const QJsonValue& c : r.toArray())
            row << c.toString();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace readback
