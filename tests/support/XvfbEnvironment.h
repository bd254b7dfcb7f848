// For suites that need a real X server: each test process starts an Xvfb of its own, so such
// suites run in parallel with everything else; the application runs on the xcb platform there.
// Without Xvfb an X display the run already has is used; without either the suite's tests skip
// themselves. Including this header registers it (instead of AppEnvironment.h).
#pragma once

#include "support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace testsupport {

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (Server.Start())
            qputenv("DISPLAY", Server.display);
        else if (qgetenv("DISPLAY").isEmpty())
            return;
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "dovrelin-xvfb-test";
        static char* argv[] = {name, nullptr};
        App = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        App.reset();
        Server.Stop();
    }
    static bool Available() { return Instance()->App != nullptr; }
    static XvfbEnvironment* Instance()
    {
        static XvfbEnvironment* env = new XvfbEnvironment;
        return env;
    }
    std::unique_ptr<QApplication> App;
    PrivateXServer Server;
};

inline ::testing::Environment* const kXvfbEnv = ::testing::AddGlobalTestEnvironment(XvfbEnvironment::Instance());

}  // namespace testsupport
