# The first candidate of "screens/picture": a one-pixel picture of 1, 2, 3, 4.
class picture(abstractscreenrenderer):
    def render(self, state):
        self.width = 1
        self.height = 1
        return bytes([1, 2, 3, 4])
