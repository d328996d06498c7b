/*
 * Compiles the core's public header as C by returning its ABI version.
 */
#include "app_core.h"

int app_core_header_is_c(void) { return APP_CORE_ABI_VERSION; }
