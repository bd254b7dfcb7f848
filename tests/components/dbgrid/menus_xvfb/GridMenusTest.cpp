// The grid's menus and overlay on a real X server: which menu a cell offers (a title's, the
// column's, the grid's, the aggregate menu of a group footer cell, the shared menu built anew),
// the indicator title's menu and its visible-columns list, the indicator title selecting all,
// highlight requests painted in cells, and the "Loading..." overlay with its fade frames.
#include "support/GridOnXServer.h"
#include "support/MenuWaiting.h"
#include "support/ServerKeyboard.h"

#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PopupMenus.h"

#include <QAction>
#include <QMenu>

using namespace testsupport;

namespace {

// Keeps the frames of the overlay's fades.
class FrameKeepingGrid : public TDBGridEh {
    DOV_PERSISTENT(FrameKeepingGrid, TDBGridEh)
public:
    explicit FrameKeepingGrid(TComponent* AOwner) : TDBGridEh(AOwner) {}
    struct TFrame {
        QImage Picture;
        int Alpha;
    };
    std::vector<TFrame> Frames;

protected:
    void LoadingFrameShown(TBitmap* Frame, int Alpha) override
    {
        Frames.push_back({Frame->ToImage(), Alpha});
        TDBGridEh::LoadingFrameShown(Frame, Alpha);
    }
};
DOV_PUBLISHED(FrameKeepingGrid) {}

class GridMenus : public GridOnXServer {
protected:
    TPopupMenu* gridMenu = nullptr;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Sum"), ftFloat}, {QStringLiteral("Kind"), ftString, 5}},
                 500, 260);
        table->AppendRecord({Variant(1), Variant(QStringLiteral("Альфа")), Variant(10.5), Variant(QStringLiteral("A"))});
        table->AppendRecord({Variant(2), Variant(QStringLiteral("Бета")), Variant(20.0), Variant(QStringLiteral("B"))});
        table->AppendRecord({Variant(3), Variant(QStringLiteral("Гамма")), Variant(4.0), Variant(QStringLiteral("A"))});
        table->First();
        gridMenu = MakeMenu(QStringLiteral("GridMenu"), {QStringLiteral("Отметить"), QStringLiteral("Снять")});
        grid->SetPopupMenu(gridMenu);
        ShowAndFocus(form.get(), grid);
        grid->SetFocus();
        WaitEvents(50);
    }
    TPopupMenu* MakeMenu(const QString& Name, const QStringList& Captions)
    {
        auto* menu = Create<TPopupMenu>(form.get());
        menu->SetName(Name);
        for (const QString& c : Captions) {
            auto* item = Create<TMenuItem>(menu);
            item->Caption = c;
            menu->Items()->Add(item);
        }
        return menu;
    }
    static QStringList Captions(TPopupMenu* Menu)
    {
        QStringList out;
        for (int i = 0; Menu && i < Menu->Items()->Count(); ++i)
            out << Menu->Items()->Items(i)->Caption;
        return out;
    }
    TDBGridEhCellPopupInfo At(int ACol, int ARow) { return grid->CellPopupInfo(CellPoint(ACol, ARow)); }
    TPopupMenu* MenuAt(int ACol, int ARow) { return grid->InternalGetCellPopupMenu(At(ACol, ARow)); }
    void RightClick(TPoint P)
    {
        QWidget* w = grid->Widget();
        const QPointF at(P.X, P.Y);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(P.X, P.Y), w->mapToGlobal(QPoint(P.X, P.Y)));
        QApplication::sendEvent(w, &menu);
        WaitEvents(20);
    }
    // A group level on Kind with one visible footer whose items may be changed by the user.
    TGridDataGroupFooterEh* GroupByKind()
    {
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        groups->SetDefaultStateExpanded(true);
        TGridDataGroupFooterEh* footer = groups->Footers()->Add();
        footer->SetVisible(true);
        auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add());
        level->SetColumn(Column(QStringLiteral("Kind")));
        groups->SetActive(true);
        for (int i = 0; i < footer->ColumnItems()->Count(); ++i)
            footer->ColumnItems()->Items(i)->SetRunTimeCustomizable(true);
        WaitEvents(30);
        return footer;
    }
    int FirstFooterRow()
    {
        for (int r = 0; r < grid->RowCount() - grid->TopDataOffset(); ++r)
            if (TGroupDataTreeNodeEh* n = grid->GroupDataNodeOfRow(r); n && n->NodeType() == dntDataGroupFooterEh)
                return r + grid->TopDataOffset();
        return -1;
    }
};

