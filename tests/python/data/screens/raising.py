# Fails every render.
class raising(abstractscreenrenderer):
    def render(self, state):
        raise ValueError("the raising screen failed with " + ",".join(sorted(state)))
