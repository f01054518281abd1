// report.cpp -- quarvel-render's messages on standard error.
#include <cstdio>

#include "render_request.h"

namespace {

int report(const std::string& what, int status)
{
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(PROGRAM.size()), PROGRAM.data(), what.c_str());
    return status;
}

}  // namespace

int usage(const std::string& what)
{
    return report(what, EXIT_USAGE);
}

int failure(const std::string& what)
{
    return report(what, EXIT_FAILED);
}