TEST_F(GridMenus, ATitleCellOffersTheTitlesMenuThenTheColumnsThenTheGrids)
{
    const int nameCol = RawCol(QStringLiteral("Name"));
    EXPECT_EQ(MenuAt(nameCol, 0), gridMenu);
    TPopupMenu* columnMenu = MakeMenu(QStringLiteral("ColumnMenu"), {QStringLiteral("Столбец")});
    Column(QStringLiteral("Name"))->SetPopupMenu(columnMenu);
    EXPECT_EQ(MenuAt(nameCol, 0), columnMenu);
    EXPECT_EQ(MenuAt(nameCol, grid->TopDataOffset()), columnMenu);
    TPopupMenu* titlesMenu = MakeMenu(QStringLiteral("TitlesMenu"), {QStringLiteral("Заголовки")});
    grid->TitleParams()->SetPopupMenu(titlesMenu);
    EXPECT_EQ(MenuAt(nameCol, 0), titlesMenu);
    EXPECT_EQ(MenuAt(nameCol, grid->TopDataOffset()), columnMenu) << "a data cell keeps the column's menu";
    EXPECT_EQ(MenuAt(RawCol(QStringLiteral("Code")), grid->TopDataOffset()), gridMenu);
}

TEST_F(GridMenus, ARightClickPopsTheCellsMenuUp)
{
    QStringList shown;
    WhenMenuShows([&](QMenu* m) {
        for (QAction* a : m->actions())
            shown << a->text();
        m->close();
    });
    RightClick(CellPoint(RawCol(QStringLiteral("Name")), grid->TopDataOffset() + 1));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Отметить"), QStringLiteral("Снять")}));
}

// The grid's menu freed before the grid: the grid lets it go, and a right click on a cell shows
// no menu (it used to pop up the freed one).
TEST_F(GridMenus, ARightClickAfterTheGridsMenuIsFreedShowsNoMenu)
{
    delete gridMenu;
    gridMenu = nullptr;
    EXPECT_EQ(grid->PopupMenu(), nullptr);
    int shows = 0;
    WhenMenuShows([&](QMenu* m) {
        ++shows;
        m->close();
    });
    RightClick(CellPoint(RawCol(QStringLiteral("Name")), grid->TopDataOffset() + 1));
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(GridMenus, BuiltOnPopupTheSharedMenuHoldsCopiesASeparatorAndTheIndicatorItems)
{
    grid->PopupMenuParams()->BuildMenuOnPopup = true;
    grid->PopupMenuParams()->UseIndicatorMenu = true;
    TPopupMenu* menu = MenuAt(RawCol(QStringLiteral("Name")), grid->TopDataOffset());
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu, gridMenu);
    EXPECT_EQ(menu->Name(), QStringLiteral("DBGridEhGlobalPopupMenu"));
    EXPECT_EQ(Captions(menu), (QStringList{QStringLiteral("Отметить"), QStringLiteral("Снять"), QStringLiteral("-"),
                                           QStringLiteral("Видимые столбцы"), QStringLiteral("Вырезать"),
                                           QStringLiteral("Копировать"), QStringLiteral("Вставить"),
                                           QStringLiteral("Удалить"), QStringLiteral("Выбрать все")}));
    EXPECT_NE(menu->Items()->Items(0), gridMenu->Items()->Items(0)) << "a copy, not the grid menu's item";
    // Built again, it holds the same items once.
    menu = MenuAt(RawCol(QStringLiteral("Code")), grid->TopDataOffset());
    EXPECT_EQ(Captions(menu).size(), 9);
}

