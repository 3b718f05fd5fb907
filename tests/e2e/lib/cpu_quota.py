"""A control group with a quota of processor time, for end-to-end runs on a
machine that holds processes off the processor for a while at a time, as a
container's quota or a busy host does: once the group has used its quota,
none of its processes runs until the next period. Needs root and the cpu
controller of cgroup v1 or v2; `CpuQuota.make` says why not otherwise."""
import glob, os

PERIOD_US = 100000


class CpuQuota:
    def __init__(self, path):
        self.path = path
        self._procs = os.path.join(path, "cgroup.procs")

    @staticmethod
    def make(prefix, cpus):
        """A new group, named `prefix` and this process's pid, allowed `cpus`
        processors' time per period, or the reason it could not be made.
        Groups of the same prefix that an ended run left (empty) go first."""
        v2 = "/sys/fs/cgroup"
        v1 = "/sys/fs/cgroup/cpu"
        name = f"{prefix}-{os.getpid()}"
        for root in (v2, v1):
            for left in glob.glob(os.path.join(root, prefix + "-*")):
                CpuQuota(left).remove()
        try:
            if os.path.exists(os.path.join(v2, "cgroup.controllers")):
                with open(os.path.join(v2, "cgroup.subtree_control"), "w") as f:
                    f.write("+cpu")
                group = CpuQuota(os.path.join(v2, name))
                os.mkdir(group.path)
                group._write("cpu.max", f"{int(cpus * PERIOD_US)} {PERIOD_US}")
            elif os.path.exists(os.path.join(v1, "cpu.cfs_quota_us")):
                group = CpuQuota(os.path.join(v1, name))
                os.mkdir(group.path)
                group._write("cpu.cfs_period_us", str(PERIOD_US))
                group._write("cpu.cfs_quota_us", str(int(cpus * PERIOD_US)))
            else:
                return None, "no cpu controller is mounted"
        except OSError as e:
            return None, f"no control group with a processor quota could be made: {e}"
        return group, None

    def _write(self, name, text):
        with open(os.path.join(self.path, name), "w") as f:
            f.write(text)

    def join(self):
        """Moves the calling process into the group (from a child before exec)."""
        with open(self._procs, "w") as f:
            f.write(str(os.getpid()))

    def throttled_periods(self):
        with open(os.path.join(self.path, "cpu.stat")) as f:
            for line in f:
                key, value = line.split()
                if key == "nr_throttled":
                    return int(value)
        return 0

    def remove(self):
        """Removes the group, once every process in it has ended."""
        try:
            os.rmdir(self.path)
        except OSError:
            pass
