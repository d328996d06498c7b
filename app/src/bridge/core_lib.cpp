#include "bridge/core_lib.h"

#include "bridge/loaded_core_library.h"
#include "bridge/reply_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace tandril::bridge {

namespace {

// Cores to stop when the application object goes away, so that no core thread outlives it.
std::vector<CoreEntryPoints *> &coresToShutDown()
{
    static std::vector<CoreEntryPoints *> cores;
    return cores;
}

void shutDownCores()
{
    for (CoreEntryPoints *core : coresToShutDown()) {
        try {
            core->shutdown();
        } catch (...) {
            // A library without a shutdown entry point has nothing to stop.
        }
    }
    coresToShutDown().clear();
}

void registerShutdown(CoreEntryPoints *core)
{
    static bool routineAdded = false;
    if (!routineAdded) {
        // Post routines run last-added first: this one runs before the reply receiver is dropped.
        qAddPostRoutine(shutDownCores);
        routineAdded = true;
    }
    coresToShutDown().push_back(core);
}

QString hex(std::uint32_t value)
{
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

} // namespace

QString defaultCoreLibraryPath()
{
    const QString fileName = QStringLiteral("app_core.so");
    const QString besideExecutable = QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
    if (QFileInfo::exists(besideExecutable))
        return besideExecutable;
    const QString developmentBuild = QDir::current().filePath(QStringLiteral("build/bin/") + fileName);
    if (QFileInfo::exists(developmentBuild))
        return developmentBuild;
    // The loader's error then names the place an installed application keeps the library.
    return besideExecutable;
}

std::unique_ptr<CoreEntryPoints> openCoreLibrary(const QString &path)
{
    return LoadedCoreLibrary::open(path);
}

CoreLib &CoreLib::instance()
{
    static CoreLib lib([] { return openCoreLibrary(defaultCoreLibraryPath()); });
    return lib;
}

CoreLib::CoreLib(Opener open) : m_open(std::move(open)) {}

CoreLib::~CoreLib()
{
    // The process-wide instance outlives the application object, whose post routine has stopped its core by then;
    // an instance of shorter life stops its core itself, so no core thread runs on without an owner.
    auto &cores = coresToShutDown();
    const auto registered = std::find(cores.begin(), cores.end(), m_core.get());
    if (registered == cores.end())
        return;
    cores.erase(registered);
    try {
        m_core->shutdown();
    } catch (...) {
        // A library without a shutdown entry point has nothing to stop.
    }
}

QCoro::Task<> CoreLib::init()
{
    if (isInitialised())
        throw StateError(QStringLiteral("The core bridge is already initialised"));

    std::unique_ptr<CoreEntryPoints> core = m_open();
    const std::uint32_t coreHash = core->interfaceHash();
    if (coreHash != ops::interfaceHash)
        throw StateError(QStringLiteral("The core library's interface hash %1 differs from the application's %2: "
                                        "app_core and the application are out of step (built from different "
                                        "operation tables)")
                             .arg(hex(coreHash), hex(ops::interfaceHash)));

    auto api = std::make_unique<CoreApi>(*core);
    installReplyReceiver();
    core->initHost(postReplyFromCore);
    registerShutdown(core.get());

    m_core = std::move(core);
    m_api = std::move(api);
    co_return;
}

CoreApi &CoreLib::api()
{
    if (!m_api)
        throw StateError(QStringLiteral("The core bridge has not been initialised"));
    return *m_api;
}

} // namespace tandril::bridge
