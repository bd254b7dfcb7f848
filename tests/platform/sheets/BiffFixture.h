// A minimal BIFF8 (or BIFF5) workbook in a compound file, written from scratch for the .xls
// reader tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <iconv.h>
#include <map>
#include <vector>

struct BiffCell {
    enum Kind { Number, Rk, SstText, Label, Boolean, Error };
    int Row = 0, Col = 0;   // 0-based, as stored
    Kind CellKind = Number;
    double Num = 0;         // Number; Rk: an integer or a value with two decimals; Boolean/Error: the byte
    int Sst = 0;
    QString Text;           // Label
    int Xf = 0;             // 0 General, 1 short date (format 14), 2 the book's custom format
};

// A sheet of another kind, listed and stored before the first sheet of cells.
struct BiffOtherSheet {
    QString Name;
    int Kind = 2;                  // in the list of sheets: 0 cells or a dialog, 1 a macro sheet, 2 a chart, 6 a module
    int SubstreamType = 0x0020;    // its BOF's: 0x0010 cells or a dialog, 0x0020 a chart, 0x0040 a macro sheet
    QByteArray Records;            // as they stand, between its BOF and EOF
};

struct BiffBook {
    QStringList SharedStrings;
    std::vector<BiffCell> Cells;
    bool Date1904 = false;
    bool FirstSheetHidden = false;
    int DimFirstRow = 0, DimLastRow = 0, DimFirstCol = 0, DimLastCol = 0;   // inclusive
    std::vector<BiffCell> SecondSheetCells;   // a second sheet when not empty
    QByteArray FirstSheetHead;                // records as they stand, before the first sheet's dimensions
    QByteArray FirstSheetTail;                // records as they stand, after the first sheet's cells
    QByteArray GlobalsTail;                   // records as they stand, before the sheets are listed
    QByteArray SstRecord;                     // the string table's records as they stand, instead of SharedStrings'
    std::vector<BiffOtherSheet> SheetsBefore;
    int FirstSheetKind = 0;                   // as the list of sheets gives it
    // The rows in blocks of 32 (their ROW records, their cells, a DBCELL) that an INDEX after the
    // BOF lists, as spreadsheet programs write them; RowOnly rows have a ROW record and no cell.
    // A ROW record gives the row's first and last cells' columns, and none for a RowOnly row.
    bool RowBlocks = false;
    std::vector<int> RowOnly;
    bool IndexAndDbCells = true;   // false: the blocks without them, as other writers keep rows
    bool RowsFromColumnA = false;  // every ROW record giving column A first, a RowOnly row A alone
    bool RowsOverSheetColumns = false;   // every ROW record giving the dimensions' columns, as Gnumeric does
    // BIFF5: texts in LABEL records (no string table), records of that version; the texts in the
    // code page below, 1200 as Gnumeric writes it (see Biff5Bytes).
    bool Biff5 = false;
    int CodePage = 1251;
    QString CustomFormat = QStringLiteral("dd/mm/yyyy");   // format 164, that of XF 2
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

inline QByteArray Cp1251(const QString& s)
{
    QByteArray in = s.toUtf8(), out(in.size() + 1, '\0');
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    char* from = in.data();
    char* to = out.data();
    size_t left = size_t(in.size()), room = size_t(out.size());
    iconv(cd, &from, &left, &to, &room);
    iconv_close(cd);
    out.truncate(out.size() - qsizetype(room));
    return out;
}

// A BIFF5 text's bytes in a code page. Under 1200 Gnumeric writes a text of plain ASCII a byte a
// character and any other in UTF-16; its count is of bytes either way.
inline QByteArray Biff5Bytes(const QString& s, int codePage)
{
    if (codePage != 1200)
        return Cp1251(s);
    bool ascii = true;
    for (QChar c : s)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return s.toLatin1();
    QByteArray b;
    PutUtf16(b, s);
    return b;
}

// A record of any length: what does not fit in limit bytes goes on in CONTINUE records.
inline void Continued(QByteArray& out, int type, const QByteArray& body, int limit)
{
    Record(out, type, body.left(limit));
    for (int at = limit; at < body.size(); at += limit)
        Record(out, 0x003C, body.mid(at, limit));
}

inline QByteArray Bof(int dt, bool biff5 = false)
{
    QByteArray b;
    Put16(b, biff5 ? 0x0500 : 0x0600);
    Put16(b, dt);
    Put16(b, 0x0DBB);
    Put16(b, 0x07CC);
    if (biff5)
        return b;
    Put32(b, 0);
    Put32(b, 0x00000006);
    return b;
}

inline QByteArray Xf(int ifmt, bool style, bool biff5 = false)
{
    QByteArray b;
    Put16(b, 0);                            // font
    Put16(b, ifmt);
    Put16(b, style ? 0xFFF5 : 0x0001);      // style XF / cell XF of parent 0
    b.append(biff5 ? 10 : 14, '\0');
    return b;
}

// A cell's record.
inline QByteArray CellRecord(const BiffCell& c, bool biff5, int codePage = 1251)
{
    QByteArray s, b;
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
        if (biff5) {
            const QByteArray text = Biff5Bytes(c.Text, codePage);
            Put16(b, int(text.size()));
            b += text;
            Continued(s, 0x0204, b, 2080);
        } else {
            Put16(b, int(c.Text.size()));
            b.append('\x01');
            PutUtf16(b, c.Text);
            Record(s, 0x0204, b);
        }
        break;
    case BiffCell::Boolean:
    case BiffCell::Error:
        b.append(char(int(c.Num)));
        b.append(c.CellKind == BiffCell::Error ? '\x01' : '\x00');
        Record(s, 0x0205, b);
        break;
    }
    return s;
}

