#pragma once

#include "bridge/core_api.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace tandril::bridge {

// The bridge's entry object: opens the core once, checks that it was built from the same operation table, and
// then holds the one CoreApi. It cannot be initialised twice. The process-wide instance is never torn down; its
// core is shut down when the application object goes away. Other instances (tests, benchmarks) shut their core
// down when destroyed.
class CoreLib
{
public:
    // Opens the core's entry points; throws tandril::Failure with the loader's text when that is impossible.
    using Opener = std::function<std::unique_ptr<CoreEntryPoints>()>;

    // The process-wide instance, opening app_core beside the executable.
    static CoreLib &instance();

    explicit CoreLib(Opener open);
    ~CoreLib();
    CoreLib(const CoreLib &) = delete;
    CoreLib &operator=(const CoreLib &) = delete;

    // Opens the core and compares interface hashes. A second call fails with StateError and leaves the first
    // initialisation in force. No core operation is called here.
    QCoro::Task<> init();

    bool isInitialised() const { return m_api != nullptr; }

    // Throws StateError while not initialised.
    CoreApi &api();

private:
    Opener m_open;
    std::unique_ptr<CoreEntryPoints> m_core;
    std::unique_ptr<CoreApi> m_api;
};

// app_core.so beside the executable; in a development tree without a copy there, the build's copy under the
// working directory.
QString defaultCoreLibraryPath();

// Opens the core library at path as CoreEntryPoints.
std::unique_ptr<CoreEntryPoints> openCoreLibrary(const QString &path);

} // namespace tandril::bridge
