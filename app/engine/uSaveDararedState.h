// Saving a reconciliation: the unchecked saved rows of tmpDararedInv go, every row of the
// current comparison that is not saved yet is added (checked rows and their marks stay),
// and the saved ledger entries in tmpDararedProv are replaced by the current run's.
#pragma once

#include "uBaseCompThread.h"
#include "uLoadDararedState.h"

#include <atomic>
#include <memory>
#include <optional>

class TSaveDararedState : public TBaseCompThread {
public:
    using TBaseCompThread::TBaseCompThread;
    // Once the flag is set (the window closing, the user choosing not to wait), a wait of the
    // save for another program's lock stops, and the save is cancelled as a failed one is.
    void SetGiveUp(std::shared_ptr<const std::atomic<bool>> Flag) { FGiveUp = std::move(Flag); }
    // The saved reconciliation the window shows is read again once the save has rewritten it,
    // before the window gets its controls back: its unchecked rows have new numbers then.
    void SetReadSavedAfter(const TSavedRowsRead& What) { FReadSaved = What; }

protected:
    void Execute() override;

private:
    void SaveRows();
    std::shared_ptr<const std::atomic<bool>> FGiveUp;
    std::optional<TSavedRowsRead> FReadSaved;
};
