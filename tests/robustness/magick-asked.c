/* Whether ImageMagick was asked about a file: put in front of it (LD_PRELOAD), its sniffing and
 * reading calls leave the file $MAGICK_ASKED_MARK, then go on as they would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <unistd.h>

static void mark(void) {
    const char* path = getenv("MAGICK_ASKED_MARK");
    if (!path) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
}

typedef unsigned int (*Sniff)(const unsigned char*, size_t, char*);
typedef void* (*Read)(const void*, const void*, size_t, void*);

unsigned int GetImageMagick(const unsigned char* magick, size_t length, char* format) {
    mark();
    static Sniff real;
    if (!real) real = (Sniff)dlsym(RTLD_NEXT, "GetImageMagick");
    return real ? real(magick, length, format) : 0;
}

void* BlobToImage(const void* info, const void* blob, size_t length, void* exception) {
    mark();
    static Read real;
    if (!real) real = (Read)dlsym(RTLD_NEXT, "BlobToImage");
    return real ? real(info, blob, length, exception) : NULL;
}
