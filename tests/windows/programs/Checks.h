#pragma once

#include <cstdio>
#include <string>

namespace tamo::test
{
/** A tiny check list for the programs that run under Wine (no test framework is built for Windows):
    one line per check, a closing "N passed, N failed" line, exit code 1 on any failure. */
class Checks
{
public:
    bool expect (bool ok, const std::string& what)
    {
        std::printf ("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
        std::fflush (stdout);
        (ok ? passed : failed)++;
        return ok;
    }

    int finish() const
    {
        std::printf ("%d passed, %d failed\n", passed, failed);
        std::fflush (stdout);
        return failed == 0 ? 0 : 1;
    }

private:
    int passed = 0, failed = 0;
};
} // namespace tamo::test
