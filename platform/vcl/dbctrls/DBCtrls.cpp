// The navigator: moves a data source's dataset one row back or forward.
#include "DBCtrls.h"

#include "platform/db/DB.h"
#include "platform/vcl/StdCtrls.h"

// Shows a panel with two buttons that move its data source's dataset one row back or forward.
// AfterConstruction makes the buttons, Resize splits the panel's width between them, and a click
// calls BtnClick. The navigator keeps a free notification on its data source, so Notification
// clears the pointer when that source is destroyed.
DOV_PUBLISHED(TDBNavigator)
{
    P.Restate("BevelOuter").Default(bvNone);
    P.Restate("ShowCaption").Default(false);
    P.Prop("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource);
}

TDBNavigator::TDBNavigator(TComponent* AOwner) : TPanel(AOwner)
{
    BevelOuter = bvNone;
    ShowCaption = false;
}

void TDBNavigator::AfterConstruction()
{
    TPanel::AfterConstruction();
    // Resize can run before the buttons exist; it then sees FPrior null and lays out only the
    // panel.
    FPrior = Create<TButton>(this);
    FNext = Create<TButton>(this);
    FPrior->SetCaption(QStringLiteral("<"));
    FNext->SetCaption(QStringLiteral(">"));
    for (TButton* b : {FPrior, FNext}) {
        b->SetParent(this);
        b->SetTabStop(false);
    }
    FPrior->OnClick = [this](TObject*) { BtnClick(nbPrior); };
    FNext->OnClick = [this](TObject*) { BtnClick(nbNext); };
    Resize();
}

void TDBNavigator::Resize()
{
    TPanel::Resize();
    if (!FPrior)
        return;
    // The next button takes any odd pixel: a width of 101 gives 50 and 51.
    const int half = Width() / 2;
    FPrior->SetBounds(0, 0, half, Height());
    FNext->SetBounds(half, 0, Width() - half, Height());
}

void TDBNavigator::SetDataSource(TDataSource* Value)
{
    if (FDataSource == Value)
        return;
    // Moving the free notification to the new source means only the current one's destruction
    // clears FDataSource.
    if (FDataSource)
        FDataSource->RemoveFreeNotification(this);
    FDataSource = Value;
    if (FDataSource)
        FDataSource->FreeNotification(this);
}

void TDBNavigator::Notification(TComponent* AComponent, TOperation Operation)
{
    TPanel::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSource)
        FDataSource = nullptr;
}

void TDBNavigator::BtnClick(TNavigateBtn Which)
{
    TDataSet* ds = FDataSource ? FDataSource->DataSet() : nullptr;
    // With no source, no dataset or an inactive dataset, the click does nothing and OnNavigate is
    // not called.
    if (!ds || !ds->Active())
        return;
    if (Which == nbPrior)
        ds->Prior();
    else
        ds->Next();
    if (OnNavigate)
        OnNavigate(this, Which);
}
