#!/usr/bin/env python3
"""The screen capture from the command line: a stand-in desktop portal on a private session bus
answering with a generated QR picture or a colour, the screenshot programs found on PATH when no
portal answers, and the message when there is neither. Argument: the quorvant program."""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

import dbusmock

QUORVANT = sys.argv.pop(1)
TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'portal_template.py')
NOTHING = 'Capturing the screen needs the desktop portal or a screenshot program.'


class ScreengrabTest(dbusmock.DBusTestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_session_bus()

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.bin = os.path.join(self.dir.name, 'bin')
        os.mkdir(self.bin)
        self.runtime = os.path.join(self.dir.name, 'run')
        os.mkdir(self.runtime, 0o700)
        self.qr = os.path.join(self.dir.name, 'two words.png')
        subprocess.run(['qrencode', '-s', '6', '-o', self.qr, 'https://example.com/ünï'],
                       check=True)
        self.portal = None

    def tearDown(self):
        if self.portal:
            self.portal.terminate()
            self.portal.wait()
        self.dir.cleanup()

    def start_portal(self, **answer):
        self.portal, _ = self.spawn_server_template(TEMPLATE, answer, stdout=subprocess.DEVNULL)

    def run_tool(self, command, path=None):
        env = dict(os.environ)
        env.pop('DISPLAY', None)
        env['PATH'] = path if path is not None else self.bin
        env['XDG_RUNTIME_DIR'] = self.runtime
        return subprocess.run([QUORVANT, 'run', command], capture_output=True, text=True, env=env,
                              timeout=120)

    def leftovers(self):
        found = []
        for root, _, files in os.walk(self.runtime):
            found += [f for f in files if f.startswith('quorvant-')]
        return found

    def test_portal_answers_with_a_picture(self):
        self.start_portal(response=0, uri='file://' + self.qr.replace(' ', '%20'))
        r = self.run_tool('screengrab.qr')
        self.assertEqual((r.returncode, r.stdout.strip()), (0, 'https://example.com/ünï'),
                         r.stderr)
        # The portal's own file is the portal's to keep.
        self.assertTrue(os.path.exists(self.qr))
        r = self.run_tool('screengrab.ocr')
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('No text found in that area.', r.stderr)

    def test_portal_dismissed_and_colours(self):
        self.start_portal(response=1)
        r = self.run_tool('screengrab.qr')
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('Cancelled.', r.stderr)
        self.portal.terminate()
        self.portal.wait()
        self.start_portal(response=0, color=[1.0, 0.5, 0.0])
        r = self.run_tool('screengrab.color')
        self.assertEqual((r.returncode, r.stdout.strip()), (0, '#FF8000'), r.stderr)

    def test_programs_on_path_without_a_portal(self):
        # A stand-in maim: copies the QR picture to the path it is given, last.
        maim = os.path.join(self.bin, 'maim')
        with open(maim, 'w') as f:
            f.write('#!/bin/sh\n[ "$1" = "-s" ] || exit 3\n/bin/cp "%s" "$2"\n' % self.qr)
        os.chmod(maim, stat.S_IRWXU)
        r = self.run_tool('screengrab.qr')
        self.assertEqual((r.returncode, r.stdout.strip()), (0, 'https://example.com/ünï'),
                         r.stderr)
        self.assertEqual(self.leftovers(), [])
        # A selection abandoned without a file: cancelled, nothing left behind.
        with open(maim, 'w') as f:
            f.write('#!/bin/sh\nexit 0\n')
        r = self.run_tool('screengrab.qr')
        self.assertIn('Cancelled.', r.stderr)
        self.assertEqual(self.leftovers(), [])

    def test_neither_portal_nor_program(self):
        for command in ('screengrab.qr', 'screengrab.ocr', 'screengrab.shot'):
            r = self.run_tool(command)
            self.assertNotEqual(r.returncode, 0)
            self.assertEqual(r.stderr.strip(), NOTHING, command)


if __name__ == '__main__':
    unittest.main(verbosity=2)
