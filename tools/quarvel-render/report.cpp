// report.cpp -- quarvel-render's messages on standard error.
#include <string>

#include "platform/platform.h"
#include "render_request.h"

namespace {

int report(const std::string& what, int status)
{
    consoleError(std::string(PROGRAM) + ": " + what);
    return status;
}

}  // namespace

int usage(const std::string& what)
{
    // One line, ending as GNU tools point to their help.
    return report(what + ". Try '" + std::string(PROGRAM) + " --help'", EXIT_USAGE);
}

int failure(const std::string& what)
{
    return report(what, EXIT_FAILED);
}
