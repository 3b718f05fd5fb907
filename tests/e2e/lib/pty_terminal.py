"""A minimal terminal on a pseudo-terminal, for end-to-end runs that need
what tmux and xterm cannot do on demand: stop reading, read slowly, answer
the primary attributes query late, or run the program without a controlling
terminal. It answers each primary attributes query (as a terminal without
pixels would), unless told to answer nothing, and keeps everything the
program wrote. An answer delay is a number of seconds, or a (shortest,
longest) pair from which each answer's delay is drawn."""
import fcntl, os, pty, random, resource, select, signal, struct, termios, time


class PtyTerminal:
    def __init__(self, argv, columns=80, rows=25, controlling=True, stdout_path=None,
                 answer_delay=0.0, address_space=None, stderr_path=os.devnull, stdout_fd=None,
                 answers=True, pixels=(0, 0), environment=None, before_exec=None):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ,
                    struct.pack("HHHH", rows, columns, pixels[0], pixels[1]))
        self.output = bytearray()
        self.answer_delay = answer_delay
        self.answers = answers
        self.answers_due = []  # times at which an answer is owed
        self.reading = True
        self.pid = os.fork()
        if self.pid == 0:
            os.close(self.master)
            os.setsid()
            if controlling:
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
            os.dup2(self.slave, 0)
            if stdout_fd is not None:
                os.dup2(stdout_fd, 1)
            elif stdout_path:
                os.dup2(os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC), 1)
            else:
                os.dup2(self.slave, 1)
            os.dup2(os.open(stderr_path, os.O_WRONLY | os.O_CREAT | os.O_APPEND), 2)
            if address_space:
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
            if before_exec:
                before_exec()
            os.execve(argv[0], argv, {**os.environ, **(environment or {})})
        self.status = None
        self.ended_at = None

    def pump(self, seconds):
        """Runs the terminal for this long (or until the program ended and
        nothing is left to read)."""
        end = time.monotonic() + seconds
        while True:
            now = time.monotonic()
            self._answer(now)
            self._reap()
            if now >= end:
                return
            wait = min([end - now] + [max(t - now, 0) for t in self.answers_due])
            readable = [self.master] if self.reading else []
            ready, _, _ = select.select(readable, [], [], min(wait, 0.05))
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    data = b""
                if not data and self.status is not None:
                    return
                start = max(len(self.output) - 2, 0)  # a query split between reads
                self.output += data
                for _ in range(self.output.count(b"\x1b[c", start) if self.answers else 0):
                    self.answers_due.append(time.monotonic() + self._delay())

    def _delay(self):
        if isinstance(self.answer_delay, tuple):
            return random.uniform(*self.answer_delay)
        return self.answer_delay

    def _answer(self, now):
        due = [t for t in self.answers_due if t <= now]
        self.answers_due = [t for t in self.answers_due if t > now]
        for _ in due:
            try:
                os.write(self.master, b"\x1b[?62;22c")
            except OSError:
                pass

    def _reap(self):
        if self.status is None:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.status = (128 + os.WTERMSIG(status) if os.WIFSIGNALED(status)
                               else os.WEXITSTATUS(status))
                self.ended_at = time.monotonic()

    def wait_for_output(self, text, seconds):
        end = time.monotonic() + seconds
        while text not in self.output and time.monotonic() < end and self.status is None:
            self.pump(0.05)
        return text in self.output

    def wait_for_end(self, seconds):
        end = time.monotonic() + seconds
        while self.status is None and time.monotonic() < end:
            self.pump(0.05)
        return self.status

    def type(self, keys):
        os.write(self.master, keys)

    def line_settings(self):
        return termios.tcgetattr(self.slave)

    def left_in_input(self):
        """The bytes the program left unread in the terminal's input, once it
        has ended: what a shell would read next."""
        settings = termios.tcgetattr(self.slave)
        settings[3] &= ~(termios.ICANON | termios.ECHO)
        settings[6][termios.VMIN] = 0
        settings[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, settings)
        left = b""
        while True:
            ready, _, _ = select.select([self.slave], [], [], 0.05)
            if not ready:
                return left
            chunk = os.read(self.slave, 4096)
            if not chunk:
                return left
            left += chunk

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_memory_mb(self):
        """The most memory the program has had resident so far (0 once it ended)."""
        try:
            with open(f"/proc/{self.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1]) / 1024
        except OSError:
            pass
        return 0

    def kill(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            os.waitpid(self.pid, 0)
            self.status = -1
