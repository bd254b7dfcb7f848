// The interchange stream: its bytes, the values and types it carries from grid to grid, and the
// damaged streams the reader refuses without touching the target.
#include "ImportFixtures.h"

#include <cstring>

using namespace importtest;

namespace {

// Four bytes of a 32-bit integer copied with memcpy, so in the host's byte order; the writer's
// output on the same machine is compared against these bytes.
QByteArray Int32(int32_t v)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}
// The eight bytes of a double, copied the same way as Int32.
QByteArray Double(double v)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}
// Signature "VCLDBIF" with version byte 1, the column count, then two descriptor bytes per column;
// Header(2) is 8 + 4 + 2 × 2 = 16 bytes, and Header(0) stops after the count.
QByteArray Header(int32_t Columns)
{
    QByteArray b("VCLDBIF\x01", 8);
    b += Int32(Columns);
    for (int i = 0; i < Columns; ++i)
        b += QByteArray("\x01\x00", 2);
    return b;
}
// One byte in front of each value; tag 0 closes the stream, as every expected stream below ends
// with it.
QByteArray Tag(uint8_t t) { return QByteArray(1, char(t)); }
// Tag 5, the byte length after conversion to CP1251, then the bytes; "пять" gives 1 + 4 + 4 = 9
// bytes, one byte per Cyrillic letter.
QByteArray Text8(const QString& s)
{
    const QByteArray b = UnicodeToCP1251(s);
    return Tag(5) + Int32(int32_t(b.size())) + b;
}

// The tags of a stream's values in order, the end tag included.
std::vector<int> Tags(const QByteArray& Stream)
{
    // The column count sits in bytes 8 to 11, so the stream must hold at least 12 bytes; every
    // stream passed here comes from the exporter.
    int32_t columns;
    std::memcpy(&columns, Stream.constData() + 8, 4);
    // Skipping the two descriptor bytes per column puts the walk on the first value's tag.
    qsizetype at = 12 + 2 * columns;
    std::vector<int> tags;
    while (at < Stream.size()) {
        // The end tag is pushed like any other, and the loop then stops because the stream ends
        // there.
        const int tag = uchar(Stream[at++]);
        tags.push_back(tag);
        int32_t n = 0;
        // Tags 3 and 4 carry fixed 4- and 8-byte payloads, tags 5 to 7 a length word and that many
        // bytes; tags 0, 1 and 2 carry nothing, so the walk moves to the next byte.
        switch (tag) {
        case 3: at += 4; break;
        case 4: at += 8; break;
        case 5: case 6: case 7:
            std::memcpy(&n, Stream.constData() + at, 4);
            at += 4 + n;
            break;
        default: break;
        }
    }
    return tags;
}

class Interchange : public ImportFixture {};

TEST_F(Interchange, TwoColumnsOfThreeRecordsAreHeaderDescriptorsSixValuesAndTheEnd)
{
    TDBGridEh* grid = MakeGrid({{"Code", ftInteger}, {"Sum", ftFloat}},
                               {{Variant(1), Variant(10.5)}, {Variant(2), Variant(20.0)}, {Variant(3), Variant::Null()}});
    // Footer rows carry nothing.
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(1)->Footer()->SetValueType(fvtSum);
    // Three records of two values: integers under tag 3, doubles under tag 4, the third record's
    // Null sum as a bare tag 2; hex strings make a failure show the first byte that differs.
    const QByteArray expected = Header(2) + Tag(3) + Int32(1) + Tag(4) + Double(10.5) + Tag(3) + Int32(2) + Tag(4) +
                                Double(20) + Tag(3) + Int32(3) + Tag(2) + Tag(0);
    EXPECT_EQ(Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, grid).toHex().toStdString(), expected.toHex().toStdString());
}

