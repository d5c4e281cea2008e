/* The dbus module's table (base/LayerAbi.h). Arguments and answers with more shape than a
 * number travel as records (base/LayerRecord.hpp):
 *   arguments: the count, then each a kind (uint8: 0 boolean, 1 text, 2 uint32) and its value
 *     (uint8, text or uint32);
 *   reply: ok (uint32), the error text, whether a number came (uint32), the number (uint32) and
 *     a file descriptor the caller owns (int32, -1 for none);
 *   portal answer: the outcome (uint32, as PortalAnswer::Outcome), the error text, the URI, whether
 *     a colour came (uint32) and its red, green and blue (double);
 *   eject result: ok (uint32), the error text, then the ejected and the failed volumes' names,
 *     each list its count and texts. */
#ifndef QUORVANT_PLATFORM_DBUS_ABI_H
#define QUORVANT_PLATFORM_DBUS_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_DBUS_ABI 1

typedef struct QuorvantDbusTable {
    QuorvantTableHeader header;
    /* bus: 0 system, 1 session. */
    int (*call)(int bus, QuorvantBytes destination, QuorvantBytes path, QuorvantBytes interface,
                QuorvantBytes method, QuorvantBytes arguments, QuorvantBuffer* reply,
                QuorvantBuffer* message);
    int (*saver_inhibit)(QuorvantBytes application, QuorvantBytes reason, QuorvantBuffer* reply,
                         QuorvantBuffer* message);
    int (*saver_uninhibit)(uint32_t cookie, QuorvantBuffer* message);
    /* Asks the portal's Screenshot or PickColor (`method`) and waits at most limit_ms for the
     * answer; `stopped` is asked now and then with `state`. */
    int (*portal)(QuorvantBytes method, int64_t limit_ms, int (*stopped)(void* state), void* state,
                  QuorvantBuffer* answer, QuorvantBuffer* message);
    int (*eject)(QuorvantBuffer* result, QuorvantBuffer* message);
} QuorvantDbusTable;

#ifdef __cplusplus
}
#endif

#endif
