// Kavri CRM: start-up of the desktop program.

#include "host/app/application.h"
#include "host/app/program.h"
#include "host/platform/privatedata.h"
#include "host/startup.h"
#include "service/freedmemory.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // Before any thread starts: nothing the program creates is readable by other users.
    privatedata::restrictNewFiles();
    freedmemory::keepUntilGivenBack();
    Program::boundRendererThreads();

    // The configuration is built first, on its own thread, as the host has always done:
    // a failure here ends the program before any window exists.
    QString error;
    const std::optional<AppConfig> config = buildAppConfig(&error);
    if (!config) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return kFatalExitCode;
    }
    return runApplication(*config, argc, argv);
}
