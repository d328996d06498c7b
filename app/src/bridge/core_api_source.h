#pragma once

#include <functional>

namespace tandril::bridge {

class CoreApi;

// Where a wrapper finds the CoreApi at the time of each call. The default is the initialised process-wide
// CoreLib (failing with StateError before initialisation); tests hand in their own.
using CoreApiSource = std::function<CoreApi &()>;

CoreApi &initialisedCoreApi();

} // namespace tandril::bridge
