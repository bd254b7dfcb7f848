// A minimal BIFF8 workbook in a compound file, written from scratch for the .xls reader tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <vector>

struct BiffCell {
    enum Kind { Number, Rk, SstText, Label, Boolean, Error };
    int Row = 0, Col = 0;   // 0-based, as stored
    Kind CellKind = Number;
    double Num = 0;         // Number; Rk: an integer or a value with two decimals; Boolean/Error: the byte
    int Sst = 0;
    QString Text;           // Label
    int Xf = 0;             // 0 General, 1 short date (format 14), 2 custom "dd/mm/yyyy"
};

struct BiffBook {
    QStringList SharedStrings;
    std::vector<BiffCell> Cells;
    bool Date1904 = false;
    bool FirstSheetHidden = false;
    int DimFirstRow = 0, DimLastRow = 0, DimFirstCol = 0, DimLastCol = 0;   // inclusive
    std::vector<BiffCell> SecondSheetCells;   // a second sheet when not empty
    QByteArray FirstSheetTail;                // records as they stand, after the first sheet's cells
    QByteArray GlobalsTail;                   // records as they stand, before the sheets are listed
    QByteArray SstRecord;                     // the string table's records as they stand, instead of SharedStrings'
};

namespace biff {

inline void Put16(QByteArray& b, int v) { char x[2]; qToLittleEndian<quint16>(quint16(v), x); b.append(x, 2); }
inline void Put32(QByteArray& b, quint32 v) { char x[4]; qToLittleEndian<quint32>(v, x); b.append(x, 4); }
inline void PutDouble(QByteArray& b, double v) { char x[8]; qToLittleEndian<double>(v, x); b.append(x, 8); }
inline void PutUtf16(QByteArray& b, const QString& s)
{
    for (QChar c : s)
        Put16(b, c.unicode());
}

inline void Record(QByteArray& out, int type, const QByteArray& body)
{
    Put16(out, type);
    Put16(out, int(body.size()));
    out += body;
}

inline QByteArray Bof(int dt)
{
    QByteArray b;
    Put16(b, 0x0600);
    Put16(b, dt);
    Put16(b, 0x0DBB);
    Put16(b, 0x07CC);
    Put32(b, 0);
    Put32(b, 0x00000006);
    return b;
}

inline QByteArray Xf(int ifmt, bool style)
{
    QByteArray b;
    Put16(b, 0);                            // font
    Put16(b, ifmt);
    Put16(b, style ? 0xFFF5 : 0x0001);      // style XF / cell XF of parent 0
    b.append(14, '\0');
    return b;
}

inline QByteArray SheetStream(const std::vector<BiffCell>& cells, const BiffBook& book)
{
    QByteArray s;
    Record(s, 0x0809, Bof(0x0010));
    QByteArray dim;
    Put32(dim, quint32(book.DimFirstRow));
    Put32(dim, quint32(book.DimLastRow + 1));
    Put16(dim, book.DimFirstCol);
    Put16(dim, book.DimLastCol + 1);
    Put16(dim, 0);
    Record(s, 0x0200, dim);
    for (const BiffCell& c : cells) {
        QByteArray b;
        Put16(b, c.Row);
        Put16(b, c.Col);
        Put16(b, c.Xf == 0 ? 15 : 15 + c.Xf);
        switch (c.CellKind) {
        case BiffCell::Number:
            PutDouble(b, c.Num);
            Record(s, 0x0203, b);
            break;
        case BiffCell::Rk: {
            // An integer as a 30-bit value, else a value times 100 that is an integer.
            const double whole = c.Num;
            quint32 rk;
            if (whole == double(qint32(whole)))
                rk = (quint32(qint32(whole)) << 2) | 0x2;
            else
                rk = (quint32(qint32(qRound(whole * 100))) << 2) | 0x3;
            Put32(b, rk);
            Record(s, 0x027E, b);
            break;
        }
        case BiffCell::SstText:
            Put32(b, quint32(c.Sst));
            Record(s, 0x00FD, b);
            break;
        case BiffCell::Label:
            Put16(b, int(c.Text.size()));
            b.append('\x01');
            PutUtf16(b, c.Text);
            Record(s, 0x0204, b);
            break;
        case BiffCell::Boolean:
        case BiffCell::Error:
            b.append(char(int(c.Num)));
            b.append(c.CellKind == BiffCell::Error ? '\x01' : '\x00');
            Record(s, 0x0205, b);
            break;
        }
    }
    if (&cells == &book.Cells)
        s += book.FirstSheetTail;
    Record(s, 0x000A, {});
    return s;
}

// The Workbook stream: globals, then each sheet's substream.
inline QByteArray WorkbookStream(const BiffBook& book)
{
    const bool two = !book.SecondSheetCells.empty();
    auto globals = [&](quint32 sheet1Pos, quint32 sheet2Pos) {
        QByteArray g;
        Record(g, 0x0809, Bof(0x0005));
        QByteArray cp;
        Put16(cp, 0x04B0);
        Record(g, 0x0042, cp);
        QByteArray dm;
        Put16(dm, book.Date1904 ? 1 : 0);
        Record(g, 0x0022, dm);
        QByteArray fmt;   // a custom format, index 164
        Put16(fmt, 164);
        const QString code = QStringLiteral("dd/mm/yyyy");
        Put16(fmt, int(code.size()));
        fmt.append('\x01');
        PutUtf16(fmt, code);
        Record(g, 0x041E, fmt);
        for (int i = 0; i < 15; ++i)
            Record(g, 0x00E0, Xf(0, true));
        Record(g, 0x00E0, Xf(0, false));     // 15: General
        Record(g, 0x00E0, Xf(14, false));    // 16: short date
        Record(g, 0x00E0, Xf(164, false));   // 17: custom date
        auto sheet = [&](quint32 pos, const QString& name, bool hidden) {
            QByteArray b;
            Put32(b, pos);
            b.append(char(hidden ? 1 : 0));
            b.append('\0');
            b.append(char(name.size()));
            b.append('\x01');
            PutUtf16(b, name);
            Record(g, 0x0085, b);
        };
        g += book.GlobalsTail;
        sheet(sheet1Pos, QStringLiteral("Первый"), book.FirstSheetHidden);
        if (two)
            sheet(sheet2Pos, QStringLiteral("Второй"), false);
        if (book.SstRecord.isEmpty()) {
            QByteArray sst;
            Put32(sst, quint32(book.SharedStrings.size()));
            Put32(sst, quint32(book.SharedStrings.size()));
            for (const QString& s : book.SharedStrings) {
                Put16(sst, int(s.size()));
                sst.append('\x01');
                PutUtf16(sst, s);
            }
            Record(g, 0x00FC, sst);
        } else {
            g += book.SstRecord;
        }
        // Padding, so the stream is past the mini-stream cutoff and lives in whole sectors.
        Record(g, 0x00EF, QByteArray(4200, '\0'));
        Record(g, 0x000A, {});
        return g;
    };
    const QByteArray sheet1 = SheetStream(book.Cells, book);
    const int globalsSize = int(globals(0, 0).size());
    const QByteArray g = globals(quint32(globalsSize), quint32(globalsSize + sheet1.size()));
    QByteArray all = g + sheet1;
    if (two)
        all += SheetStream(book.SecondSheetCells, book);
    return all;
}

constexpr quint32 kEndOfChain = 0xFFFFFFFE, kFreeSector = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD, kNoEntry = 0xFFFFFFFF;

// A directory entry below the root of a compound file, its data in whole sectors of its own
// (a stream under the mini-stream cutoff would belong in the mini stream, which is never written:
// data of fewer than 4,096 bytes is padded with zeros to that size).
struct CfbEntry {
    QString Name;
    QByteArray Data;
    int Type = 2;               // 2 a stream, 1 a storage
    int NameBytes = -1;         // the name's recorded length; -1: its own with the closing 0
    qint64 SizeDelta = 0;       // added to the recorded size
    quint32 Child = kNoEntry;
};

struct CfbFile {
    std::vector<CfbEntry> Entries;   // the root's child, then each the right sibling of the one before
    quint32 MiniStreamCutoff = 4096;
    quint32 RootChild = 1;
};

// A version 3 compound file: header, the FAT sectors, the directory, each entry's data.
inline QByteArray CompoundFile(const CfbFile& file)
{
    std::vector<QByteArray> data;
    int dataSectors = 0;
    for (const CfbEntry& e : file.Entries) {
        QByteArray d = e.Data;
        if (!d.isEmpty() && d.size() < 4096)
            d.append(4096 - d.size(), '\0');
        data.push_back(d);
        dataSectors += int((d.size() + 511) / 512);
    }
    const int dirSectors = int((file.Entries.size() + 1 + 3) / 4);
    int fatSectors = 1;
    while (fatSectors * 128 < fatSectors + dirSectors + dataSectors)
        ++fatSectors;

    QByteArray h;
    h.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    h.append(16, '\0');
    Put16(h, 0x003E);
    Put16(h, 0x0003);
    Put16(h, 0xFFFE);
    Put16(h, 9);
    Put16(h, 6);
    h.append(6, '\0');
    Put32(h, 0);                       // directory sectors (v3)
    Put32(h, quint32(fatSectors));
    Put32(h, quint32(fatSectors));     // first directory sector
    Put32(h, 0);
    Put32(h, file.MiniStreamCutoff);
    Put32(h, kEndOfChain);             // no mini FAT
    Put32(h, 0);
    Put32(h, kEndOfChain);             // no DIFAT sectors
    Put32(h, 0);
    for (int i = 0; i < 109; ++i)
        Put32(h, i < fatSectors ? quint32(i) : kFreeSector);

    QByteArray fat;
    auto chain = [&fat](int first, int count) {
        for (int i = 0; i < count; ++i)
            Put32(fat, i + 1 < count ? quint32(first + i + 1) : kEndOfChain);
    };
    for (int i = 0; i < fatSectors; ++i)
        Put32(fat, kFatSector);
    chain(fatSectors, dirSectors);
    std::vector<quint32> starts;
    int next = fatSectors + dirSectors;
    for (const QByteArray& d : data) {
        const int n = int((d.size() + 511) / 512);
        starts.push_back(n ? quint32(next) : kEndOfChain);
        chain(next, n);
        next += n;
    }
    while (fat.size() < fatSectors * 512)
        Put32(fat, kFreeSector);

    auto entry = [](const QString& name, int nameBytes, int type, quint32 right, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        PutUtf16(e, name.left(31));
        e.append(64 - e.size(), '\0');
        Put16(e, nameBytes >= 0 ? nameBytes : name.isEmpty() ? 0 : int(name.left(31).size() + 1) * 2);
        e.append(char(type));
        e.append(char(1));   // black
        Put32(e, kNoEntry);
        Put32(e, right);
        Put32(e, child);
        e.append(16, '\0');
        Put32(e, 0);
        e.append(16, '\0');
        Put32(e, start);
        Put32(e, size);
        Put32(e, 0);
        return e;
    };
    QByteArray dir = entry(QStringLiteral("Root Entry"), -1, 5, kNoEntry, file.Entries.empty() ? kNoEntry : file.RootChild,
                           kEndOfChain, 0);
    for (size_t i = 0; i < file.Entries.size(); ++i) {
        const CfbEntry& e = file.Entries[i];
        dir += entry(e.Name, e.NameBytes, e.Type, i + 1 < file.Entries.size() ? quint32(i + 2) : kNoEntry, e.Child, starts[i],
                     quint32(data[i].size() + e.SizeDelta));
    }
    while (dir.size() < dirSectors * 512)
        dir += entry(QString(), 0, 0, kNoEntry, kNoEntry, 0, 0);

    QByteArray body;
    for (const QByteArray& d : data)
        body += d + QByteArray(int((d.size() + 511) / 512) * 512 - d.size(), '\0');
    return h + fat + dir + body;
}

inline QByteArray CompoundFile(const QByteArray& stream, const QString& streamName = QStringLiteral("Workbook"))
{
    return CompoundFile(CfbFile{{CfbEntry{streamName, stream}}});
}

// A FORMULA record with its 8-byte result as stored, then its flags and the parsed expression.
inline QByteArray FormulaRecord(int row, int col, const QByteArray& result, int xf = 15, int flags = 0,
                                const QByteArray& expression = QByteArray())
{
    QByteArray b;
    Put16(b, row);
    Put16(b, col);
    Put16(b, xf);
    b += result;
    Put16(b, flags);
    Put32(b, 0);
    Put16(b, int(expression.size()));
    b += expression;
    QByteArray rec;
    Record(rec, 0x0006, b);
    return rec;
}
inline QByteArray NumberResult(double v)
{
    QByteArray b;
    PutDouble(b, v);
    return b;
}
// Type 0 text (in a STRING record), 1 Boolean, 2 error, 3 empty text.
inline QByteArray SpecialResult(int type, int value = 0)
{
    return QByteArray(1, char(type)) + '\0' + char(value) + QByteArray(3, '\0') + QByteArray("\xFF\xFF", 2);
}
inline QByteArray Chars(const QString& s, bool wide)
{
    QByteArray b;
    for (QChar c : s) {
        if (wide)
            Put16(b, c.unicode());
        else
            b.append(char(c.unicode()));
    }
    return b;
}
// A STRING record: its count of characters, then the text, two bytes a character.
inline QByteArray StringRecord(const QString& s, int count = -1)
{
    QByteArray b;
    Put16(b, count >= 0 ? count : int(s.size()));
    b += '\x01' + Chars(s, true);
    QByteArray rec;
    Record(rec, 0x0207, b);
    return rec;
}

} // namespace biff

inline QByteArray MakeXls(const BiffBook& book)
{
    return biff::CompoundFile(biff::WorkbookStream(book));
}
