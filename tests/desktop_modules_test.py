#!/usr/bin/env python3
"""The desktop's run registers every plug-in module built with a class table.

Checks a build tree both ways: every module whose class table the build generated
(classes_generated/<module>_classes.inc) is listed in desktop_modules.txt or left out by name in
desktop_left_out.txt, and every module of the list that is built is registered by
scripts/desktop-setup.sh (run with a stand-in regsvr that notes its arguments), no left-out one.
A small tree whose module is in no list shows the check failing.
Usage: desktop_modules_test.py BUILD_DIR DESKTOP_SETUP_SH
"""
import os
import subprocess
import sys
import tempfile
import unittest

SETUP = None


def listed(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip()]


def module_file(module):
    return f"lib{module}.so"


def tables(build):
    """The modules whose class table the build generated."""
    found = set()
    for directory, _, files in os.walk(build):
        if os.path.basename(directory) != "classes_generated":
            continue
        for name in files:
            if name.endswith("_classes.inc"):
                found.add(name[: -len("_classes.inc")])
    return found


def findings(build):
    desktop, left_out = set(listed(os.path.join(build, "desktop_modules.txt"))), set(
        listed(os.path.join(build, "desktop_left_out.txt")))
    if not desktop:
        yield f"{build}/desktop_modules.txt is missing or empty"
        return
    for module in sorted(tables(build)):
        if module_file(module) not in desktop and module_file(module) not in left_out:
            yield f"{module} has a class table but is neither in the desktop's list nor left out by name"
    for name in sorted(desktop & left_out):
        yield f"{name} is both in the desktop's list and left out"


def registered(build, setup, home):
    """What desktop_setup asks regsvr to do, one call a line."""
    log = os.path.join(home, "regsvr.log")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), REGSVR_LOG=log)
    fake = os.path.join(home, "build")
    os.makedirs(os.path.join(fake, "bin"))
    os.symlink(os.path.join(build, "lib"), os.path.join(fake, "lib"))
    for name in ("desktop_modules.txt", "desktop_left_out.txt"):
        if os.path.exists(os.path.join(build, name)):
            os.symlink(os.path.join(build, name), os.path.join(fake, name))
    # The folder check is the build's own program, as in a real tree.
    os.symlink(os.path.join(build, "bin", "private_dir"), os.path.join(fake, "bin", "private_dir"))
    regsvr = os.path.join(fake, "bin", "regsvr")
    with open(regsvr, "w", encoding="utf-8") as f:
        f.write('#!/bin/sh\necho "$*" >>"$REGSVR_LOG"\n')
    os.chmod(regsvr, 0o755)
    subprocess.run(["bash", "-c", '. "$1" && desktop_setup "$2"', "setup", setup, fake], env=env, check=True,
                   stdout=subprocess.DEVNULL, timeout=120)
    return listed(log)


class DesktopModules(unittest.TestCase):
    def test_the_build_tree(self):
        self.assertEqual(list(findings(BUILD)), [])
        built = [m for m in listed(os.path.join(BUILD, "desktop_modules.txt"))
                 if os.path.exists(os.path.join(BUILD, "lib", m))]
        with tempfile.TemporaryDirectory() as home:
            calls = registered(BUILD, SETUP, home)
        self.assertEqual([c for c in calls if not c.startswith("-u ")], built)
        for name in listed(os.path.join(BUILD, "desktop_left_out.txt")):
            self.assertNotIn(name, calls)

    def test_a_set_up_again_registers_only_what_changed(self):
        """A second set-up registers nothing; one after a module's file changed registers that one;
        one after the hive was written by something else, or with another regsvr, registers all."""
        with tempfile.TemporaryDirectory() as home:
            tree = os.path.join(home, "tree")
            os.makedirs(os.path.join(tree, "lib"))
            os.makedirs(os.path.join(tree, "bin"))
            for name in ("libfrvone.so", "libfrvtwo.so", "libzltfixture.so"):
                with open(os.path.join(tree, "lib", name), "w") as f:
                    f.write(name)
            with open(os.path.join(tree, "desktop_modules.txt"), "w") as f:
                f.write("libfrvone.so\nlibfrvtwo.so\nlibfrvmissing.so\n")
            with open(os.path.join(tree, "desktop_left_out.txt"), "w") as f:
                f.write("libzltfixture.so\nlibzltmissing.so\n")  # the second is not built
            os.symlink(os.path.join(BUILD, "bin", "private_dir"), os.path.join(tree, "bin", "private_dir"))
            log = os.path.join(home, "regsvr.log")
            hive = os.path.join(home, "data", "Halbrick", "Tessavo", "desktop", "hkcr.reg")
            regsvr = os.path.join(tree, "bin", "regsvr")

            def stand_in(version, refused=""):
                # It notes its call and writes the class hive, as regsvr does; it fails on `refused`.
                with open(regsvr, "w", encoding="utf-8") as f:
                    f.write('#!/bin/sh\n# %s\necho "$*" >>"$REGSVR_LOG"\n[ "$*" = "%s" ] && exit 1\necho "$*" >>"%s"\n'
                            % (version, refused, hive))
                os.chmod(regsvr, 0o755)

            def set_up(status=0):
                if os.path.exists(log):
                    os.remove(log)
                env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), REGSVR_LOG=log)
                done = subprocess.run(["bash", "-c", '. "$1" && desktop_setup "$2"', "setup", SETUP, tree], env=env,
                                      stdout=subprocess.DEVNULL, timeout=120)
                self.assertEqual(done.returncode, status, "the set-up's status")
                return listed(log)

            stand_in(1)
            self.assertEqual(set_up(), ["-u libzltfixture.so", "libfrvone.so", "libfrvtwo.so"])
            self.assertEqual(set_up(), [], "nothing changed, yet modules were registered again")
            with open(os.path.join(tree, "lib", "libfrvtwo.so"), "a") as f:
                f.write(" rebuilt")
            self.assertEqual(set_up(), ["libfrvtwo.so"])
            with open(hive, "a") as f:
                f.write("written by another program\n")
            self.assertEqual(set_up(), ["-u libzltfixture.so", "libfrvone.so", "libfrvtwo.so"])
            stand_in(2)
            self.assertEqual(set_up(), ["-u libzltfixture.so", "libfrvone.so", "libfrvtwo.so"])
            self.assertEqual(set_up(), [])
            # A module regsvr refuses fails the set-up, and the next one registers every module again.
            stand_in(3, refused="libfrvone.so")
            self.assertEqual(set_up(status=1), ["-u libzltfixture.so", "libfrvone.so"])
            stand_in(4)
            self.assertEqual(set_up(), ["-u libzltfixture.so", "libfrvone.so", "libfrvtwo.so"])

    def test_a_module_in_no_list_fails(self):
        with tempfile.TemporaryDirectory() as build:
            for module in ("frvlisted", "frvplanted", "zltfixture"):
                os.makedirs(os.path.join(build, "plugins", module, "classes_generated"))
                open(os.path.join(build, "plugins", module, "classes_generated", f"{module}_classes.inc"), "w").close()
            with open(os.path.join(build, "desktop_modules.txt"), "w") as f:
                f.write("libfrvtop.so\nlibfrvlisted.so\n")
            with open(os.path.join(build, "desktop_left_out.txt"), "w") as f:
                f.write("libzltfixture.so\nlibzltmissing.so\n")  # the second is not built
            self.assertEqual(list(findings(build)),
                             ["frvplanted has a class table but is neither in the desktop's list nor left out by name"])


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    BUILD, SETUP = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1])