// A sheet's substream, which starts at byte at of the workbook stream.
inline QByteArray SheetStream(const std::vector<BiffCell>& cells, const BiffBook& book, quint32 at = 0)
{
    const bool biff5 = book.Biff5;
    QByteArray body = &cells == &book.Cells ? book.FirstSheetHead : QByteArray();
    QByteArray dim;
    if (biff5) {
        Put16(dim, book.DimFirstRow);
        Put16(dim, book.DimLastRow + 1);
    } else {
        Put32(dim, quint32(book.DimFirstRow));
        Put32(dim, quint32(book.DimLastRow + 1));
    }
    Put16(dim, book.DimFirstCol);
    Put16(dim, book.DimLastCol + 1);
    Put16(dim, 0);
    Record(body, 0x0200, dim);
    std::vector<int> dbCells;   // where each block's DBCELL is in body
    std::map<int, std::vector<const BiffCell*>> rows;
    if (book.RowBlocks) {
        for (const BiffCell& c : cells)
            rows[c.Row].push_back(&c);
        for (const int r : book.RowOnly)
            rows[r];
        for (auto it = rows.begin(); it != rows.end();) {
            auto end = it;
            while (end != rows.end() && end->first / 32 == it->first / 32)
                ++end;
            const int firstRow = int(body.size());
            int count = 0;
            for (auto r = it; r != end; ++r, ++count) {
                int first = 0, pastLast = 0;
                if (!r->second.empty()) {
                    first = 255;
                    for (const BiffCell* c : r->second) {
                        first = std::min(first, c->Col);
                        pastLast = std::max(pastLast, c->Col + 1);
                    }
                }
                if (book.RowsFromColumnA) {
                    first = 0;
                    pastLast = std::max(pastLast, 1);
                }
                if (book.RowsOverSheetColumns) {
                    first = book.DimFirstCol;
                    pastLast = book.DimLastCol + 1;
                }
                QByteArray row;
                Put16(row, r->first);
                Put16(row, first);
                Put16(row, pastLast);
                Put16(row, 0xFF);
                Put32(row, 0);
                Put16(row, 0x0100);
                Put16(row, 15);
                Record(body, 0x0208, row);
            }
            for (auto r = it; r != end; ++r)
                for (const BiffCell* c : r->second)
                    body += CellRecord(*c, biff5, book.CodePage);
            if (book.IndexAndDbCells) {
                QByteArray db;
                Put32(db, quint32(int(body.size()) - firstRow));
                for (int i = 0; i < count; ++i)
                    Put16(db, 0);
                dbCells.push_back(int(body.size()));
                Record(body, 0x00D7, db);
            }
            it = end;
        }
    } else {
        for (const BiffCell& c : cells)
            body += CellRecord(c, biff5, book.CodePage);
    }
    if (&cells == &book.Cells)
        body += book.FirstSheetTail;

    QByteArray s;
    Record(s, 0x0809, Bof(0x0010, biff5));
    if (book.RowBlocks && book.IndexAndDbCells) {
        QByteArray index;
        Put32(index, 0);
        const int rowMic = rows.empty() ? 0 : rows.begin()->first, rowMac = rows.empty() ? 0 : rows.rbegin()->first + 1;
        if (biff5) {
            Put16(index, rowMic);
            Put16(index, rowMac);
        } else {
            Put32(index, quint32(rowMic));
            Put32(index, quint32(rowMac));
        }
        Put32(index, 0);
        const int bodyAt = int(s.size()) + 4 + int(index.size()) + 4 * int(dbCells.size());
        for (const int d : dbCells)
            Put32(index, at + quint32(bodyAt + d));
        Record(s, 0x020B, index);
    }
    s += body;
    Record(s, 0x000A, {});
    return s;
}

