// A grid with its filter row on a real X server, the forms of the filter drop-downs and the
// condition dialog started, and a feature object that lets the column filters reach the table.
#pragma once

#include "support/FilterFeatures.h"
#include "support/GridOnXServer.h"
#include "support/WidgetInput.h"

#include "components/gridtools/DBGridEhSimpleFilterDlg.h"
#include "components/gridtools/DBGridFilterDropDownFormsEh.h"

namespace testsupport {

class FilterGridOnXServer : public GridOnXServer {
protected:
    std::unique_ptr<TFilterFeaturesScope> features;

    // Builds the grid; Fill adds the rows. The grid is shown with the filter row visible.
    template <class F>
    void MakeFilterGrid(std::initializer_list<GridField> Fields, int Width, int Height, F Fill)
    {
        DBGridFilterDropDownFormsUnitStartUp();
        DBGridEhSimpleFilterDlgUnitStartUp();
        MakeGrid(Fields, Width, Height);
        Fill();
        table->First();
        grid->STFilter()->SetVisible(true);
        features = std::make_unique<TFilterFeaturesScope>(TMemTableEh::StaticClassInfo());
    }
    void Show()
    {
        ShowAndFocus(form.get(), grid);
        WaitEvents(50);
    }
    void TearDown() override
    {
        if (TDBGridFilterDropDownForm* f = GetDBGridFilterDropDownForm(); f->Showing())
            f->bCancelClick(nullptr);
        GridOnXServer::TearDown();
        features.reset();
    }

    QStringList Names()
    {
        QStringList names;
        for (table->First(); !table->Eof(); table->Next())
            names << CurrentName();
        table->First();
        return names;
    }
    TDBGridFilterDropDownForm* OpenTitleDropDown(const QString& Field)
    {
        const TRect button = grid->TitleFilterButtonAt(RawCol(Field), 0);
        MouseClick(TPoint((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2));
        return GetDBGridFilterDropDownForm();
    }
    // A click on a row of a drop-down list, the mouse coming over it first as a hand moves it.
    static void ClickListRow(TCustomListboxEh* List, int Index)
    {
        const TRect r = List->CellRectEx(0, Index);
        const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), List->Widget()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(List->Widget(), &move);
        LeftClick(List->Widget(), at);
        WaitEvents(50);
    }
};

}  // namespace testsupport
