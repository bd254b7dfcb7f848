// The program as a user meets it, on the real X server, its window shown at a fixed size.
// Everything the user does goes in as mouse and key events to the window's widgets; the
// dialog script answers the file dialogs and message boxes.
#pragma once

#include "support/XvfbEnvironment.h"

#include "components/dbgrid/DBGridEh.h"
#include "components/memtable/MemTableEh.h"
#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"
#include "platform/ado/ADODB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "support/ProgramFixture.h"
#include "support/ScreenPictures.h"
#include "support/QStringPrint.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QRegularExpression>
#include <QWidget>
#include <functional>
#include <map>
#include <gtest/gtest.h>

namespace journey {

// The window's client area as the form resource gives it, so pictures compare.
constexpr int kClientWidth = 1087, kClientHeight = 669;
// Columns of the result grid: the tick box ("Пров."), the e-invoice's number, its date, the
// place of the tax statement (the one before the tick box).
constexpr int kCheckColumn = 16, kNumberColumn = 1, kDocDateColumn = 7, kPlaceColumn = 15;

class ProgramOnXServer : public ::testing::Test, protected testsupport::TProgramUnderTest {
protected:
    // The branch "Config.ini" names (branch mode); empty for the head body.
    QString Branch;
    // How many branches the organisation has (numbered from 2).
    int Branches = 2;

