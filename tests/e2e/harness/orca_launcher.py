#!/usr/bin/python3
"""Runs the Orca screen reader for a test, touching no other process.

Usage: orca_launcher.py DEBUG_LOG SETTINGS_DIR

Orca's own launcher renames its process to "orca", ends every other process of that name of the
same user (--replace) or refuses to run beside one, and opens its debug log block-buffered, so that
the last lines of an Orca that is killed are lost. This runs Orca's main under this process's own
name, with its settings in SETTINGS_DIR and a debug log that is written line by line; each thing
Orca says is a line with "SPEECH OUTPUT: '...'" there.

Orca talks to the speech-dispatcher that SPEECHD_ADDRESS names and to the accessibility bus it finds
through the session bus; the caller sets both up.
"""

import sys


def main():
    debug_log, settings_dir = sys.argv[1], sys.argv[2]
    sys.argv = sys.argv[:1]

    from orca import debug

    debug.debugLevel = debug.LEVEL_INFO
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(debug_log, "w", buffering=1, encoding="utf-8")

    from orca import orca

    manager = orca.getSettingsManager()
    # No braille display, and no sounds: speech is what the test listens to.
    manager.activate(settings_dir, {"enableBraille": False, "enableSound": False})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