// Which tag each kind of field travels with.
TEST_F(Interchange, EachFieldTypeTravelsWithItsTag)
{
    TDBGridEh* grid = MakeGrid({{"Small", ftSmallint}, {"Int", ftInteger}, {"Word", ftWord}, {"Float", ftFloat},
                                {"Money", ftCurrency}, {"Bcd", ftBCD, 4}, {"Date", ftDate}, {"Stamp", ftDateTime},
                                {"Str", ftString, 20}, {"Foreign", ftString, 20}, {"Wide", ftWideString, 20},
                                {"Bool", ftBoolean}, {"Large", ftLargeint}, {"Memo", ftMemo}, {"Blob", ftBlob},
                                {"Variant", ftVariant}, {"Empty", ftInteger}, {"NoField", ftInteger}},
                               {{Variant(1), Variant(2), Variant(3), Variant(0.5), Variant(Currency::FromInt(4)),
                                 Variant(Currency::FromInt(5)), Variant::FromDate(43922), Variant::FromDate(43922.5),
                                 Variant(QStringLiteral("Альфа")), Variant(QStringLiteral("日本")),
                                 Variant(QStringLiteral("Ω")), Variant(true), Variant(int64_t(1) << 40),
                                 Variant(QStringLiteral("memo")), Variant(QStringLiteral("blob")), Variant(1),
                                 Variant::Null(), Variant(2)}});
    // A column bound to no field.
    grid->Columns()->Items(grid->Columns()->Count() - 1)->SetFieldName(QString());
    // Smallint, Integer and Word travel as 3; Float, Currency, BCD and both date kinds as 4;
    // Boolean, Largeint, Memo and the CP1251-encodable string as 5; the Japanese text in a string
    // field and the wide string as 7; Blob as 6; the Variant field and the unbound column as 1;
    // the Null as 2.
    const std::vector<int> expected = {3, 3, 3, 4, 4, 4, 4, 4, 5, 7, 7, 5, 5, 5, 6, 1, 2, 1, 0};
    EXPECT_EQ(Tags(Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, grid)), expected);
}

// Copy from one grid, paste into an empty one of the same fields: values and types arrive.
TEST_F(Interchange, ValuesAndTypesArriveWhole)
{
    const std::initializer_list<TFieldSpec> fields = {
        {"Int", ftInteger}, {"Small", ftSmallint}, {"Float", ftFloat},     {"Money", ftCurrency},
        {"Bcd", ftBCD, 4},  {"Date", ftDate},      {"Stamp", ftDateTime},  {"Str", ftString, 30},
        {"Wide", ftWideString, 30}, {"Bool", ftBoolean}, {"Large", ftLargeint}, {"Memo", ftMemo}};
    // The first record holds edge values (negative numbers, raw currency, a time of day, quotes, a
    // tab, CR LF in the memo, a character outside the BMP); the second record is Null in every
    // field.
    TDBGridEh* source = MakeGrid(
        fields, {{Variant(-7), Variant(12), Variant(0.1), Variant(Currency::FromRaw(12345678)),
                  Variant(Currency::FromRaw(-5)), Variant::FromDate(43922), Variant::FromDate(43922.75),
                  Variant(QStringLiteral("ООО \"Ромашка\", Ёлкин\tТаб")), Variant(QStringLiteral("日本語 Ωμέγα 😀")),
                  Variant(false), Variant(int64_t(-1) << 50), Variant(QStringLiteral("строка 1\r\nстрока 2"))},
                 {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
                  Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null()}});
    TDBGridEh* target = MakeGrid(fields);
    // Memo columns take values where the grid shows memo texts.
    target->SetDrawMemoText(true);
    Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, source));
    // Dump writes each value with its type, so a value that arrives with a changed type fails this
    // comparison too.
    EXPECT_EQ(Lines(Dump(Table(target))), Lines(Dump(Table(source))));
    EXPECT_EQ(Table(target)->State(), dsBrowse);
}

TEST_F(Interchange, AColumnWithoutAFieldLeavesTheTargetCellAsItWas)
{
    TDBGridEh* source = MakeGrid({{"A", ftInteger}, {"B", ftInteger}}, {{Variant(1), Variant(2)}});
    source->Columns()->Items(0)->SetFieldName(QString());
    TDBGridEh* target = MakeGrid({{"A", ftInteger}, {"B", ftInteger}}, {{Variant(8), Variant(9)}});
    const QByteArray stream = Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, source);
    // The unbound first column goes out as tag 1 and B's 2 as tag 3; on import tag 1 leaves the
    // target's 8 as it was.
    EXPECT_EQ(Tags(stream), std::vector<int>({1, 3, 0}));
    Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, stream);
    EXPECT_EQ(Lines(Dump(Table(target))), "Integer 8 | Integer 2");
}

