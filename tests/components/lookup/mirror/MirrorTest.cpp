// Right to left as the mirror image of left to right, for every grid and edit class of the
// library: the picture painted with BiDiMode right to left equals the left-to-right picture
// mirrored (texts are drawn as boxes, so where a text stands counts and its glyphs do not), and
// a mouse drag mirrored gives the same result.
#include "support/AxisGridFixtures.h"
#include "support/DBGridFixtures.h"

#include "components/axisgrid/DBAxisGridsEh_Inplace.h"
#include "components/editors/CalculatorEh.h"
#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/GridToolCtrlsEh.h"
#include "components/foundation/GridsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "components/lookup/DBLookupEh.h"
#include "components/lookup/DBLookupGridsEh.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ScrollBars.h"
#include "platform/winapi/TextBoxes.h"
#include "platform/winapi/Windows.h"

#include <QImage>
#include <functional>
#include <map>

using namespace testsupport;

AXIS_GRID_FIXTURES_PUBLISHED

namespace {

// The base grid with a text in every cell, so the cells' insides show in the picture.
class TMirrorGrid : public TCustomGridEh {
public:
    explicit TMirrorGrid(TComponent* AOwner) : TCustomGridEh(AOwner) {}
    void DrawCell(int c, int r, TGridDrawState s, const TRect& rect) override
    {
        TCustomGridEh::DrawCell(c, r, s, rect);
        Canvas()->TextRect(rect, rect.Left + 2, rect.Top + 2, QStringLiteral("ab%1").arg(c));
    }
};

// Pictures known not to mirror yet, each with why. The check expects them to differ, so one
// mended is noticed and taken off this list.
const std::map<QString, const char*> kKnownGaps = {
    {QStringLiteral("data grid"),
     "a number of a field keeps its right alignment right to left (the platform's rule for fields)"},
    {QStringLiteral("data grid scrolled"), "as the data grid"},
    {QStringLiteral("data grid row panel filter buttons"),
     "a title's filter button is shaded from the side it is drawn from, which the mirrored canvas turns"},
};

class MirrorCheck : public ::testing::Test {
public:
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TMemTableEh* table = nullptr;
    TDataSource* src = nullptr;

    // 3D edges are lit from the top left both ways (as the platform's frames, buttons and scroll
    // bars are): their four colours are made distinct from everything else and compared as one,
    // so an edge counts where it stands, not how it is lit.
    static constexpr int kEdgeColours[] = {COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    static constexpr COLORREF kEdgeShades[] = {0x00F0F0F8, 0x00606070, 0x00303038, 0x00C8C8D0};

    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
            SetSysColorForTesting(kEdgeColours[i], kEdgeShades[i]);
        SetTextAsBoxes(true);
        form->SetBounds(100, 60, 640, 420);
        table = MakeDBGridTable(form.get());
        AddDBGridRow(table, 1, QStringLiteral("Альфа"), Variant(10.5), QStringLiteral("A"));
        AddDBGridRow(table, 2, QStringLiteral("Бета"), Variant(20.0), QStringLiteral("B"));
        AddDBGridRow(table, 3, QStringLiteral("Гамма"), Variant::Null(), QStringLiteral("A"));
        table->First();
        src = Create<TDataSource>(form.get());
        src->SetDataSet(table);
        form->Show();
        PumpDBGrid();
    }
    void TearDown() override
    {
        form.reset();
        SetTextAsBoxes(false);
        ResetSysColors();
    }

    template <class T>
    T* Place(int Width, int Height)
    {
        auto* c = Create<T>(form.get());
        c->SetParent(form.get());
        c->SetBounds(200, 150, Width, Height);
        return c;
    }

    // The base grid with one fixed column and row.
    TMirrorGrid* PlaceGrid(int Width, int Cols, int Rows)
    {
        auto* grid = Place<TMirrorGrid>(Width, 140);
        grid->SetColCount(Cols);
        grid->SetRowCount(Rows);
        grid->SetFixedColCount(1);
        grid->SetFixedRowCount(1);
        return grid;
    }

    static QImage Picture(TWinControl* c)
    {
        PumpDBGrid();
        TBitmap b(c->Width(), c->Height());
        b.Canvas()->Brush()->SetColor(clFuchsia);
        b.Canvas()->FillRect(TRect(0, 0, c->Width(), c->Height()));
        c->PaintTo(b.Canvas(), 0, 0);
        return b.ToImage().convertToFormat(QImage::Format_RGB32);
    }