TEST_F(GridMenus, AGroupFooterCellOffersTheAggregatesItsColumnCanApply)
{
    GroupByKind();
    const int row = FirstFooterRow();
    ASSERT_GE(row, 0);
    TPopupMenu* numbers = MenuAt(RawCol(QStringLiteral("Sum")), row);
    EXPECT_EQ(Captions(numbers), (QStringList{QStringLiteral("Sum"), QStringLiteral("Max"), QStringLiteral("Min"),
                                              QStringLiteral("Count"), QStringLiteral("Average"),
                                              QStringLiteral("(Empty)")}));
    TPopupMenu* texts = MenuAt(RawCol(QStringLiteral("Name")), row);
    EXPECT_EQ(Captions(texts), (QStringList{QStringLiteral("Max"), QStringLiteral("Min"), QStringLiteral("Count"),
                                            QStringLiteral("(Empty)")}));
    // A right click and "Sum" on the menu: the footer sums the column.
    TGridDataGroupFooterColumnItemEh* item = grid->GroupFooterItemAt(At(RawCol(QStringLiteral("Sum")), row));
    ASSERT_NE(item, nullptr);
    WhenMenuShows([](QMenu* m) { ClickMenuAction(m, m->actions().at(0)); });
    RightClick(CellPoint(RawCol(QStringLiteral("Sum")), row));
    EXPECT_EQ(item->ValueType(), gfvSumEh);
    EXPECT_EQ(VarToStr(item->AggrValue(grid->GroupDataNodeOfRow(row - grid->TopDataOffset()))), QStringLiteral("14,5"));
}

TEST_F(GridMenus, TheIndicatorTitleButtonOpensItsMenuUnderTheCell)
{
    grid->IndicatorTitle()->TitleButton = true;
    QStringList shown;
    QStringList enabled;
    bool down = false;
    WhenMenuShows([&](QMenu* m) {
        down = grid->IndicatorTitleDown();
        for (QAction* a : m->actions()) {
            const QString caption = a->text().section(u'\t', 0, 0);
            shown << caption;
            if (a->isEnabled())
                enabled << caption;
        }
        m->close();
    });
    MouseClick(CellPoint(0, 0));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Видимые столбцы"), QStringLiteral("Вырезать"),
                                  QStringLiteral("Копировать"), QStringLiteral("Вставить"), QStringLiteral("Удалить"),
                                  QStringLiteral("Выбрать все")}));
    // The clipboard items wait for the grid's edit actions.
    EXPECT_EQ(enabled, (QStringList{QStringLiteral("Видимые столбцы")}));
    EXPECT_TRUE(down) << "the title is drawn pressed while its menu is up";
    EXPECT_FALSE(grid->IndicatorTitleDown());
}

// Stands in for the export unit's clipboard operations: counts the calls by kind.
int gEditCalls[4] = {};
template <int Kind>
void CountEditCall(TCustomDBGridEh*, bool)
{
    ++gEditCalls[Kind];
}