    void SetUp() override
    {
        if (!testsupport::XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        // the program draws in its forms' faces, as it does once started
        RegisterFormFonts();
        // a blinking caret would make every picture a gamble
        QApplication::setCursorFlashTime(0);
    }

    // The catalogs of a small organisation, then the program as it starts. The window centres
    // itself as it shows, so its size is set before: a window made larger once shown would
    // reach past the screen's edge.
    void StartProgram(int Size = 4, int ClientWidth = kClientWidth, int ClientHeight = kClientHeight)
    {
        demo::TDemoOptions o;
        o.Size = Size;
        o.Filial = Branch;
        o.Branches = Branches;
        ASSERT_NO_FATAL_FAILURE(WriteCatalogs(o));
        ASSERT_NO_FATAL_FAILURE(StartDataModule());
        OpenWindow();
        w->SetClientWidth(ClientWidth);
        w->SetClientHeight(ClientHeight);
        w->Show();
        testsupport::WaitEvents(300);
        testsupport::ActivateUntil(w->Widget(), [&] { return w->Widget()->isActiveWindow(); });
    }

    void TearDown() override
    {
        CloseProgram();
        testsupport::WaitEvents(50);
    }

    // Waits until the job a command started has handed the window back, and lets the
    // screen catch up.
    bool WaitForJob()
    {
        const bool ended = TProgramUnderTest::WaitForJob();
        testsupport::WaitEvents(100);
        return ended;
    }

    // ---- the user's hands ----

    // The control given the keyboard once its window is active (a window just shown or given
    // back may not be yet): keys sent before would go elsewhere. False when it never came.
    static bool GiveKeyboard(TWinControl* c)
    {
        QWidget* widget = c->Widget();
        return testsupport::ActivateUntil(
            widget->window(), [&] { return widget->window()->isActiveWindow() && QApplication::focusWidget() == widget; },
            [&] { c->SetFocus(); });
    }

    static QPoint Global(TControl* c, TPoint p)
    {
        const TPoint s = c->ClientToScreen(p);
        return QPoint(s.X, s.Y);
    }
    // A press and a release of a mouse button at a client point of the control.
    static void Click(TWinControl* c, TPoint p, Qt::MouseButton Button = Qt::LeftButton,
                      Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QWidget* widget = c->Widget();
        const QPoint g = Global(c, p);
        QMouseEvent press(QEvent::MouseButtonPress, widget->mapFromGlobal(g), g, Button, Button, Mods);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, widget->mapFromGlobal(g), g, Button, Qt::NoButton, Mods);
        QApplication::sendEvent(widget, &release);
        testsupport::WaitEvents(30);
    }
    // A click in the middle of a button, check box and the like.
    static void Click(TWinControl* c)
    {
        const TRect r = c->ClientRect();
        Click(c, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    }
    // A key pressed and let go where the keyboard is (the window when nothing has it).
    void Key(int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = QString())
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w->Widget();
        QKeyEvent down(QEvent::KeyPress, QtKey, Mods, Text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, QtKey, Mods, Text);
        QApplication::sendEvent(target, &up);
        testsupport::WaitEvents(30);
    }
    // Characters typed where the keyboard is.
    static void Type(const QString& Text)
    {
        for (const QChar ch : Text) {
            QWidget* target = QApplication::focusWidget();
            if (!target)
                return;
            const int key = ch.isDigit() ? Qt::Key_0 + ch.digitValue() : int(ch.unicode());
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &down);
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &up);
        }
        testsupport::WaitEvents(30);
    }
    // A date typed into a date picker, part by part from its first, once.
    static void TypeDate(TDateTimePicker* Picker, const QDate& Date)
    {
        QString digits = FormatDateTime(FormatSettings.ShortDateFormat, EncodeDate(Date.year(), Date.month(), Date.day()));
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        const TRect part = Picker->PartRect(0);
        Click(Picker, TPoint((part.Left + part.Right) / 2, (part.Top + part.Bottom) / 2));
        Type(digits);
    }
    // Ctrl let go after a run of Ctrl-clicks.
    static void ReleaseCtrl()
    {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            return;
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(target, &up);
        testsupport::WaitEvents(30);
    }

    // ---- the result grid as the user sees it ----

    TDBGridEh* Grid() const { return w->InvDBGridEh; }
    TDataSet* GridData(TDBGridEh* g) const { return g->DataSource() ? g->DataSource()->DataSet() : nullptr; }
    TGridGroupDataTreeEh* Tree() const { return Grid()->DataGrouping()->GroupDataTree(); }

    // The grid row of a node of the flat list of visible rows.
    int RowOfFlatIndex(int i) { return Grid()->TopDataOffset() + i; }
    int FlatIndexOfGroup(const QString& Name)
    {
        for (int i = 0; i < Tree()->FlatVisibleCount(); ++i) {
            TGroupDataTreeNodeEh* n = Tree()->GetFlatVisibleItem(i);
            if (n->NodeType() == dntDataGroupEh && n->DisplayValue() == Name)
                return i;
        }
        return -1;
    }
    // One notch of the mouse wheel over the grid (up or down).
    void Wheel(bool Down)
    {
        QWidget* widget = Grid()->Widget();
        const QPoint local(widget->width() / 2, widget->height() / 2);
        QWheelEvent e(local, widget->mapToGlobal(local), QPoint(), QPoint(0, Down ? -120 : 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &e);
        testsupport::WaitEvents(10);
    }
    // The wheel turned until the grid row is in view (a row above the top one is not on the
    // screen, so nothing of it can be clicked).
    void WheelIntoView(int ARow)
    {
        for (int i = 0; i < 1000; ++i) {
            const int top = Grid()->TopRow();
            if (ARow < top)
                Wheel(false);
            else if (ARow >= top + Grid()->VisibleRowCount())
                Wheel(true);
            else
                return;
        }
    }
    // A point of the grid row where the hit test finds what Hit asks for (x scanned left to
    // right), the row wheeled into view first.
    TPoint FindInRow(int ARow, const std::function<bool(int X, int Y)>& Hit)
    {
        WheelIntoView(ARow);
        // the result grid's column 0 is hidden: its rectangle is empty
        const TRect first = Grid()->CellRect(Grid()->DataToRawColumn(Grid()->FirstVisibleColumn()->Index()), ARow);
        const int y = (first.Top + first.Bottom) / 2;
        for (int x = 0; x < Grid()->ClientWidth(); ++x)
            if (Hit(x, y))
                return TPoint(x, y);
        return TPoint(-1, -1);
    }
    // The lower title line of a column (the upper one may be a shared caption), above the bottom
    // strip where a press selects the column instead of sorting by it.
    TPoint TitlePoint(int DataCol)
    {
        const TRect r = Grid()->CellRect(Grid()->DataToRawColumn(DataCol), 0);
        return TPoint((r.Left + r.Right) / 2, r.Bottom - 10);
    }
    // The centre of a row's cell in the column, the row wheeled into view.
    TPoint CellCentre(int FlatIndex, int DataCol)
    {
        WheelIntoView(RowOfFlatIndex(FlatIndex));
        const TRect r = Grid()->CellRect(Grid()->DataToRawColumn(DataCol), RowOfFlatIndex(FlatIndex));
        return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // A row of the result scrolled into view is clicked in the given column.
    void ClickRow(int FlatIndex, int DataCol)
    {
        Click(Grid(), CellCentre(FlatIndex, DataCol));
    }

    // The grid rows of the records on the screen, below the current one.
    std::vector<int> RecordRowsOnScreen()
    {
        std::vector<int> rows;
        const int last = std::min(Grid()->RowCount(), Grid()->TopRow() + Grid()->VisibleRowCount());
        for (int row = std::max(Grid()->TopRow(), Grid()->Row() + 1); row < last; ++row)
            if (TGroupDataTreeNodeEh* node = Grid()->GroupDataNodeOfRow(row - Grid()->TopDataOffset());
                node && node->NodeType() == dntDataSetRecordEh)
                rows.push_back(row);
        return rows;
    }
    // Every counterparty's records shown, so that more records than one group's are on the screen.
    void OpenEveryGroup()
    {
        for (int i = Tree()->FlatVisibleCount() - 1; i >= 0; --i) {
            TGroupDataTreeNodeEh* node = Tree()->GetFlatVisibleItem(i);
            if (node->NodeType() == dntDataGroupEh && !node->Expanded() && !node->DisplayValue().isEmpty()) {
                ASSERT_NO_FATAL_FAILURE(ToggleGroup(node->DisplayValue()));
            }
        }
    }
    // A field of the record a grid row shows now.
    Variant ValueAt(int Row, const QString& Field)
    {
        Grid()->InstantReadRecordEnter(Row - Grid()->TopDataOffset());
        const Variant v = GridData(Grid())->FieldByName(Field)->Value();
        Grid()->InstantReadRecordLeave();
        return v;
    }
    QString RecordAt(int Row) { return VarToStr(ValueAt(Row, QStringLiteral("idRecord"))); }
    QString InvoiceAt(int Row) { return VarToStr(ValueAt(Row, QStringLiteral("invoicefullname"))).trimmed(); }
    // The middle of a cell of the grid.
    QPoint CellPoint(int DataCol, int Row)
    {
        const TRect r = Grid()->CellRect(Grid()->DataToRawColumn(DataCol), Row);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // The records ticked, as the catalog holds them once a tick still in edit is written (unless
    // not Post): their record numbers in order, or (Invoices) their e-invoices sorted.
    QStringList Ticked(bool Invoices = false, bool Post = true)
    {
        TDataSet* t = GridData(Grid());
        if (Post && t->State() == dsEdit)
            t->Post();
        QStringList ticked;
        for (const Variant& v : SqlColumn(Invoices ? QStringLiteral("SELECT invoicefullname FROM tmpDararedInv WHERE hide = 1")
                                                   : QStringLiteral("SELECT idRecord FROM tmpDararedInv WHERE hide = 1 ORDER BY idRecord")))
            ticked << VarToStr(v).trimmed();
        if (Invoices)
            ticked.sort();
        return ticked;
    }
    // Each counterparty's group row shows the sums of the amounts of its records that the grid's
    // table lets through (the calculated difference among them); no other group row is shown.
    void ExpectGroupRowsSumTheirRecords()
    {
        auto* t = dynamic_cast<TMemTableEh*>(GridData(Grid()));
        ASSERT_NE(t, nullptr);
        const char* summed[] = {"ndsexcel", "ndsspr", "ndsinvoice", "ndsdiff"};
        std::map<QString, std::vector<double>> sums;
        for (int r = 0; r < t->InstantReadRowCount(); ++r) {
            t->InstantReadEnter(r);
            std::vector<double>& s = sums[t->FieldByName(QStringLiteral("namepredpr"))->AsString()];
            s.resize(std::size(summed));
            for (size_t i = 0; i < std::size(summed); ++i)
                s[i] += t->FieldByName(QString::fromLatin1(summed[i]))->AsFloat();
            t->InstantReadLeave();
        }
        TGroupDataTreeNodeEh* root = Tree()->Root();
        ASSERT_EQ(size_t(root->Count()), sums.size());
        for (int g = 0; g < root->Count(); ++g) {
            TGroupDataTreeNodeEh* group = root->GetDataItem(g);
            ASSERT_EQ(sums.count(group->DisplayValue()), 1u) << group->DisplayValue().toStdString();
            const std::vector<double>& expected = sums[group->DisplayValue()];
            const std::vector<Variant>& shown = group->GetFooterItem(0)->FooterValue();
            for (size_t i = 0; i < std::size(summed); ++i) {
                const int col = Grid()->FindFieldColumn(QString::fromLatin1(summed[i]))->Index();
                const Variant v = shown.at(size_t(col));
                EXPECT_NEAR(v.IsNull() ? 0.0 : v.AsDouble(), expected[i], 1e-6)
                    << group->DisplayValue().toStdString() << " " << summed[i];
            }
        }
    }

    // The first counterparty with a record that has certificate VAT, so a row detail.
    QString GroupWithEntries()
    {
        TDataSet* d = GridData(Grid());
        d->First();
        for (TDataSet* t = d; !t->Eof(); t->Next())
            if (!t->FieldByName(QStringLiteral("ndsspr"))->IsNull() &&
                !t->FieldByName(QStringLiteral("namepredpr"))->AsString().isEmpty()) {
                const QString name = t->FieldByName(QStringLiteral("namepredpr"))->AsString();
                t->First();
                return name;
            }
        d->First();
        return QString();
    }
    // The expand box of the counterparty's group row clicked.
    void ToggleGroup(const QString& Name)
    {
        const int at = FlatIndexOfGroup(Name);
        ASSERT_GE(at, 0) << Name.toStdString();
        const TPoint box = FindInRow(RowOfFlatIndex(at), [&](int X, int Y) {
            bool onBox = false;
            return Grid()->GroupRowAt(X, Y, onBox) && onBox;
        });
        ASSERT_GE(box.X, 0) << "no expand box in the group row";
        Click(Grid(), box);
    }
    // In the open group, the first record with certificate VAT clicked, then its row-detail
    // glyph: the panel opens on that record.
    void OpenRowDetail(const QString& Group)
    {
        const int at = FlatIndexOfGroup(Group);
        ASSERT_GE(at, 0);
        TDataSet* t = GridData(Grid());
        int row = -1;
        for (int i = at + 1; i < Tree()->FlatVisibleCount() && Tree()->GetFlatVisibleItem(i)->NodeType() == dntDataSetRecordEh; ++i) {
            ClickRow(i, 1);
            if (!t->FieldByName(QStringLiteral("ndsspr"))->IsNull()) {
                row = i;
                break;
            }
        }
        ASSERT_GE(row, 0) << "no row with certificate VAT in " << Group.toStdString();
        const QString invoice = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();
        const TPoint glyph = FindInRow(RowOfFlatIndex(row), [&](int X, int Y) { return Grid()->IsPointInRowDetailGlyph(X, Y); });
        ASSERT_GE(glyph.X, 0) << "no row-detail glyph";
        Click(Grid(), glyph);
        ASSERT_TRUE(Grid()->RowDetailPanel()->Visible());
        EXPECT_EQ(t->FieldByName(QStringLiteral("invoicefullname"))->AsString(), invoice);
    }

    // The ledger entries of the first counterparty that has some, opened under its first record
    // with entries (the group opened first when it is closed).
    void OpenSomeEntries()
    {
        int at = -1;
        ASSERT_NO_FATAL_FAILURE(OpenAGroupWithEntries(at));
        ASSERT_NO_FATAL_FAILURE(OpenRowDetail(Tree()->GetFlatVisibleItem(at)->DisplayValue()));
    }

    // The workbook loaded and the generated period reconciled through the window's buttons.
    void ReconcileThroughTheButtons()
    {
        user.ThenFiles({dir.filePath(QStringLiteral("desk_audit.xlsx"))});
        Click(w->LoadExcelFileBtn);
        ASSERT_TRUE(WaitForJob());
        TypeDate(w->FirstDTP, model.FirstDate);
        TypeDate(w->SecondDTP, model.SecondDate);
        Click(w->UpdateBtn);
        ASSERT_TRUE(WaitForJob());
        ASSERT_GT(dm->CompareMemTableEh->RecordCount(), 0);
        user.Calls.clear();
    }

    // The reconciliation saved (F5) and loaded again (F6): the grid shows the saved table.
    void SaveAndLoad()
    {
        user.Then(IDOK);
        Key(Qt::Key_F5);
        ASSERT_TRUE(WaitForJob());
        ASSERT_EQ(user.Calls.size(), 1u);
        ASSERT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));
        Key(Qt::Key_F6);
        ASSERT_TRUE(WaitForJob());
        ASSERT_EQ(Grid()->DataSource(), dm->TmpDararedInvMemTableEhDS);
        user.Calls.clear();
    }

    // The group row of a counterparty with ledger entries, opened (At: its flat index); its
    // first record follows it.
    void OpenAGroupWithEntries(int& At)
    {
        const QString group = GroupWithEntries();
        ASSERT_FALSE(group.isEmpty());
        At = FlatIndexOfGroup(group);
        ASSERT_GE(At, 0);
        if (!Tree()->GetFlatVisibleItem(At)->Expanded()) {
            ASSERT_NO_FATAL_FAILURE(ToggleGroup(group));
        }
        ASSERT_TRUE(Tree()->GetFlatVisibleItem(At)->Expanded());
        ASSERT_EQ(Tree()->GetFlatVisibleItem(At + 1)->NodeType(), dntDataSetRecordEh);
    }
    // In the saved reconciliation the grid shows, the first record of a counterparty's group
    // with ledger entries clicked, then its "Пров." cell ticked with Space (End goes there): the
    // record is left in edit, as a tick leaves it until the row is left.
    void TickARecord()
    {
        int at = -1;
        ASSERT_NO_FATAL_FAILURE(OpenAGroupWithEntries(at));
        ClickRow(at + 1, 1);
        TDataSet* t = GridData(Grid());
        Key(Qt::Key_End);
        ASSERT_EQ(Grid()->SelectedField(), t->FieldByName(QStringLiteral("hide")));
        Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        ASSERT_EQ(t->State(), dsEdit);
        ASSERT_TRUE(t->FieldByName(QStringLiteral("hide"))->AsBoolean());
    }
    // The preview's pages sent to the PDF printer, into File, with the preview's print button;
    // the print dialog is answered with OK.
    void PrintPreviewToPdf(TPreviewFormEh* Preview, const QString& File)
    {
        TPrinterPreview* pages = PrinterPreview();
        pages->PrivatePrinter()->SetPrinterIndex(pages->Printers()->IndexOf(TPrinter::PdfPrinterName()));
        pages->PrivatePrinter()->SetOutputFileName(File);
        user.Then(IDOK);
        TToolButton* print = Preview->tbtPrint;
        testsupport::LeftClick(Preview->tbrMain->Widget(),
                               QPoint(print->Left() + print->Width() / 2, print->Top() + print->Height() / 2));
    }
    // The window asked to close, as the window manager asks on Alt+F4.
    void AskToClose()
    {
        QCloseEvent close;
        QApplication::sendEvent(w->Widget(), &close);
        testsupport::WaitEvents(50);
    }

    // ---- the summary database, read aside of the window ----

    // The first column of a query's rows.
    std::vector<Variant> SqlColumn(const QString& Sql)
    {
        std::vector<Variant> out;
        auto r = dm->SvodMDBConnection->Session().Open(Sql);
        for (const auto& row : r->FetchAll())
            out.push_back(row.at(0));
        return out;
    }
};

}  // namespace journey
