# Only reached when the renderer's own folder has no picture.py: a one-pixel picture of 9, 9, 9, 9.
class picture(abstractscreenrenderer):
    def render(self, state):
        self.width = 1
        self.height = 1
        return bytes([9, 9, 9, 9])