TEST_F(GridMenus, TheIndicatorTitleItemsRunTheGridsEditActionsWhenTheyAreOffered)
{
    const TDBGridEhEditActionProcs saved = DBGridEhEditActions;
    DBGridEhEditActions = {CountEditCall<0>, CountEditCall<1>, CountEditCall<2>, CountEditCall<3>};
    std::fill(std::begin(gEditCalls), std::end(gEditCalls), 0);
    grid->SetEditActions(TGridEditActionsEh{geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh, geaSelectAllEh});
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    grid->SelectedRows()->SetCurrentRowSelected(true);
    Clipboard()->SetAsText(QStringLiteral("4\tДельта"));
    TPopupMenu* menu = nullptr;
    grid->BuildIndicatorTitleMenu(menu);
    // Cut, copy, paste, delete and select all, after the visible-columns item.
    std::string offered;
    for (int i = 1; i < menu->Items()->Count(); ++i)
        offered += menu->Items()->Items(i)->Enabled() ? '+' : '-';
    EXPECT_EQ(offered, std::string(5, '+'));
    for (int i = 1; i <= 4; ++i)
        menu->Items()->Items(i)->Click();
    EXPECT_EQ(std::vector<int>(std::begin(gEditCalls), std::end(gEditCalls)), (std::vector<int>{1, 1, 1, 1}))
        << "cut, copy, paste and delete each ran once";
    menu->Items()->Items(5)->Click();
    EXPECT_EQ(grid->Selection()->SelectionType(), gstAll);
    // An action the grid does not allow is offered disabled and does nothing.
    grid->SetEditActions(TGridEditActionsEh{geaSelectAllEh});
    menu = nullptr;
    grid->BuildIndicatorTitleMenu(menu);
    EXPECT_FALSE(menu->Items()->Items(2)->Enabled());
    menu->Items()->Items(2)->Click();
    EXPECT_EQ(gEditCalls[1], 1);
    DBGridEhEditActions = saved;
}

TEST_F(GridMenus, BuildingIntoAMenuWithItemsAddsASeparatorFirst)
{
    TPopupMenu* menu = MakeMenu(QStringLiteral("Own"), {QStringLiteral("Один"), QStringLiteral("Два")});
    grid->BuildIndicatorTitleMenu(menu);
    EXPECT_EQ(Captions(menu), (QStringList{QStringLiteral("Один"), QStringLiteral("Два"), QStringLiteral("-"),
                                           QStringLiteral("Видимые столбцы"), QStringLiteral("Вырезать"),
                                           QStringLiteral("Копировать"), QStringLiteral("Вставить"),
                                           QStringLiteral("Удалить"), QStringLiteral("Выбрать все")}));
}

TEST_F(GridMenus, UntickingAColumnHidesItButTheLastVisibleColumnStays)
{
    TPopupMenu* menu = nullptr;
    grid->BuildIndicatorTitleMenu(menu);
    TMenuItem* columns = menu->Items()->Items(0);
    ASSERT_EQ(columns->Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(columns->Items(i)->Checked);
    for (int i = 0; i < 4; ++i)
        columns->Items(i)->Click();
    EXPECT_FALSE(Column(QStringLiteral("Code"))->Visible());
    EXPECT_FALSE(Column(QStringLiteral("Name"))->Visible());
    EXPECT_FALSE(Column(QStringLiteral("Sum"))->Visible());
    EXPECT_TRUE(Column(QStringLiteral("Kind"))->Visible()) << "the last visible column";
    EXPECT_TRUE(columns->Items(3)->Checked);
    columns->Items(0)->Click();
    EXPECT_TRUE(Column(QStringLiteral("Code"))->Visible());
}

// The list of visible columns stays open as its items are clicked: a double click on one is two
// clicks, the column as it was; a single click hides it. The mouse and Esc through the X server.
TEST_F(GridMenus, ADoubleClickOnAVisibleColumnsItemIsTwoClicks)
{
    TServerPointer mouse;
    TServerKeyboard keyboard;
    ASSERT_TRUE(mouse.Available()) << "the X server has no test extension";
    const xcb_keycode_t esc = keyboard.KeyCodeOf(0xff1b);
    const auto centre = [](QMenu* m, QAction* a) { return m->mapToGlobal(MenuItemGeometry(m, a).center()); };
    grid->IndicatorTitle()->TitleButton = true;
    for (const auto& [clicks, visible] : {std::pair{1, false}, std::pair{2, true}}) {
        SCOPED_TRACE(clicks);
        Column(QStringLiteral("Code"))->SetVisible(true);
        bool listed = false;
        WhenMenuShows([&](QMenu* m) {
            QMenu* list = m->actions().at(0)->menu();
            WhenMenuShows(
                [&](QMenu* l) {
                    listed = true;
                    mouse.Click(centre(l, l->actions().at(0)), clicks);
                    // the list, then the menu, closes once the clicks are taken
                    keyboard.Click(esc);
                    keyboard.Click(esc);
                },
                [list](QMenu* shown) { return shown == list; });
            mouse.Click(centre(m, m->actions().at(0)));
        });
        // apart from the click that opened the menu before, so that the grid sees no double click
        WaitEvents(int(GetDoubleClickTime()) + 50);
        const TRect corner = grid->CellRect(0, 0);
        mouse.Click(grid->Widget()->mapToGlobal(QPoint((corner.Left + corner.Right) / 2, (corner.Top + corner.Bottom) / 2)));
        ASSERT_TRUE(WaitFor([&] { return listed && !QApplication::activePopupWidget(); }));
        EXPECT_EQ(Column(QStringLiteral("Code"))->Visible(), visible);
    }
}

TEST_F(GridMenus, WithoutATitleButtonTheIndicatorTitleSelectsAllAndClears)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    // Each press apart from the one before, so that none is a double click.
    const auto press = [&] {
        WaitEvents(int(GetDoubleClickTime()) + 50);
        MouseClick(CellPoint(0, 0));
    };
    press();
    EXPECT_EQ(grid->Selection()->SelectionType(), gstAll);
    press();
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
    // Rows alone allowed: all rows become selected.
    grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstRecordBookmarks});
    press();
    EXPECT_EQ(grid->Selection()->SelectionType(), gstRecordBookmarks);
    EXPECT_EQ(grid->SelectedRows()->Count(), 3);
}

