/* A disk whose flushes are slow, as a network or USB disk's are: put in front of the C library's
 * (LD_PRELOAD), every fsync and fdatasync takes a second and, as it begins, leaves a numbered mark
 * (1, 2, …) in the folder $SLOW_SYNC_MARKS, so that a test can act while a given flush is under
 * way. Nothing is flushed: the scripts' scratch folders don't need it. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void slow(void) {
    static int count;
    const char* marks = getenv("SLOW_SYNC_MARKS");
    if (marks) {
        char path[4096];
        snprintf(path, sizeof path, "%s/%d", marks,
                 __atomic_add_fetch(&count, 1, __ATOMIC_SEQ_CST));
        int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    struct timespec left = {1, 0};
    while (nanosleep(&left, &left) != 0) {
    }
}

int fsync(int fd) {
    (void)fd;
    slow();
    return 0;
}

int fdatasync(int fd) {
    (void)fd;
    slow();
    return 0;
}