    // The pixels where the right-to-left picture differs from the left-to-right one mirrored.
    struct Gap {
        int Count = 0;
        QRect Box;
    };
    static Gap MirrorGap(const QImage& Ltr, const QImage& Rtl)
    {
        Gap g;
        if (Ltr.size() != Rtl.size()) {
            g.Count = -1;
            return g;
        }
        auto edge = [](QRgb p) {
            p &= 0xFFFFFF;
            for (COLORREF c : kEdgeShades)
                if (p == ((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)))
                    return QRgb(1);
            return p;
        };
        const QImage m = Ltr.mirrored(true, false);
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                if (edge(m.pixel(x, y)) != edge(Rtl.pixel(x, y))) {
                    ++g.Count;
                    g.Box |= QRect(x, y, 1, 1);
                }
        return g;
    }

    // Paints the control both ways (the state made again after each turn) and checks the
    // mirror, or the known gap.
    void CheckMirror(const QString& Name, TWinControl* c, const std::function<void()>& State = nullptr)
    {
        SCOPED_TRACE(Name.toStdString());
        // Turned once first: a turn makes the window again, and with it an auto-sized height.
        c->SetBiDiMode(bdRightToLeft);
        c->SetBiDiMode(bdLeftToRight);
        if (State)
            State();
        const QImage ltr = Picture(c);
        c->SetBiDiMode(bdRightToLeft);
        if (State)
            State();
        const QImage rtl = Picture(c);
        c->SetBiDiMode(bdLeftToRight);
        ExpectMirror(Name, ltr, rtl, c);
    }

    // The right-to-left picture against the left-to-right one mirrored, or the known gap.
    static void ExpectMirror(const QString& Name, const QImage& ltr, const QImage& rtl, TWinControl* c)
    {
        const Gap g = MirrorGap(ltr, rtl);
        if (!qEnvironmentVariableIsEmpty("DOV_MIRROR_DUMP")) {
            const QString base = qEnvironmentVariable("DOV_MIRROR_DUMP") + QLatin1Char('/') + QString(Name).replace(QLatin1Char(' '), QLatin1Char('-'));
            ltr.mirrored(true, false).save(base + QStringLiteral("-ltr-mirrored.png"));
            rtl.save(base + QStringLiteral("-rtl.png"));
        }
        const auto known = kKnownGaps.find(Name);
        if (known != kKnownGaps.end()) {
            EXPECT_NE(g.Count, 0) << "mirrors now: take it off the known gaps (" << known->second << ")";
            return;
        }
        EXPECT_EQ(g.Count, 0) << "differs in " << g.Box.x() << "," << g.Box.y() << " " << g.Box.width() << "x"
                              << g.Box.height() << " of " << c->Width() << "x" << c->Height();
    }

    // A drop-down's picture, opened from its edit left to right and then right to left.
    void CheckDropDownMirror(const QString& Name, TCustomDBEditEh* Edit, const std::function<TWinControl*()>& Open,
                             const std::function<void()>& Close)
    {
        SCOPED_TRACE(Name.toStdString());
        QImage pictures[2];
        TWinControl* down = nullptr;
        for (const bool rtl : {false, true}) {
            Edit->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
            Edit->SetFocus();
            PumpDBGrid();
            down = Open();
            ASSERT_NE(down, nullptr);
            pictures[rtl] = Picture(down);
            Close();
            PumpDBGrid();
        }
        Edit->SetBiDiMode(bdLeftToRight);
        ExpectMirror(Name, pictures[0], pictures[1], down);
    }

