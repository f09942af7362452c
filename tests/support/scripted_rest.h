#pragma once

#include "core/network/api_constants.h"
#include "support/app_fixture.h"
#include "support/scripted_server.h"

#include <memory>

// A clean application state whose REST base address is a scripted server:
// for tests of REST functions that set each path's reply themselves.
struct ScriptedRest {
    std::unique_ptr<AppFixture> fixture = std::make_unique<AppFixture>();
    std::unique_ptr<ScriptedServer> server = std::make_unique<ScriptedServer>();

    ScriptedRest() { ApiConstants::setBaseUrl(server->baseUrl()); }
    ~ScriptedRest()
    {
        server.reset();
        fixture.reset();
    }
    ScriptedRest(const ScriptedRest &) = delete;
    ScriptedRest &operator=(const ScriptedRest &) = delete;

    // A fresh page to serve as a screen's context.
    QWidget *page() { return fixture->pushPage(); }
};
