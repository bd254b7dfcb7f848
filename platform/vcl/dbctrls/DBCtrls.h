// Data-aware controls of the platform: controls that act on a data source's dataset.
#pragma once

#include "platform/vcl/ExtCtrls.h"

class TButton;
class TDataSource;

enum TNavigateBtn { nbPrior, nbNext };
using TNavClickEvent = Delegate<void(TObject* Sender, TNavigateBtn Button)>;

// Two buttons that move the data source's dataset to the prior and the next row.
class TDBNavigator : public TPanel {
    DOV_PERSISTENT(TDBNavigator, TPanel)
public:
    explicit TDBNavigator(TComponent* AOwner);
    void AfterConstruction() override;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    TButton* Button(TNavigateBtn Which) const { return Which == nbPrior ? FPrior : FNext; }
    // Moves the dataset as the button does, then runs OnNavigate.
    void BtnClick(TNavigateBtn Which);

    TNavClickEvent OnNavigate;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Resize() override;

private:
    TDataSource* FDataSource = nullptr;
    TButton* FPrior = nullptr;
    TButton* FNext = nullptr;
};