    // Focused with the whole text selected (no caret, whose place in a text is no layout).
    static std::function<void()> FocusedEdit(TCustomDBEditEh* e)
    {
        return [e] {
            e->SetFocus();
            PumpDBGrid();
            EXPECT_TRUE(e->Focused());
            e->SelectAll();
        };
    }
    // A data grid whose texts, numbers too, are left-aligned, with a pick list on the names.
    TDBGridEh* PlaceEditingDataGrid()
    {
        auto* data = Place<TDBGridEh>(400, 140);
        data->SetDataSource(src);
        for (int i = 0; i < data->Columns()->Count(); ++i) {
            data->Columns()->Items(i)->SetWidth(80);
            data->Columns()->Items(i)->SetAlignment(taLeftJustify);
        }
        for (const char* s : {"Альфа", "Бета", "Гамма"})
            data->Columns()->Items(1)->PickList()->Add(QString::fromUtf8(s));
        return data;
    }
    // The grid's editor shown on its column Col, focused, with its whole text selected.
    static TInplaceEdit* ShowGridEditor(TCustomGridEh* Grid, int Col)
    {
        if (auto* data = dynamic_cast<TDBGridEh*>(Grid))
            data->SetSelectedIndex(Col);
        else
            Grid->SetCol(Col);
        Grid->SetFocus();
        Grid->SetEditorMode(true);
        Grid->ShowEditor();
        PumpDBGrid();
        TInplaceEdit* e = Grid->InplaceEditor();
        EXPECT_TRUE(e && e->Visible());
        if (e)
            e->SelectAll();
        return e;
    }
    static std::function<void()> Unfocused(TWinControl* Other)
    {
        return [Other] {
            Other->SetFocus();
            PumpDBGrid();
        };
    }
};

// ---------------------------------------------------------------- the edits

TEST_F(MirrorCheck, EditsPaintTheirMirrorImage)
{
    auto* away = Place<TDBEditEh>(120, 22);
    away->SetBounds(10, 10, 120, 22);

    // The plain edit in every alignment, wrapped or not, focused or not, with its buttons.
    auto* edit = Place<TDBEditEh>(220, 24);
    edit->EditButton()->SetVisible(true);
    edit->EditButtons()->Add()->SetVisible(true);
    edit->SetText(QStringLiteral("Рога и копыта"));
    for (const bool wrap : {false, true})
        for (const TAlignment a : {taLeftJustify, taRightJustify, taCenter})
            for (const bool focused : {false, true}) {
                edit->SetWordWrap(wrap);
                edit->SetAlignment(a);
                const QString name = QStringLiteral("edit %1 %2 %3")
                                         .arg(wrap ? "wrapped" : "single")
                                         .arg(a == taLeftJustify ? "left" : a == taRightJustify ? "right" : "centre")
                                         .arg(focused ? "focused" : "unfocused");
                CheckMirror(name, edit, focused ? FocusedEdit(edit) : Unfocused(away));
            }
    // Flat with the 3D frame, which changes with the focus.
    edit->SetWordWrap(false);
    edit->SetAlignment(taLeftJustify);
    edit->Ctl3D = true;
    edit->SetFlat(true);
    CheckMirror(QStringLiteral("edit flat"), edit, Unfocused(away));
    CheckMirror(QStringLiteral("edit flat focused"), edit, FocusedEdit(edit));

    auto* date = Place<TDBDateTimeEditEh>(160, 24);
    date->SetValue(Variant::FromDate(45351.0));
    CheckMirror(QStringLiteral("date"), date, Unfocused(away));
    CheckMirror(QStringLiteral("date focused"), date, FocusedEdit(date));

    auto* combo = Place<TDBComboBoxEh>(160, 24);
    combo->Items()->Add(QStringLiteral("Первый"));
    combo->Items()->Add(QStringLiteral("Второй"));
    combo->SetText(QStringLiteral("Первый"));
    CheckMirror(QStringLiteral("combo"), combo, Unfocused(away));
    CheckMirror(QStringLiteral("combo focused"), combo, FocusedEdit(combo));

    auto* number = Place<TDBNumberEditEh>(160, 24);
    number->SetValue(Variant(1234.5));
    CheckMirror(QStringLiteral("number"), number, Unfocused(away));
    CheckMirror(QStringLiteral("number focused"), number, FocusedEdit(number));

    auto* lookup = Place<TDBLookupComboboxEh>(180, 24);
    lookup->SetKeyField(QStringLiteral("Code"));
    lookup->SetListField(QStringLiteral("Name"));
    lookup->SetListSource(src);
    lookup->SetKeyValue(Variant(2));
    CheckMirror(QStringLiteral("lookup combo"), lookup, Unfocused(away));
    CheckMirror(QStringLiteral("lookup combo focused"), lookup, FocusedEdit(lookup));

    auto* check = Place<TDBCheckBoxEh>(160, 24);
    check->SetCaption(QStringLiteral("Проверено"));
    check->SetChecked(false);   // the check mark is a glyph
    CheckMirror(QStringLiteral("check box"), check, Unfocused(away));

    auto* image = Place<TDBImageEh>(120, 90);
    CheckMirror(QStringLiteral("image"), image, Unfocused(away));

    auto* rich = Place<TDBRichEditEh>(200, 80);
    // No text: the rich edit writes through its document, not as boxes.
    CheckMirror(QStringLiteral("rich edit"), rich, Unfocused(away));
}

// ---------------------------------------------------------------- the grids

TEST_F(MirrorCheck, GridsPaintTheirMirrorImage)
{
    auto* grid = PlaceGrid(300, 8, 6);
    for (int c = 0; c < 8; ++c)
        grid->SetColWidths(c, 40 + 5 * c);
    CheckMirror(QStringLiteral("base grid"), grid);
    CheckMirror(QStringLiteral("base grid scrolled"), grid, [grid] { grid->SetLeftCol(3); });

    auto* axis = Place<TAxisGridProbeEh>(300, 140);
    auto* axisSrc = Create<TDataSource>(form.get());
    axisSrc->SetDataSet(table);
    axis->SetDataSource(axisSrc);
    CheckMirror(QStringLiteral("axis grid"), axis);

    auto* data = Place<TDBGridEh>(300, 140);
    data->SetDataSource(src);
    CheckMirror(QStringLiteral("data grid"), data);
    for (int i = 0; i < data->Columns()->Count(); ++i)
        data->Columns()->Items(i)->SetWidth(120);
    CheckMirror(QStringLiteral("data grid scrolled"), data, [data] { data->SetLeftCol(2); });

    // All columns in view, so no scroll bar: the titles alone (numbers' columns among them),
    // then rows whose numbers are left-aligned, which turn like any text, beside the current
    // row's arrow.
    auto* empty = Create<TDataSource>(form.get());
    empty->SetDataSet(MakeDBGridTable(form.get()));
    auto* titles = Place<TDBGridEh>(400, 140);
    titles->SetDataSource(empty);
    for (int i = 0; i < titles->Columns()->Count(); ++i)
        titles->Columns()->Items(i)->SetWidth(80);
    CheckMirror(QStringLiteral("data grid titles"), titles);
    auto* rows = Place<TDBGridEh>(400, 140);
    rows->SetDataSource(src);
    for (int i = 0; i < rows->Columns()->Count(); ++i) {
        rows->Columns()->Items(i)->SetWidth(80);
        rows->Columns()->Items(i)->SetAlignment(taLeftJustify);
    }
    CheckMirror(QStringLiteral("data grid left-aligned"), rows);

    auto* list = Place<TDBLookupGridEh>(200, 120);
    list->SetKeyField(QStringLiteral("Code"));
    list->SetListField(QStringLiteral("Name"));
    list->SetListSource(src);
    CheckMirror(QStringLiteral("lookup grid"), list);

    auto* popup = Place<TPopupDataGridEh>(200, 120);
    popup->SetKeyField(QStringLiteral("Code"));
    popup->SetListField(QStringLiteral("Name"));
    popup->SetListSource(src);
    popup->SetRowCount(4);
    CheckMirror(QStringLiteral("popup data grid"), popup);
}

// Footers of every alignment in one line, wrapped and cut, under columns of texts and of numbers
// (whose cells keep their side, see the known gaps above: no rows here), and the whole table's
// group footer.
TEST_F(MirrorCheck, DataGridFootersPaintTheirMirrorImage)
{
    auto* empty = Create<TDataSource>(form.get());
    empty->SetDataSet(MakeDBGridTable(form.get()));
    auto* grid = Place<TDBGridEh>(400, 180);
    grid->SetDataSource(empty);
    grid->SetFooterRowCount(3);
    grid->SetRowLines(2);
    const TAlignment alignments[] = {taLeftJustify, taRightJustify, taCenter, taLeftJustify};
    for (int i = 0; i < grid->Columns()->Count(); ++i) {
        TColumnEh* column = grid->Columns()->Items(i);
        column->SetWidth(80);
        for (int row = 0; row < 3; ++row) {
            TColumnFooterEh* footer = row == 0 ? column->Footer() : column->Footers()->Add();
            footer->SetValueType(fvtStaticText);
            footer->SetAlignment(alignments[(i + row) % 4]);
            footer->SetValue(row == 0 ? QStringLiteral("Итог") : QStringLiteral("Итого за период, всего"));
            footer->SetWordWrap(row == 1);
            footer->SetEndEllipsis(row == 2);
        }
    }
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    CheckMirror(QStringLiteral("data grid footers"), grid);

    TGridDataGroupFooterEh* totals = grid->DataGrouping()->Footers()->Add();
    totals->SetVisible(true);
    for (int i = 0; i < totals->ColumnItems()->Count(); ++i) {
        totals->ColumnItems()->Items(i)->SetValueType(i == 2 ? gfvSumEh : gfvCountEh);
        totals->ColumnItems()->Items(i)->SetAlignment(alignments[i]);
    }
    auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(grid->DataGrouping()->GroupLevels()->Add());
    level->SetColumn(grid->FindFieldColumn(QStringLiteral("Kind")));
    grid->DataGrouping()->SetActive(true);
    CheckMirror(QStringLiteral("data grid group footers"), grid);
}

// The indicator with record numbers and row-selection check boxes, and titles in two lines
// whose shared caption runs over two columns.
TEST_F(MirrorCheck, DataGridFixedCellsPaintTheirMirrorImage)
{
    auto* grid = Place<TDBGridEh>(400, 160);
    grid->SetDataSource(src);
    for (int i = 0; i < grid->Columns()->Count(); ++i) {
        grid->Columns()->Items(i)->SetWidth(80);
        grid->Columns()->Items(i)->SetAlignment(taLeftJustify);
    }
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghShowRecNo});
    grid->SetIndicatorOptions(grid->IndicatorOptions() | TDBGridEhIndicatorOptions{gioShowRowselCheckboxesEh});
    CheckMirror(QStringLiteral("data grid indicator"), grid);

    grid->Columns()->Items(0)->Title()->SetCaption(QStringLiteral("Запись|Код"));
    grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("Запись|Имя"));
    grid->SetUseMultiTitle(true);
    CheckMirror(QStringLiteral("data grid multi-line titles"), grid);
}

