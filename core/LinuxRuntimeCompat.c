/* The Linux plug-ins and programs link the C++ runtime statically. Its std::random_device calls
   arc4random, which glibc has only since 2.36; this definition over getrandom (glibc 2.25) keeps
   the binaries loading on older glibc. Linked only into the release binaries, where the export
   maps keep it local to each module. */

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/random.h>

uint32_t arc4random (void)
{
    uint32_t value = 0;
    size_t filled = 0;
    while (filled < sizeof value)
    {
        const ssize_t got = getrandom ((char*) &value + filled, sizeof value - filled, 0);
        if (got > 0)
            filled += (size_t) got;
        else if (got < 0 && errno != EINTR)
            abort(); /* as glibc's own arc4random does: no randomness is no answer */
    }
    return value;
}
