# Takes a while over every render, long enough for requests to queue up behind it.
import time


class slow(abstractscreenrenderer):
    def render(self, state):
        time.sleep(0.3)
        return None
