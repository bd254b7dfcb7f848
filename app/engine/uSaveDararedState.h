// Saving a reconciliation: the unchecked saved rows of tmpDararedInv go, every row of the
// current comparison that is not saved yet is added (checked rows and their marks stay),
// and the saved ledger entries in tmpDararedProv are replaced by the current run's.
#pragma once

#include "uBaseCompThread.h"

#include <atomic>
#include <memory>

class TSaveDararedState : public TBaseCompThread {
public:
    using TBaseCompThread::TBaseCompThread;
    // Once the flag is set (the window closing, the user choosing not to wait), a wait of the
    // save for another program's lock stops, and the save is cancelled as a failed one is.
    void SetGiveUp(std::shared_ptr<const std::atomic<bool>> Flag) { FGiveUp = std::move(Flag); }

protected:
    void Execute() override;

private:
    void SaveRows();
    std::shared_ptr<const std::atomic<bool>> FGiveUp;
};
