// A stand-in for a program in the middle of a drag, for the shelf's shake test: it owns the X11
// drag selection (XdndSelection) and answers TARGETS with a file list or with text only. Each
// line on standard input ("files" or "text") starts a new drag by taking the selection again;
// "quit" ends it. It prints "owned" once the server has the new owner.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(d, "XdndSelection", False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom uriList = XInternAtom(d, "text/uri-list", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom plain = XInternAtom(d, "text/plain", False);
    bool files = true;
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (XPending(d) == 0) poll(fds, 2, -1);
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (line == "quit") {
                    XCloseDisplay(d);
                    return 0;
                }
                files = line != "text";
                XSetSelectionOwner(d, selection, window, CurrentTime);
                XSync(d, False);
                std::printf("owned\n");
                std::fflush(stdout);
            }
        }
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type != SelectionRequest) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.display = d;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            reply.property = None;
            if (request.target == targets) {
                std::vector<Atom> offered{targets};
                if (files) {
                    offered.push_back(uriList);
                } else {
                    offered.push_back(utf8);
                    offered.push_back(plain);
                }
                XChangeProperty(d, request.requestor, request.property, XA_ATOM, 32,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered.data()),
                                static_cast<int>(offered.size()));
                reply.property = request.property;
            }
            XSendEvent(d, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
            XFlush(d);
        }
    }
    XCloseDisplay(d);
    return 0;
}
