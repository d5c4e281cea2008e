#include "base/StopSignals.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "base/PublishedItems.hpp"
#include "base/Temporary.hpp"

namespace quorvant {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Made once per process and kept for its life, so that a handler still running on another thread
// never writes into a descriptor closed (and perhaps reused) meanwhile.
int wakePipe[2] = {-1, -1};
std::atomic<int> firstSignal{0};
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
bool installed[sizeof kSignals / sizeof kSignals[0]];

// What the watcher stops: the living StopSignals' source, none between two of them. Never freed,
// so that the watcher, which outlives every StopSignals, never reaches a destroyed one.
struct Watched {
    std::mutex lock;
    std::stop_source source{std::nostopstate};
    // The process whose watcher reads wakePipe: a child made by fork has none of its own.
    pid_t process = 0;
};

Watched& watched() {
    static Watched* const w = new Watched;
    return *w;
}

// Async-signal-safe: one write into a non-blocking pipe.
void onSignal(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

// The other threads, held still for the last removal before a forced exit: each is sent a
// signal whose handler waits for ever. A thread in the middle of creating a file finishes that
// call first, so once all have answered nothing more is made.
std::atomic<int> heldStill{0};

void holdStill(int) {
    heldStill.fetch_add(1);
    for (;;) ::pause();
}

void holdOtherThreadsStill() {
    const int number = SIGRTMIN + 4;
    struct sigaction action {};
    action.sa_handler = holdStill;
    ::sigfillset(&action.sa_mask);
    if (::sigaction(number, &action, nullptr) != 0) return;
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    const pid_t process = ::getpid();
    // The threads already sent the signal. A thread may start another while the list is read
    // (a thread pool growing): the list is read again until it holds no new thread, each read
    // after the threads sent before have answered, so that no thread is left running.
    constexpr int kMost = 4096;
    static pid_t signalled[kMost];
    int sent = 0;
    const timespec tick{0, 1'000'000};
    int waited = 0;
    for (int round = 0; round < 64; ++round) {
        const int tasks = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (tasks < 0) return;
        int fresh = 0;
        alignas(8) char buffer[4096];
        for (;;) {
            const ssize_t n = ::getdents64(tasks, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
                if (tid <= 0 || tid == self) continue;
                bool known = false;
                for (int i = 0; i < sent && !known; ++i) known = signalled[i] == tid;
                if (known || sent == kMost) continue;
                if (::syscall(SYS_tgkill, process, tid, number) == 0) {
                    signalled[sent++] = tid;
                    ++fresh;
                }
            }
        }
        ::close(tasks);
        if (fresh == 0) break;
        // A thread that blocks every signal never answers (it makes no files of ours: those are
        // made by the threads that run the work); it is waited for a moment only, over all rounds.
        for (; heldStill.load() < sent && waited < 500; ++waited) ::nanosleep(&tick, nullptr);
    }
}

// How the living StopSignals wants the process ended, read by the threads below without a lock.
std::atomic<long long> graceMs{-1};
std::atomic<long long> deadline{0};
std::atomic<const char*> farewell{nullptr};
std::atomic<bool> workBack{false};
std::atomic<bool> lastWordTaken{false};
std::atomic<bool> ending{false};
// Wakes the ender when the first signal has set its deadline.
int enderPipe[2] = {-1, -1};

// Ends the process with `code` without waiting for the work any longer, nothing of ours left
// behind. The work may be stuck anywhere, a lock of the C library's allocator or of its streams
// held: the other threads are held still first (nothing more is made then), and what follows
// allocates nothing and takes no lock, only system calls on names kept beforehand. Once only: a
// second caller waits to be held still with the rest.
[[noreturn]] void endWith(int code) {
    if (ending.exchange(true))
        for (;;) ::pause();
    holdOtherThreadsStill();
    temporary::removeOwnPlainly();
    if (!workBack.load()) published::removePlainly();
    const char* line = farewell.load();
    if (line && !lastWordTaken.exchange(true)) {
        for (std::size_t left = std::strlen(line); left > 0;) {
            const ssize_t n = ::write(STDERR_FILENO, line, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            line += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    ::_exit(code);
}

// The end for signal `number`: what a shell expects of a program a signal ended.
[[noreturn]] void endNow(int number) {
    endWith(128 + number);
}

long long nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// The watcher thread: turns the bytes the handler writes into a stop request, and a second
// signal into the forced end. It allocates nothing itself, so a run that gets no signal costs no
// more than its start; it is never joined, and the process ends with it blocked in read.
void* watch(void*) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(wakePipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;
        int expected = 0;
        if (firstSignal.compare_exchange_strong(expected, byte)) {
            // The ender keeps the time: the stop callbacks run here, and one may wait on the
            // work itself.
            deadline = nowMs() + std::max(0LL, graceMs.load());
            const char wake = 1;
            [[maybe_unused]] const ssize_t woke = ::write(enderPipe[1], &wake, 1);
            std::stop_source source{std::nostopstate};
            {
                std::lock_guard guard(watched().lock);
                source = watched().source;
            }
            source.request_stop();
            continue;
        }
        // Asked twice: no more waiting for the work.
        endNow(byte);
    }
}

// The ender thread: once a signal came, ends the process when the grace runs out and the process
// is still there: the work never came back, or its end is held up (a library's own clean-up at
// exit). Blocked in poll, and never joined, like the watcher.
void* endAfterGrace(void*) {
    for (;;) {
        int timeout = -1;
        if (firstSignal.load() != 0 && graceMs.load() >= 0)
            timeout = static_cast<int>(std::clamp(deadline.load() - nowMs(), 0LL, 60'000LL));
        pollfd ready{enderPipe[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, timeout);
        if (polled < 0 && errno != EINTR) return nullptr;
        if (polled > 0) {
            char byte = 0;
            if (::read(enderPipe[0], &byte, 1) == 0) return nullptr;
            continue;
        }
        const int number = firstSignal.load();
        if (polled == 0 && number != 0 && graceMs.load() >= 0 && nowMs() >= deadline.load())
            endNow(number);
    }
}

bool startThread(void* (*body)(void*)) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // Little of the address space: a process short of memory still gets both threads.
    ::pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    const bool started = ::pthread_create(&thread, &attributes, body, nullptr) == 0;
    ::pthread_attr_destroy(&attributes);
    return started;
}

// The pipes and the two threads, made once per process. False when the watcher couldn't be made.
bool startWatcher() {
    Watched& w = watched();
    const pid_t self = ::getpid();
    if (w.process == self) return true;
    // A child made by fork would share its parent's pipes: it reads ones of its own, and leaves
    // the inherited ones open for the same reason the pipes are never closed.
    int fresh[2], ender[2];
    if (::pipe2(fresh, O_CLOEXEC) != 0) return false;
    if (::pipe2(ender, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    ::fcntl(fresh[1], F_SETFL, ::fcntl(fresh[1], F_GETFL) | O_NONBLOCK);
    wakePipe[0] = fresh[0];
    wakePipe[1] = fresh[1];
    enderPipe[0] = ender[0];
    enderPipe[1] = ender[1];
    if (!startThread(watch)) return false;
    // Without the ender only a second signal ends work that never comes back.
    startThread(endAfterGrace);
    w.process = self;
    return true;
}

}  // namespace

StopSignals::StopSignals(Ending ending) {
    graceMs = ending.grace ? std::max<long long>(0, ending.grace->count()) : -1;
    farewell = ending.farewell;
    workBack = false;
    lastWordTaken = false;
    firstSignal = 0;
    {
        std::lock_guard guard(watched().lock);
        watched().source = source_;
    }
    if (!startWatcher()) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed[i] = false;
        if (::sigaction(kSignals[i], nullptr, &previous[i]) != 0) continue;
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        if (previous[i].sa_handler == SIG_IGN) continue;
        installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (installed[i]) ::sigaction(kSignals[i], &previous[i], nullptr);
        installed[i] = false;
    }
    std::lock_guard guard(watched().lock);
    watched().source = std::stop_source(std::nostopstate);
}

void StopSignals::workReturned() {
    workBack = true;
}

bool StopSignals::claimLastWord() {
    return !lastWordTaken.exchange(true);
}

void StopSignals::endAtOnce(int code) {
    endWith(code);
}

int StopSignals::received() const {
    return firstSignal.load();
}

int StopSignals::exitCode() const {
    const int number = received();
    return number == 0 ? 0 : 128 + number;
}

}  // namespace quorvant
