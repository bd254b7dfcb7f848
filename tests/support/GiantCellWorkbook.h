// A small workbook holding one enormous text: its string table's second item is `chars`
// copies of one letter, streamed into the package so that writing it never holds the text
// (1,900 MiB packs into under 10 MB at the fastest compression). The first sheet reads:
//   row 1: A1 "до"
//   row 2: A2 1, C2 the enormous text, D2 2
//   row 3: A3 "до"
// or, Alone, only C2.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <zip.h>

namespace testsupport {

namespace giantcell {

// The string table as a libzip source: head, the letter repeated, tail.
struct TStream {
    // Head and Tail are the string table's XML before and after the letters; At is the read
    // position across Head, then Chars letters, then Tail.
    QByteArray Head, Tail;
    int64_t Chars = 0;
    int64_t At = 0;

    // Total length of the stream; with Head 10, Chars 5 and Tail 3 bytes it is 18, and positions
    // 10 to 14 are letters.
    int64_t Size() const { return Head.size() + Chars + Tail.size(); }

    // libzip calls this with self set to the TStream given to zip_source_function, one command at
    // a time.
    static zip_int64_t Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* s = static_cast<TStream*>(self);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // Opening rewinds to the start of Head, so each open reads the whole stream from the
            // beginning.
            s->At = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            auto* out = static_cast<char*>(data);
            zip_uint64_t n = 0;
            // Fills up to len bytes, crossing from Head to letters to Tail within one call; it
            // returns fewer than len only at the end, and 0 once At reaches Size.
            while (n < len && s->At < s->Size()) {
                // tailAt is the first position of Tail; with Head 10 and Chars 5 it is 15.
                const int64_t tailAt = s->Head.size() + s->Chars;
                zip_uint64_t take;
                if (s->At < s->Head.size()) {
                    take = std::min<zip_uint64_t>(len - n, zip_uint64_t(s->Head.size() - s->At));
                    memcpy(out + n, s->Head.constData() + s->At, take);
                } else if (s->At < tailAt) {
                    // With Head 10, Chars 5, At 8 and len 6, the Head step takes 2, then this step
                    // takes min(4, 7) = 4 letters and leaves At at 12.
                    take = std::min<zip_uint64_t>(len - n, zip_uint64_t(tailAt - s->At));
                    // The letters are written straight into libzip's buffer, so the enormous text
                    // never exists in memory.
                    memset(out + n, 'x', take);
                } else {
                    take = std::min<zip_uint64_t>(len - n, zip_uint64_t(s->Size() - s->At));
                    // Tail is indexed from its own start: At minus tailAt.
                    memcpy(out + n, s->Tail.constData() + (s->At - tailAt), take);
                }
                n += take;
                s->At += int64_t(take);
            }
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            // The uncompressed size is known without reading, because the letters are only a
            // count.
            st->size = zip_uint64_t(s->Size());
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return 2 * sizeof(int);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Lists the commands this callback answers; -1 ends the list.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    }
};

}  // namespace giantcell

// Writes the package at path, whose string table holds chars letters; Alone gives the sheet only
// the C2 cell.
inline void WriteGiantCellWorkbook(const QString& path, int64_t chars, bool Alone = false)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray pkg = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    // Pairs of part name and part content.
    const QByteArray small[][2] = {
        {"_rels/.rels",
         "<Relationships " + pkg + "><Relationship Id=\"rId1\" Type=\"" + rel
             + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook " + ns + "><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships " + pkg + "><Relationship Id=\"rId1\" Type=\"" + rel
             + "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel
             + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet " + ns + "><sheetData>" +
             (Alone ? QByteArray("<row r=\"2\"><c r=\"C2\" t=\"s\"><v>1</v></c></row>")
                    : QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                 "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"C2\" t=\"s\"><v>1</v></c><c r=\"D2\"><v>2</v></c></row>"
                                 "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c></row>")) +
             "</sheetData></worksheet>"},
    };
    giantcell::TStream sst;
    // The string table's item 0 is "до" and item 1 the enormous text, matching the v 0 and v 1 of
    // the sheet's shared-string cells.
    sst.Head = "<sst " + ns + "><si><t>" + QStringLiteral("до").toUtf8() + "</t></si><si><t>";
    sst.Tail = "</t></si></sst>";
    sst.Chars = chars;

    QFile::remove(path);
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip)
        throw std::runtime_error("cannot create the giant-cell workbook");
    // On any failure the source is freed and the archive discarded before throwing, so no partial
    // package is written.
    auto add = [&](const char* name, zip_source_t* src) {
        const zip_int64_t idx = src ? zip_file_add(zip, name, src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            zip_source_free(src);
            zip_discard(zip);
            throw std::runtime_error("cannot add a part to the giant-cell workbook");
        }
        // Deflate at level 1, the fastest setting.
        zip_set_file_compression(zip, zip_uint64_t(idx), ZIP_CM_DEFLATE, 1);
    };
    for (const auto& part : small)
        add(part[0].constData(), zip_source_buffer(zip, part[1].constData(), zip_uint64_t(part[1].size()), 0));
    // The stream is read by pointer during zip_close, so sst must still be alive then.
    add("xl/sharedStrings.xml", zip_source_function(zip, &giantcell::TStream::Callback, &sst));
    // zip_close compresses and writes every part, calling the callback; when it fails the archive
    // stays open, so it is discarded here.
    if (zip_close(zip) < 0) {
        zip_discard(zip);
        throw std::runtime_error("cannot write the giant-cell workbook");
    }
}

}  // namespace testsupport