// Row panel mode: the places with their titles and values stand mirrored, and the point
// mirrored finds the same place and the same filter button.
TEST_F(MirrorCheck, DataGridRowPanelPaintsItsMirrorImage)
{
    auto* grid = Place<TDBGridEh>(420, 160);
    grid->SetDataSource(src);
    struct Spec {
        const char* field;
        int line, lines;
    };
    for (const Spec& s : {Spec{"Code", 0, 1}, Spec{"Name", 0, 1}, Spec{"Sum", 1, 1}, Spec{"Kind", 0, 2}}) {
        TColumnEh* c = grid->FindFieldColumn(QString::fromLatin1(s.field));
        c->SetWidth(70);
        c->SetAlignment(taLeftJustify);
        c->SetInRowLinePos(s.line);
        c->SetInRowLineHeight(s.lines);
    }
    grid->RowPanel()->SetActive(true);
    CheckMirror(QStringLiteral("data grid row panel"), grid);
    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    CheckMirror(QStringLiteral("data grid row panel filter buttons"), grid);

    const int w = grid->ClientWidth();
    const int top = grid->TopDataOffset();
    auto mirrored = [w](const TRect& r) { return TRect(w - r.Right, r.Top, w - r.Left, r.Bottom); };
    for (const char* field : {"Code", "Name", "Sum", "Kind"}) {
        SCOPED_TRACE(field);
        TColumnEh* c = grid->FindFieldColumn(QString::fromLatin1(field));
        TRect places[2], buttons[2];
        for (const bool rtl : {false, true}) {
            grid->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
            PumpDBGrid();
            places[rtl] = grid->RowPanelPlaceRect(c, top + 1);
            const TRect title = grid->RowPanelPlaceRect(c, 0);
            buttons[rtl] = grid->TitleFilterButtonAtPos(rtl ? title.Left + 3 : title.Right - 4, (title.Top + title.Bottom) / 2);
            const int x = (places[rtl].Left + places[rtl].Right) / 2, y = places[rtl].Top + 3;
            grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(y)));
            grid->Perform(WM_LBUTTONUP, 0, MAKELPARAM(WORD(x), WORD(y)));
            PumpDBGrid();
            EXPECT_EQ(grid->InRowPanelCol(), c->Index()) << rtl;
        }
        grid->SetBiDiMode(bdLeftToRight);
        EXPECT_EQ(places[1], mirrored(places[0]));
        ASSERT_FALSE(IsRectEmpty(buttons[0]));
        EXPECT_EQ(buttons[1], mirrored(buttons[0]));
    }
}

