'''A stand-in for the desktop portal's Screenshot interface (dbusmock template). Each request
answers through its own Request object shortly after the call returns, as the real portal does
once the person has chosen. Parameters: "response" (0 chosen, 1 dismissed, 2 failed), "uri"
and "color" (three numbers 0…1).'''
import dbus
from gi.repository import GLib

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Screenshot'
SYSTEM_BUS = False
REQUEST = 'org.freedesktop.portal.Request'

ANSWER = {}


def load(mock, parameters):
    ANSWER.clear()
    ANSWER.update(parameters)


def respond(mock, sender, options, results):
    token = str(options.get('handle_token', 'token'))
    path = '%s/request/%s/%s' % (MAIN_OBJ, sender[1:].replace('.', '_'), token)
    if path not in mockobject.objects:
        mock.AddObject(path, REQUEST, {}, [('Close', '', '', '')])

    def emit():
        mockobject.objects[path].EmitSignal(REQUEST, 'Response', 'ua{sv}',
                                            [dbus.UInt32(ANSWER.get('response', 0)), results])
        return False

    GLib.timeout_add(100, emit)
    return dbus.ObjectPath(path)


@dbus.service.method(MAIN_IFACE, in_signature='sa{sv}', out_signature='o', sender_keyword='sender')
def Screenshot(self, parent_window, options, sender=None):
    results = {}
    if 'uri' in ANSWER:
        results['uri'] = dbus.String(ANSWER['uri'], variant_level=1)
    return respond(self, sender, options, dbus.Dictionary(results, signature='sv'))


@dbus.service.method(MAIN_IFACE, in_signature='sa{sv}', out_signature='o', sender_keyword='sender')
def PickColor(self, parent_window, options, sender=None):
    results = {}
    if 'color' in ANSWER:
        results['color'] = dbus.Struct([dbus.Double(c) for c in ANSWER['color']],
                                       signature='ddd', variant_level=1)
    return respond(self, sender, options, dbus.Dictionary(results, signature='sv'))
