#include "host/platform/settingsstore.h"
