/*
 * Checks the runtime library's streams: memory streams that grow their block through an
 * overridable Realloc, string and byte streams that hold UTF-8, and file streams whose errors
 * carry the file name. It also covers saving through a temporary file that replaces the target,
 * and the buffered save stream. Each test builds its own streams and temporary folder. The only
 * state shared across tests is the file-write hook and its counter, which the last test sets and
 * then removes.
 */
#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Records every capacity the stream asks for and serves it from its own block.
class RecordingStream : public TMemoryStream {
public:
    std::vector<int64_t> Requests;
    // Clear runs here so the final release still goes through the override below, because a
    // virtual call made from the base destructor would reach only the base version.
    ~RecordingStream() override { Clear(); }

protected:
    void* Realloc(int64_t& newCapacity) override
    {
        void* p = TMemoryStream::Realloc(newCapacity);
        // The capacity is recorded after the base call because the base may change it through the
        // reference, so the list holds the capacity actually granted.
        Requests.push_back(newCapacity);
        return p;
    }
};

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    // EXPECT rather than ASSERT lets the test go on. A file that failed to open reads as an empty
    // array, and the caller's comparison then shows the mismatch.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

}  // namespace

TEST(MemoryStream, GrowsInStepsThroughRealloc)
{
    RecordingStream s;
    QByteArray chunk(3000, 'x');
    for (int i = 0; i < 6; ++i)
        s.WriteBytes(chunk);
    EXPECT_EQ(s.Size(), 18000);
    // Six 3000-byte writes: at 3000 bytes the block becomes 8192, at 9000 it becomes 16384 and at
    // 18000 it becomes 24576. The writes ending at 6000, 12000 and 15000 fit in the current block
    // and ask for nothing.
    EXPECT_EQ(s.Requests, (std::vector<int64_t>{8192, 16384, 24576}));
    EXPECT_EQ(s.Capacity(), 24576);

    s.SetPosition(17999);
    char c = 0;
    s.ReadBuffer(&c, 1);
    EXPECT_EQ(c, 'x');
    // The position is now 18000, the end, so a one-byte read cannot be met and throws.
    EXPECT_THROW(s.ReadBuffer(&c, 1), EReadError);

    s.SetSize(10);   // shrinking keeps whole steps
    EXPECT_EQ(s.Requests.back(), 8192);
    // The position was 18000 and is pulled back to the new size.
    EXPECT_EQ(s.Position(), 10);
    s.Clear();
    // Clear asks for capacity 0 and leaves no block behind.
    EXPECT_EQ(s.Requests.back(), 0);
    EXPECT_EQ(s.Memory(), nullptr);
}

TEST(MemoryStream, WritePastTheEndFillsTheGapWithZeros)
{
    TMemoryStream s;
    s.WriteBytes("ab");
    s.SetPosition(5);
    s.WriteBytes("z");
    s.SetPosition(0);
    // The size was 2 and the write lands at 5, so bytes 2 to 4 are created as zeros.
    EXPECT_EQ(s.ReadBytes(6), QByteArray("ab\0\0\0z", 6));
}

TEST(MemoryStream, CopyFromZeroCopiesAllFromTheStart)
{
    TStringStream src(QString::fromUtf8("Книга покупок"));
    src.SetPosition(4);
    TMemoryStream dst;
    // A count of 0 ignores the source position of 4, copies the whole source from its start and
    // returns the number of bytes copied.
    EXPECT_EQ(dst.CopyFrom(&src, 0), src.Size());
    TStringStream back;
    back.LoadFromStream(&dst);
    EXPECT_EQ(back.DataString(), QString::fromUtf8("Книга покупок"));

    src.SetPosition(src.Size() - 2);
    // Five bytes are asked for but only two remain before the source end.
    EXPECT_THROW(dst.CopyFrom(&src, 5), EReadError);
}

TEST(StringStream, HoldsUtf8)
{
    TStringStream s(QString::fromUtf8("ёж"));
    // Each of the two Cyrillic letters takes two bytes in UTF-8, so the size is 4.
    EXPECT_EQ(s.Size(), 4);
    s.SetPosition(s.Size());
    s.WriteString(QString::fromUtf8(" и ёлка"));
    EXPECT_EQ(s.DataString(), QString::fromUtf8("ёж и ёлка"));
    s.SetPosition(0);
    // ReadString counts bytes, not characters: 4 bytes give back both letters.
    EXPECT_EQ(s.ReadString(4), QString::fromUtf8("ёж"));
    EXPECT_EQ(TBytesStream(QByteArray("abc")).Bytes(), QByteArray("abc"));
}

TEST(FileStream, ErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("no/such/file.dat");
    try {
        TFileStream f(missing, fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        // Only the quoted path and the ". " after it are checked; the rest of the message is left
        // open.
        EXPECT_TRUE(e.Message().startsWith("Cannot open file \"" + missing + "\". ")) << e.Message().toStdString();
    }
    try {
        // Creating also fails because the folders on the path do not exist.
        TFileStream f(missing, fmCreate);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().startsWith("Cannot create file \"" + missing + "\". ")) << e.Message().toStdString();
    }
    EXPECT_THROW(TFileStream(dir.path(), fmOpenRead), EFOpenError);   // a folder is not a file
}

