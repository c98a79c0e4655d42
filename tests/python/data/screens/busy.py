# Says "busy" on its standard error and then never ends its render.
import os


class busy(abstractscreenrenderer):
    def render(self, state):
        os.write(2, b"busy\n")
        while True:
            pass
