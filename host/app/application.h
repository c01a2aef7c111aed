#pragma once
#include "host/startup.h"

// Creates the application, the platform services, the session and the window, and runs
// the event loop. Returns the process exit status.
int runApplication(const AppConfig &config, int argc, char **argv);