// The Workbook stream: globals, then each sheet's substream.
inline QByteArray WorkbookStream(const BiffBook& book)
{
    const bool two = !book.SecondSheetCells.empty(), biff5 = book.Biff5;
    auto globals = [&](const std::vector<quint32>& at) {
        QByteArray g;
        Record(g, 0x0809, Bof(0x0005, biff5));
        QByteArray cp;
        Put16(cp, biff5 ? book.CodePage : 0x04B0);
        Record(g, 0x0042, cp);
        QByteArray dm;
        Put16(dm, book.Date1904 ? 1 : 0);
        Record(g, 0x0022, dm);
        QByteArray fmt;   // a custom format, index 164
        Put16(fmt, 164);
        const QString& code = book.CustomFormat;
        if (biff5) {
            const QByteArray bytes = Biff5Bytes(code, book.CodePage);
            fmt.append(char(bytes.size()));
            fmt += bytes;
        } else {
            Put16(fmt, int(code.size()));
            fmt.append('\x01');
            PutUtf16(fmt, code);
        }
        Record(g, 0x041E, fmt);
        for (int i = 0; i < 15; ++i)
            Record(g, 0x00E0, Xf(0, true, biff5));
        Record(g, 0x00E0, Xf(0, false, biff5));     // 15: General
        Record(g, 0x00E0, Xf(14, false, biff5));    // 16: short date
        Record(g, 0x00E0, Xf(164, false, biff5));   // 17: custom date
        size_t next = 0;
        auto sheet = [&](const QString& name, bool hidden, int kind) {
            QByteArray b;
            Put32(b, at[next++]);
            b.append(char(hidden ? 1 : 0));
            b.append(char(kind));
            if (biff5) {
                const QByteArray bytes = Biff5Bytes(name, book.CodePage);
                b.append(char(bytes.size()));
                b += bytes;
            } else {
                b.append(char(name.size()));
                b.append('\x01');
                PutUtf16(b, name);
            }
            Record(g, 0x0085, b);
        };
        g += book.GlobalsTail;
        for (const BiffOtherSheet& o : book.SheetsBefore)
            sheet(o.Name, false, o.Kind);
        sheet(QStringLiteral("Первый"), book.FirstSheetHidden, book.FirstSheetKind);
        if (two)
            sheet(QStringLiteral("Второй"), false, 0);
        if (!book.SstRecord.isEmpty()) {
            g += book.SstRecord;
        } else if (!biff5) {
            QByteArray sst;
            Put32(sst, quint32(book.SharedStrings.size()));
            Put32(sst, quint32(book.SharedStrings.size()));
            for (const QString& s : book.SharedStrings) {
                Put16(sst, int(s.size()));
                sst.append('\x01');
                PutUtf16(sst, s);
            }
            Record(g, 0x00FC, sst);
        }
        // Padding, so the stream is past the mini-stream cutoff and lives in whole sectors.
        Record(g, 0x00EF, QByteArray(4200, '\0'));
        Record(g, 0x000A, {});
        return g;
    };
    std::vector<QByteArray> others;
    for (const BiffOtherSheet& o : book.SheetsBefore) {
        QByteArray s;
        Record(s, 0x0809, Bof(o.SubstreamType, biff5));
        s += o.Records;
        Record(s, 0x000A, {});
        others.push_back(s);
    }
    std::vector<quint32> at(others.size() + (two ? 2 : 1), 0);
    quint32 next = quint32(globals(at).size());
    for (size_t i = 0; i < others.size(); ++i) {
        at[i] = next;
        next += quint32(others[i].size());
    }
    at[others.size()] = next;
    const QByteArray sheet1 = SheetStream(book.Cells, book, next);
    if (two)
        at[others.size() + 1] = next + quint32(sheet1.size());
    QByteArray all = globals(at);
    for (const QByteArray& o : others)
        all += o;
    all += sheet1;
    if (two)
        all += SheetStream(book.SecondSheetCells, book, at.back());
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

// A formula's text result too long for one record, carried on in CONTINUE records as writers do
// it: records of at most 8,224 bytes (2,080 in BIFF5), each CONTINUE opening with a width byte
// and no character split between two records, or the text's bytes simply going on.
inline QByteArray LongStringRecords(const QString& s, bool wide, bool biff5, bool widthBytes, int codePage = 1251)
{
    const int limit = biff5 ? 2080 : 8224, w = wide ? 2 : 1;
    const QByteArray chars = biff5 ? Biff5Bytes(s, codePage) : Chars(s, wide);
    QByteArray head;
    Put16(head, int(biff5 ? chars.size() : s.size()));
    if (!biff5)
        head += char(wide ? 1 : 0);
    QByteArray out;
    if (!widthBytes) {
        Continued(out, 0x0207, head + chars, limit);
        return out;
    }
    int at = (limit - int(head.size())) / w * w;
    Record(out, 0x0207, head + chars.left(at));
    for (const int n = (limit - 1) / w * w; at < chars.size(); at += n)
        Record(out, 0x003C, char(wide ? 1 : 0) + chars.mid(at, n));
    return out;
}

// The records of a workbook stream: where the nth of a type starts (-1: there is none), and
// how long one is.
inline int FindRecord(const QByteArray& stream, int type, int nth = 0)
{
    for (int at = 0; at + 4 <= stream.size(); at += 4 + qFromLittleEndian<quint16>(stream.constData() + at + 2))
        if (qFromLittleEndian<quint16>(stream.constData() + at) == type && nth-- == 0)
            return at;
    return -1;
}
inline int RecordEnd(const QByteArray& stream, int at) { return at + 4 + qFromLittleEndian<quint16>(stream.constData() + at + 2); }
// Where the first cell record of a row (0-based) starts; -1: there is none.
inline int FindCellOfRow(const QByteArray& stream, int row)
{
    static const quint16 cellTypes[] = {0x0006, 0x00BD, 0x00BE, 0x00D6, 0x00FD, 0x0201, 0x0203, 0x0204, 0x0205, 0x027E};
    for (int at = 0; at + 6 <= stream.size(); at = RecordEnd(stream, at))
        if (std::find(std::begin(cellTypes), std::end(cellTypes), qFromLittleEndian<quint16>(stream.constData() + at)) !=
                std::end(cellTypes) &&
            qFromLittleEndian<quint16>(stream.constData() + at + 4) == row)
            return at;
    return -1;
}
// The stream with its (first) DIMENSIONS record given no length, as some writers keep it.
inline QByteArray WithoutDimensions(const QByteArray& stream)
{
    const int at = FindRecord(stream, 0x0200);
    return QByteArray(stream).replace(at, RecordEnd(stream, at) - at, QByteArray("\x00\x02\x00\x00", 4));
}
// The record at at given a length that covers the next records, count of them.
inline QByteArray CoverNext(QByteArray stream, int at, int count)
{
    int end = RecordEnd(stream, at);
    for (int i = 0; i < count; ++i)
        end = RecordEnd(stream, end);
    qToLittleEndian<quint16>(quint16(end - at - 4), stream.data() + at + 2);
    return stream;
}

} // namespace biff

inline QByteArray MakeXls(const BiffBook& book)
{
    return biff::CompoundFile(biff::WorkbookStream(book));
}