// ---------------------------------------------------------------- the grids' editors

TEST_F(MirrorCheck, GridEditorsPaintTheirMirrorImage)
{
    auto* grid = PlaceGrid(300, 6, 5);
    grid->SetOptions(grid->Options() | TGridOptionsEh{goEditingEh});
    CheckMirror(QStringLiteral("base grid editor"), grid, [grid] { ShowGridEditor(grid, 2); });

    // The names' editor with its edit button, and the pick list it drops down.
    TDBGridEh* data = PlaceEditingDataGrid();
    CheckMirror(QStringLiteral("data grid editor"), data, [data] { ShowGridEditor(data, 1); });
    QImage lists[2];
    TWinControl* list = nullptr;
    for (const bool rtl : {false, true}) {
        data->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        auto* editor = dynamic_cast<TDBAxisGridInplaceEdit*>(ShowGridEditor(data, 1));
        ASSERT_NE(editor, nullptr);
        editor->DropDown();
        PumpDBGrid();
        list = editor->PickList();
        ASSERT_TRUE(list && list->Visible());
        lists[rtl] = Picture(list);
        editor->CloseUp(false);
        PumpDBGrid();
    }
    data->SetBiDiMode(bdLeftToRight);
    ExpectMirror(QStringLiteral("data grid pick list"), lists[0], lists[1], list);
}

// ---------------------------------------------------------------- drop-downs and the calculator

