/* Work held inside a library: put in front of zlib (LD_PRELOAD), the first deflate call made once
 * the file $HOLD_LIBRARY_WHEN exists (at once when it is unset) never returns. As it begins to
 * wait it makes the file $HOLD_LIBRARY_MARK, so that a test can act while the work is held there,
 * where no code of the program's own looks at a stop request. Every other call goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef int (*Deflate)(void* stream, int flush);

int deflate(void* stream, int flush) {
    const char* when = getenv("HOLD_LIBRARY_WHEN");
    if (!when || access(when, F_OK) == 0) {
        const char* mark = getenv("HOLD_LIBRARY_MARK");
        if (mark) {
            int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) close(fd);
        }
        for (;;) {
            struct timespec left = {3600, 0};
            nanosleep(&left, NULL);
        }
    }
    static Deflate real;
    if (!real) real = (Deflate)dlsym(RTLD_NEXT, "deflate");
    return real(stream, flush);
}
