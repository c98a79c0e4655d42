# Starts as many idle threads as the request's "count" asks (each waits for an event that never comes, on a small
# stack) and names how many it got as a command "threads:<count>".
import threading


class threads(abstractscreenrenderer):
    def render(self, state):
        never = threading.Event()
        threading.stack_size(128 * 1024)
        started = 0
        try:
            for _ in range(int(state.get("count", "300"))):
                threading.Thread(target=never.wait, daemon=True).start()
                started += 1
        except RuntimeError:
            pass
        self.commands = ["threads:%d" % started]
        return None
