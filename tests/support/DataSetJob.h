// A dataset held by a job as the program's jobs hold one: its controls disabled (by their
// synchronised call), the work done on a thread of its own, the controls enabled again.
#pragma once

#include "platform/db/DB.h"
#include "platform/rtl/SysUtils.h"

#include <functional>
#include <thread>

namespace testsupport {

// Runs Work on a thread of its own while DataSet's controls are disabled; Meanwhile runs on this
// thread after the controls are disabled and before the work starts. Returns the message of the
// error the work raised (empty when none).
inline QString RunAsJob(TDataSet* DataSet, const std::function<void()>& Work,
                        const std::function<void()>& Meanwhile = nullptr)
{
    DataSet->DisableControls();
    if (Meanwhile)
        Meanwhile();
    QString failure;
    std::thread job([&] {
        try {
            Work();
        } catch (const Exception& e) {
            failure = e.Message();
        }
    });
    job.join();
    DataSet->EnableControls();
    return failure;
}

}  // namespace testsupport