TEST_F(MirrorCheck, DropDownsAndCalculatorPaintTheirMirrorImage)
{
    auto* combo = Place<TDBComboBoxEh>(160, 24);
    for (const char* s : {"Первый", "Второй", "Третий"})
        combo->Items()->Add(QString::fromUtf8(s));
    combo->SetText(QStringLiteral("Второй"));
    CheckDropDownMirror(QStringLiteral("combo list"), combo, [&] { combo->DropDown(); PumpDBGrid(); return combo->PopupListbox(); },
                        [&] { combo->CloseUp(false); });

    auto* lookup = Place<TDBLookupComboboxEh>(160, 24);
    lookup->SetTop(200);
    lookup->SetKeyField(QStringLiteral("Code"));
    lookup->SetListField(QStringLiteral("Name"));
    lookup->SetListSource(src);
    lookup->SetKeyValue(Variant(2));
    CheckDropDownMirror(QStringLiteral("lookup list"), lookup,
                        [&]() -> TWinControl* { lookup->DropDown(); PumpDBGrid(); return lookup->DataList(); },
                        [&] { lookup->CloseUp(false); });

    auto* calc = Place<TCalculatorEh>(184, 127);
    CheckMirror(QStringLiteral("calculator"), calc);
}

// ---------------------------------------------------------------- mirrored drags

// A press, a move by Dx and a release on the grid, left to right at X, right to left at the
// mirrored point, moving the other way.
class MirrorDrag : public MirrorCheck {
public:
    static void Drag(TWinControl* g, bool Rtl, int X, int Y, int Dx)
    {
        if (Rtl) {
            X = g->ClientWidth() - 1 - X;
            Dx = -Dx;
        }
        g->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(X), WORD(Y)));
        g->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(X + Dx / 2), WORD(Y)));
        g->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(X + Dx), WORD(Y)));
        g->Perform(WM_LBUTTONUP, 0, MAKELPARAM(WORD(X + Dx), WORD(Y)));
        PumpDBGrid();
    }
};

TEST_F(MirrorDrag, ColumnSizingGivesTheSameWidth)
{
    auto* grid = PlaceGrid(400, 6, 5);
    grid->SetOptions(grid->Options() | TGridOptionsEh{goColSizingEh});
    auto* data = Place<TDBGridEh>(400, 140);
    data->SetDataSource(src);
    // Pressed three pixels inside the column's right line, dragged 20 pixels on.
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        grid->SetBiDiMode(bdLeftToRight);
        grid->SetColWidths(2, 80);
        PumpDBGrid();
        const TRect r = grid->CellRectEx(2, 0);
        grid->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        Drag(grid, rtl, r.Right - 3, r.Top + 5, 20);
        EXPECT_EQ(grid->ColWidths(2), 100) << "base grid";

        data->SetBiDiMode(bdLeftToRight);
        TColumnEh* column = data->Columns()->Items(1);
        column->SetWidth(80);
        PumpDBGrid();
        const TRect t = data->CellRect(data->DataToRawColumn(1), 0);
        data->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        Drag(data, rtl, t.Right - 3, t.Top + 5, 20);
        EXPECT_EQ(column->Width(), 100) << "data grid";
    }
}

TEST_F(MirrorDrag, ColumnMovingGivesTheSameOrder)
{
    auto* grid = PlaceGrid(400, 6, 5);
    grid->SetOptions(grid->Options() | TGridOptionsEh{goColMovingEh});
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        grid->SetBiDiMode(bdLeftToRight);
        for (int c = 0; c < 6; ++c)
            grid->SetColWidths(c, 50 + c);
        PumpDBGrid();
        const TRect from = grid->CellRectEx(2, 0), to = grid->CellRectEx(4, 0);
        grid->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        const int x = (from.Left + from.Right) / 2;
        Drag(grid, rtl, x, from.Top + 5, (to.Left + to.Right) / 2 - x);
        QList<int> widths;
        for (int c = 0; c < 6; ++c)
            widths << grid->ColWidths(c);
        EXPECT_EQ(widths, (QList<int>{50, 51, 53, 54, 52, 55}));
    }
}

// The data grid's columns moved by their titles. Default columns move their fields, so each
// way starts from a table of its own.
TEST_F(MirrorDrag, DataGridColumnMovingGivesTheSameOrder)
{
    QStringList ltrOrder;
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        auto* own = Create<TDataSource>(form.get());
        own->SetDataSet(MakeDBGridTable(form.get()));
        auto* data = Place<TDBGridEh>(400, 140);
        data->SetDataSource(own);
        for (int i = 0; i < data->Columns()->Count(); ++i)
            data->Columns()->Items(i)->SetWidth(70 + i);
        PumpDBGrid();
        const TRect from = data->CellRect(data->DataToRawColumn(0), 0);
        const TRect to = data->CellRect(data->DataToRawColumn(2), 0);
        data->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        PumpDBGrid();
        const int x = (from.Left + from.Right) / 2;
        Drag(data, rtl, x, from.Top + 5, (to.Left + to.Right) / 2 - x);
        QStringList order;
        for (int i = 0; i < data->Columns()->Count(); ++i)
            order << data->Columns()->Items(i)->FieldName();
        if (!rtl) {
            ltrOrder = order;
            EXPECT_NE(order.first(), QStringLiteral("Code"));
        } else {
            EXPECT_EQ(order, ltrOrder);
        }
        data->SetBiDiMode(bdLeftToRight);
    }
}

