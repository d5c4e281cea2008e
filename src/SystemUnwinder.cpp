// The program carries its own copy of the C++ library (see the executable in CMakeLists.txt), so a
// command-line run starts without loading libstdc++. It deliberately carries no unwinder of its
// own: modules bring the system's C++ library, and with it libgcc_s, and a thrown tool error
// crosses between module and program. Two unwinders would each walk frames the other had set up,
// so every frame in the process is unwound by libgcc_s alone. These are its entry points, loaded
// when the program first throws; if a module has brought libgcc_s in already, that same copy
// answers.
#include <dlfcn.h>
#include <unistd.h>
#include <unwind.h>

#include <cstdlib>
#include <cstring>

namespace {

struct Unwinder {
    decltype(&_Unwind_RaiseException) raiseException;
    decltype(&_Unwind_Resume) resume;
    decltype(&_Unwind_Resume_or_Rethrow) resumeOrRethrow;
    decltype(&_Unwind_ForcedUnwind) forcedUnwind;
    decltype(&_Unwind_DeleteException) deleteException;
    decltype(&_Unwind_Backtrace) backtrace;
    decltype(&_Unwind_FindEnclosingFunction) findEnclosingFunction;
    decltype(&_Unwind_GetGR) getGR;
    decltype(&_Unwind_SetGR) setGR;
    decltype(&_Unwind_GetCFA) getCFA;
    decltype(&_Unwind_GetIP) getIP;
    decltype(&_Unwind_GetIPInfo) getIPInfo;
    decltype(&_Unwind_SetIP) setIP;
    decltype(&_Unwind_GetLanguageSpecificData) getLanguageSpecificData;
    decltype(&_Unwind_GetRegionStart) getRegionStart;
    decltype(&_Unwind_GetDataRelBase) getDataRelBase;
    decltype(&_Unwind_GetTextRelBase) getTextRelBase;
};

[[noreturn]] void missing(const char* what) {
    static const char kPrefix[] = "quorvant: the system\u2019s libgcc_s couldn\u2019t be loaded: ";
    (void)!::write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
    (void)!::write(STDERR_FILENO, what, std::strlen(what));
    (void)!::write(STDERR_FILENO, "\n", 1);
    std::abort();
}

template <typename Function>
void find(void* library, const char* name, Function& into) {
    void* found = ::dlsym(library, name);
    if (!found) missing(name);
    into = reinterpret_cast<Function>(found);
}

Unwinder load() {
    void* library = ::dlopen("libgcc_s.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = ::dlerror();
        missing(error ? error : "libgcc_s.so.1");
    }
    Unwinder u{};
    find(library, "_Unwind_RaiseException", u.raiseException);
    find(library, "_Unwind_Resume", u.resume);
    find(library, "_Unwind_Resume_or_Rethrow", u.resumeOrRethrow);
    find(library, "_Unwind_ForcedUnwind", u.forcedUnwind);
    find(library, "_Unwind_DeleteException", u.deleteException);
    find(library, "_Unwind_Backtrace", u.backtrace);
    find(library, "_Unwind_FindEnclosingFunction", u.findEnclosingFunction);
    find(library, "_Unwind_GetGR", u.getGR);
    find(library, "_Unwind_SetGR", u.setGR);
    find(library, "_Unwind_GetCFA", u.getCFA);
    find(library, "_Unwind_GetIP", u.getIP);
    find(library, "_Unwind_GetIPInfo", u.getIPInfo);
    find(library, "_Unwind_SetIP", u.setIP);
    find(library, "_Unwind_GetLanguageSpecificData", u.getLanguageSpecificData);
    find(library, "_Unwind_GetRegionStart", u.getRegionStart);
    find(library, "_Unwind_GetDataRelBase", u.getDataRelBase);
    find(library, "_Unwind_GetTextRelBase", u.getTextRelBase);
    return u;
}

const Unwinder& unwinder() {
    static const Unwinder loaded = load();
    return loaded;
}

}  // namespace

// Each entry passes straight on (a tail call), so the system's unwinder sees the caller's frame
// as if it had been called directly.
extern "C" {

_Unwind_Reason_Code _Unwind_RaiseException(_Unwind_Exception* e) {
    return unwinder().raiseException(e);
}
void _Unwind_Resume(_Unwind_Exception* e) {
    unwinder().resume(e);
}
_Unwind_Reason_Code _Unwind_Resume_or_Rethrow(_Unwind_Exception* e) {
    return unwinder().resumeOrRethrow(e);
}
_Unwind_Reason_Code _Unwind_ForcedUnwind(_Unwind_Exception* e, _Unwind_Stop_Fn stop, void* arg) {
    return unwinder().forcedUnwind(e, stop, arg);
}
void _Unwind_DeleteException(_Unwind_Exception* e) {
    unwinder().deleteException(e);
}
_Unwind_Reason_Code _Unwind_Backtrace(_Unwind_Trace_Fn trace, void* arg) {
    return unwinder().backtrace(trace, arg);
}
void* _Unwind_FindEnclosingFunction(void* pc) {
    return unwinder().findEnclosingFunction(pc);
}
_Unwind_Word _Unwind_GetGR(_Unwind_Context* c, int index) {
    return unwinder().getGR(c, index);
}
void _Unwind_SetGR(_Unwind_Context* c, int index, _Unwind_Word value) {
    unwinder().setGR(c, index, value);
}
_Unwind_Word _Unwind_GetCFA(_Unwind_Context* c) {
    return unwinder().getCFA(c);
}
_Unwind_Ptr _Unwind_GetIP(_Unwind_Context* c) {
    return unwinder().getIP(c);
}
_Unwind_Ptr _Unwind_GetIPInfo(_Unwind_Context* c, int* beforeInstruction) {
    return unwinder().getIPInfo(c, beforeInstruction);
}
void _Unwind_SetIP(_Unwind_Context* c, _Unwind_Ptr ip) {
    unwinder().setIP(c, ip);
}
void* _Unwind_GetLanguageSpecificData(_Unwind_Context* c) {
    return unwinder().getLanguageSpecificData(c);
}
_Unwind_Ptr _Unwind_GetRegionStart(_Unwind_Context* c) {
    return unwinder().getRegionStart(c);
}
_Unwind_Ptr _Unwind_GetDataRelBase(_Unwind_Context* c) {
    return unwinder().getDataRelBase(c);
}
_Unwind_Ptr _Unwind_GetTextRelBase(_Unwind_Context* c) {
    return unwinder().getTextRelBase(c);
}

}  // extern "C"
