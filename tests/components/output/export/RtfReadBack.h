// Reading written RTF back with readers that are not ours: pandoc and LibreOffice's headless
// conversion, each turning the document into HTML whose tables Python's HTML parser lists.
// A reader that is not installed is reported as absent, so its tests skip. The cells' colours
// as our own reader paints them, and as a reader that takes only the background word does.
#pragma once

#include "platform/vcl/RichEditRtf.h"

#include <QColor>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace rtfreadback {

using TTable = std::vector<QStringList>;

// The rows of every table in an HTML file, each cell's paragraphs and line breaks joined by
// "\n" and the blanks inside a paragraph collapsed as a browser shows them.
inline std::vector<TTable> HtmlTables(const QString& Path)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"), QStringLiteral(R"(
import sys, json
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(s):
        super().__init__(); s.tables=[]; s.cell=None; s.par=''
    def flush(s):
        # A break that ends a paragraph adds no line.
        s.par=s.par.rstrip(' \t\r\n')
        if s.par.endswith('\0'): s.par=s.par[:-1]
        lines=[' '.join(x.split()) for x in s.par.split('\0')]
        if ''.join(lines) != '' or len(lines) > 1: s.cell.append('\n'.join(lines))
        s.par=''
    def handle_starttag(s,t,a):
        if t=='table': s.tables.append([])
        elif t=='tr': s.tables[-1].append([])
        elif t in ('td','th'): s.cell=[]; s.par=''
        elif s.cell is not None and t=='p': s.flush()
        elif s.cell is not None and t=='br': s.par+='\0'
    def handle_endtag(s,t):
        if s.cell is None: return
        if t=='p': s.flush()
        elif t in ('td','th'):
            s.flush(); s.tables[-1][-1].append('\n'.join(s.cell)); s.cell=None
    def handle_data(s,d):
        if s.cell is not None: s.par+=d
p=P(); p.feed(open(sys.argv[1],'rb').read().decode('utf-8','replace')); p.close()
sys.stdout.write(json.dumps(p.tables))
)"),
             Path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<TTable> tables;
    for (const QJsonValue& t : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        TTable table;
        for (const QJsonValue& r : t.toArray()) {
            QStringList row;
            for (const QJsonValue& c : r.toArray())
                row << c.toString();
            table.push_back(row);
        }
        tables.push_back(table);
    }
    return tables;
}

// A table as text, one row a line and cells between bars, for readable failures.
inline std::string Show(const TTable& Table)
{
    std::string out;
    for (const QStringList& row : Table)
        out += "|" + row.join(QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1String("\\n")).toStdString() + "|\n";
    return out;
}

inline bool HasPandoc() { return !QStandardPaths::findExecutable(QStringLiteral("pandoc")).isEmpty(); }

inline QString SofficePath()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

// The tables pandoc reads from the RTF file.
inline std::vector<TTable> PandocTables(const QString& RtfPath)
{
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("out.html"));
    QProcess p;
    p.start(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                                        QStringLiteral("html"), RtfPath, QStringLiteral("-o"), html});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return HtmlTables(html);
}

// The document as pandoc's plain text, lines as long as they come.
inline QString PandocPlain(const QString& RtfPath)
{
    QProcess p;
    p.start(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                                        QStringLiteral("plain"), QStringLiteral("--columns=1000"), RtfPath});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The tables LibreOffice's writer reads from the RTF file, with a profile of its own so that
// parallel runs do not share one.
inline std::vector<TTable> LibreOfficeTables(const QString& RtfPath)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(SofficePath(), {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("html"),
                            QStringLiteral("--outdir"), dir.path(), RtfPath});
    EXPECT_TRUE(p.waitForFinished(180000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString html = dir.filePath(QFileInfo(RtfPath).completeBaseName() + QStringLiteral(".html"));
    EXPECT_TRUE(QFile::exists(html)) << p.readAllStandardOutput().toStdString();
    return HtmlTables(html);
}

// The colour of every paragraph our rich-edit reader makes of the document, "" where it has
// none: a table's cells come first, one paragraph each, painted by the shading words' meaning.
inline QStringList OurReadersColours(const QByteArray& Rtf)
{
    QTextDocument doc;
    EXPECT_TRUE(RichEditRtf::ReadRtf(Rtf, &doc).Ok);
    QStringList colours;
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next())
        colours << (b.blockFormat().hasProperty(QTextFormat::BackgroundBrush) ? b.blockFormat().background().color().name()
                                                                                 : QString());
    return colours;
}

// Every cell's colour as a reader paints it that takes the background colour word alone and
// ignores the shading: "" for a cell without that word or with a shading of another colour
// over it, which such a reader would not show.
inline QStringList BackgroundWordColours(const QByteArray& Rtf)
{
    const qsizetype start = Rtf.indexOf("{\\colortbl"), end = Rtf.indexOf('}', start);
    std::vector<QString> table;
    static const QRegularExpression entry(QStringLiteral("\\\\red(\\d+)\\\\green(\\d+)\\\\blue(\\d+)"));
    for (const QByteArray& e : Rtf.mid(start, end - start).split(';')) {
        const QRegularExpressionMatch m = entry.match(QString::fromLatin1(e));
        table.push_back(m.hasMatch() ? QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).name()
                                     : QString());
    }
    QStringList colours;
    static const QRegularExpression word(QStringLiteral("\\\\(clcbpat|clcfpat|clshdng|cellx|trowd)(-?\\d*)"));
    int back = -1, fore = -1, shading = 0;
    for (const QRegularExpressionMatch& m : word.globalMatch(QString::fromLatin1(Rtf.mid(end)))) {
        const QString w = m.captured(1);
        const int n = m.captured(2).toInt();
        if (w == QLatin1String("clcbpat"))
            back = n;
        else if (w == QLatin1String("clcfpat"))
            fore = n;
        else if (w == QLatin1String("clshdng"))
            shading = n;
        if (w != QLatin1String("cellx") && w != QLatin1String("trowd"))
            continue;
        if (w == QLatin1String("cellx"))
            colours << (back >= 0 && size_t(back) < table.size() && (shading == 0 || fore == back) ? table[size_t(back)]
                                                                                                   : QString());
        back = fore = -1;
        shading = 0;
    }
    return colours;
}

}  // namespace rtfreadback