TEST_F(Interchange, AnyVersionByteIsAccepted)
{
    TDBGridEh* target = MakeGrid({{"A", ftInteger}}, {{Variant(1)}});
    QByteArray stream = Header(1) + Tag(3) + Int32(5) + Tag(0);
    // Byte 7 follows the seven signature bytes; set to 7 here, the reader still takes the value 5.
    stream[7] = char(7);
    Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, stream);
    EXPECT_EQ(Lines(Dump(Table(target))), "Integer 5");
}

// Each damaged stream is refused with the format error before any value is set.
TEST_F(Interchange, DamagedStreamsAreRefusedAndChangeNothing)
{
    const QString format = QStringLiteral("TDBGridEhImportAsVCLDBIF.ReadPrefix: Неверный формат VCLDBIF");
    // Two records, each an integer and a CP1251 text, which the cases below cut or alter at chosen
    // points.
    const QByteArray good = Header(2) + Tag(3) + Int32(5) + Text8(QStringLiteral("пять")) + Tag(3) + Int32(6) +
                            Text8(QStringLiteral("шесть")) + Tag(0);
    QByteArray wrongSignature = good;
    // Byte 6 is the signature's final 'F'.
    wrongSignature[6] = 'X';
    struct Case {
        const char* Name;
        QByteArray Stream;
        QString Message;
    };
    // Traced cuts: left(11) stops one byte short of the column count; left(size − 10) drops the
    // end tag and the last 9 of Text8("шесть")'s 10 bytes, leaving only its tag 5; "unknown tag"
    // fails after one good value, which still must not reach the table.
    const Case cases[] = {
        {"empty", QByteArray(), format},
        {"header cut short", good.left(11), format},
        {"seventh signature byte", wrongSignature, format},
        {"negative column count", QByteArray("VCLDBIF\x01", 8) + Int32(-1) + Tag(0), format},
        {"column count beyond the stream", QByteArray("VCLDBIF\x01", 8) + Int32(0x7FFFFFFF) + QByteArray("\x01\x00", 2), format},
        {"descriptor without its end", QByteArray("VCLDBIF\x01", 8) + Int32(1) + QByteArray("\x01" "abc", 4), format},
        {"no end tag", good.chopped(1), format},
        {"record cut in its second value", good.left(good.size() - 10), format},
        {"integer cut short", Header(1) + Tag(3) + QByteArray("\x01\x02", 2), format},
        {"double cut short", Header(1) + Tag(4) + QByteArray(7, '\0'), format},
        {"text longer than the stream", Header(1) + Tag(5) + Int32(0x7FFFFFFF) + "ab" + Tag(0), format},
        {"negative text length", Header(1) + Tag(5) + Int32(-1) + Tag(0), format},
        {"binary longer than the stream", Header(1) + Tag(6) + Int32(1000) + Tag(0), format},
        {"odd UTF-16 length", Header(1) + Tag(7) + Int32(3) + QByteArray("a\0b", 3) + Tag(0), format},
        {"lone surrogate", Header(1) + Tag(7) + Int32(2) + QByteArray("\x00\xD8", 2) + Tag(0), format},
        {"values but no columns", Header(0) + Tag(3) + Int32(1) + Tag(0), format},
        {"unknown tag", Header(2) + Tag(3) + Int32(5) + Tag(9) + Tag(0),
         QStringLiteral("ReadValueFromVCLDBIFStream: Unixpected value type: 9")},
    };
    TDBGridEh* target = MakeGrid({{"Code", ftInteger}, {"Name", ftString, 20}},
                                 {{Variant(1), Variant(QStringLiteral("один"))}, {Variant(2), Variant(QStringLiteral("два"))}});
    const QStringList before = Dump(Table(target));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each stream is tried with both values of the All flag, and the table is checked after
        // each attempt, so a change left behind by one refusal would show at once.
        for (bool all : {false, true}) {
            try {
                Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, c.Stream, all);
                ADD_FAILURE() << "accepted";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message().toStdString(), c.Message.toStdString());
            }
            EXPECT_EQ(Lines(Dump(Table(target))), Lines(before));
            // Whatever point the reader stopped at, the table must be back in browse state with
            // its controls enabled.
            EXPECT_EQ(Table(target)->State(), dsBrowse);
            EXPECT_FALSE(Table(target)->ControlsDisabled());
        }
    }
    // The undamaged stream does go in.
    Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, good, true);
    // With All set, the two streamed records take the place of один and два.
    EXPECT_EQ(Lines(Dump(Table(target))), "Integer 5 | String пять\nInteger 6 | String шесть");
}

