// Starts Root with the null render system loaded through a real plug-in list file from the
// build tree, and gives tests its call journal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ZorvLogManager.h"
#include "ZorvNullRenderSystemControl.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"
#include "ZorvTestSupport.h"

namespace ZorvTest {

class NullRenderSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        logs = std::make_unique<Zorv::LogManager>();
        logs->createLog(dir.file("render.log"), true, false, false)->addListener(&log);
        root = std::make_unique<Zorv::Root>(pluginList(), dir.file("zorv.cfg"), "");
        rs = root->getRenderSystemByName("Null Render System");
        ASSERT_NE(rs, nullptr) << "the plug-in list did not bring the null render system";
        control = Zorv::NullRenderSystemControl::from(rs);
        ASSERT_NE(control, nullptr);
        root->setRenderSystem(rs);
    }
    void TearDown() override {
        root.reset();
        logs.reset();
    }

    std::string pluginList() {
        return dir.write("plugins.cfg",
                         "PluginFolder=" + std::string(ZORV_TEST_PLUGIN_DIR) + "\nPlugin=RenderSystem_Null\n");
    }

    /// The journal entries that start with `prefix`, in order.
    std::vector<std::string> calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : control->getJournal())
            if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
        return out;
    }

    TempDir dir{"render"};
    CapturingLogListener log;
    std::unique_ptr<Zorv::LogManager> logs;
    std::unique_ptr<Zorv::Root> root;
    Zorv::RenderSystem* rs = nullptr;
    Zorv::NullRenderSystemControl* control = nullptr;
};

} // namespace ZorvTest
