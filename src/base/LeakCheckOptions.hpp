#pragma once

// The leak checker's options for every sanitizer build of ours (the program, the test programs,
// the fuzz harnesses): each defines `__lsan_default_options` returning this.
//
// intercept_tls_get_addr=0: up to GCC 13 the sanitizer runtime takes a block of a module's
// thread-local storage for one with glibc's old pre-2.25 header whenever the block starts 16 bytes
// into a page, and reads the two words before it as an address and a length. Today's glibc has no
// such header, so on an unlucky layout the leak checker's tracer follows garbage and crashes at
// exit ("Tracer caught signal 11"), reporting no leak. The layout repeats from run to run, so
// running again doesn't help; not intercepting the call does.
namespace quorvant {
inline constexpr char kLeakCheckOptions[] = "print_suppressions=0:intercept_tls_get_addr=0";
}
