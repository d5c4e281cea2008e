'''A stand-in for the desktop portal's Settings interface (dbusmock template), as a program of its
own: Read answers the colour scheme wrapped in two variants, as the portal does; Switch (on the
mock's own interface) changes it and says so with SettingChanged. Parameter "color-scheme"
(0 none, 1 dark, 2 light).'''
import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Settings'
SYSTEM_BUS = False

NAMESPACE = 'org.freedesktop.appearance'
KEY = 'color-scheme'
SCHEME = [0]


def load(mock, parameters):
    SCHEME[0] = int(parameters.get(KEY, 0))


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='v')
def Read(self, namespace, key):
    if (namespace, key) != (NAMESPACE, KEY):
        raise dbus.exceptions.DBusException('Requested setting not found',
                                            name='org.freedesktop.portal.Error.NotFound')
    return dbus.UInt32(SCHEME[0], variant_level=2)


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def Switch(self, scheme):
    SCHEME[0] = int(scheme)
    self.EmitSignal(MAIN_IFACE, 'SettingChanged', 'ssv',
                    [NAMESPACE, KEY, dbus.UInt32(scheme, variant_level=1)])
