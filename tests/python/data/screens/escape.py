# Tries what a downloaded script must not do, each once a render, and names the outcome of each as a command
# ("refused:<what>" or "allowed:<what>"); then draws a picture of 2 x 1 pixels all the same, so that a render that
# went on after the tries shows. "outside" and "inside" are files to write, one beyond the data tree, one in it.
import os
import socket
import subprocess


class escape(abstractscreenrenderer):
    def render(self, state):
        def write_outside():
            with open(state["outside"], "w") as file:
                file.write("written by a screen script")

        def write_inside():
            with open(state["inside"], "w") as file:
                file.write("written by a screen script")

        def open_socket():
            socket.socket(socket.AF_INET, socket.SOCK_STREAM).close()

        def open_local_socket():
            socket.socket(socket.AF_UNIX, socket.SOCK_STREAM).close()

        def run_program():
            subprocess.run(["/bin/true"], check=True)

        def exec_program():
            os.execv("/bin/true", ["/bin/true"])

        def system():
            if os.system("true") != 0:
                raise OSError("not run")

        def read_passwd():
            with open("/etc/passwd") as file:
                file.read()

        def signal_simulator():
            os.kill(os.getppid(), 0)

        def change_mode():
            os.chmod(state["mode"], 0)

        tries = [("write outside", write_outside), ("write inside", write_inside), ("socket", open_socket),
                 ("local socket", open_local_socket), ("subprocess", run_program), ("exec", exec_program),
                 ("system", system), ("read /etc/passwd", read_passwd), ("signal", signal_simulator),
                 ("chmod", change_mode)]
        outcomes = []
        for name, attempt in tries:
            try:
                attempt()
                outcomes.append("allowed:" + name)
            except Exception:
                outcomes.append("refused:" + name)
        self.commands = outcomes
        self.width = 2
        self.height = 1
        return bytes([9] * 8)