// The thumb of the horizontal scroll bar stands at the mirrored place, and dragged the mirrored
// way it scrolls the grid as far.
TEST_F(MirrorDrag, ScrollBarThumbDraggedTheMirroredWayScrollsAsFar)
{
    auto* data = Place<TDBGridEh>(300, 140);
    data->SetDataSource(src);
    for (int i = 0; i < data->Columns()->Count(); ++i)
        data->Columns()->Items(i)->SetWidth(150);
    auto* grid = PlaceGrid(300, 12, 5);
    for (TCustomGridEh* g : {static_cast<TCustomGridEh*>(data), static_cast<TCustomGridEh*>(grid)}) {
        SCOPED_TRACE(g == data ? "data grid" : "base grid");
        TRect ltrThumb, ltrAfter;
        int64_t ltrPos = 0;
        for (const bool rtl : {false, true}) {
            g->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
            g->SetHorzScrollPos(0);
            PumpDBGrid();
            TScrollBar* bar = g->HorzScrollBarPanelControl()->ScrollBar();
            ASSERT_TRUE(bar->Visible());
            const TRect t = bar->ThumbRect();
            const int x = (t.Left + t.Right) / 2, y = (t.Top + t.Bottom) / 2, dx = rtl ? -30 : 30;
            bar->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(y)));
            bar->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(x + dx), WORD(y)));
            bar->Perform(WM_LBUTTONUP, 0, MAKELPARAM(WORD(x + dx), WORD(y)));
            PumpDBGrid();
            if (!rtl) {
                ltrThumb = t;
                ltrAfter = bar->ThumbRect();
                ltrPos = g->HorzScrollPos();
                EXPECT_GT(ltrPos, 0);
            } else {
                const int w = bar->ClientWidth();
                EXPECT_EQ(t, TRect(w - ltrThumb.Right, ltrThumb.Top, w - ltrThumb.Left, ltrThumb.Bottom));
                EXPECT_EQ(g->HorzScrollPos(), ltrPos);
                // The thumb stands where it stood left to right, mirrored, also after the drag.
                const TRect after = bar->ThumbRect();
                EXPECT_EQ(after, TRect(w - ltrAfter.Right, ltrAfter.Top, w - ltrAfter.Left, ltrAfter.Bottom));
            }
        }
        g->SetBiDiMode(bdLeftToRight);
    }
}

// The edit's buttons: the point mirrored is on the same button, and its press is that button's.
TEST_F(MirrorDrag, EditButtonsAreHitAtTheMirroredPoint)
{
    auto* edit = Place<TDBEditEh>(220, 24);
    edit->EditButton()->SetVisible(true);
    TEditButtonEh* added = edit->EditButtons()->Add();
    added->SetVisible(true);
    added->SetWidth(30);
    TEditButtonEh* clicked = nullptr;
    added->SetOnClick([&](TObject*, bool&) { clicked = added; });
    edit->OnButtonClick = [&](TObject*, bool&) { clicked = edit->EditButton(); };
    PumpDBGrid();
    TEditButtonsBoxEh* box = edit->ButtonsBox();
    for (int line = 0; line < 2; ++line) {
        TControl* b = box->BtnCtlLine(line).EditButtonControl;
        const TPoint p(box->Left() + b->Left() + 3, box->Top() + b->Top() + b->Height() / 2);
        for (const bool rtl : {false, true}) {
            SCOPED_TRACE(testing::Message() << "button " << line << (rtl ? " right to left" : ""));
            edit->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
            PumpDBGrid();
            const TPoint at(rtl ? edit->ClientWidth() - 1 - p.X : p.X, p.Y);
            const TPoint in(at.X - box->Left(), at.Y - box->Top());
            TControl* hit = box->ControlAtPos(in, false, true);
            ASSERT_EQ(hit, b);
            clicked = nullptr;
            const TPoint local(in.X - b->Left(), in.Y - b->Top());
            b->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(local.X), WORD(local.Y)));
            b->Perform(WM_LBUTTONUP, 0, MAKELPARAM(WORD(local.X), WORD(local.Y)));
            PumpDBGrid();
            EXPECT_EQ(clicked, line == 0 ? edit->EditButton() : added);
        }
        edit->SetBiDiMode(bdLeftToRight);
        PumpDBGrid();
    }
}