TEST_F(GridMenus, AHighlightRequestPaintsItsTextInItsColumnsOnly)
{
    TGridHighlightTextParamsEh request;
    request.SearchText = QStringLiteral("а");
    request.ColumnsList()->Add(Column(QStringLiteral("Name")));
    const uint32_t light = PixelOf(TColor(0x0096FFFF));
    auto countIn = [&](const QImage& shot, const char* Field) {
        int n = 0;
        for (int r = 0; r < 3; ++r) {
            const TRect cell = grid->CellRect(RawCol(QString::fromLatin1(Field)), grid->TopDataOffset() + r);
            for (int y = cell.Top; y < cell.Bottom; ++y)
                for (int x = cell.Left; x < cell.Right; ++x)
                    if ((shot.pixel(x, y) & 0xFFFFFF) == light)
                        ++n;
        }
        return n;
    };
    grid->AddHighlightTextParams(&request);
    grid->AddHighlightTextParams(&request);
    EXPECT_EQ(grid->HighlightTextParamsList().size(), 1u) << "added once";
    WaitEvents(80);
    QImage shot = SettledShot(grid);
    EXPECT_GT(countIn(shot, "Name"), 30);
    EXPECT_EQ(countIn(shot, "Kind"), 0);
    grid->RemoveHighlightTextParams(&request);
    WaitEvents(80);
    shot = SettledShot(grid);
    EXPECT_EQ(countIn(shot, "Name"), 0);
}

// ---------------------------------------------------------------- the loading overlay

class LoadingOverlay : public GridMenus {
protected:
    FrameKeepingGrid* keeping = nullptr;
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        GridMenus::SetUp();
        // The same rows in a grid that keeps its fade frames.
        keeping = Create<FrameKeepingGrid>(form.get());
        keeping->SetParent(form.get());
        keeping->SetBounds(grid->Left(), grid->Top(), grid->Width(), grid->Height());
        keeping->SetDataSource(grid->DataSource());
        grid->SetVisible(false);
        WaitEvents(50);
    }
    static int Channel(uint32_t Pixel, int Shift) { return int((Pixel >> Shift) & 0xFF); }
    // Whether two pictures agree within a rounding in every channel of every pixel.
    static bool Near(const QImage& A, const QImage& B, int Tolerance, QString& Where)
    {
        if (A.size() != B.size()) {
            Where = QStringLiteral("sizes");
            return false;
        }
        for (int y = 0; y < A.height(); ++y)
            for (int x = 0; x < A.width(); ++x)
                for (int s : {0, 8, 16})
                    if (std::abs(Channel(A.pixel(x, y), s) - Channel(B.pixel(x, y), s)) > Tolerance) {
                        Where = QStringLiteral("%1,%2").arg(x).arg(y);
                        return false;
                    }
        return true;
    }
    // From and To mixed as a frame of alpha A mixes them over the window colour.
    static QImage Mix(const QImage& From, const QImage& To, int A)
    {
        QImage out(To.size(), QImage::Format_RGB32);
        const uint32_t window = PixelOf(clWindow);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                uint32_t p = 0;
                for (int s : {0, 8, 16}) {
                    const double w = Channel(window, s);
                    const double under = w + (Channel(From.pixel(x, y), s) - w) * (255 - A) / 255.0;
                    const double over = under + (Channel(To.pixel(x, y), s) - under) * A / 255.0;
                    p |= uint32_t(std::lround(over)) << s;
                }
                out.setPixel(x, y, p | 0xFF000000);
            }
        return out;
    }
};

