#!/usr/bin/env python3
"""The computer tools against private system and session buses, with dbusmock stand-ins for
logind, the screen saver and UDisks2. Argument: the quorvant program."""
import os
import subprocess
import sys
import tempfile
import unittest

import dbus
import dbusmock

QUORVANT = sys.argv.pop(1)

MOCK = 'org.freedesktop.DBus.Mock'
UDISKS = 'org.freedesktop.UDisks2'


def run(*args, extra_env=None):
    env = dict(os.environ)
    env.pop('DISPLAY', None)
    env.update(extra_env or {})
    return subprocess.run([QUORVANT, 'run', *args], capture_output=True, text=True, env=env,
                          timeout=60)


class ComputerBusTest(dbusmock.DBusTestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_system_bus()
        cls.start_session_bus()

    def setUp(self):
        self.logind, self.logind_obj = self.spawn_server_template(
            'logind', {}, stdout=subprocess.DEVNULL)
        self.mocks = [self.logind]

    def tearDown(self):
        for p in self.mocks:
            p.terminate()
            p.wait()

    def start_saver(self):
        p = self.spawn_server('org.freedesktop.ScreenSaver', '/org/freedesktop/ScreenSaver',
                              'org.freedesktop.ScreenSaver', system_bus=False,
                              stdout=subprocess.DEVNULL)
        self.mocks.append(p)
        obj = self.get_dbus(system_bus=False).get_object('org.freedesktop.ScreenSaver',
                                                          '/org/freedesktop/ScreenSaver')
        obj.AddMethod('org.freedesktop.ScreenSaver', 'Inhibit', 'ss', 'u', 'ret = 42',
                      dbus_interface=MOCK)
        obj.AddMethod('org.freedesktop.ScreenSaver', 'UnInhibit', 'u', '', '',
                      dbus_interface=MOCK)
        obj.AddMethod('org.freedesktop.ScreenSaver', 'SetActive', 'b', 'b', 'ret = True',
                      dbus_interface=MOCK)
        return obj

    def calls(self, obj, name):
        return [list(c[2]) for c in obj.GetCalls(dbus_interface=MOCK) if c[1] == name]

    def test_awake_holds_an_inhibitor_while_it_runs(self):
        saver = self.start_saver()
        r = run('awake.30')
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith('On \u2014 awake until '), r.stdout)
        self.assertEqual(self.calls(self.logind_obj, 'Inhibit'),
                         [['sleep', 'Quorvant', 'Quorvant keep awake', 'block']])
        self.assertEqual(self.calls(saver, 'Inhibit'), [['Quorvant', 'Quorvant keep awake']])
        # Letting the display sleep asks only for the sleep lock.
        self.logind_obj.ClearCalls(dbus_interface=MOCK)
        saver.ClearCalls(dbus_interface=MOCK)
        r = run('awake.on', '-p', 'display=1')
        self.assertEqual(r.stdout.strip(), 'On \u2014 awake until you turn it off.')
        self.assertEqual(self.calls(self.logind_obj, 'Inhibit')[0][0], 'sleep')
        self.assertEqual(self.calls(saver, 'Inhibit'), [])

    def test_awake_without_a_screen_saver_holds_idle_too(self):
        r = run('awake.on')
        self.assertEqual(r.stdout.strip(), 'On \u2014 awake until you turn it off.', r.stderr)
        self.assertEqual(self.calls(self.logind_obj, 'Inhibit')[0][0], 'sleep:idle')

    def test_awake_without_logind_says_why_and_fails(self):
        # No logind on the system bus, then no system bus at all.
        self.logind.terminate()
        self.logind.wait()
        self.mocks.remove(self.logind)
        for env in ({}, {'DBUS_SYSTEM_BUS_ADDRESS': 'unix:path=/nonexistent/system_bus'}):
            r = run('awake.on', extra_env=env)
            self.assertEqual(r.returncode, 1, (env, r.stdout, r.stderr))
            self.assertEqual(r.stdout, '', env)
            lines = r.stderr.strip().splitlines()
            self.assertEqual(len(lines), 1, (env, r.stderr))
            self.assertIn('logind', lines[0])
            self.assertNotIn('sleeps normally', r.stderr)

    def test_lock_sleep_and_saver(self):
        saver = self.start_saver()
        r = run('system.lock')
        self.assertEqual((r.returncode, r.stdout.strip()), (0, 'Locked.'), r.stderr)
        self.assertEqual(self.calls(self.logind_obj, 'LockSession'), [['auto']])
        r = run('system.sleep')
        self.assertEqual(r.stdout.strip(), 'Sleeping.', r.stderr)
        self.assertEqual(self.calls(self.logind_obj, 'Suspend'), [[False]])
        r = run('system.saver')
        self.assertEqual(r.stdout.strip(), 'Screen saver started.', r.stderr)
        self.assertEqual(self.calls(saver, 'SetActive'), [[True]])

    def test_lock_refused_is_not_locked(self):
        self.logind_obj.AddMethod('org.freedesktop.login1.Manager', 'LockSession', 's', '',
                                  'raise dbus.exceptions.DBusException("No session.", '
                                  'name="org.freedesktop.login1.NoSessionForPID")',
                                  dbus_interface=MOCK)
        r = run('system.lock')
        self.assertNotEqual(r.returncode, 0)
        self.assertNotIn('Locked.', r.stdout)
        self.assertIn('No session.', r.stderr)

    def test_eject_reports_ejected_and_busy(self):
        p = self.spawn_server(UDISKS, '/org/freedesktop/UDisks2',
                              'org.freedesktop.DBus.ObjectManager', system_bus=True,
                              stdout=subprocess.DEVNULL)
        self.mocks.append(p)
        bus = self.get_dbus(system_bus=True)
        root = bus.get_object(UDISKS, '/org/freedesktop/UDisks2')

        def block(drive, mount):
            return {
                'org.freedesktop.UDisks2.Block': {
                    'Drive': dbus.ObjectPath(drive), 'HintIgnore': False},
                'org.freedesktop.UDisks2.Filesystem': {
                    'MountPoints': dbus.Array([dbus.ByteArray(mount.encode() + b'\0')],
                                              signature='ay')},
            }
        objects = {
            '/org/freedesktop/UDisks2/drives/A': {
                'org.freedesktop.UDisks2.Drive': {'Removable': True, 'Ejectable': True}},
            '/org/freedesktop/UDisks2/drives/C': {
                'org.freedesktop.UDisks2.Drive': {'Removable': True, 'Ejectable': False}},
            '/org/freedesktop/UDisks2/drives/Internal': {
                'org.freedesktop.UDisks2.Drive': {'Removable': False, 'Ejectable': False}},
            '/org/freedesktop/UDisks2/block_devices/sdb1':
                block('/org/freedesktop/UDisks2/drives/A', '/media/me/A'),
            '/org/freedesktop/UDisks2/block_devices/sdc1':
                block('/org/freedesktop/UDisks2/drives/C', '/media/me/C'),
            '/org/freedesktop/UDisks2/block_devices/sda1':
                block('/org/freedesktop/UDisks2/drives/Internal', '/'),
        }
        root.AddMethod('org.freedesktop.DBus.ObjectManager', 'GetManagedObjects', '',
                       'a{oa{sa{sv}}}', 'ret = ' + repr(objects),
                       dbus_interface=MOCK)
        busy = ('raise dbus.exceptions.DBusException("Target is busy", '
                'name="org.freedesktop.UDisks2.Error.DeviceBusy")')
        for path, code in [('/org/freedesktop/UDisks2/block_devices/sdb1', ''),
                           ('/org/freedesktop/UDisks2/block_devices/sdc1', busy)]:
            root.AddObject(path, 'org.freedesktop.UDisks2.Filesystem', {},
                           [('Unmount', 'a{sv}', '', code)], dbus_interface=MOCK)
        root.AddObject('/org/freedesktop/UDisks2/drives/A', 'org.freedesktop.UDisks2.Drive', {},
                       [('Eject', 'a{sv}', '', '')], dbus_interface=MOCK)
        r = run('system.eject')
        self.assertEqual(r.stdout.strip(),
                         'Ejected A. Couldn\u2019t eject C \u2014 something is using it.',
                         r.stderr)
        drive = bus.get_object(UDISKS, '/org/freedesktop/UDisks2/drives/A')
        self.assertEqual(len(self.calls(drive, 'Eject')), 1)


    def test_dark_mode_and_hidden_files_toggle_desktop_settings(self):
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, 'filechooser.gschema.xml'), 'w') as f:
                f.write('<schemalist><schema id="org.gtk.gtk4.Settings.FileChooser" '
                        'path="/org/gtk/gtk4/settings/file-chooser/">'
                        '<key name="show-hidden" type="b"><default>false</default></key>'
                        '</schema></schemalist>')
            subprocess.run(['glib-compile-schemas', tmp], check=True)
            env = {'GSETTINGS_BACKEND': 'keyfile', 'GSETTINGS_SCHEMA_DIR': tmp,
                   'XDG_CONFIG_HOME': os.path.join(tmp, 'config')}
            for mode, answer in [('dark', 'Dark mode on.'), ('dark', 'Light mode on.'),
                                 ('hidden', 'Hidden files shown.'),
                                 ('hidden', 'Hidden files hidden.'),
                                 ('hidden', 'Hidden files shown.')]:
                r = run('system.' + mode, extra_env=env)
                self.assertEqual(r.stdout.strip(), answer, r.stderr)
            with open(os.path.join(tmp, 'config', 'glib-2.0', 'settings', 'keyfile')) as f:
                stored = f.read()
            self.assertIn("color-scheme='default'", stored)
            self.assertIn('show-hidden=true', stored)

    def test_settings_that_cannot_be_saved_fail_every_time(self):
        # The desktop's own backend (dconf) saves through its service on the session bus: with
        # no bus at the address, or a private bus where no settings service can start, nothing
        # is saved, and every run says so instead of claiming the change.
        sentences = {
            'dark': 'The colour scheme couldn\u2019t be saved: the desktop\u2019s settings '
                    'service can\u2019t be reached.',
            'hidden': 'The hidden-files setting couldn\u2019t be saved: the desktop\u2019s '
                      'settings service can\u2019t be reached.',
        }
        with tempfile.TemporaryDirectory() as tmp:
            base = {'XDG_CONFIG_HOME': os.path.join(tmp, 'config'),
                    'XDG_RUNTIME_DIR': tmp, 'GSETTINGS_BACKEND': 'dconf'}
            for address in ['unix:path=' + os.path.join(tmp, 'no-bus'),
                            os.environ['DBUS_SESSION_BUS_ADDRESS']]:
                env = dict(base, DBUS_SESSION_BUS_ADDRESS=address)
                for mode in ['dark', 'dark', 'hidden', 'hidden']:
                    r = run('system.' + mode, extra_env=env)
                    self.assertNotEqual(r.returncode, 0, r.stdout)
                    self.assertEqual(r.stdout, '')
                    self.assertEqual(r.stderr.strip().splitlines(), [sentences[mode]])
            self.assertFalse(os.path.exists(os.path.join(tmp, 'config', 'dconf', 'user')))


if __name__ == '__main__':
    unittest.main(verbosity=1)
