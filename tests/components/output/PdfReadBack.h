// Printing to the PDF printer and reading the file back with poppler's tools, which nobody
// here wrote: page count, title and the text of each page.
#pragma once

#include "platform/vcl/Printers.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <memory>
#include <vector>

namespace pdfreadback {

// True when pdfinfo and pdftotext are on the machine; suites skip their read-back without them.
inline bool HaveTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline QString Run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A fresh printer object on the PDF printer, writing the file.
inline std::unique_ptr<TPrinter> PdfPrinter(const QString& file)
{
    auto p = std::make_unique<TPrinter>();
    p->SetPrinterIndex(p->Printers()->IndexOf(TPrinter::PdfPrinterName()));
    p->SetOutputFileName(file);
    return p;
}

inline QString Info(const QString& file) { return Run(QStringLiteral("pdfinfo"), {file}); }

// The page count pdfinfo reports; -1 when it reports none.
inline int PageCount(const QString& file)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Info(file));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

inline QString Title(const QString& file)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Title:\\s+([^\\n]*)")).match(Info(file));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The text of each page, in order.
inline QStringList PagesText(const QString& file)
{
    QStringList pages = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")})
                            .split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// One word as pdftotext -bbox places it: its page (from 0) and its box in PDF points.
struct TWordBox {
    int Page = 0;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    QString Text;
    double Height() const { return YMax - YMin; }
};

// Every word of the file with its box, page by page in reading order.
inline std::vector<TWordBox> Words(const QString& file)
{
    const QString html = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<TWordBox> words;
    int page = -1;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        TWordBox w;
        w.Page = page;
        w.XMin = m.captured(1).toDouble();
        w.YMin = m.captured(2).toDouble();
        w.XMax = m.captured(3).toDouble();
        w.YMax = m.captured(4).toDouble();
        w.Text = m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back(w);
    }
    return words;
}

}  // namespace pdfreadback
