// Tests of the data module over the demo organisation's catalogs, written afresh for each test.
#pragma once

#include "app/engine/DemoData.h"
#include "app/engine/uCompDM.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace enginetest {

class DemoCatalogsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    demo::TDemoModel model;
    std::unique_ptr<TCompDM> dm;

    // A small organisation's catalogs and "Config.ini", the file the data module reads.
    void SetUp() override
    {
        demo::TDemoOptions o;
        o.Size = 3;
        model = demo::BuildDemoModel(o);
        demo::WriteDemoDatabases(model, dir.path());
        TCompDM::ConfigPath = dir.filePath(QStringLiteral("Config.ini"));
    }
    void TearDown() override
    {
        dm.reset();
        TCompDM::ConfigPath.clear();
    }
};

}  // namespace enginetest
