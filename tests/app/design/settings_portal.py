'''A stand-in for the desktop portal's Settings interface (dbusmock template), as a program of its
own: Read answers the colour scheme wrapped in two variants, as the portal does; Switch (on the
mock's own interface) changes it and says so with SettingChanged. Parameters "color-scheme"
(0 none, 1 dark, 2 light) and "delay" (seconds Read takes to answer, as a busy portal at login;
the mock answers everything else meanwhile).'''
import dbus
from gi.repository import GLib

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Settings'
SYSTEM_BUS = False

NAMESPACE = 'org.freedesktop.appearance'
KEY = 'color-scheme'
SCHEME = [0]
DELAY = [0.0]


def load(mock, parameters):
    SCHEME[0] = int(parameters.get(KEY, 0))
    DELAY[0] = float(parameters.get('delay', 0))


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='v',
                     async_callbacks=('answer', 'refuse'))
def Read(self, namespace, key, answer, refuse):
    if (namespace, key) != (NAMESPACE, KEY):
        refuse(dbus.exceptions.DBusException('Requested setting not found',
                                             name='org.freedesktop.portal.Error.NotFound'))
        return

    def reply():
        answer(dbus.UInt32(SCHEME[0], variant_level=2))
        return False

    if DELAY[0] > 0:
        GLib.timeout_add(int(DELAY[0] * 1000), reply)
    else:
        reply()


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def Switch(self, scheme):
    SCHEME[0] = int(scheme)
    self.EmitSignal(MAIN_IFACE, 'SettingChanged', 'ssv',
                    [NAMESPACE, KEY, dbus.UInt32(scheme, variant_level=1)])