TEST(FileStream, CreateWriteReopenAndSeek)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    {
        TFileStream f(path, fmCreate | fmShareExclusive);
        f.WriteBytes("0123456789");
        EXPECT_EQ(f.Size(), 10);
    }
    {
        TFileStream f(path, fmOpenReadWrite | fmShareDenyNone);
        // Seeking 3 before the end of 10 bytes returns the new position 7.
        EXPECT_EQ(f.Seek(-3, soEnd), 7);
        EXPECT_EQ(f.ReadBytes(3), QByteArray("789"));
        f.SetPosition(2);
        f.WriteBytes("ab");
        // The writes have made "01ab456789", and the new size cuts it to "01ab45".
        f.SetSize(6);
    }
    TFileStream f(path, fmOpenRead);
    EXPECT_EQ(f.ReadBytes(f.Size()), QByteArray("01ab45"));
    char c;
    EXPECT_THROW(f.ReadBuffer(&c, 1), EReadError);
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);   // opened for reading only
}

TEST(SaveToFile, ReplacesThroughATemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content\n");
    }
    // Another holder of the old file keeps the old bytes: the file was replaced, not truncated.
    QFile holder(path);
    // The holder is opened before the save, so it still refers to the file as it was then.
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));

    TStringList l;
    l.Add(QString::fromUtf8("новая строка"));
    l.SaveToFile(path);
    EXPECT_EQ(holder.readAll(), QByteArray("old content\n"));
    // Each line is written with CR LF and, by default, with no byte order mark.
    EXPECT_EQ(FileBytes(path), QString::fromUtf8("новая строка\r\n").toUtf8());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.txt"});   // no temporary left

    TMemoryStream m;
    m.WriteBytes("bytes");
    m.SaveToFile(path);
    EXPECT_EQ(FileBytes(path), QByteArray("bytes"));

    TStringList back;
    l.SetWriteBOM(true);
    l.SaveToFile(path);
    // With the flag set, the file starts with the UTF-8 byte order mark, and LoadFromFile leaves
    // the mark out of the first string.
    EXPECT_TRUE(FileBytes(path).startsWith("\xEF\xBB\xBF"));
    back.LoadFromFile(path);
    EXPECT_EQ(back.Strings(0), QString::fromUtf8("новая строка"));

    // Creating the temporary in a folder that does not exist is reported as a create error.
    EXPECT_THROW(l.SaveToFile(dir.filePath("missing/dir/x.txt")), EFCreateError);
}

// A disk that fills up while the file is written: refused, the old file kept, nothing left over.
TEST(SaveToFile, AFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    SaveBytesToFile(path, "old");
    TMemoryStream m;
    m.WriteBytes(QByteArray(5000, 'x'));
    {
        // While the limit object lives, both 5000-byte saves exceed its 1024 and are refused with
        // a create error.
        TFileSizeLimit full(1024);
        EXPECT_THROW(m.SaveToFile(path), EFCreateError);
        EXPECT_THROW(SaveBytesToFile(path, QByteArray(5000, 'y')), EFCreateError);
    }
    EXPECT_EQ(FileBytes(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.txt"});
}

namespace {

int gWritesToTheFile = 0;

// A hook given to SetFileWriteFault: it counts only the Write steps and returns 0 for every step.
int CountWritesToTheFile(TFileWriteStep Step)
{
    gWritesToTheFile += Step == TFileWriteStep::Write;
    return 0;
}

}  // namespace

// Writers hand over a cell or a record at a time: the bytes reach the file in blocks, and in
// their order whatever mix of small and large pieces, positions, sizes and seeks comes between.
TEST(SaveFileStream, SmallWritesReachTheFileInBlocks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.bin");
    QByteArray expected;
    gWritesToTheFile = 0;
    SetFileWriteFault(CountWritesToTheFile);
    // The destructor removes the hook on any way out of the test, so later tests run without it.
    struct TSeamOff {
        ~TSeamOff() { SetFileWriteFault(nullptr); }
    } seamOff;
    {
        TSaveFileStream f(path);
        const auto put = [&](const QByteArray& bytes) {
            f.WriteBytes(bytes);
            expected += bytes;
        };
        put("head");
        for (int i = 0; i < 100000; ++i)
            put(QByteArray::number(i) + ';');
        // Position and Size count every byte handed over, including bytes still waiting in the
        // buffer.
        EXPECT_EQ(f.Position(), expected.size());
        EXPECT_EQ(f.Size(), expected.size());
        put("x");
        // One piece three buffers long, following a one-byte write, crosses several block edges in
        // a single call.
        put(QByteArray(3 * TSaveFileStream::BufferSize, 'b'));
        put("tail");
        // The header is rewritten after all the data has passed through, and the file must still
        // get "HEAD" at offsets 0 to 3.
        f.SetPosition(0);
        f.WriteBytes("HEAD");
        expected.replace(0, 4, "HEAD");
        EXPECT_EQ(f.Position(), 4);
        f.Seek(0, soEnd);
        put("!");
        EXPECT_EQ(f.Position(), expected.size());
        // Commit runs before the stream leaves scope; the file is read only afterwards.
        f.Commit();
    }
    EXPECT_EQ(FileBytes(path), expected);
    // The bound allows about one write per BufferSize bytes, plus six.
    EXPECT_LE(gWritesToTheFile, expected.size() / TSaveFileStream::BufferSize + 6);
}
