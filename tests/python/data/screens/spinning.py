# Starts two threads that go on working once the render has returned, outside the interpreter's lock (a key
# derivation of a billion rounds), and says so with the command "spinning".
import hashlib
import threading
import time


class spinning(abstractscreenrenderer):
    def render(self, state):
        for _ in range(2):
            threading.Thread(target=hashlib.pbkdf2_hmac, args=("sha256", b"key", b"salt", 10 ** 9),
                             daemon=True).start()
        time.sleep(0.2)  # the threads reach the derivation meanwhile
        self.commands = ["spinning"]
        return None
