// The data grid's scroll-bar settings: the vertical one mirrors the dataset cursor where the
// grid does not scroll rows by pixels.
#pragma once

#include "components/foundation/GridsEh.h"

#include <memory>

class TVertDBGridEhScrollBar : public TGridScrollBarEh {
    DOV_PERSISTENT(TVertDBGridEhScrollBar, TGridScrollBarEh)
public:
    using TGridScrollBarEh::TGridScrollBarEh;
};

enum TNavigateBtnEh {
    nbFirstEh, nbPriorEh, nbNextEh, nbLastEh, nbInsertEh, nbDeleteEh, nbEditEh, nbPostEh, nbCancelEh, nbRefreshEh
};
DOV_ENUM_INFO(TNavigateBtnEh, nbFirstEh, nbPriorEh, nbNextEh, nbLastEh, nbInsertEh, nbDeleteEh, nbEditEh, nbPostEh,
              nbCancelEh, nbRefreshEh)
using TNavButtonSetEh = TSet<TNavigateBtnEh>;
inline constexpr TNavButtonSetEh NavAllButtonsEh{nbFirstEh,  nbPriorEh, nbNextEh, nbLastEh, nbInsertEh,
                                                 nbDeleteEh, nbEditEh,  nbPostEh, nbCancelEh, nbRefreshEh};

enum TGridSBItemEh { gsbiRecordsInfoEh, gsbiNavigator, gsbiSelAggregationInfoEh };
DOV_ENUM_INFO(TGridSBItemEh, gsbiRecordsInfoEh, gsbiNavigator, gsbiSelAggregationInfoEh)
using TGridSBItemsEh = TSet<TGridSBItemEh>;
inline constexpr TGridSBItemsEh GridSBAllItemsEh{gsbiRecordsInfoEh, gsbiNavigator, gsbiSelAggregationInfoEh};

class THorzDBGridEhScrollBar;

// The panel beside the horizontal scroll bar: the navigator with its buttons and info panels.
// Buttons and items live in the navigator window itself.
class TDBGridEhScrollBarPanel : public TPersistent {
    DOV_PERSISTENT(TDBGridEhScrollBarPanel, TPersistent)
public:
    explicit TDBGridEhScrollBarPanel(THorzDBGridEhScrollBar* ABar) : FBar(ABar) {}
    void Assign(TPersistent* Source) override;
    TCustomGridEh* Grid() const;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TNavButtonSetEh NavigatorButtons() const;
    void SetNavigatorButtons(TNavButtonSetEh Value);
    TGridSBItemsEh VisibleItems() const;
    void SetVisibleItems(TGridSBItemsEh Value);

private:
    THorzDBGridEhScrollBar* FBar;
    bool FVisible = false;
};

class THorzDBGridEhScrollBar : public TGridScrollBarEh {
    DOV_PERSISTENT(THorzDBGridEhScrollBar, TGridScrollBarEh)
public:
    THorzDBGridEhScrollBar(TCustomGridEh* AGrid, TScrollBarKind AKind);
    ~THorzDBGridEhScrollBar() override;
    TDBGridEhScrollBarPanel* ExtraPanel() const { return FExtraPanel.get(); }
    void SetExtraPanel(TDBGridEhScrollBarPanel* Value) { FExtraPanel->Assign(Value); }
    void Assign(TPersistent* Source) override;
    // The bar is needed whenever the navigator shows beside it.
    bool IsScrollBarNeeded() override;
    bool IsKeepMaxSizeInDefault() override;
    int ActualScrollBarBoxSize() override;

private:
    std::unique_ptr<TDBGridEhScrollBarPanel> FExtraPanel;
};

// A row height snapped to whole lines of text: the content (Height - Margin) is rounded to a
// number of TextHeight lines, up when more than half a line is left over or when it holds
// none. Lines gets that number of lines.
int FitRowHeightToTextEh(int Height, int Margin, int TextHeight, int& Lines);
