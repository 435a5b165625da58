// The managers skeleton tests need, and small builders.
#pragma once

#include <memory>

#include "ZorvArchiveManager.h"
#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvFileSystem.h"
#include "ZorvLogManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSkeletonManager.h"
#include "ZorvTestSupport.h"

namespace ZorvTest {

/// Log, archives, groups, buffers and skeletons, torn down in reverse.
struct SkeletonEnvironment {
    SkeletonEnvironment() {
        logs.reset(new Zorv::LogManager());
        Zorv::Log* log = logs->createLog("skeleton-test.log", true, false, true);
        log->addListener(&listener);
        archives.reset(new Zorv::ArchiveManager());
        groups.reset(new Zorv::ResourceGroupManager());
        archives->addArchiveFactory(&fsFactory);
        buffers.reset(new Zorv::DefaultHardwareBufferManager());
        skeletons.reset(new Zorv::SkeletonManager());
    }
    // The explicit resets matter because implicit destruction would run in reverse declaration
    // order and destroy fsFactory while archives still held its address. Here the archive manager
    // is gone before any member is destroyed.
    ~SkeletonEnvironment() {
        skeletons.reset();
        buffers.reset();
        archives.reset();
        groups.reset();
        // Runs while logs is still alive, since that member is released after this body. The
        // listener is declared first, so it is destroyed last and outlives the log manager whose
        // log it was added to.
        logs->getDefaultLog()->removeListener(&listener);
    }
    CapturingLogListener listener;
    std::unique_ptr<Zorv::LogManager> logs;
    std::unique_ptr<Zorv::ArchiveManager> archives;
    std::unique_ptr<Zorv::ResourceGroupManager> groups;
    Zorv::FileSystemArchiveFactory fsFactory;
    std::unique_ptr<Zorv::DefaultHardwareBufferManager> buffers;
    std::unique_ptr<Zorv::SkeletonManager> skeletons;
};

} // namespace ZorvTest
