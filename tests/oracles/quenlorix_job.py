"""Writing a job file for quenlorix and running it, for the end-to-end test
scripts."""
import os
import subprocess

import time_limit


def amplitudes(hkl, f):
    """The reflection block of a job: the indices (three, or more in
    superspace) with the amplitudes |f|."""
    lines = ["dataformat amplitude", "fbegin"]
    lines += ["".join("%4d" % i for i in h) + " %12.4f" % abs(v) for h, v in zip(hkl, f)]
    lines.append("endf")
    return lines


def run(exe, work, lines, timeout=120):
    """Writes job.inp into work and runs the program there; its status and
    screen output. The program is stopped, and subprocess.TimeoutExpired
    raised, when it runs longer than time_limit.seconds(timeout)."""
    with open(os.path.join(work, "job.inp"), "w") as out:
        out.write("\n".join(lines) + "\n")
    done = subprocess.run([exe, "job.inp"], cwd=work, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=time_limit.seconds(timeout))
    return done.returncode, done.stdout.decode(errors="replace")


def run_job(exe, work, header, hkl=None, f=None):
    """Runs the header lines, then the amplitudes when given, as a job in
    work; False, with the end of the program's output, when it fails."""
    lines = list(header) + (amplitudes(hkl, f) if hkl is not None else [])
    status, output = run(exe, work, lines)
    if status != 0:
        print(output[-3000:])
        print("quenlorix failed with status", status)
        return False
    return True


def read_log(work, texts):
    """The log of the job in work, and whether it holds every one of the
    texts; each missing one is printed."""
    log = open(os.path.join(work, "job.qxlog")).read()
    missing = [text for text in texts if text not in log]
    for text in missing:
        print("log lacks", repr(text))
    return log, not missing