// A text that is no number for a numeric column: the field's own error in the question, and the
// answer decides. No ends the paste and takes back the record it stopped in.
TEST_F(Interchange, AValueThatDoesNotConvertAsksAndTheAnswerDecides)
{
    struct Case {
        int Answer;
        int Questions;
        const char* Result;
    };
    // mrYes answers for both bad values, "abc" and "1,5x", and each arrives as Null; mrAll answers
    // once and the second is ignored unasked; mrNo stops at "abc", and its record is taken back,
    // leaving only the first.
    const Case cases[] = {
        {mrYes, 2, "Integer 7 | String один\nNull | String два\nNull | String три\nInteger 9 | String четыре"},
        {mrAll, 1, "Integer 7 | String один\nNull | String два\nNull | String три\nInteger 9 | String четыре"},
        {mrNo, 1, "Integer 7 | String один"},
    };
    for (const Case& c : cases) {
        TDBGridEh* source = MakeGrid({{"A", ftString, 10}, {"B", ftString, 10}},
                                     {{Variant(QStringLiteral("7")), Variant(QStringLiteral("один"))},
                                      {Variant(QStringLiteral("abc")), Variant(QStringLiteral("два"))},
                                      {Variant(QStringLiteral("1,5x")), Variant(QStringLiteral("три"))},
                                      {Variant(QStringLiteral("9")), Variant(QStringLiteral("четыре"))}});
        TDBGridEh* target = MakeGrid({{"Code", ftInteger}, {"Name", ftString, 10}});
        TDialogScript script;
        // The script holds exactly as many answers as questions are expected; the count is checked
        // after the import.
        for (int i = 0; i < c.Questions; ++i)
            script.Then(c.Answer);
        Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, source));
        EXPECT_EQ(Lines(Dump(Table(target))), c.Result) << c.Answer;
        ASSERT_EQ(int(script.Calls.size()), c.Questions);
        // Only the first question is checked word for word: it opens with the refused text 'abc'
        // and closes with the ignore question.
        EXPECT_TRUE(script.Calls[0].Text.startsWith(QStringLiteral("Ошибка при вставке значения:\n'abc'")))
            << script.Calls[0].Text.toStdString();
        EXPECT_TRUE(script.Calls[0].Text.endsWith(QStringLiteral("\n\nИгнорировать ошибку?")));
        EXPECT_EQ(Table(target)->State(), dsBrowse);
    }
}

// A read-only column keeps its values; the others take theirs.
TEST_F(Interchange, ReadOnlyColumnsAndFieldsKeepTheirValues)
{
    TDBGridEh* source = MakeGrid({{"A", ftInteger}, {"B", ftInteger}, {"C", ftInteger}},
                                 {{Variant(1), Variant(2), Variant(3)}});
    TDBGridEh* target = MakeGrid({{"A", ftInteger}, {"B", ftInteger}, {"C", ftInteger}},
                                 {{Variant(7), Variant(8), Variant(9)}});
    target->Columns()->Items(0)->SetReadOnly(true);
    Table(target)->FieldByName(QStringLiteral("C"))->SetReadOnly(true);
    Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, source));
    // A is read-only through its grid column and C through its table field: both keep 7 and 9, and
    // only B takes 2.
    EXPECT_EQ(Lines(Dump(Table(target))), "Integer 7 | Integer 2 | Integer 9");
}

