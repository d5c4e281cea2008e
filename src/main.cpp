// quorvant: command-line verbs run headlessly; anything else starts the desktop program.
#include <cstdio>

int main(int, char**) {
    std::fputs("Usage: quorvant run <tool>[.<mode>] [options] [files…]\n", stderr);
    return 64;
}