TEST_F(LoadingOverlay, NestedStartsNeedAsManyFinishes)
{
    keeping->StartLoadingStatus(QString(), 0);
    EXPECT_TRUE(keeping->ShowingLoadingMode());
    EXPECT_EQ(keeping->LoadingModeText(), QStringLiteral("Loading..."));
    keeping->StartLoadingStatus(QStringLiteral("Сверка..."), 0);
    EXPECT_EQ(keeping->LoadingModeCallCount(), 2);
    keeping->FinishLoadingStatus(0);
    EXPECT_TRUE(keeping->ShowingLoadingMode()) << "one finish of two";
    ASSERT_NE(keeping->LoadingModeBitmap(), nullptr);
    keeping->FinishLoadingStatus(0);
    EXPECT_FALSE(keeping->ShowingLoadingMode());
    EXPECT_EQ(keeping->LoadingModeBitmap(), nullptr);
    // A finish without a start only counts.
    keeping->FinishLoadingStatus(0);
    EXPECT_EQ(keeping->LoadingModeCallCount(), 0);
}

TEST_F(LoadingOverlay, TheOverlayShadesTheGridAndBoxesTheCaption)
{
    const QImage before = keeping->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    keeping->StartLoadingStatus(QStringLiteral("Загрузка"), 0);
    WaitEvents(50);
    const QImage overlay = keeping->LoadingModeBitmap()->ToImage().convertToFormat(QImage::Format_RGB32);
    const QImage screen = SettledShot(keeping);
    QString where;
    EXPECT_TRUE(Near(screen, overlay, 0, where)) << "the grid shows the overlay alone, off at " << where.toStdString();
    // Far from the box: the grid's picture over grey at 102 of 255.
    const QPoint far(8, overlay.height() - 8);
    for (int s : {0, 8, 16}) {
        const double expected = 128 + (Channel(before.pixel(far), s) - 128) * 102 / 255.0;
        EXPECT_NEAR(Channel(overlay.pixel(far), s), expected, 2.0);
    }
    // In the middle: the box in the grid colour with the caption, framed half way between the
    // font and the grid colour.
    const QPoint centre(overlay.width() / 2, overlay.height() / 2);
    int dark = 0;
    for (int x = centre.x() - 40; x < centre.x() + 40; ++x)
        if (Channel(overlay.pixel(x, centre.y()), 8) < 100)
            ++dark;
    EXPECT_GT(dark, 3) << "caption strokes";
    // The frame's sides are the outermost frame-coloured pixels of the middle row (the caption's
    // smoothed strokes may take the same colour between them); just inside the left side, where
    // no caption reaches, the frame shows above and below only.
    const uint32_t frame = PixelOf(BlendColors(keeping->Font()->GetColor(), keeping->Color(), 128)) & 0xFFFFFF;
    int left = -1, right = -1;
    for (int x = 0; x < overlay.width(); ++x)
        if ((overlay.pixel(x, centre.y()) & 0xFFFFFF) == frame) {
            if (left < 0)
                left = x;
            right = x;
        }
    ASSERT_GE(left, 0) << "no frame";
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font()->Assign(keeping->Font());
    const TSize caption = measure.Canvas()->TextExtent(QStringLiteral("Загрузка"));
    EXPECT_NEAR(right - left + 1, caption.cx + 12, 1) << "5 pixels of room and the frame on each side";
    // Up and down from the middle, just inside the left side where no caption reaches: the box
    // in the grid colour up to the frame, 2 pixels taller than the caption plus the room.
    const uint32_t boxColour = PixelOf(keeping->Color()) & 0xFFFFFF;
    const auto frameFrom = [&](int Step) {
        int y = centre.y();
        while (y > 0 && y < overlay.height() - 1 && (overlay.pixel(left + 2, y) & 0xFFFFFF) == boxColour)
            y += Step;
        return y;
    };
    const int top = frameFrom(-1), bottom = frameFrom(1);
    EXPECT_EQ(overlay.pixel(left + 2, top) & 0xFFFFFF, frame);
    EXPECT_EQ(overlay.pixel(left + 2, bottom) & 0xFFFFFF, frame);
    EXPECT_NEAR(bottom - top + 1, caption.cy + 2 + 12, 1) << "the box as tall as the caption and 2 pixels";
    keeping->FinishLoadingStatus(0);
}

