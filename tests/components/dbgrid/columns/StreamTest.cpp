// A stored column collection: each column writes its properties in the column's own order
// (not its base bar's first), and a stored text reads back and writes the same text.
#include "ColumnsFixtures.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

using namespace testsupport;

namespace {

void LoadText(TDBGridColumnsEh* columns, const QString& text)
{
    TBytesStream in(text.toUtf8());
    TBytesStream binary;
    ObjectTextToBinary(&in, &binary);
    binary.SetPosition(0);
    columns->LoadFromStream(&binary);
}

// The property names of the item that holds "FieldName = 'Sum'", as they stand in the text.
QStringList PropertiesOfSum(const QString& text)
{
    QStringList item, names;
    bool inItem = false, isSum = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line == QLatin1String("item")) {
            inItem = true;
            isSum = false;
            item.clear();
        } else if (inItem && line.startsWith(QLatin1String("end"))) {
            inItem = false;
            if (isSum)
                names = item;
        } else if (inItem && line.contains(QLatin1String(" = "))) {
            item << line.section(QLatin1String(" = "), 0, 0);
            isSum = isSum || line == QLatin1String("FieldName = 'Sum'");
        }
    }
    return names;
}

}  // namespace

TEST_F(ColumnsOverMemTable, AColumnStreamsInItsOwnOrderAndReadsBackToTheSameText)
{
    TColumnEh* sum = Col("Sum");
    ASSERT_NE(sum, nullptr);
    sum->SetInRowLinePos(1);
    sum->SetWidth(90);
    sum->Title()->SetOrientation(tohVertical);
    sum->Title()->SetTitleButton(true);
    sum->Title()->SetCaption(QStringLiteral("Сумма"));
    sum->SetMaxWidth(200);
    sum->Footer()->SetValueType(fvtSum);
    sum->SetAutoFitColWidth(false);
    sum->SetAlignment(taCenter);
    sum->SetVisible(false);

    const QString text = ColumnsAsText(grid->Cols());
    QStringList top;
    for (const QString& name : PropertiesOfSum(text)) {
        const QString head = name.section(u'.', 0, 0);
        if (top.isEmpty() || top.last() != head)
            top << head;
    }
    // The bar's own properties (Alignment, FieldName, Title, Visible) and the column's
    // (AutoFitColWidth, Footer, MaxWidth, Width) interleave; the row panel values come last.
    const QStringList expected = {"Alignment", "AutoFitColWidth", "FieldName", "Footer", "MaxWidth",
                                  "Title", "Visible", "Width", "InRowLinePos"};
    EXPECT_EQ(top, expected) << qPrintable(text);

    QStringList title;
    for (const QString& name : PropertiesOfSum(text))
        if (name.startsWith(QLatin1String("Title.")))
            title << name;
    const QStringList expectedTitle = {"Title.Caption", "Title.TitleButton", "Title.Orientation"};
    EXPECT_EQ(title, expectedTitle);

    // Read into a grid whose columns were never touched, then written again.
    grid->Cols()->Clear();
    grid->Cols()->AddAllColumns(true);
    LoadText(grid->Cols(), text);
    TColumnEh* back = Col("Sum");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), 90);
    EXPECT_EQ(back->Title()->Orientation(), tohVertical);
    EXPECT_EQ(back->InRowLinePos(), 1);
    EXPECT_EQ(ColumnsAsText(grid->Cols()), text);
}

// The column's special row and MRU list go with it: what was set comes back, what was left
// alone (a Null value, a colour and font that follow the column) is not written.
TEST_F(ColumnsOverMemTable, TheSpecialRowAndTheMRUListOfAColumnReadBack)
{
    TColumnEh* sum = Col("Sum");
    ASSERT_NE(sum, nullptr);
    TSpecRowEh* row = sum->DropDownSpecRow();
    row->SetCellsText(QStringLiteral("\"Все; итого\";-"));
    row->SetVisible(true);
    row->SetShowIfNotInKeyList(false);
    row->SetShortCut(TShortCut(0x4000 | 'N'));
    TMRUListEh* mru = sum->MRUList();
    mru->SetActive(true);
    mru->SetAutoAdd(false);
    mru->SetCaseSensitive(true);
    mru->SetLimit(5);
    mru->SetRows(3);
    mru->SetWidth(150);
    mru->SetCancelIfKeyInQueue(false);
    mru->Add(QStringLiteral("первый"));
    mru->Add(QStringLiteral("второй"));

    const QString plain = ColumnsAsText(grid->Cols());
    for (const char* absent : {"DropDownSpecRow.Value", "DropDownSpecRow.Color", "DropDownSpecRow.Font"})
        EXPECT_FALSE(plain.contains(QLatin1String(absent))) << absent << "\n" << qPrintable(plain);

    row->SetValue(Variant(-1));
    row->SetColor(clYellow);
    row->Font()->SetStyle(TFontStyles{fsBold});
    const QString text = ColumnsAsText(grid->Cols());

    grid->Cols()->Clear();
    grid->Cols()->AddAllColumns(true);
    LoadText(grid->Cols(), text);
    TColumnEh* back = Col("Sum");
    ASSERT_NE(back, nullptr);
    TSpecRowEh* r = back->DropDownSpecRow();
    EXPECT_EQ(r->CellsText(), QStringLiteral("\"Все; итого\";-")) << qPrintable(text);
    EXPECT_EQ(r->GetCellText(0), QStringLiteral("Все; итого"));
    EXPECT_TRUE(r->Visible());
    EXPECT_FALSE(r->ShowIfNotInKeyList());
    EXPECT_EQ(r->ShortCut(), TShortCut(0x4000 | 'N'));
    EXPECT_EQ(r->Value(), Variant(-1));
    EXPECT_TRUE(r->ColorAssigned());
    EXPECT_EQ(r->Color(), clYellow);
    EXPECT_TRUE(r->FontAssigned());
    EXPECT_TRUE(r->Font()->GetStyle().Contains(fsBold));
    TMRUListEh* m = back->MRUList();
    EXPECT_TRUE(m->Active());
    EXPECT_FALSE(m->AutoAdd());
    EXPECT_TRUE(m->CaseSensitive());
    EXPECT_EQ(m->Limit(), 5);
    EXPECT_EQ(m->Rows(), 3);
    EXPECT_EQ(m->Width(), 150);
    EXPECT_FALSE(m->CancelIfKeyInQueue());
    ASSERT_EQ(m->Items()->Count(), 2);
    EXPECT_EQ(m->Items()->Strings(0), QStringLiteral("первый"));
    EXPECT_EQ(m->Items()->Strings(1), QStringLiteral("второй"));
    EXPECT_EQ(ColumnsAsText(grid->Cols()), text);
}