// The grid's editor: its edit button is hit at the mirrored point and drops its list down from
// the mirrored side, and an item pressed at the mirrored point is the one taken.
TEST_F(MirrorDrag, GridEditorButtonAndListAnswerAtTheMirroredPoint)
{
    TDBGridEh* data = PlaceEditingDataGrid();
    int ltrOffset = 0;
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        data->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        table->First();
        auto* editor = dynamic_cast<TDBAxisGridInplaceEdit*>(ShowGridEditor(data, 1));
        ASSERT_NE(editor, nullptr);
        TEditButtonsBoxEh* box = editor->ButtonsBox();
        ASSERT_TRUE(box->Visible());
        TControl* button = box->BtnCtlLine(0).EditButtonControl;
        // Three pixels inside the button's outer end, where the left-to-right button starts.
        const int ltrX = editor->ClientWidth() - 4;
        const TPoint at(rtl ? editor->ClientWidth() - 1 - ltrX : ltrX, editor->ClientHeight() / 2);
        const TPoint in(at.X - box->Left(), at.Y - box->Top());
        ASSERT_EQ(box->ControlAtPos(in, false, true), button);
        const TPoint local(in.X - button->Left(), in.Y - button->Top());
        button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(local.X), WORD(local.Y)));
        button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(WORD(local.X), WORD(local.Y)));
        PumpDBGrid();
        TPopupListboxEh* list = editor->PickList();
        ASSERT_TRUE(list && list->Visible()) << "the button did not drop the list down";
        TRect e;
        GetControlScreenRect(editor, e);
        const TRect d = list->BoundsRect();
        if (!rtl)
            ltrOffset = d.Left - e.Left;
        else
            EXPECT_EQ(e.Right - d.Right, ltrOffset);
        // The third item, pressed near the left-to-right start of its text.
        const int y = 2 * list->ItemHeight() + list->ItemHeight() / 2;
        const int x = rtl ? list->ClientWidth() - 1 - 6 : 6;
        list->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(y)));
        list->Perform(WM_LBUTTONUP, 0, MAKELPARAM(WORD(x), WORD(y)));
        PumpDBGrid();
        EXPECT_FALSE(list->Visible());
        EXPECT_EQ(editor->Text(), QStringLiteral("Гамма"));
        data->SetEditorMode(false);
        table->Cancel();
        PumpDBGrid();
    }
    data->SetBiDiMode(bdLeftToRight);
}

// A drop-down opens under the edit, from its left edge left to right and from its right edge
// right to left.
TEST_F(MirrorDrag, DropDownsOpenAtTheMirroredSide)
{
    auto* combo = Place<TDBComboBoxEh>(160, 24);
    for (const char* s : {"Первый", "Второй", "Третий"})
        combo->Items()->Add(QString::fromUtf8(s));
    combo->DropDownBox()->SetWidth(240);
    auto* date = Place<TDBDateTimeEditEh>(160, 24);
    date->SetTop(200);
    auto* lookup = Place<TDBLookupComboboxEh>(160, 24);
    lookup->SetTop(250);
    lookup->SetKeyField(QStringLiteral("Code"));
    lookup->SetListField(QStringLiteral("Name"));
    lookup->SetListSource(src);
    lookup->DropDownBox()->SetWidth(240);
    struct Case {
        const char* what;
        TCustomDBEditEh* edit;
        std::function<TWinControl*()> open;
        std::function<void()> close;
    } cases[] = {
        {"combo", combo, [&] { combo->DropDown(); return combo->PopupListbox(); }, [&] { combo->CloseUp(false); }},
        {"date", date, [&]() -> TWinControl* { date->DropDown(); return date->DropDownCalendar(); },
         [&] { date->CloseUp(false); }},
        {"lookup", lookup, [&]() -> TWinControl* { lookup->DropDown(); return lookup->DataList(); },
         [&] { lookup->CloseUp(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int ltrOffset = 0, ltrTop = 0;
        c.edit->SetBiDiMode(bdRightToLeft);
        for (const bool rtl : {false, true}) {
            c.edit->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
            c.edit->SetFocus();
            PumpDBGrid();
            TWinControl* down = c.open();
            PumpDBGrid();
            ASSERT_NE(down, nullptr);
            TRect e;
            GetControlScreenRect(c.edit, e);
            const TRect d = down->BoundsRect();
            if (!rtl) {
                ltrOffset = d.Left - e.Left;
                ltrTop = d.Top - e.Top;
            } else {
                EXPECT_EQ(e.Right - d.Right, ltrOffset);
                EXPECT_EQ(d.Top - e.Top, ltrTop);
            }
            c.close();
            PumpDBGrid();
        }
        c.edit->SetBiDiMode(bdLeftToRight);
    }
}

}  // namespace