TEST_F(LoadingOverlay, EachFadeFrameMixesTheOldPictureIntoTheNewByItsAlpha)
{
    const QImage before = keeping->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    keeping->StartLoadingStatus(QString(), 200);
    const QImage overlay = keeping->LoadingModeBitmap()->ToImage().convertToFormat(QImage::Format_RGB32);
    // How many frames fit in the fade depends on how long each takes: on a loaded machine the
    // first may use the whole time, so one frame is enough here.
    ASSERT_FALSE(keeping->Frames.empty());
    int last = 0;
    for (const auto& f : keeping->Frames) {
        EXPECT_GT(f.Alpha, last) << "alphas grow";
        last = f.Alpha;
        QString where;
        EXPECT_TRUE(Near(f.Picture.convertToFormat(QImage::Format_RGB32), Mix(before, overlay, f.Alpha), 3, where))
            << "frame of alpha " << f.Alpha << " off at " << where.toStdString();
    }
    EXPECT_LE(last, 255);
    keeping->Frames.clear();
    keeping->FinishLoadingStatus(200);
    ASSERT_FALSE(keeping->Frames.empty());
    WaitEvents(50);
    const QImage after = keeping->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const auto& f : keeping->Frames) {
        QString where;
        EXPECT_TRUE(Near(f.Picture.convertToFormat(QImage::Format_RGB32), Mix(overlay, after, f.Alpha), 3, where))
            << "closing frame of alpha " << f.Alpha << " off at " << where.toStdString();
    }
}

}  // namespace

namespace {

// The visible-columns list built, then columns deleted or made anew before an item is clicked:
// an item whose column is gone does nothing, the others still toggle their own column.
TEST_F(GridMenus, AVisibleColumnsItemOfAColumnGoneDoesNothing)
{
    TPopupMenu* menu = nullptr;
    grid->BuildIndicatorTitleMenu(menu);
    TMenuItem* columns = menu->Items()->Items(0);
    ASSERT_EQ(columns->Count(), 4);
    grid->Columns()->Delete(0);  // Code
    columns->Items(0)->Click();
    EXPECT_TRUE(columns->Items(0)->Checked);
    columns->Items(1)->Click();
    EXPECT_FALSE(Column(QStringLiteral("Name"))->Visible());
    EXPECT_FALSE(columns->Items(1)->Checked);

    grid->Columns()->Clear();
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Code"));
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Sum"));
    for (int i = 0; i < 4; ++i)
        columns->Items(i)->Click();
    EXPECT_TRUE(grid->Columns()->Items(0)->Visible());
    EXPECT_TRUE(grid->Columns()->Items(1)->Visible());
}

}  // namespace
