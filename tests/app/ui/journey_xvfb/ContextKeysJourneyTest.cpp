// The program worked from the keyboard alone, under a window manager, keys entering as the
// window system delivers them: the window opens with the keyboard in its first field, Shift+F10
// and the menu key open the focused grid's menu at its current cell (the result grid's check
// marks, the signers list's edits), and Esc closes the enterprise search and the print preview.
#include "support/MenuWaiting.h"
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"

#include "app/ui/uAddUpdDararedSigner.h"
#include "app/ui/uFilterSettings.h"
#include "app/ui/uSearch.h"
#include "components/lookup/DBLookupEh.h"
#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"
#include "platform/vcl/Menus.h"

#include <QMenu>
#include <QMenuBar>

using namespace journey;
using namespace testsupport;

namespace {

class ContextKeysJourney : public ProgramAsMainWindow {
protected:
    void TearDown() override
    {
        if (PreviewForm())
            PreviewForm()->Hide();
        ProgramAsMainWindow::TearDown();
    }

    static bool Active(TCustomForm* f) { return WaitFor([&] { return f->Widget()->isActiveWindow(); }); }
    // The modal form the script is asked about, once it is up and active; nullptr otherwise.
    template <typename T> static T* ActiveForm(TDialogCall& Call)
    {
        auto* form = dynamic_cast<T*>(Call.Form);
        EXPECT_NE(form, nullptr) << Call.Caption.toStdString();
        return form && Active(form) ? form : nullptr;
    }
    static bool HasKeyboard(TWinControl* c)
    {
        return WaitFor([&] { return c->Focused() && QApplication::focusWidget() == c->Widget(); });
    }
    // Tab (or Shift+Tab) pressed until the control has the keyboard, a round of the window at
    // most. (A grid keeps Tab for its columns: the window is left by the other way round.)
    ::testing::AssertionResult TabTo(TWinControl* c, bool Back = false)
    {
        for (int i = 0; i < 40 && !c->Focused(); ++i)
            ServerKey(w->Widget(), Qt::Key_Tab, Back ? Qt::ShiftModifier : Qt::NoModifier);
        if (HasKeyboard(c))
            return ::testing::AssertionSuccess();
        TWinControl* at = Screen->ActiveControl();
        return ::testing::AssertionFailure() << "the keyboard stays in " << (at ? at->Name().toStdString() : "nothing");
    }
    // The date typed into the picker that has the keyboard, its parts in turn.
    void TypeIntoPicker(const QDate& Date)
    {
        QString digits = FormatDateTime(FormatSettings.ShortDateFormat, EncodeDate(Date.year(), Date.month(), Date.day()));
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        ServerType(w->Widget(), digits);
    }
    // The captions of the menu that shows next and where it showed; Keys then choose in it.
    void WhenMenuShowsPress(QStringList* Captions, QPoint* At, std::vector<Qt::Key> Keys)
    {
        WhenMenuShows([=](QMenu* m) {
            for (QAction* a : m->actions())
                if (!a->isSeparator())
                    *Captions << a->text().remove(u'&');
            *At = m->pos();
            for (Qt::Key k : Keys)
                ServerKey(m, k);
        });
    }
    // The screen point of the middle of the grid's current cell.
    static QPoint CurrentCellMiddle(TCustomDBGridEh* Grid)
    {
        const TRect r = Grid->CellRect(Grid->Col(), Grid->Row());
        const TPoint s = Grid->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        return QPoint(s.X, s.Y);
    }
};

// A whole date typed into a date field entered by Tab or Shift+Tab replaces its date, as after a
// click, though the field's keyboard was last on another of its parts ("ПО" typed into before).
TEST_F(ContextKeysJourney, AWholeDateTypedAfterTabOrShiftTabReplacesTheDate)
{
    for (TDateTimePicker* picker : {w->SecondDTP, w->FirstDTP}) {
        const TRect day = picker->PartRect(0);
        ServerClick(picker->Widget(), QPoint((day.Left + day.Right) / 2, (day.Top + day.Bottom) / 2));
        ASSERT_TRUE(HasKeyboard(picker));
        TypeIntoPicker(picker == w->FirstDTP ? QDate(2026, 4, 1) : QDate(2026, 3, 31));
        ASSERT_EQ(picker->FocusedPart(), picker->PartCount() - 1);
    }
    ASSERT_EQ(DateToStr(w->FirstDTP->Date()), QStringLiteral("01.04.2026"));
    ServerKey(w->Widget(), Qt::Key_Tab);
    ASSERT_TRUE(HasKeyboard(w->SecondDTP));
    TypeIntoPicker(QDate(2026, 4, 30));
    EXPECT_EQ(DateToStr(w->SecondDTP->Date()), QStringLiteral("30.04.2026"));
    ServerKey(w->Widget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(HasKeyboard(w->FirstDTP));
    TypeIntoPicker(QDate(2026, 3, 15));
    EXPECT_EQ(DateToStr(w->FirstDTP->Date()), QStringLiteral("15.03.2026"));
    EXPECT_EQ(DateToStr(w->SecondDTP->Date()), QStringLiteral("30.04.2026"));
}

// The whole pass by keys: dates typed from the start, the workbook and the reconciliation by
// Tab and Space, F5 and F6, a row of the saved result ticked through Shift+F10, then the
// signers list reached through F10 and a signer added through the menu key and opened for a
// change through Shift+F10. (The list itself is closed as the window manager's Alt+F4 closes
// it: that key never reaches the program.)
TEST_F(ContextKeysJourney, AKeyboardOnlyPassTicksARowAndEditsTheSignersList)
{
    ASSERT_TRUE(HasKeyboard(w->FirstDTP)) << "the window opened with the keyboard nowhere";
    TypeIntoPicker(model.FirstDate);
    ServerKey(w->Widget(), Qt::Key_Tab);
    ASSERT_TRUE(HasKeyboard(w->SecondDTP));
    TypeIntoPicker(model.SecondDate);
    EXPECT_EQ(DateToStr(w->FirstDTP->Date()), model.FirstDate.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(DateToStr(w->SecondDTP->Date()), model.SecondDate.toString(QStringLiteral("dd.MM.yyyy")));

    ASSERT_TRUE(TabTo(w->LoadExcelFileBtn));
    user.ThenFiles({dir.filePath(QStringLiteral("desk_audit.xlsx"))});
    ServerKey(w->Widget(), Qt::Key_Space);
    ASSERT_TRUE(WaitForJob());
    ASSERT_TRUE(TabTo(w->UpdateBtn, true));
    ServerKey(w->Widget(), Qt::Key_Space);
    ASSERT_TRUE(WaitForJob());
    ASSERT_GT(dm->CompareMemTableEh->RecordCount(), 0);
    user.Then(IDOK);   // "Сохранение завершено"
    ServerKey(w->Widget(), Qt::Key_F5);
    ASSERT_TRUE(WaitForJob());
    ServerKey(w->Widget(), Qt::Key_F6);
    ASSERT_TRUE(WaitForJob());
    ASSERT_TRUE(w->ShowsSavedResult());

    // the first counterparty opened, its first record current, and ticked through its menu
    ASSERT_TRUE(TabTo(Grid()));
    // the first row is the first counterparty's group row: opened (Right) and left for its
    // first record (Down)
    ServerKey(Grid()->Widget(), Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(Grid()->CurGroupDataNode(), Tree()->GetFlatVisibleItem(0));
    ServerKey(Grid()->Widget(), Qt::Key_Right);
    ServerKey(Grid()->Widget(), Qt::Key_Down);
    ASSERT_EQ(Grid()->CurGroupDataNode()->NodeType(), dntDataSetRecordEh);
    TDataSet* saved = GridData(Grid());
    const int64_t id = saved->FieldByName(QStringLiteral("idRecord"))->AsLargeInt();
    const QString hideOf = QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = %1").arg(id);
    ASSERT_FALSE(SqlColumn(hideOf).at(0).AsBoolean());
    const QPoint cell = CurrentCellMiddle(Grid());
    QStringList captions;
    QPoint at;
    WhenMenuShowsPress(&captions, &at, {Qt::Key_Down, Qt::Key_Return});
    ServerKey(Grid()->Widget(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_FALSE(captions.isEmpty()) << "Shift+F10 opened no menu";
    EXPECT_EQ(captions.first(), QStringLiteral("Отметить проверенным"));
    EXPECT_EQ(at, cell) << "the menu stands away from the current cell";
    EXPECT_TRUE(SqlColumn(hideOf).at(0).AsBoolean()) << "the row is not ticked";
    EXPECT_TRUE(saved->FieldByName(QStringLiteral("hide"))->AsBoolean());
    EXPECT_EQ(QApplication::focusWidget(), Grid()->Widget());

    // the signers list through the main menu: F10, over to "Настройки", down to "Фильтры"
    const QString fio = QStringLiteral("Клавишная Вера Павловна");
    QStringList listCaptions, changeCaptions;
    QPoint listAt, listCell;
    QString added, changeCaption, changeFio, changeFilial;
    user.Then([&](TDialogCall& c) {
        auto* list = ActiveForm<TfrmFilterSettings>(c);
        if (!list)
            return int(mrCancel);
        TDBGridEh* grid = list->FilterSettingsDBGridEh;
        EXPECT_TRUE(HasKeyboard(grid)) << "the list opened with the keyboard away from its grid";
        // the menu key: "Добавить", the record typed and saved with Enter
        user.Then([&](TDialogCall& r) {
            auto* record = ActiveForm<TfrmAddUpdDararedSigner>(r);
            if (!record || !HasKeyboard(record->FilialEdit))
                return int(mrCancel);
            ServerType(record->Widget(), QStringLiteral("77"));
            ServerKey(record->Widget(), Qt::Key_Tab);
            ServerType(record->Widget(), fio);
            added = record->FIOEdit->Text();
            ServerKey(record->Widget(), Qt::Key_Return);
            return int(mrNone);
        });
        listCell = CurrentCellMiddle(grid);
        WhenMenuShowsPress(&listCaptions, &listAt, {Qt::Key_Down, Qt::Key_Return});
        ServerKey(grid->Widget(), Qt::Key_Menu);
        // Shift+F10 on the new entry: "Изменить" opens it, Esc leaves it as it was
        EXPECT_TRUE(dm->SelectDararedSingersQ->Locate(QStringLiteral("fio"), Variant(fio), {}));
        WaitEvents(30);
        user.Then([&](TDialogCall& r) {
            auto* record = ActiveForm<TfrmAddUpdDararedSigner>(r);
            if (!record)
                return int(mrCancel);
            changeCaption = record->Caption();
            changeFilial = record->FilialEdit->Text();
            changeFio = record->FIOEdit->Text();
            ServerKey(record->Widget(), Qt::Key_Escape);
            return int(mrNone);
        });
        QPoint changeAt;
        WhenMenuShowsPress(&changeCaptions, &changeAt, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
        ServerKey(grid->Widget(), Qt::Key_F10, Qt::ShiftModifier);
        return int(mrCancel);
    });
    ServerKey(w->Widget(), Qt::Key_F10);
    ServerKey(w->Widget(), Qt::Key_Right);
    ServerKey(w->Widget(), Qt::Key_Right);
    ServerKey(w->Widget(), Qt::Key_Down);
    auto* settings = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(settings, nullptr) << "Down dropped no menu";
    EXPECT_EQ(settings->menuAction()->text().remove(u'&'), QStringLiteral("Настройки"));
    ServerKey(settings, Qt::Key_Return);

    ASSERT_EQ(user.Calls.size(), 5u) << "the open dialog, the save box, the list, its record twice";
    EXPECT_EQ(listCaptions, (QStringList{QStringLiteral("Добавить"), QStringLiteral("Изменить"), QStringLiteral("Удалить")}));
    EXPECT_EQ(listAt, listCell) << "the list's menu stands away from its current cell";
    EXPECT_EQ(added, fio);
    EXPECT_EQ(SqlColumn(QStringLiteral("SELECT COUNT(*) FROM DararedSigners WHERE filial = 77 AND fio = '%1'").arg(fio))
                  .at(0)
                  .AsInt64(),
              1);
    EXPECT_EQ(changeCaptions, listCaptions);
    EXPECT_EQ(changeCaption, QStringLiteral("Обновление записи"));
    EXPECT_EQ(changeFilial, QStringLiteral("77"));
    EXPECT_EQ(changeFio, fio);
}

// Either list dialog opens its grid's menu at the current row for either key.
TEST_F(ContextKeysJourney, BothListsOpenTheirMenuAtTheCurrentRowForEitherKey)
{
    dm->InsertDararedSigner(int16_t(5), QStringLiteral("Списочная Анна Олеговна"));
    dm->InsertZeroExclude(int16_t(5), QStringLiteral("0123456789012345678901234"));
    struct Case {
        const char* What;
        TMenuItem* Command;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
    } cases[] = {
        {"signers, the menu key", w->FilterSettingsMMBtn, Qt::Key_Menu, Qt::NoModifier},
        {"signers, Shift+F10", w->FilterSettingsMMBtn, Qt::Key_F10, Qt::ShiftModifier},
        {"zero exclusions, the menu key", w->ZeroExcludeMMBtn, Qt::Key_Menu, Qt::NoModifier},
        {"zero exclusions, Shift+F10", w->ZeroExcludeMMBtn, Qt::Key_F10, Qt::ShiftModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QStringList captions;
        QPoint at, cell;
        user.Then([&](TDialogCall& call) {
            auto* form = ActiveForm<TCustomForm>(call);
            if (!form)
                return int(mrCancel);
            TDBGridEh* grid = nullptr;
            for (int i = 0; i < form->ComponentCount() && !grid; ++i)
                grid = dynamic_cast<TDBGridEh*>(form->Components(i));
            if (!grid || !HasKeyboard(grid))
                return int(mrCancel);
            cell = CurrentCellMiddle(grid);
            WhenMenuShowsPress(&captions, &at, {Qt::Key_Escape});
            ServerKey(grid->Widget(), c.Key, c.Mods);
            return int(mrCancel);
        });
        c.Command->Click();
        EXPECT_EQ(captions,
                  (QStringList{QStringLiteral("Добавить"), QStringLiteral("Изменить"), QStringLiteral("Удалить")}));
        EXPECT_EQ(at, cell);
    }
}

// Esc closes the enterprise search as a Cancel button would; what it selected stays.
TEST_F(ContextKeysJourney, EscClosesTheSearchDialog)
{
    TModalResult afterEsc = mrNone;
    bool closed = false;
    user.Then([&](TDialogCall& c) {
        auto* search = ActiveForm<TfrmSearch>(c);
        if (!search || !HasKeyboard(search->SearchEdit))
            return int(mrCancel);
        ServerType(search->Widget(), QStringLiteral("хлеб"));
        ServerKey(search->Widget(), Qt::Key_Return);
        ServerKey(search->Widget(), Qt::Key_Escape);
        closed = WaitFor([&] { return search->ModalResult() != mrNone; });
        afterEsc = search->ModalResult();
        return int(mrNone);
    });
    ASSERT_TRUE(TabTo(w->SearchBtn));
    ServerKey(w->Widget(), Qt::Key_Space);
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_TRUE(closed) << "Esc left the dialog open";
    EXPECT_EQ(afterEsc, mrCancel);
    EXPECT_TRUE(w->PredprDBLCBEh->Text().contains(QStringLiteral("Хлеб"))) << w->PredprDBLCBEh->Text().toStdString();
}

// Esc closes the print preview once its pages are made.
TEST_F(ContextKeysJourney, EscClosesThePrintPreview)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_TRUE(TabTo(Grid()));
    ServerKey(Grid()->Widget(), Qt::Key_P, Qt::ControlModifier);
    TPreviewFormEh* preview = PreviewForm();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(WaitFor([&] { return preview->Widget()->isVisible() && !PrinterPreview()->Printing(); }, 30000));
    ASSERT_TRUE(Active(preview));
    ServerKey(preview->Widget(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !preview->Widget()->isVisible(); })) << "Esc left the preview open";
    EXPECT_FALSE(preview->Visible());
}

}  // namespace
