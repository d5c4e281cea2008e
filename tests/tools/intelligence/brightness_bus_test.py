#!/usr/bin/env python3
"""The built-in display's brightness through logind on a private system bus, with a stand-in
session object and a stand-in sysfs. Argument: the brightness probe program."""
import os
import subprocess
import sys
import tempfile
import unittest

import dbus
import dbusmock

PROBE = sys.argv.pop(1)
MOCK = 'org.freedesktop.DBus.Mock'
SESSION = 'org.freedesktop.login1.Session'


class BrightnessBusTest(dbusmock.DBusTestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_system_bus()

    def setUp(self):
        self.server = self.spawn_server('org.freedesktop.login1', '/org/freedesktop/login1/session/auto',
                                        SESSION, system_bus=True, stdout=subprocess.DEVNULL)
        self.session = self.get_dbus(system_bus=True).get_object(
            'org.freedesktop.login1', '/org/freedesktop/login1/session/auto')
        self.sys = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.server.terminate()
        self.server.wait()
        self.sys.cleanup()

    def backlight(self, name, kind, level, maximum):
        folder = os.path.join(self.sys.name, 'class', 'backlight', name)
        os.makedirs(folder)
        for key, value in (('type', kind), ('brightness', level), ('max_brightness', maximum)):
            with open(os.path.join(folder, key), 'w') as f:
                f.write(f'{value}\n')

    def probe(self, percent):
        out = subprocess.run([PROBE, self.sys.name, str(percent)], capture_output=True, text=True,
                             timeout=60)
        self.assertEqual(out.returncode, 0, out.stderr)
        return out.stdout.strip()

    def calls(self):
        return [[str(c[2][0]), str(c[2][1]), int(c[2][2])]
                for c in self.session.GetCalls(dbus_interface=MOCK) if c[1] == 'SetBrightness']

    def test_sets_the_firmware_backlight_through_logind(self):
        self.session.AddMethod(SESSION, 'SetBrightness', 'ssu', '', '', dbus_interface=MOCK)
        self.backlight('intel_backlight', 'raw', 100, 1000)
        self.backlight('acpi_video0', 'firmware', 3, 15)
        self.assertEqual(self.probe(40), 'accepted')
        # 40 % of 15 steps, rounded; the firmware interface wins over the raw one.
        self.assertEqual(self.calls(), [['backlight', 'acpi_video0', 6]])

    def test_a_refusal_of_logind_is_reported(self):
        self.session.AddMethod(
            SESSION, 'SetBrightness', 'ssu', '',
            'raise dbus.exceptions.DBusException("Not allowed", '
            'name="org.freedesktop.DBus.Error.AccessDenied")', dbus_interface=MOCK)
        self.backlight('intel_backlight', 'raw', 100, 1000)
        self.assertEqual(self.probe(50), 'refused')
        self.assertEqual(self.calls(), [['backlight', 'intel_backlight', 500]])

    def test_no_backlight_calls_nothing(self):
        self.session.AddMethod(SESSION, 'SetBrightness', 'ssu', '', '', dbus_interface=MOCK)
        self.assertEqual(self.probe(50), 'refused')
        self.assertEqual(self.calls(), [])


if __name__ == '__main__':
    unittest.main(verbosity=1)
