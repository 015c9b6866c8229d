#!/usr/bin/env python3
"""Where the installed program keeps its data.

    install_data_folder_test.py <build folder> <project version>

The build is installed into a temporary DESTDIR and its program run on the offscreen platform by an
ordinary user: as root (as in CI) that is "nobody", otherwise the user running the test. The main
window's start makes Data/ and then fetches the announcement; the fetch goes, through the proxy
variables the HTTP client reads, to a listening socket of this test on 127.0.0.1. Its first connection
is the sign that the start has got that far: the folders are looked at then, and the program is ended.
The program ending first is a failure; a program that does neither is left to CTest's timeout.
"""

import os
import pwd
import selectors
import socket
import subprocess
import sys
import tempfile
from pathlib import Path

build, version = sys.argv[1], sys.argv[2]
as_root = os.geteuid() == 0
nobody = pwd.getpwnam("nobody")
user = dict(user=nobody.pw_uid, group=nobody.pw_gid, extra_groups=[]) if as_root else {}
failures = []


def give_to_user(path, writable=True):
    if as_root:
        os.chown(path, nobody.pw_uid if writable else 0, nobody.pw_gid if writable else 0)
    path.chmod(0o755 if writable else 0o555)


def environment(home, extra=()):
    # Nothing of the test's own environment reaches the program, XDG_DATA_HOME least of all.
    return {"PATH": "/usr/bin:/bin", "HOME": str(home), "LANG": "C.UTF-8", "ASAN_OPTIONS": "detect_leaks=0",
            **dict(extra)}


def run_to_announcement(case, program, cwd, extra_env, arguments, expected, absent):
    """Runs the program until its start fetches the announcement; checks where Data/ was made."""
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen()
        proxy = "http://127.0.0.1:%d" % listener.getsockname()[1]
        env = environment(case / "home", extra_env)
        # The copies' socket goes into the case's own runtime folder: the program is killed below and
        # leaves it behind.
        env.update(QT_QPA_PLATFORM="offscreen", https_proxy=proxy, all_proxy=proxy, XDG_RUNTIME_DIR=str(case / "run"))
        with open(case / "log", "wb") as log:
            child = subprocess.Popen([str(program), *arguments], cwd=cwd, env=env, stdout=log,
                                     stderr=subprocess.STDOUT, **user)
        pidfd = os.pidfd_open(child.pid)
        try:
            with selectors.DefaultSelector() as selector:
                selector.register(listener, selectors.EVENT_READ)
                selector.register(pidfd, selectors.EVENT_READ)
                ready = {key.fileobj for key, _ in selector.select()}
            if listener not in ready:
                return ["the program ended (status %s) before fetching the announcement: %s"
                        % (child.wait(), (case / "log").read_text(errors="replace"))]
            problems = [] if expected.is_dir() else ["no %s" % expected]
            problems += ["%s was made besides" % folder for folder in absent if folder.exists()]
            return problems
        finally:
            child.kill()
            child.wait()
            os.close(pidfd)


def answer(case, program, cwd, arguments):
    result = subprocess.run([str(program), *arguments], cwd=cwd, env=environment(case / "home"),
                            capture_output=True, text=True, **user)
    made = sorted(p.name for p in (case / "home").iterdir())
    if made:
        failures.append("lorvane %s: made %s" % (" ".join(arguments), made))
    return result


# Runs of the program up to its start: the case's name, whether the program's folder is its user's to
# write, the folder it is started from, XDG_DATA_HOME (None: unset), the arguments, the Data folder
# expected, and folders that must not be there. {bin} is the installed bin folder, {case} the case's
# folder, the user's home is {case}/home.
RUNS = [
    ("installed-home", False, "{bin}", None, [], "{case}/home/.local/share/lorvane/Data", ["{bin}/Data"]),
    ("installed-xdg", False, "{bin}", "{case}/xdg", [], "{case}/xdg/lorvane/Data",
     ["{bin}/Data", "{case}/home/.local"]),
    ("portable", True, "{case}/work", "{case}/xdg", [], "{bin}/Data", ["{case}/xdg", "{case}/home/.local"]),
    ("data-dir-wins", True, "{bin}", "{case}/xdg", ["--data-dir", "{case}/chosen"], "{case}/chosen/Data",
     ["{bin}/Data", "{case}/xdg", "{case}/home/.local"]),
    ("data-dir-relative", True, "{case}/work", None, ["--data-dir=here"], "{case}/work/here/Data",
     ["{bin}/Data", "{case}/home/.local"]),
]


def main():
    with tempfile.TemporaryDirectory() as temporary:
        tmp = Path(temporary)
        tmp.chmod(0o755)
        subprocess.run(["cmake", "--install", build, "--prefix", "/usr"],
                       env={**os.environ, "DESTDIR": str(tmp / "root")}, check=True, stdout=subprocess.DEVNULL)
        bin_folder = tmp / "root/usr/bin"
        program = bin_folder / "lorvane"

        def new_case(name):
            case = tmp / name
            for folder in (case, case / "home", case / "work", case / "run"):
                folder.mkdir()
                give_to_user(folder)
            (case / "run").chmod(0o700)
            return case

        for name, writable, cwd, xdg, arguments, expected, absent in RUNS:
            case = new_case(name)

            def path(template):
                return Path(template.format(bin=bin_folder, case=case))

            give_to_user(bin_folder, writable)
            extra_env = {} if xdg is None else {"XDG_DATA_HOME": str(path(xdg))}
            problems = run_to_announcement(case, program, path(cwd), extra_env, [str(path(a)) for a in arguments],
                                           path(expected), [path(folder) for folder in absent])
            # Only the installed programs: the play check, when it is built, sits beside the program.
            beside = sorted(p.name for p in bin_folder.iterdir() if p.name != "lorvane-probe")
            if not writable and beside != ["lorvane"]:
                problems.append("beside the program: %s" % sorted(p.name for p in bin_folder.iterdir()))
            failures.extend("%s: %s" % (name, problem) for problem in problems)
            if (bin_folder / "Data").is_dir():
                (bin_folder / "Data").rmdir()

        # The answers need no screen, make no folder, and end with their status.
        give_to_user(bin_folder, writable=False)
        result = answer(new_case("version"), program, bin_folder, ["--version"])
        if (result.returncode, result.stdout) != (0, "lorvane %s\n" % version):
            failures.append("--version: status %d, printed %r" % (result.returncode, result.stdout))
        result = answer(new_case("help"), program, bin_folder, ["--help"])
        if result.returncode != 0 or "--data-dir <folder>" not in result.stdout:
            failures.append("--help: status %d, printed %r" % (result.returncode, result.stdout))
        result = answer(new_case("mistake"), program, bin_folder, ["--no-such-option"])
        if result.returncode != 2 or result.stdout or "Usage: lorvane [options]" not in result.stderr:
            failures.append("--no-such-option: status %d, printed %r and %r"
                            % (result.returncode, result.stdout, result.stderr))

        give_to_user(bin_folder)  # so that the temporary folder can be removed

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