// Values go to the target's columns by position: the ones beyond the target's columns are
// dropped, the target's columns beyond the values keep theirs.
TEST_F(Interchange, MoreOrFewerColumnsThanTheTargetSelection)
{
    TDBGridEh* wide = MakeGrid({{"A", ftInteger}, {"B", ftInteger}, {"C", ftInteger}, {"D", ftInteger}},
                               {{Variant(1), Variant(2), Variant(3), Variant(4)}});
    TDBGridEh* narrow = MakeGrid({{"A", ftInteger}}, {{Variant(5)}});
    TDBGridEh* target = MakeGrid({{"A", ftInteger}, {"B", ftInteger}, {"C", ftInteger}, {"D", ftInteger}},
                                 {{Variant(7), Variant(8), Variant(9), Variant(10)}});
    // A rectangle over the middle two columns of the only record.
    TDataSet* ds = Table(target);
    // Column indexes 1 and 2 are B and C, both on the bookmark of the only record.
    target->Selection()->Rect()->Select(1, ds->Bookmark(), false);
    target->Selection()->Rect()->Select(2, ds->Bookmark(), true);
    ASSERT_EQ(target->Selection()->SelectionType(), gstRectangle);
    Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, wide));
    // The four streamed values fill B and C with 1 and 2; 3 and 4 have no selected column left and
    // are dropped.
    EXPECT_EQ(Lines(Dump(ds)), "Integer 7 | Integer 1 | Integer 2 | Integer 10");
    Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, narrow));
    // The narrow stream has one value: B becomes 5, and C keeps the 2 from the import before.
    EXPECT_EQ(Lines(Dump(ds)), "Integer 7 | Integer 5 | Integer 2 | Integer 10");
}

// A rectangle takes the values of as many records as it spans, however many the stream holds.
TEST_F(Interchange, ARectanglePasteStopsAfterItsBottomRecord)
{
    TDBGridEh* source = MakeGrid({{"A", ftInteger}}, {{Variant(1)}, {Variant(2)}, {Variant(3)}});
    TDBGridEh* target = MakeGrid({{"A", ftInteger}, {"B", ftInteger}},
                                 {{Variant(7), Variant(0)}, {Variant(8), Variant(0)}, {Variant(9), Variant(0)}});
    TDataSet* ds = Table(target);
    ds->First();
    // The rectangle spans column A of the first two records.
    target->Selection()->Rect()->Select(0, ds->Bookmark(), false);
    ds->Next();
    target->Selection()->Rect()->Select(0, ds->Bookmark(), true);
    Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, source));
    // The third streamed value, 3, is dropped and the third record keeps 9; column B lies outside
    // the rectangle and keeps its 0.
    EXPECT_EQ(Lines(Dump(ds)), "Integer 1 | Integer 0\nInteger 2 | Integer 0\nInteger 9 | Integer 0");
}

// Without a selection the paste overwrites from the current record on and appends the rest,
// when the grid allows appending.
TEST_F(Interchange, PastingPastTheLastRecordAppendsOnlyWhereAllowed)
{
    TDBGridEh* source = MakeGrid({{"A", ftInteger}}, {{Variant(1)}, {Variant(2)}, {Variant(3)}});
    const QByteArray stream = Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, source);
    for (bool append : {true, false}) {
        TDBGridEh* target = MakeGrid({{"A", ftInteger}}, {{Variant(8)}, {Variant(9)}});
        if (!append)
            target->SetAllowedOperations(target->AllowedOperations().Exclude(alopAppendEh));
        // Starting on the last record, 8 stays, 9 is overwritten by 1, and 2 and 3 become new
        // records only when appending is allowed.
        Table(target)->Last();
        Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, target, stream);
        EXPECT_EQ(Lines(Dump(Table(target))), append ? "Integer 8\nInteger 1\nInteger 2\nInteger 3" : "Integer 8\nInteger 1");
        // The grid stays on the record it was on.
        EXPECT_EQ(Table(target)->RecNo(), 2);
    }
}

}  // namespace
