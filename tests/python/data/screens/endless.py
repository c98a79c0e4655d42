# Never ends a render by itself.
class endless(abstractscreenrenderer):
    def render(self, state):
        while True:
            pass
